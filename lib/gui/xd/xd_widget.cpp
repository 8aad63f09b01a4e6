/*
 * Forwards the wrappers' calls to Xt and Xlib, applied to the public widget field that their user
 * fills in. The variadic resource calls go through collect, which gathers the pairs, and apply,
 * which passes them on unless there are none. A dialog is shown and hidden through its first
 * child, which xd_getchildwidget looks up and remembers. Only xd_destroy and those dialog calls
 * accept a null widget; elsewhere it must be set first.
 */
#include "xd_widget.h"

#include <X11/IntrinsicP.h>
#include <X11/StringDefs.h>
#include <cstdarg>
#include <cstdlib>

namespace {
// The pairs of a name-terminated argument list; every value is kept, 0 included.
std::vector<Arg> collect(String first, va_list ap, bool skip_null_values)
{
    std::vector<Arg> args;
    for (String name = first; name; name = va_arg(ap, String)) {
        // The value is read before the skip test, so leaving out a pair keeps names and values in
        // step.
        const XtArgVal value = va_arg(ap, XtArgVal);
        if (skip_null_values && !value)
            continue;
        args.push_back(Arg{name, value});
    }
    return args;
}
}  // namespace

void xd_XtWidget_c::xd_enable() { XtSetSensitive(widget, True); }
void xd_XtWidget_c::xd_disable() { XtSetSensitive(widget, False); }

void xd_XtWidget_c::xd_destroy()
{
    if (!widget)
        return;
    XtDestroyWidget(widget);
    // A second xd_destroy now stops at the test above, and Xt is not given a destroyed widget.
    widget = nullptr;
}

void xd_XtWidget_c::SetValue(String name, XtArgVal value)
{
    Arg arg{name, value};
    XtSetValues(widget, &arg, 1);
}

void xd_XtWidget_c::SetValues(ArgList args, Cardinal count) { XtSetValues(widget, args, count); }

void xd_XtWidget_c::VaSetValues(String name, ...)
{
    va_list ap;
    va_start(ap, name);
    apply(XtSetValues, collect(name, ap, false));
    va_end(ap);
}

void xd_XtWidget_c::apply(void (*values)(Widget, ArgList, Cardinal), std::vector<Arg> args)
{
    if (!args.empty())
        values(widget, args.data(), static_cast<Cardinal>(args.size()));
}

void xd_XtWidget_c::GetValue(String name, XtPointer address)
{
    Arg arg{name, reinterpret_cast<XtArgVal>(address)};
    XtGetValues(widget, &arg, 1);
}

void xd_XtWidget_c::GetValues(ArgList args, Cardinal count) { XtGetValues(widget, args, count); }

void xd_XtWidget_c::VaGetValues(String name, ...)
{
    va_list ap;
    va_start(ap, name);
    apply(XtGetValues, collect(name, ap, true));
    va_end(ap);
}

// The window exists only once the widget is realized, so Map, Unmap and Raise must come after
// that.
void xd_XtWidget_c::Map() { XMapWindow(XtDisplay(widget), XtWindow(widget)); }
void xd_XtWidget_c::Unmap() { XUnmapWindow(XtDisplay(widget), XtWindow(widget)); }

void xd_ApplicationShell_c::xd_exit(int status) { std::exit(status); }
void xd_ApplicationShell_c::Realize() { XtRealizeWidget(widget); }

void xd_ChildWidget_c::Manage() { XtManageChild(widget); }
void xd_ChildWidget_c::Unmanage() { XtUnmanageChild(widget); }

Widget xd_XmDialog_c::xd_getchildwidget()
{
    // A remembered child is returned without asking again. An empty shell leaves the field null,
    // so the next call looks anew.
    if (childWidget || !widget)
        return childWidget;
    Cardinal count = 0;
    WidgetList kids = nullptr;
    XtVaGetValues(widget, XtNnumChildren, &count, XtNchildren, &kids, nullptr);
    if (count > 0)
        childWidget = kids[0];
    return childWidget;
}

void xd_XmDialog_c::xd_show()
{
    if (widget && xd_getchildwidget())
        XtManageChild(childWidget);
}

void xd_XmDialog_c::xd_hide()
{
    if (widget && xd_getchildwidget())
        XtUnmanageChild(childWidget);
}

void xd_XmDialog_c::Raise() { XRaiseWindow(XtDisplay(widget), XtWindow(widget)); }

/*
 * Builds labels, push buttons and menu cascades from plain C strings. The static helpers turn the
 * text into a Motif compound string and create the managed widget with it; the public functions
 * add alignment, a callback or a submenu.
 */
#include "WidgetKit.h"

#include <Xm/CascadeB.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

namespace {

XmString text(const char *s) { return XmStringCreateLocalized(const_cast<char *>(s)); }

Widget withLabel(WidgetClass cls, Widget parent, const char *name, const char *label)
{
    XmString s = text(label);
    Widget w = XtVaCreateManagedWidget(name, cls, parent, XmNlabelString, s, nullptr);
    // The widget keeps its own copy of the label, so the string made here must be freed.
    XmStringFree(s);
    return w;
}

}  // namespace

Widget makeLabel(Widget parent, const char *name, const char *label)
{
    Widget w = withLabel(xmLabelWidgetClass, parent, name, label);
    XtVaSetValues(w, XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    return w;
}

Widget makePushButton(Widget parent, const char *name, const char *label, XtCallbackProc proc, void *data)
{
    Widget w = withLabel(xmPushButtonWidgetClass, parent, name, label);
    if (proc)
        XtAddCallback(w, XmNactivateCallback, proc, data);
    return w;
}

// The pull-down stays unmanaged: the cascade button posts it through XmNsubMenuId. Callers get the
// menu, to put items in, and not the button.
Widget makeCascade(Widget menubar, const char *name, const char *menuName, const char *label)
{
    Widget menu = XmCreatePulldownMenu(menubar, const_cast<char *>(menuName), nullptr, 0);
    Widget cascade = withLabel(xmCascadeButtonWidgetClass, menubar, name, label);
    XtVaSetValues(cascade, XmNsubMenuId, menu, nullptr);
    return menu;
}

void setLabelText(Widget label, const char *s)
{
    XmString x = text(s);
    XtVaSetValues(label, XmNlabelString, x, nullptr);
    XmStringFree(x);
}

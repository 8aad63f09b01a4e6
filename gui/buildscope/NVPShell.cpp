/*
 * Builds the Motif widget tree of the pair dialog and routes its callbacks to the virtual handlers
 * of the object being created. The create method makes the shell, then a form with the footer
 * buttons at the bottom and a horizontal paned window above them; the editing fields go into the
 * first pane and the filtered list into the second. The helpers make one kind of widget apiece,
 * and attach chains them from top to bottom, so a widget must exist before the one placed under
 * it. Widgets needed after construction are kept in the object's fields.
 */
#include "NVPShell.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <libintl.h>

#include "PanedWindow.h"

namespace {
using Handler = void (nvp_shell_c::*)(Widget, XtPointer);

// Adapts a member function to the plain function pointer Xt wants. The handler is a template
// argument, so each one gets its own callback function, and calling through the member pointer
// still reaches the override in the derived class. The client data must have been passed as an
// nvp_shell_c pointer, because the cast from void pointer does no adjustment.
template <Handler H>
void forward(Widget w, XtPointer self, XtPointer call)
{
    (static_cast<nvp_shell_c *>(self)->*H)(w, call);
}

// The result belongs to the message catalogue and must not be freed; without a translation it is
// msgid itself.
const char *text(const char *msgid) { return dgettext("buildscope", msgid); }

// Translates its label itself, so callers pass the untranslated text.
Widget button(Widget parent, const char *name, const char *label, XtCallbackProc proc, nvp_shell_c *self)
{
    XmString s = XmStringCreateLocalized(const_cast<char *>(text(label)));
    Widget w = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNlabelString, s, XmNnavigationType,
                                       XmTAB_GROUP, XmNtraversalOn, True, nullptr);
    // The widget keeps its own copy of the compound string, so this one is freed here.
    XmStringFree(s);
    XtAddCallback(w, XmNactivateCallback, proc, self);
    return w;
}

// Shows its text as given, unlike button: callers translate it first, or pass a blank that is to
// be replaced later.
Widget label(Widget parent, const char *name, const char *label)
{
    XmString s = XmStringCreateLocalized(const_cast<char *>(label));
    Widget w = XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNlabelString, s, XmNalignment,
                                       XmALIGNMENT_BEGINNING, nullptr);
    XmStringFree(s);
    return w;
}

// Returns the list, not the scrolled window Motif wraps around it. Position and size belong to
// that wrapper, which is why callers attach XtParent of the result.
Widget scrolledList(Widget parent, const char *name, int width)
{
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNselectionPolicy, XmEXTENDED_SELECT), ++n;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC), ++n;
    // With a constant size policy the list gets a horizontal scroll bar for long items instead of
    // growing and pushing the dialog wider.
    XtSetArg(args[n], XmNlistSizePolicy, XmCONSTANT), ++n;
    XtSetArg(args[n], XmNvisibleItemCount, 17), ++n;
    Widget list = XmCreateScrolledList(parent, const_cast<char *>(name), args, n);
    // A width of 0 leaves the size to the toolkit.
    if (width)
        XtVaSetValues(XtParent(list), XmNwidth, width, nullptr);
    XtManageChild(list);
    return list;
}

// Stretches a widget across its form, below ABOVE or at the form's top when ABOVE is null. The
// bottom stays unattached, so the last widget of a column needs its own bottom attachment.
void attach(Widget w, Widget above, int gap)
{
    XtVaSetValues(w, XmNtopAttachment, above ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget, above, XmNtopOffset,
                  gap, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
}
}

void nvp_shell_c::create(Widget parent, const char *name)
{
    // The window manager's close request is ignored by the shell itself, and managing the form
    // does not map the window; showing and closing are left to the code that uses the class.
    widget = XtVaCreatePopupShell(name ? name : "nvp_shell", xmDialogShellWidgetClass, parent, XmNmappedWhenManaged,
                                  False, XmNallowShellResize, True, XmNtitle, text("Name-Value Pairs"),
                                  XmNdeleteResponse, XmDO_NOTHING, nullptr);
    // Left unmanaged, since managing a dialog shell's child is what pops the dialog up. Without
    // autoUnmanage off, a bulletin board takes itself down when one of its buttons is pressed, so
    // Apply would close the dialog.
    container_form = XtVaCreateWidget("container_form", xmFormWidgetClass, widget, XmNautoUnmanage, False, nullptr);
    Widget footer = XtVaCreateManagedWidget("footer_form", xmFormWidgetClass, container_form, XmNbottomAttachment,
                                            XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                            XmATTACH_FORM, nullptr);
    // The template type comes without buttons of its own; the four push buttons added below become
    // its button row.
    Widget box = XtVaCreateManagedWidget("messageBox1", xmMessageBoxWidgetClass, footer, XmNdialogType,
                                         XmDIALOG_TEMPLATE, XmNautoUnmanage, False, nullptr);
    attach(box, nullptr, 0);
    button(box, "nvp_ok", "OK", forward<&nvp_shell_c::onOk>, this);
    button(box, "nvp_apply_button", "Apply", forward<&nvp_shell_c::onApply>, this);
    button(box, "nvp_cancel_button", "Cancel", forward<&nvp_shell_c::onCancel>, this);
    button(box, "nvp_help_button", "Help", forward<&nvp_shell_c::onHelp>, this);
    Widget separator = XtCreateManagedWidget("footer_separator", xmSeparatorWidgetClass, footer, nullptr, 0);
    attach(separator, box, 0);
    footer_label = label(footer, "footer_label", " ");
    attach(footer_label, separator, 0);
    XtVaSetValues(footer_label, XmNbottomAttachment, XmATTACH_FORM, nullptr);

    Arg args[3];
    XtSetArg(args[0], XmNorientation, XmHORIZONTAL);
    XtSetArg(args[1], XmNseparatorOn, False);
    XtSetArg(args[2], XmNrefigureMode, True);
    editor_pane = DwCreatePanedWindow(container_form, "editor_pane", args, 3);
    // The paned window ends at the footer, so extra height from resizing the dialog goes to the
    // lists and not to the buttons.
    XtVaSetValues(editor_pane, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                  XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, footer, nullptr);
    XtManageChild(editor_pane);

    Widget form = nvp_main_form = XtVaCreateManagedWidget("nvp_main_form", xmFormWidgetClass, editor_pane,
                                                          XmNresizePolicy, XmRESIZE_ANY, nullptr);
    list_label = label(form, "list_label", " ");
    attach(list_label, nullptr, 0);
    nvp_items = scrolledList(form, "nvp_items", 400);
    attach(XtParent(nvp_items), list_label, 0);
    XtAddCallback(nvp_items, XmNextendedSelectionCallback, forward<&nvp_shell_c::onExtendedSelection>, this);
    moreless_button = button(form, "moreless_button", "More...", forward<&nvp_shell_c::onMore>, this);
    put_button = button(form, "put_button", "<< Add", forward<&nvp_shell_c::onPut>, this);
    // Both buttons are first pinned to the form's right edge; the next statement then moves
    // put_button to the left of moreless_button. Reversing the two steps would lay one button over
    // the other.
    for (Widget w : {moreless_button, put_button})
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, XtParent(nvp_items), XmNtopOffset, 5,
                      XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtVaSetValues(put_button, XmNrightAttachment, XmATTACH_WIDGET, XmNrightWidget, moreless_button, nullptr);
    heading_label = label(form, "heading_label", " ");
    attach(heading_label, moreless_button, 10);
    Widget nameLabel = label(form, "nvp_name", text("Name:"));
    attach(nameLabel, heading_label, 0);
    nvp_name_text = XtVaCreateManagedWidget("nvp_name_text", xmTextFieldWidgetClass, form, XmNcolumns, 30,
                                            XmNhighlightOnEnter, True, nullptr);
    attach(nvp_name_text, nameLabel, 0);
    XtAddCallback(nvp_name_text, XmNactivateCallback, forward<&nvp_shell_c::onNameActivate>, this);
    XtAddCallback(nvp_name_text, XmNfocusCallback, forward<&nvp_shell_c::onNameFocus>, this);
    Widget valueLabel = label(form, "nvp_value", text("Value:"));
    attach(valueLabel, nvp_name_text, 0);
    nvp_value_text = XtVaCreateManagedWidget("nvp_value_text", xmTextFieldWidgetClass, form, XmNcolumns, 30, nullptr);
    attach(nvp_value_text, valueLabel, 0);
    XtAddCallback(nvp_value_text, XmNactivateCallback, forward<&nvp_shell_c::onValueActivate>, this);
    XtAddCallback(nvp_value_text, XmNfocusCallback, forward<&nvp_shell_c::onValueFocus>, this);
    Widget row = XtVaCreateManagedWidget("nvp_rc1", xmRowColumnWidgetClass, form, XmNorientation, XmHORIZONTAL,
                                         XmNnavigationType, XmTAB_GROUP, XmNentryAlignment, XmALIGNMENT_CENTER,
                                         nullptr);
    attach(row, nvp_value_text, 10);
    XtVaSetValues(row, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    nvp_add_button = button(row, "nvp_add_button", "Add", forward<&nvp_shell_c::onAdd>, this);
    nvp_change_button = button(row, "nvp_change_button", "Change", forward<&nvp_shell_c::onChange>, this);
    nvp_delete_button = button(row, "nvp_delete_button", "Delete", forward<&nvp_shell_c::onDelete>, this);
    nvp_delete_all_button = button(row, "nvp_delete_all_button", "Delete All", forward<&nvp_shell_c::onDeleteAll>, this);
    nvp_clear_button = button(row, "nvp_clear_button", "Clear", forward<&nvp_shell_c::onClear>, this);
    // Nothing is selected in a new list, so the two buttons that work on a selection start
    // insensitive.
    XtSetSensitive(nvp_change_button, False);
    XtSetSensitive(nvp_delete_button, False);

    nvp_expand_form = XtVaCreateManagedWidget("nvp_expand_form", xmFormWidgetClass, editor_pane, XmNwidth, 400, nullptr);
    Widget se = XtVaCreateManagedWidget("se", xmSeparatorWidgetClass, nvp_expand_form, XmNorientation, XmVERTICAL,
                                        XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM,
                                        XmNleftAttachment, XmATTACH_FORM, nullptr);
    // attach ties the left side to the form, so it has to run first; the second call then replaces
    // that with the vertical separator and adds the side offsets.
    auto right = [&](Widget w, Widget above, int gap) {
        attach(w, above, gap);
        XtVaSetValues(w, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, se, XmNleftOffset, 10,
                      XmNrightOffset, 10, nullptr);
    };
    Widget filterLabel = label(nvp_expand_form, "label1", text("Filter:"));
    right(filterLabel, nullptr, 0);
    // The initial pattern accepts text that holds an equals sign, whatever stands on either side.
    filter_text = XtVaCreateManagedWidget("filter_text", xmTextFieldWidgetClass, nvp_expand_form, XmNvalue, ".*=.*",
                                          nullptr);
    right(filter_text, filterLabel, 0);
    XtAddCallback(filter_text, XmNactivateCallback, forward<&nvp_shell_c::onFilter>, this);
    expand_list_label = label(nvp_expand_form, "expand_list_label", " ");
    right(expand_list_label, filter_text, 10);
    nvp_pane_items = scrolledList(nvp_expand_form, "nvp_pane_items", 0);
    right(XtParent(nvp_pane_items), expand_list_label, 0);
    XtVaSetValues(XtParent(nvp_pane_items), XmNbottomAttachment, XmATTACH_FORM, nullptr);
    // A double click does the same as the put button, but the call data differs: a list structure
    // here, a push button structure there. onPut must not assume either one.
    XtAddCallback(nvp_pane_items, XmNdefaultActionCallback, forward<&nvp_shell_c::onPut>, this);
    childWidget = container_form;
}

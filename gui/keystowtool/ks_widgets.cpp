/*
 * Wraps the Motif calls that the GUI's dialogs would otherwise repeat. Text crosses between C++
 * strings and the toolkit here, and each XmString or toolkit buffer is freed in the function that
 * obtained it. Button and toggle creation goes through ks_labelled. ks_dialog_frame assembles
 * these pieces into a whole dialog and returns its widgets, leaving the form unmanaged until the
 * caller shows it. List positions are counted from 0 on the caller's side and from 1 on Motif's,
 * and the list helpers convert between them.
 */
#include "ks_widgets.h"

#include "mgui_dialogs.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <algorithm>
#include <libintl.h>
#include <vector>

#include "ScrolledLabel.h"
#include "main_shell.h"

// LABEL is the message key given to gettext. The widget copies the label resource, so the XmString
// can be freed as soon as the widget exists.
Widget ks_labelled(const char *name, WidgetClass cls, Widget parent, const char *label)
{
    XmString s = XmStringCreateLocalized(gettext(label));
    Widget w = XtVaCreateManagedWidget(name, cls, parent, XmNlabelString, s, nullptr);
    XmStringFree(s);
    return w;
}

// DATA is stored as a bare pointer, so what it points to has to live as long as the button can be
// pressed.
Widget ks_button(const char *name, Widget parent, const char *label, XtCallbackProc cb, XtPointer data)
{
    Widget w = ks_labelled(name, xmPushButtonWidgetClass, parent, label);
    XtAddCallback(w, XmNactivateCallback, cb, data);
    return w;
}

Widget ks_toggle(const char *name, Widget parent, const char *label, bool radio)
{
    Widget w = ks_labelled(name, xmToggleButtonWidgetClass, parent, label);
    if (radio)
        XtVaSetValues(w, XmNindicatorType, XmONE_OF_MANY, nullptr);
    return w;
}

Widget ks_radio_box(const char *name, Widget parent)
{
    return XtVaCreateManagedWidget(name, xmRowColumnWidgetClass, parent, XmNradioBehavior, True, XmNorientation,
                                   XmHORIZONTAL, nullptr);
}

void ks_set_toggle(Widget toggle, bool on) { XmToggleButtonSetState(toggle, on ? True : False, False); }

bool ks_toggle_set(Widget toggle) { return XmToggleButtonGetState(toggle) == True; }

// Motif returns an allocated copy that the caller must free; a null result becomes an empty
// string, and XtFree accepts null.
std::string ks_field_text(Widget field)
{
    char *t = XmTextFieldGetString(field);
    std::string out = t ? t : "";
    XtFree(t);
    return out;
}

void ks_set_field(Widget field, const std::string &text)
{
    XmTextFieldSetString(field, const_cast<char *>(text.c_str()));
}

void ks_list_set_items(Widget list, const std::vector<std::string> &rows)
{
    XmListDeleteAllItems(list);
    // Passing -1 appends, so the rows keep their order.
    for (const std::string &row : rows)
        ks_list_insert(list, row, -1);
}

void ks_list_insert(Widget list, const std::string &text, int at)
{
    XmString s = XmStringCreateLocalized(const_cast<char *>(text.c_str()));
    // Motif counts positions from 1 and takes 0 as the end of the list: AT 0 becomes 1, the first
    // row, and AT -1 becomes 0, an append.
    XmListAddItemUnselected(list, s, at + 1);
    XmStringFree(s);
}

std::vector<int> ks_list_selected(Widget list)
{
    std::vector<int> out;
    int *positions = nullptr, count = 0;
    // Motif allocates the position array only when it returns True, so the free belongs inside
    // this branch.
    if (XmListGetSelectedPos(list, &positions, &count)) {
        for (int i = 0; i < count; ++i)
            out.push_back(positions[i] - 1);
        XtFree(reinterpret_cast<char *>(positions));
    }
    std::sort(out.begin(), out.end());
    return out;
}

int ks_list_first_selected(Widget list)
{
    const std::vector<int> rows = ks_list_selected(list);
    return rows.empty() ? -1 : rows.front();
}

Widget ks_option_menu(Widget parent, const char *name, Widget pulldown, const char *label,
                      std::initializer_list<Arg> attach)
{
    XmString s = XmStringCreateLocalized(gettext(label));
    std::vector<Arg> args = {{const_cast<char *>(XmNsubMenuId), reinterpret_cast<XtArgVal>(pulldown)},
                             {const_cast<char *>(XmNlabelString), reinterpret_cast<XtArgVal>(s)}};
    // The caller's attachments follow the two fixed resources in one array, since the create call
    // takes a single Arg list.
    args.insert(args.end(), attach);
    Widget w = XmCreateOptionMenu(parent, const_cast<char *>(name), args.data(), static_cast<Cardinal>(args.size()));
    XmStringFree(s);
    XtManageChild(w);
    return w;
}

Ks_dialog_frame ks_dialog_frame(Widget parent, const Ks_frame_names &names, const char *title,
                                const char *footer_text, const XtCallbackProc (&callbacks)[5], XtPointer data)
{
    Ks_dialog_frame f;
    f.shell = XtVaCreatePopupShell(names.shell, xmDialogShellWidgetClass, parent, XmNtitle, gettext(title),
                                   XmNallowShellResize, True, nullptr);
    // The form stays unmanaged, as managing the child of a dialog shell is what puts it on the
    // screen.
    f.form = XtVaCreateWidget(names.form, xmFormWidgetClass, f.shell, XmNautoUnmanage, False, nullptr);
    // The footer has to exist before the message box, whose bottom edge is attached to it.
    f.footer = XtVaCreateManagedWidget(names.footer, dwScrolledLabelWidgetClass, f.form, XmNleftAttachment,
                                       XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                       XmATTACH_FORM, nullptr);
    ks_set_label(f.footer, footer_text);
    f.box = XtVaCreateManagedWidget(names.box, xmMessageBoxWidgetClass, f.form, XmNdialogType, XmDIALOG_TEMPLATE,
                                    XmNautoUnmanage, False, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                    XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                    XmATTACH_WIDGET, XmNbottomWidget, f.footer, nullptr);
    XtAddCallback(f.box, XmNhelpCallback, callbacks[4], data);
    const char *const buttons[][2] = {
        {"ok_btn", "OK"}, {"apply_btn", "Apply"}, {"reset_btn", "Reset"}, {"cancel_btn", "Cancel"}, {"help_btn", "Help"}};
    // Index i pairs a button with its callback, so this table and CALLBACKS must keep the same
    // order; index 4 is Help, also used for the box's help callback above.
    for (int i = 0; i < 5; ++i)
        ks_button((std::string(names.button_prefix) + buttons[i][0]).c_str(), f.box, buttons[i][1], callbacks[i],
                  data);
    f.work = XtVaCreateManagedWidget(names.work, xmFormWidgetClass, f.box, nullptr);
    return f;
}

void ks_show_error(std::unique_ptr<Wsk_mgui_dialogs> &box, Widget shell, const char *message)
{
    // SHELL matters on the first call alone; later calls reuse the same box with a new message.
    if (!box) {
        box = std::make_unique<Wsk_mgui_dialogs>(shell, "errorDialog", XmDIALOG_ERROR);
        XtVaSetValues(box->dialog_shell, XmNtitle, gettext("Error Dialog"), nullptr);
    }
    box->show_dialog(message, KS_ERROR_MODALITY);
}

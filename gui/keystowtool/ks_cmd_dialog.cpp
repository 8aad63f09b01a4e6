/*
 * Builds and runs the Motif dialogs that ask for paths, each path a text field with a chooser
 * button beside it. ks_build_field_dialog creates the widgets and records them in the caller's
 * Ks_field_dialog, whose address becomes the client data of the callbacks, so that object must
 * neither move nor go away while the widgets exist. After that, show and hide manage and unmanage
 * one widget, and the dialog is reused with its fields as they were left.
 */
#include "ks_cmd_dialog.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <libintl.h>

#include "Caption.h"
#include "DwHelp.h"
#include "ScrolledLabel.h"
#include "ks_dotdot.h"
#include "ks_gui_util.h"
#include "ks_widgets.h"
#include "main_shell.h"
#include "mgui_resources.h"
#include "mgui_util.h"
#include "wsk_path.h"

void Ks_field_dialog::issue_errdialog(const std::string &text)
{
    ks_show_error(error_box, shell, text.c_str());
}

void Ks_field_dialog::set_footer(const std::string &text)
{
    // A dialog built without a form has no footer, and the text is then dropped.
    if (footer)
        ks_set_label(footer, text.empty() ? " " : text.c_str());
}

void Ks_field_dialog::show()
{
    // Managing the child comes first, so that the shell has its size when it appears. On a dialog
    // already up, XtPopup just raises it.
    XtManageChild(managed);
    XtPopup(shell, XtGrabNone);
}

// Unmanaging the child of a dialog shell also takes the shell off the screen.
void Ks_field_dialog::hide() { XtUnmanageChild(managed); }

namespace {

void dotdot_cb(Widget button, XtPointer client, XtPointer)
{
    auto *d = static_cast<Ks_field_dialog *>(client);
    // Every button other than the first counts as row 1, so a dialog can have two rows at most.
    const int row = button == d->buttons[0] ? 0 : 1;
    Ks_busy busy{d->shell};
    showDotDotChooser(d->box, button, d->fields[row], d->modes[row]);
}

void help_cb(Widget w, XtPointer client, XtPointer)
{
    HelpOnTopic(w, static_cast<Ks_field_dialog *>(client)->help_topic, 0);
}

}  // namespace

void ks_qualify_cb(Widget field, XtPointer dialog, XtPointer)
{
    static_cast<Ks_field_dialog *>(dialog)->set_footer("");
    Wsk_gui_util::fully_qualify_textfield(field);
}

namespace {

// Cancel: an empty footer, the dialog hidden.
void cancel_cb(Widget, XtPointer dialog, XtPointer)
{
    auto *d = static_cast<Ks_field_dialog *>(dialog);
    d->set_footer("");
    d->hide();
}

}  // namespace

void ks_build_field_dialog(Ks_field_dialog &d, Widget parent, const Ks_dialog_names &n,
                           std::initializer_list<Ks_path_row> rows, XtCallbackProc ok, XtPointer data)
{
    d.help_topic = n.help_topic;
    d.shell = XtVaCreatePopupShell(n.shell, xmDialogShellWidgetClass, parent, XmNtitle, gettext(n.title),
                                   XmNallowShellResize, True, nullptr);
    Widget form = nullptr;
    // With a form, the footer is made before the box because the box's bottom edge is attached to
    // it. The form stays unmanaged until show; without one the box takes that part, and there is
    // no footer.
    if (n.form) {
        form = XtVaCreateWidget(n.form, xmFormWidgetClass, d.shell, XmNautoUnmanage, False, nullptr);
        d.footer = XtVaCreateManagedWidget(n.footer, dwScrolledLabelWidgetClass, form, XmNleftAttachment,
                                           XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                           XmATTACH_FORM, nullptr);
        ks_set_label(d.footer, n.footer_text);
        d.box = XtVaCreateManagedWidget(n.box, xmMessageBoxWidgetClass, form, XmNdialogType, XmDIALOG_TEMPLATE,
                                        XmNautoUnmanage, False, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment,
                                        XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                        XmATTACH_WIDGET, XmNbottomWidget, d.footer, nullptr);
        d.managed = form;
    } else {
        // With XmNautoUnmanage off, a button press does not close the dialog, so it stays up until
        // hide is called.
        d.box = XtVaCreateWidget(n.box, xmMessageBoxWidgetClass, d.shell, XmNdialogType, XmDIALOG_TEMPLATE,
                                 XmNautoUnmanage, False, nullptr);
        d.managed = d.box;
    }
    XtAddCallback(d.box, XmNhelpCallback, help_cb, &d);
    ks_button(n.ok, d.box, "OK", ok, data);
    ks_button(n.cancel, d.box, "Cancel", cancel_cb, &d);
    ks_button(n.help, d.box, "Help", help_cb, &d);
    Widget work = XtVaCreateManagedWidget(n.work, xmFormWidgetClass, d.box, nullptr);
    Widget caption = XtVaCreateManagedWidget("widget1", dwCaptionWidgetClass, work, XmNtopAttachment, XmATTACH_FORM,
                                             XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                             nullptr);
    int i = 0;
    for (const Ks_path_row &row : rows) {
        ks_labelled(row.label_name, xmLabelWidgetClass, caption, row.label);
        Widget row_form = XtVaCreateManagedWidget(row.form, xmFormWidgetClass, caption, nullptr);
        d.fields[i] = XtVaCreateManagedWidget(row.field, xmTextFieldWidgetClass, row_form, XmNcolumns, 40,
                                              XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                              nullptr);
        d.buttons[i] = ks_button(row.button, row_form, ". . .", dotdot_cb, &d);
        // The button is placed afterwards because ks_button takes no attachments; it sits to the
        // right of its field.
        XtVaSetValues(d.buttons[i], XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, d.fields[i],
                      XmNtopAttachment, XmATTACH_FORM, nullptr);
        // ks_qualify_cb casts its client data to a Ks_field_dialog and so must get the dialog;
        // another function gets DATA, as the OK button does.
        XtAddCallback(d.fields[i], XmNactivateCallback, row.on_return, row.on_return == ks_qualify_cb ? &d : data);
        // Stored under the row's index, where dotdot_cb looks it up together with the field.
        d.modes[i] = row.chooser_mode;
        ++i;
    }
    load_app_fonts(d.shell);
}

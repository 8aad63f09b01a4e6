/*
 * Builds the Motif dialogs of revlens: the error, information and question prompts, and the window
 * that takes a check-in comment. The create functions supply translated button labels, construct
 * the prompt and pass it through titled(), which names its shell. The two buttons the question
 * dialog adds record their choice in `answer`. The check-in window hands OK and Apply to the
 * callback given at construction and handles Clear and Cancel itself.
 */
#include "rlDialogs.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <libintl.h>

#include "mgui_util.h"
#include "rlBaseWin.h"

namespace {
const char *tr(const char *text) { return dgettext("revlens", text); }

void set_label(Widget w, const char *text)
{
    // The label widget keeps its own copy of the compound string, so the string made here must be
    // freed once it is set.
    XmString s = XmStringCreateLocalized(const_cast<char *>(text));
    XtVaSetValues(w, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

Widget push(Widget parent, const char *name, const char *label)
{
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, nullptr);
    set_label(b, tr(label));
    return b;
}

// Keeps the concrete type D, so createQuestionDlg still returns an RL_quest_dialog with its
// set_buttons.
template <class D> std::unique_ptr<D> titled(std::unique_ptr<D> d, const char *title)
{
    XtVaSetValues(d->dialog_shell, XmNtitle, tr(title), nullptr);
    return d;
}
}  // namespace

// Sets TEXT as it is given, so callers translate it first; rl_push_button does the translation
// itself and takes the untranslated text.
void rl_set_label(Widget w, const char *text) { set_label(w, text); }

Widget rl_push_button(Widget parent, const char *name, const char *label) { return push(parent, name, label); }

RL_quest_dialog::RL_quest_dialog(Widget parent, XtAppContext app, const Wsk_arg *labels, int count)
    : Wsk_mgui_prompt_dialogs(parent, app, "question_dlg", labels, count, XmDIALOG_QUESTION)
{
    yes_to_all_btn_ = push(message_box, "ytoa_btn", "Yes to all");
    no_btn_ = push(message_box, "no_btn", "No");
    // The callbacks hold `this` as client data, so the object must live as long as its buttons can
    // be pressed.
    XtAddCallback(yes_to_all_btn_, XmNactivateCallback,
                  [](Widget, XtPointer self, XtPointer) { static_cast<RL_quest_dialog *>(self)->answer = yes_to_all; },
                  this);
    XtAddCallback(no_btn_, XmNactivateCallback,
                  [](Widget, XtPointer self, XtPointer) { static_cast<RL_quest_dialog *>(self)->answer = no; }, this);
    set_buttons(false);
}

void RL_quest_dialog::set_buttons(bool all_four)
{
    // With two buttons the one reading "No" is still the Cancel button; the callback that sets
    // `no` belongs to no_btn_, which is unmanaged then.
    XmString cancel = XmStringCreateLocalized(const_cast<char *>(tr(all_four ? "Cancel" : "No")));
    XtVaSetValues(message_box, XmNcancelLabelString, cancel, nullptr);
    XmStringFree(cancel);
    for (Widget b : {yes_to_all_btn_, no_btn_}) {
        if (all_four)
            XtManageChild(b);
        else
            XtUnmanageChild(b);
    }
}

std::unique_ptr<Wsk_mgui_prompt_dialogs> createErrorDlg(Widget parent, XtAppContext app)
{
    const Wsk_arg labels[] = {{XmNokLabelString, tr("OK")}, {XmNcancelLabelString, tr("Cancel")}};
    return titled(std::make_unique<Wsk_mgui_prompt_dialogs>(parent, app, "error_dlg", labels, 2, XmDIALOG_ERROR),
                  "Versioning: Error Dialog");
}

std::unique_ptr<Wsk_mgui_prompt_dialogs> createInfoDlg(Widget parent, XtAppContext app)
{
    const Wsk_arg labels[] = {{XmNokLabelString, tr("Continue")}};
    return titled(std::make_unique<Wsk_mgui_prompt_dialogs>(parent, app, "info_dlg", labels, 1, XmDIALOG_INFORMATION),
                  "Versioning: Information Dialog");
}

std::unique_ptr<RL_quest_dialog> createQuestionDlg(Widget parent, XtAppContext app)
{
    // These labels match the two-button form that the RL_quest_dialog constructor ends in.
    const Wsk_arg labels[] = {{XmNokLabelString, tr("Yes")}, {XmNcancelLabelString, tr("No")}};
    return titled(std::make_unique<RL_quest_dialog>(parent, app, labels, 2), "Versioning: Question Dialog");
}

RL_checkin_obj::RL_checkin_obj(Widget parent, XtAppContext app, XtCallbackProc action)
{
    shell = XtVaCreatePopupShell("checkin_dlg_sh", xmDialogShellWidgetClass, parent, XmNtitle,
                                 tr("Versioning: Check In Dialog"), nullptr);
    // Left unmanaged until show(). With XmNautoUnmanage at its default of True, Motif would take
    // the dialog down on a button press, so Apply and Clear would close it.
    check_in_dlg = XtVaCreateWidget("check_in_dlg", xmMessageBoxWidgetClass, shell, XmNdialogType, XmDIALOG_TEMPLATE,
                                    XmNautoUnmanage, False,
                                    nullptr);
    Widget form = XtVaCreateManagedWidget("check_in_dlg_fm", xmFormWidgetClass, check_in_dlg, nullptr);
    Widget label = XtVaCreateManagedWidget("chk_cmt_label", xmLabelWidgetClass, form, XmNtopAttachment,
                                           XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    set_label(label, tr("Comment:"));
    // The ten settings below fill this array exactly; one more needs a larger array.
    Arg args[10];
    int n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    // Long comment lines wrap at the right edge instead of running out of sight.
    XtSetArg(args[n], XmNwordWrap, True), ++n;
    // Word wrap takes effect in a scrolled text only while horizontal scrolling is off, so these
    // two settings belong together.
    XtSetArg(args[n], XmNscrollHorizontal, False), ++n;
    XtSetArg(args[n], XmNrows, 6), ++n;
    XtSetArg(args[n], XmNcolumns, 50), ++n;
    // The attachments are for the scrolled window that XmCreateScrolledText puts around the text,
    // since that window is the form's child.
    XtSetArg(args[n], XmNtopAttachment, XmATTACH_WIDGET), ++n;
    XtSetArg(args[n], XmNtopWidget, label), ++n;
    XtSetArg(args[n], XmNbottomAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNleftAttachment, XmATTACH_FORM), ++n;
    XtSetArg(args[n], XmNrightAttachment, XmATTACH_FORM), ++n;
    chk_in_text = XmCreateScrolledText(form, const_cast<char *>("chk_in_text"), args, n);
    XtManageChild(chk_in_text);
    chk_dlg_in_btn = push(check_in_dlg, "chk_dlg_in_btn", "OK");
    chk_dlg_apply_btn = push(check_in_dlg, "chk_dlg_apply_btn", "Apply");
    Widget reset = push(check_in_dlg, "chk_dlg_reset_btn", "Clear");
    Widget close = push(check_in_dlg, "checkin_close_btn", "Cancel");
    // The button travels as client data, so ACTION can tell OK from Apply by comparing it with
    // chk_dlg_in_btn.
    for (Widget b : {chk_dlg_in_btn, chk_dlg_apply_btn})
        XtAddCallback(b, XmNactivateCallback, action, b);
    XtAddCallback(reset, XmNactivateCallback,
                  [](Widget, XtPointer text, XtPointer) { XmTextSetString(static_cast<Widget>(text), const_cast<char *>("")); },
                  chk_in_text);
    XtAddCallback(close, XmNactivateCallback,
                  [](Widget, XtPointer self, XtPointer) { static_cast<RL_checkin_obj *>(self)->hide(); }, this);
    error_dialog = createErrorDlg(shell, app);
}

// Neither this nor hide() clears the text, so a comment left by Cancel is there again at the next
// show.
void RL_checkin_obj::show()
{
    XtManageChild(check_in_dlg);
    // Comes after managing, because a widget that is not on show cannot take the keyboard focus.
    XmProcessTraversal(chk_in_text, XmTRAVERSE_CURRENT);
}

std::string RL_checkin_obj::comment() const
{
    // Motif returns an allocated copy that the caller must release with XtFree; a null result
    // gives an empty comment.
    char *t = XmTextGetString(chk_in_text);
    std::string out = t ? t : "";
    XtFree(t);
    return out;
}

void RL_checkin_obj::activate_buttons(bool on)
{
    XtSetSensitive(chk_dlg_in_btn, on ? True : False);
    // The hint is written when switching off; switching on leaves the footer as it stands.
    if (!on)
        get_basewin().setLeftFooter(tr("Select files to be checked in from Main Filelist"));
}

void RL_checkin_obj::busy(bool on)
{
    if (on)
        Wsk_mgui_util::set_busy_cursor(shell, get_basewin().top_shell);
    else
        Wsk_mgui_util::set_normal_cursor(shell);
}

/*
 * Runs the Resolve pane: it lists a workspace's files in conflict and takes them one by one
 * through merging, check-in and on to the next. The state is shared: resolve_ws is the workspace,
 * resolve_file the file in hand, and the list's selection says which item that is. A file passes
 * through take_item(), checked_out_check(), rt_invoke_weavediff() and rt_commit_file(), then
 * rt_finish_file() and rt_next_file(), which may start the next one. A file that is not checked
 * in, or a merge that wants a comment, halts this in a dialog whose button carries on.
 */
#include "ks_resolve_pane.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <libintl.h>

#include "ks_canvas.h"
#include "ks_graph.h"
#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_merge_link.h"
#include "ks_text.h"
#include "ks_trans_shell.h"
#include "ks_widgets.h"
#include "mgui_resources.h"
#include "mgui_util.h"

namespace {

const char *tr(const char *text) { return gettext(text); }

// Null while there is no program object or no transaction window. Error, cursor and status calls
// use this and then do nothing, whereas trans() and pane() require both to exist.
trans_shell_c *shell_or_null()
{
    Wsk_gui *gui = get_gui();
    return gui ? gui->trans_shell().get() : nullptr;
}

trans_shell_c &trans() { return *get_gui()->trans_shell(); }

trans_resolve_form_c &pane() { return *trans().resolve; }

// The total when the list was filled.
int total_conflicts = 0;

std::string text_of(Widget text)
{
    // XmTextGetString() returns memory that the caller must free with XtFree(), so the text is
    // copied into a string first.
    char *value = XmTextGetString(text);
    std::string s = value;
    XtFree(value);
    return s;
}

// A dialog shell NAME titled TITLE with a message box holding a form of the name label and
// the labels under it over a scrolled text, and push buttons under the form. The widgets come
// back in that order: shell, box, name label, labels, text, buttons.
std::vector<Widget> checkin_dialog(Widget parent, const char *name, const char *title,
                                   std::initializer_list<const char *> names,
                                   std::initializer_list<const char *> lines,
                                   std::initializer_list<std::pair<const char *, XtCallbackProc>> buttons)
{
    // Walks the names in creation order: the box, the name label, one for each line, the text, one
    // for each button. The list must therefore hold 3 names plus one per line and per button;
    // co_shell_c passes 3 + 3 + 2 = 8. Too few would read past its end.
    auto next = names.begin();
    // With XmUNMAP, closing the window from its frame hides it and does not destroy it, so the
    // widgets can serve the next file.
    Widget shell = XtVaCreatePopupShell(name, xmDialogShellWidgetClass, parent, XmNtitle, tr(title),
                                        XmNdeleteResponse, XmUNMAP, nullptr);
    load_app_fonts(shell);
    Widget box = XtVaCreateWidget(*next++, xmMessageBoxWidgetClass, shell, XmNdialogType, XmDIALOG_TEMPLATE, nullptr);
    // Standard buttons that the message box happens to have are taken away, which leaves only the
    // ones added at the end.
    for (unsigned char child : {XmDIALOG_OK_BUTTON, XmDIALOG_CANCEL_BUTTON, XmDIALOG_HELP_BUTTON})
        if (Widget w = XmMessageBoxGetChild(box, child))
            XtUnmanageChild(w);
    Widget form = XtVaCreateManagedWidget("form1", xmFormWidgetClass, box, nullptr);
    Widget above = XtVaCreateManagedWidget(*next++, xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
                                           XmNleftAttachment, XmATTACH_FORM, nullptr);
    // Both dialogs replace this text with the file's path before they are shown.
    ks_set_label(above, "foo");
    std::vector<Widget> made = {shell, box, above};
    for (const char *line : lines) {
        above = XtVaCreateManagedWidget(*next++, xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                        XmNtopWidget, above, XmNleftAttachment, XmATTACH_FORM, nullptr);
        ks_set_label(above, tr(line));
        made.push_back(above);
    }
    Arg args[] = {{const_cast<char *>(XmNeditMode), XmMULTI_LINE_EDIT},
                  {const_cast<char *>(XmNcolumns), 70},
                  {const_cast<char *>(XmNrows), 5}};
    Widget text = XmCreateScrolledText(form, const_cast<char *>(*next++), args, XtNumber(args));
    // XmCreateScrolledText() returns the text widget, but the child of the form is the scrolled
    // window around it. The attachments therefore go to the parent.
    XtVaSetValues(XtParent(text), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(text);
    made.push_back(text);
    for (const auto &[label, cb] : buttons)
        made.push_back(ks_button(*next++, box, label, cb));
    return made;
}

// Makes resolve_file the list's item at POS (from 1) with its temporary files; false when it
// is gone from the conflicts (the notice shown, the item removed) or on an error (shown).
bool take_item(int pos)
{
    // Done while the old object still exists, because the next step replaces it and the knowledge
    // of its temporary files goes with it.
    if (resolve_file)
        resolve_file->remove_tmpfiles();
    // Made before the position is checked, so a position out of range leaves an empty object and
    // not a null one. rt_invoke_weavediff() tests for both.
    resolve_file = std::make_unique<Wsk_resolve>();
    trans_resolve_form_c &form = pane();
    if (pos < 1 || pos > form.count())
        return false;
    int resolved = 0;
    Wsk_errp err = resolve_file->set_names(form.item(pos).c_str(), resolve_ws.get(), &resolved);
    // Either call may find that the file is no longer in conflict. If set_names() already says so,
    // no temporary files are made.
    if (!err && !resolved)
        err = resolve_file->materialize_tmpfiles(&resolved);
    if (err) {
        rt_issue_error(std::move(err));
        return false;
    }
    if (resolved) {
        // This deletes the selected item and not the one at pos, so callers must have selected pos
        // beforehand. It also resets resolve_file.
        rt_update_conflict_list();
        return false;
    }
    return true;
}

// resolve_file is done with: out of the conflicts, and the next file.
void rt_finish_file(const char *status)
{
    // A failed clean-up is shown but does not hold up the list: the item is still dropped and the
    // next file taken.
    if (Wsk_errp err = resolve_file->clean_up(nullptr, status))
        rt_issue_error(std::move(err));
    rt_normal_cursor();
    trans().print_footer(WSK_GUI_LEFT_FOOTER, " ");
    rt_next_file(false);
}

}  // namespace

// Both are null until something is chosen. resolve_file is also reset between files, and a null
// there tells rt_commit_file() and checkin_comment() that there is nothing to act on.
std::unique_ptr<Wsk_workspace> resolve_ws;
std::unique_ptr<Wsk_resolve> resolve_file;

trans_resolve_form_c::trans_resolve_form_c(Widget parent)
{
    form = ks_trans_row("trans_resolve_form", parent, false);
    Widget widget5 = ks_trans_row("widget5", form, false);
    trans_resolve_dir = ks_trans_field_row(widget5, "trans_rc14", "trans_label13", "Workspace Directory:",
                                           "trans_resolve_dir", "resolve_dir_dotdot");
    // Pressing Return in the directory field does the same as the Reload button.
    XtAddCallback(trans_resolve_dir, XmNactivateCallback, [](Widget, XtPointer, XtPointer) { pane().reload(); },
                  nullptr);
    ks_labelled("trans_label14", xmLabelWidgetClass, widget5, "Files in Conflict:");
    Arg list_args[] = {{const_cast<char *>(XmNvisibleItemCount), 24},
                       {const_cast<char *>(XmNselectionPolicy), XmSINGLE_SELECT}};
    trans_resolve_list = XmCreateScrolledList(form, const_cast<char *>("trans_resolve_list"), list_args,
                                              XtNumber(list_args));
    XtAddCallback(trans_resolve_list, XmNsingleSelectionCallback,
                  [](Widget, XtPointer, XtPointer) { pane().update_action_button_state(); }, nullptr);
    XtManageChild(trans_resolve_list);
    Widget buttons = ks_trans_row("trans_resolve_help", form);
    trans_wd_btn = ks_button("trans_wd_btn", buttons, "Merge Conflicts...",
                             [](Widget, XtPointer, XtPointer) { pane().merge_conflicts(); });
    trans_loadconf_btn = ks_button("trans_loadconf_btn", buttons, "Reload",
                                   [](Widget, XtPointer, XtPointer) { pane().reload(); });
    ks_button("trans_resolve_close", buttons, "Close", ks_trans_close_cb);
    ks_button("trans_resolve_help_btn", buttons, "Help", ks_trans_help_cb);
    // The new list has no selection yet, so there is nothing to merge. From here on
    // update_action_button_state() looks after the button.
    XtSetSensitive(trans_wd_btn, False);
    XtUnmanageChild(form);
}

trans_resolve_form_c::~trans_resolve_form_c() = default;

int trans_resolve_form_c::count() const
{
    int n = 0;
    XtVaGetValues(trans_resolve_list, XmNitemCount, &n, nullptr);
    return n;
}

// Positions count from 1 as in the Motif list calls, while the array counts from 0, so position 1
// reads table[0]. The position must lie between 1 and count(), which is not checked here.
std::string trans_resolve_form_c::item(int pos) const
{
    XmStringTable table = nullptr;
    // The table still belongs to the list and must not be freed. The text taken out of it below is
    // a copy, which is freed.
    XtVaGetValues(trans_resolve_list, XmNitems, &table, nullptr);
    char *text = nullptr;
    XmStringGetLtoR(table[pos - 1], XmFONTLIST_DEFAULT_TAG, &text);
    std::string s = text ? text : "";
    XtFree(text);
    return s;
}

void trans_resolve_form_c::update_action_button_state()
{
    // The index counts from 0 and is negative without a selection, so a selected first item gives
    // 0 and must still enable the button.
    XtSetSensitive(trans_wd_btn, ks_list_first_selected(trans_resolve_list) >= 0);
}

void trans_resolve_form_c::empty_list()
{
    XmListDeleteAllItems(trans_resolve_list);
    // Deleting items from code does not run the selection callback, so the button has to be
    // refreshed by hand.
    update_action_button_state();
}

// True means that resolve_ws is set and the list is empty, ready for rt_display_ws_info() to fill.
// With nothing selected it returns false without an error, and the user can type a directory into
// the pane.
bool trans_resolve_form_c::setup(trans_shell_c &shell)
{
    Wsk_gui *gui = get_gui();
    const std::vector<std::string> selected = ks_selected_names();
    if (selected.size() > 1) {
        gui->print_footer(WSK_GUI_LEFT_FOOTER, tr("Select no more than 1 workspace for a Resolve"));
        return false;
    }
    shell.print_footer(WSK_GUI_LEFT_FOOTER, " ");
    shell.print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    Wsk_gui_util::set_textfield_from_ws_selection(trans_resolve_dir, true);
    gui->clear_footer(WSK_GUI_LEFT_FOOTER);
    gui->clear_footer(WSK_GUI_RIGHT_FOOTER);
    if (selected.empty())
        return false;
    Wsk_errp err;
    // The constructor reports failure through err. The object is moved into resolve_ws only after
    // that test, so a bad name leaves the earlier workspace in place.
    auto ws = std::make_unique<Wsk_workspace>(selected[0].c_str(), &err);
    if (err) {
        rt_issue_error(std::move(err));
        return false;
    }
    empty_list();
    rt_set_ws(std::move(ws));
    return true;
}

void trans_resolve_form_c::reload()
{
    trans_shell_c &shell = trans();
    // The old outcome and the old items go first. Whichever early return follows, the list can't
    // show conflicts of another directory, and merge_ended() can't repeat an earlier "Resolve
    // completed".
    completed = false;
    shell.print_footer(WSK_GUI_LEFT_FOOTER, " ");
    shell.print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    empty_list();
    std::string path;
    Wsk_gui_util::fully_qualify_textfield(trans_resolve_dir, &path);
    if (path.empty()) {
        shell.print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Workspace to be resolved"));
        return;
    }
    if (!is_workspace(path)) {
        shell.print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a valid Workspace to be resolved"));
        return;
    }
    Wsk_errp err;
    auto ws = std::make_unique<Wsk_workspace>(path.c_str(), &err);
    if (err) {
        rt_issue_error(std::move(err));
        return;
    }
    // The list was emptied above: without conflicts it stays empty.
    Wsk_gui_util::set_conflicts_list_from_ws_dir(trans_resolve_list, path);
    update_action_button_state();
    rt_set_ws(std::move(ws));
    // Fixes the second number of the footer for the whole run. Five conflicts give "5 of 5 files
    // unresolved" here, and rt_next_file() prints "4 of 5" after the first is done.
    total_conflicts = count();
    shell.print_footer(WSK_GUI_RIGHT_FOOTER, total_conflicts == 0 ? tr("0 files unresolved")
                                                                  : ks_printf(tr("%d of %d files unresolved"),
                                                                              total_conflicts, total_conflicts));
}

void trans_resolve_form_c::merge_conflicts()
{
    // A click is ignored while the merge tool still has a load to answer; going on would replace
    // resolve_file in the middle of it.
    if (ks_merge_link().load_outstanding())
        return;
    const int pos = ks_list_first_selected(trans_resolve_list);
    std::string path;
    Wsk_gui_util::fully_qualify_textfield(trans_resolve_dir, &path);
    if (pos < 0 || path.empty())
        return;
    Wsk_errp err;
    // Made again from the field, which the user may have edited since the list was filled.
    auto ws = std::make_unique<Wsk_workspace>(path.c_str(), &err);
    if (err) {
        rt_issue_error(std::move(err));
        return;
    }
    rt_set_ws(std::move(ws));
    // The selection index counts from 0 and take_item() from 1. When checked_out_check() returns
    // true its dialog is up, and the Checkin or Skip button there carries on instead.
    if (take_item(pos + 1) && !checked_out_check())
        rt_invoke_weavediff();
}

void co_shell_c::create(Widget parent, const char *name)
{
    const std::vector<Widget> w = checkin_dialog(
        parent, name, "Forgebay Configuring: Transaction Checkin",
        {"co_dialog", "co_name_label", "co_label1", "co_label2", "co_label3", "co_text", "co_checkin_btn",
         "co_skip_btn"},
        {"is not checked in.  It must be checked in before it can be resolved.",
         "To check it in, enter comments below and use the <Checkin>",
         "button.  Otherwise, use the <Skip> button to resolve the next file."},
        {{"Checkin", [](Widget, XtPointer, XtPointer) { pane().checkin_checked_out(); }},
         {"Skip", [](Widget, XtPointer, XtPointer) { rt_next_file(true); }}});
    // The indices follow the order in which checkin_dialog() returns its widgets. A line added to
    // or removed from the text shifts the text widget and the buttons, so the numbers must change
    // with it.
    co_shell = w[0], co_dialog = w[1], co_name_label = w[2], co_label1 = w[3], co_label2 = w[4], co_label3 = w[5];
    co_text = w[6], co_checkin_btn = w[7], co_skip_btn = w[8];
}

void co2_shell_c::create(Widget parent, const char *name)
{
    const std::vector<Widget> w = checkin_dialog(
        parent, name, "Configuring: Transaction Checkin",
        {"co2_dialog", "co2_name_label", "co2_label1", "co2_label2", "co2_text", "co2_checkin_btn"},
        {"is being checked in.  If you would like to add comments", "to the default, enter them here."},
        {{"Checkin", [](Widget, XtPointer, XtPointer) { pane().checkin_comment(); }}});
    // Two lines here against three above, so the text is at 5 and the single button at 6.
    co2_shell = w[0], co2_dialog = w[1], co2_name_label = w[2], co2_label1 = w[3], co2_label2 = w[4];
    co2_text = w[5], co2_checkin_btn = w[6];
}

void trans_resolve_form_c::make_dialogs()
{
    // The two dialogs are always made together, so a test of the first one answers for both.
    if (co_shell)
        return;
    co_shell = std::make_unique<co_shell_c>();
    co_shell->create(form, "co_shell");
    co2_shell = std::make_unique<co2_shell_c>();
    co2_shell->create(form, "co2_shell");
}

// True means that the file is still checked out and the dialog has taken over, so the caller must
// not start the merge itself.
bool trans_resolve_form_c::checked_out_check()
{
    if (!resolve_file || !resolve_file->is_lentout())
        return false;
    make_dialogs();
    // The dialog is reused, and a comment typed for an earlier file must not be checked in with
    // this one.
    XmTextSetString(co_shell->co_text, const_cast<char *>(""));
    ks_set_label(co_shell->co_name_label, resolve_file->path().c_str());
    XtManageChild(co_shell->co_dialog);
    return true;
}

void trans_resolve_form_c::checkin_checked_out()
{
    // The check-in has to succeed before the child's version is fetched, and both before the merge
    // starts. On an error the dialog stays up, so the user can try again or skip;
    // rt_invoke_weavediff() is what takes it down.
    Wsk_errp err = resolve_file->checkin(text_of(co_shell->co_text).c_str(), rt_footer);
    int resolved = 0;
    if (!err)
        err = resolve_file->materialize_child(&resolved);
    if (err) {
        rt_issue_error(std::move(err));
        return;
    }
    rt_invoke_weavediff();
}

void trans_resolve_form_c::checkin_comment()
{
    // pending_status is set only while a finished merge waits for its comment, so a further click
    // on Checkin has no effect.
    if (!resolve_file || !pending_status)
        return;
    // Only a check-in that worked ends the conflict.
    if (Wsk_errp err = resolve_file->checkin(text_of(co2_shell->co2_text).c_str(), rt_footer)) {
        rt_issue_error(std::move(err));
        return;
    }
    XtUnmanageChild(co2_shell->co2_dialog);
    // Saved and cleared before the file is finished, because merge_ended() takes a non-null value
    // to mean that the user still has a question to answer.
    const char *status = pending_status;
    pending_status = nullptr;
    rt_finish_file(status);
}

void trans_resolve_form_c::merge_ended()
{
    // The merge tool's end clears the footer; the outcome of the list stays shown.
    if (completed && count() == 0)
        trans().print_footer(WSK_GUI_LEFT_FOOTER, tr("Resolve completed"));
    // A file that the pane still asks the user about is kept until that is answered.
    if (pending_status || (co_shell && XtIsManaged(co_shell->co_dialog)))
        return;
    resolve_file.reset();
}

void rt_main_init()
{
    // A false result means that there is no workspace at all. If there is one but its files could
    // not be taken, the result is still true and this branch is not run.
    if (!rt_display_ws_info())
        resolve_file = std::make_unique<Wsk_resolve>();
}

void rt_set_ws(std::unique_ptr<Wsk_workspace> ws) { resolve_ws = std::move(ws); }

bool rt_display_ws_info()
{
    if (!resolve_ws)
        return false;
    Wsk_strlist_ptr conflicts = resolve_get_conflicts(resolve_ws.get(), rt_issue_error);
    if (!conflicts)
        return true;
    trans_resolve_form_c &form = pane();
    std::vector<std::string> names;
    for (Wsk_listelem *e = conflicts->first(); e != conflicts->end(); e = e->next)
        names.push_back(Wsk_strlist::text(e));
    ks_list_set_items(form.trans_resolve_list, names);
    // With False the list does not call the selection callback, which is why the button is updated
    // separately on the next line.
    XmListSelectPos(form.trans_resolve_list, 1, False);
    form.update_action_button_state();
    if (!take_item(1))
        return true;
    total_conflicts = form.count();
    trans().print_footer(WSK_GUI_LEFT_FOOTER,
                         ks_printf(tr("%d of %d files unresolved"), total_conflicts, total_conflicts));
    // With the setting off, the first file is selected and prepared, but merging waits for the
    // Merge Conflicts button.
    if (rt_settings().start_weavediff && !form.checked_out_check())
        rt_invoke_weavediff();
    return true;
}

void rt_quit()
{
    // Once this is null, a commit that still comes in returns from rt_commit_file() without doing
    // anything.
    resolve_file.reset();
    ks_merge_link().quit();
}

void rt_issue_error(Wsk_errp err) { rt_issue_error(err->message()); }

void rt_issue_error(const char *text)
{
    if (trans_shell_c *shell = shell_or_null())
        shell->issue_errdialog(text);
}

// Handed as a callback to the check-in, accept and commit calls, so their progress goes both to
// the window's left footer and to the merge link.
void rt_footer(const char *text, int flag)
{
    trans().print_footer(WSK_GUI_LEFT_FOOTER, text);
    ks_merge_link().footer(text, flag);
}

void rt_busy_cursor()
{
    if (trans_shell_c *shell = shell_or_null())
        Wsk_mgui_util::set_busy_cursor(shell->trans_shell, shell->trans_shell);
}

void rt_normal_cursor()
{
    if (trans_shell_c *shell = shell_or_null())
        Wsk_mgui_util::set_normal_cursor(shell->trans_shell);
}

const Wsk_resolve_rc &rt_settings()
{
    // Static because a reference to it is returned. It stands in when the properties hold no
    // resolve settings; otherwise callers see the live object that the Tool Properties dialog
    // changes.
    static const Wsk_resolve_rc defaults;
    const auto &rc = get_gui()->get_gui_props().resolve_settings();
    return rc ? *rc : defaults;
}

void rt_update_conflict_list()
{
    trans_resolve_form_c &form = pane();
    const int pos = ks_list_first_selected(form.trans_resolve_list);
    if (pos >= 0) {
        // The message reads the name out of the list, so it has to be built before the item is
        // deleted.
        rt_issue_error(
            ks_printf(tr("File \"%s\" is not conflict\naccording to the SCCS file.  It will be removed from the list."),
                      form.item(pos + 1).c_str())
                .c_str());
        XmListDeletePos(form.trans_resolve_list, pos + 1);
    }
    resolve_file.reset();
    form.update_action_button_state();
}

void rt_invoke_weavediff()
{
    trans_resolve_form_c &form = pane();
    // The check-in dialog comes down only here, once the check-in has worked or the next file is
    // being merged.
    if (form.co_shell)
        XtUnmanageChild(form.co_shell->co_dialog);
    if (!resolve_file || resolve_file->path().empty()) {
        rt_issue_error(tr("You must select a file."));
        return;
    }
    int resolved = 0;
    if (Wsk_errp err = resolve_file->materialize_tmpfiles(&resolved)) {
        rt_issue_error(std::move(err));
        return;
    }
    // Without an ancestor only a two-way merge can be done, so the user is asked first. Any answer
    // but 1 stops here and leaves the file selected in the list.
    if (!resolve_file->has_ancestor()) {
        const std::string text =
            ks_printf(tr("No common ancestor file for file\n%s\nTwo-way merging only"), resolve_file->path().c_str());
        if (trans().ask("warningPrompt", "Forgebay Configuring: Warning", {"OK", "Cancel"}, text.c_str()) != 1)
            return;
    }
    ks_merge_link().rt_send_load_msg();
}

// The flags choose the outcome, and parent is tested first: true and false accept the parent,
// false and true the child, and two false values commit the merged text. The outcome is then
// either finished at once or held until the user has given a comment.
void rt_commit_file(bool parent, bool child)
{
    if (!resolve_file)
        return;
    rt_busy_cursor();
    // Its negation goes to accept_child() and commit_merge(). When comments are wanted, the
    // check-in is left to checkin_comment(), which the second dialog calls.
    const bool comments = rt_settings().checkin_comments;
    Wsk_errp err;
    // These are string literals, so pending_status can keep the pointer after this function has
    // returned.
    const char *status = parent ? "accepted parent" : child ? "accepted child" : "merged";
    if (parent)
        err = resolve_file->accept_parent(rt_footer);
    else if (child)
        err = resolve_file->accept_child(!comments, rt_footer);
    else
        err = resolve_file->commit_merge(!comments, rt_footer);
    if (err) {
        rt_normal_cursor();
        rt_issue_error(std::move(err));
        return;
    }
    // Accepting the parent finishes at once whatever the setting, as no comment is asked for in
    // that case.
    if (parent || !comments) {
        rt_finish_file(status);
        return;
    }
    // The check-in waits for the comment.
    trans_resolve_form_c &form = pane();
    form.make_dialogs();
    // Must be set before the dialog can be used, because checkin_comment() returns at once without
    // it.
    form.pending_status = status;
    ks_set_label(form.co2_shell->co2_name_label, resolve_file->path().c_str());
    const std::string comment = child ? resolve_file->accept_child_def_comment() : resolve_file->merge_def_comment();
    XmTextSetString(form.co2_shell->co2_text, const_cast<char *>(comment.c_str()));
    rt_normal_cursor();
    XtManageChild(form.co2_shell->co2_dialog);
}

// Moves on from the current item: a resolved file leaves the list, while a skipped one stays in it
// and can come round again.
void rt_next_file(bool skipped)
{
    trans_resolve_form_c &form = pane();
    const int n = form.count();
    // Turned into a position from 1. Without a selection the index is negative, p ends up below 1,
    // and the first item is taken further down.
    int p = ks_list_first_selected(form.trans_resolve_list) + 1;
    if (n <= 1) {
        if (form.co_shell)
            XtUnmanageChild(form.co_shell->co_dialog);
        rt_quit();
        // After a skip the last file is still in conflict, so the list keeps it and nothing is
        // reported as completed.
        if (!skipped) {
            form.empty_list();
            form.completed = true;
            if (form.co_shell)
                ks_set_label(form.co_shell->co_name_label, tr("Resolve completed"));
            trans().print_footer(WSK_GUI_LEFT_FOOTER, tr("Resolve completed"));
        }
        form.update_action_button_state();
        // The canvas node is redrawn from its new state only when no conflict is left. The search
        // may find none, as the workspace need not be on the canvas.
        if (!skipped && resolve_ws)
            if (Wsk_graph_node *node = get_gui()->canvas()->wsk_find_node(resolve_ws.get()))
                node->update_state();
        return;
    }
    if (p < 1)
        p = 1;
    if (!skipped) {
        resolve_file.reset();
        XmListDeletePos(form.trans_resolve_list, p);
        trans().print_footer(WSK_GUI_LEFT_FOOTER, ks_printf(tr("%d of %d files unresolved"), n - 1, total_conflicts));
        // Deleting moves the later items up, so p already points at the next file. Of 3 items,
        // resolving the 2nd keeps p at 2, the former 3rd; resolving the 3rd leaves 2 items, and p
        // goes back to 1.
        if (p > n - 1)
            p = 1;
    } else {
        // A finished file has been through clean_up() by now. A skipped one has not, so its
        // temporary files are removed here, before the object that knows them is reset.
        resolve_file->remove_tmpfiles();
        resolve_file.reset();
        XmListDeselectPos(form.trans_resolve_list, p);
        // The skipped item keeps its place, so the next one is at p + 1. With 3 items, a skip at 2
        // gives 3 and a skip at 3 wraps to 1.
        p = p == n ? 1 : p + 1;
    }
    XmListSelectPos(form.trans_resolve_list, p, False);
    form.update_action_button_state();
    // Without autoadvance the next file is only selected, and the merge tool is told to unload the
    // old one. A skip goes on to the next file regardless.
    if (!skipped && !rt_settings().autoadvance) {
        ks_merge_link().unload();
        return;
    }
    if (take_item(p) && !form.checked_out_check())
        rt_invoke_weavediff();
}

void trans_shell_c::show_resolve_pane(const std::string &path)
{
    // The pane is opened from code here and not through the option menu, so the menu has to be
    // told which entry to show.
    XtVaSetValues(trans_option1, XmNmenuHistory, XtNameToWidget(trans_shell, "*trans_resolve_btn"), nullptr);
    ks_set_field(resolve->trans_resolve_dir, path);
    // Emptied before the workspace is opened, so an error does not leave another workspace's files
    // under the new path.
    resolve->empty_list();
    Wsk_errp err;
    auto ws = std::make_unique<Wsk_workspace>(path.c_str(), &err);
    if (err) {
        issue_errdialog(err->message());
        return;
    }
    show_form(KS_RESOLVE);
    rt_set_ws(std::move(ws));
    rt_display_ws_info();
    XtSetSensitive(resolve->trans_wd_btn, True);
    XtPopup(trans_shell, XtGrabNone);
    print_footer(WSK_GUI_LEFT_FOOTER, " ");
    print_footer(WSK_GUI_RIGHT_FOOTER, " ");
}

void gui_stubs_commands_menu_resolve()
{
    // Tested before the transaction window is set up, so that a wrong selection only leaves a
    // message in the main window.
    if (ks_selected_names().size() > 1) {
        get_gui()->print_footer(WSK_GUI_LEFT_FOOTER, tr("Select no more than 1 workspace for a Resolve"));
        return;
    }
    trans_shell_c &shell = init_trans_shell(KS_RESOLVE, false);
    if (shell.resolve->setup(shell))
        rt_display_ws_info();
}

void ks_resolve_callback(Widget, XtPointer, XtPointer) { init_trans_shell(KS_RESOLVE); }

void ks_resolve_status(const std::string &text, bool busy)
{
    if (trans_shell_c *shell = shell_or_null())
        shell->print_footer(WSK_GUI_LEFT_FOOTER, text.empty() ? " " : text);
    // The cursor follows the flag on each call, so work announced with true needs a later call
    // with false to bring the normal cursor back.
    busy ? rt_busy_cursor() : rt_normal_cursor();
}

void ks_resolve_merge_ended()
{
    // The merge tool may end when there is no transaction window, and then there is no pane to
    // tidy up.
    if (trans_shell_c *shell = shell_or_null())
        shell->resolve->merge_ended();
}

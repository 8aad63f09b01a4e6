/*
 * Runs the name-table update in process on the selected workspaces, one after another, and puts
 * the update's question to the user in a modal dialog. gui_updatenames drives a single job object
 * through the selection; when the update needs a name, choice fills the dialog and dispatches
 * events until an answer arrives. The button callbacks reach the waiting job through the form's
 * user data and write the answer into it. A cancel or an error ends the pass over the remaining
 * workspaces.
 */
#include "ks_updatenames.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/Text.h>

#include <libintl.h>
#include <string>
#include <vector>

#include "ks_gui.h"
#include "ks_text.h"
#include "ks_widgets.h"
#include "mgui_resources.h"
#include "mgui_util.h"

namespace {

// Points at the job on gui_updatenames's stack, and is non-null only while its loop runs. Events
// are still dispatched during a question, so this is what turns away a second start.
Wsk_gui_updatenames *running = nullptr;

void left_footer(const std::string &text) { get_gui()->print_footer(WSK_GUI_LEFT_FOOTER, text.c_str()); }

// Null when no question waits, because choice clears the user data once it has its answer.
Wsk_gui_updatenames *asking_job(Widget form)
{
    XtPointer job = nullptr;
    XtVaGetValues(form, XmNuserData, &job, nullptr);
    return static_cast<Wsk_gui_updatenames *>(job);
}

ws_sel_uniq_shell_c &dialog()
{
    std::unique_ptr<ws_sel_uniq_shell_c> &shell = get_gui()->uniq_shell();
    // Built once, then reused, so each question has to replace the text and the list left by the
    // one before.
    if (!shell) {
        shell = std::make_unique<ws_sel_uniq_shell_c>();
        shell->create(get_gui()->main_window()->main_shell);
    }
    return *shell;
}

// Ok and a double click: the selected position, 0 for the last ("does not exist") item.
void ok(Widget, XtPointer client, XtPointer)
{
    auto *d = static_cast<ws_sel_uniq_shell_c *>(client);
    Wsk_gui_updatenames *job = asking_job(d->ws_sel_uniq_form);
    // A negative index means no row is selected; the dialog then stays up and the wait goes on.
    const int at = ks_list_first_selected(d->sel_list);
    if (!job || at < 0)
        return;
    // With three names the list has four rows, the last being the "does not exist" item: index 1
    // gives answer 2, index 3 gives 0.
    job->answer = at + 1 == job->item_count ? 0 : at + 1;
    XtUnmanageChild(d->ws_sel_uniq_form);
}

void cancel(Widget, XtPointer client, XtPointer)
{
    auto *d = static_cast<ws_sel_uniq_shell_c *>(client);
    Wsk_gui_updatenames *job = asking_job(d->ws_sel_uniq_form);
    if (!job)
        return;
    // The 0 ends the wait in choice, but the "does not exist" row gives 0 too; only the cancelled
    // flag tells the two apart.
    job->answer = 0;
    job->cancelled = 1;
    XtUnmanageChild(d->ws_sel_uniq_form);
}

}  // namespace

void ws_sel_uniq_shell_c::create(Widget parent)
{
    // XmDO_NOTHING stops Motif from taking the dialog down by itself, which would leave the answer
    // at -1.
    ws_sel_uniq_shell = XtVaCreatePopupShell("ws_sel_uniq_shell", xmDialogShellWidgetClass, parent, XmNtitle,
                                             gettext("Forgebay Configuring: Uniquification"), XmNallowShellResize,
                                             True, XmNdeleteResponse, XmDO_NOTHING, nullptr);
    // A window-manager close is a Cancel: the update must not wait for an answer that never comes.
    Atom delete_window = XmInternAtom(XtDisplay(ws_sel_uniq_shell), const_cast<char *>("WM_DELETE_WINDOW"), False);
    XmAddWMProtocolCallback(ws_sel_uniq_shell, delete_window, cancel, this);
    ws_sel_uniq_form = XtVaCreateWidget("ws_sel_uniq_form", xmFormWidgetClass, ws_sel_uniq_shell, XmNautoUnmanage,
                                        False, XmNdialogStyle, XmDIALOG_FULL_APPLICATION_MODAL, nullptr);
    Arg text_args[] = {{const_cast<char *>(XmNeditMode), XmMULTI_LINE_EDIT},
                       {const_cast<char *>(XmNeditable), False},
                       {const_cast<char *>(XmNrows), 5},
                       {const_cast<char *>(XmNcolumns), 70}};
    info_text = XmCreateScrolledText(ws_sel_uniq_form, const_cast<char *>("info_text"), text_args, XtNumber(text_args));
    // XmCreateScrolledText returns the text widget, but the form's child is the scrolled window
    // around it, so the attachments go on the parent.
    XtVaSetValues(XtParent(info_text), XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(info_text);
    // A template message box has no buttons of its own; it lays out the buttons added below and
    // takes the list as its work area.
    Widget box = XtVaCreateManagedWidget("messageBox5", xmMessageBoxWidgetClass, ws_sel_uniq_form, XmNdialogType,
                                         XmDIALOG_TEMPLATE, XmNautoUnmanage, False, XmNtopAttachment,
                                         XmATTACH_WIDGET, XmNtopWidget, XtParent(info_text), XmNleftAttachment,
                                         XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                         XmATTACH_FORM, nullptr);
    ks_button("ok_btn", box, "Ok", ok, this);
    ks_button("cancel_btn", box, "Cancel", cancel, this);
    ks_button("help_btn", box, "Help", [](Widget, XtPointer, XtPointer) {});
    Arg list_args[] = {{const_cast<char *>(XmNvisibleItemCount), 6},
                       {const_cast<char *>(XmNselectionPolicy), XmBROWSE_SELECT}};
    sel_list = XmCreateScrolledList(box, const_cast<char *>("sel_list"), list_args, XtNumber(list_args));
    XtAddCallback(sel_list, XmNdefaultActionCallback, ok, this);
    XtManageChild(sel_list);
    load_app_fonts(ws_sel_uniq_shell);
}

Wsk_gui_updatenames::Wsk_gui_updatenames(Wsk_workspace *ws, int mode) : Wsk_ws_updatenames(ws, mode) { reset(); }

// Called before each workspace. The updated count is left alone because it runs across the whole
// selection.
void Wsk_gui_updatenames::reset()
{
    answer = -1;
    item_count = 0;
    cancelled = 0;
}

void Wsk_gui_updatenames::set_orig(const char *name)
{
    const std::string question = ks_printf(gettext("The following history file no longer exists in the workspace:\n"
                                                   "    %s\nEither the file has been renamed or it has been removed "
                                                   "from this workspace.\nSelect the file's current name or Cancel "
                                                   "to quit updatenames"),
                                           name);
    XmTextSetString(dialog().info_text, const_cast<char *>(question.c_str()));
    XtManageChild(dialog().ws_sel_uniq_form);
}

void Wsk_gui_updatenames::clear_list()
{
    XmListDeleteAllItems(dialog().sel_list);
    item_count = 0;
}

void Wsk_gui_updatenames::add_file_to_list(const char *name)
{
    XmString item = XmStringCreateLocalized(const_cast<char *>(name));
    // Position 0 appends, so rows keep the order of the names and a row number can serve as the
    // answer. The list copies the string, hence the free.
    XmListAddItemUnselected(dialog().sel_list, item, 0);
    XmStringFree(item);
    ++item_count;
}

int Wsk_gui_updatenames::choice(Wsk_dupinfo *d, int *quit)
{
    *quit = 0;
    ws_sel_uniq_shell_c &shell = dialog();
    // Must be set before events are dispatched, or the buttons would find no job and the wait
    // could not end.
    XtVaSetValues(shell.ws_sel_uniq_form, XmNuserData, this, nullptr);
    answer = -1;
    set_orig(d->old_name ? d->old_name : "");
    clear_list();
    for (Wsk_listelem *e = d->names->first(); e != d->names->end(); e = e->next)
        add_file_to_list(static_cast<const char *>(e->data));
    add_file_to_list(gettext("<File does not exist in this workspace>"));
    XtManageChild(shell.ws_sel_uniq_form);
    XtPopup(shell.ws_sel_uniq_shell, XtGrabNone);
    // A nested event loop: the library's call stays blocked here while timers, input sources and
    // redraws are still served. Only ok and cancel move the answer off -1.
    while (answer == -1)
        XtAppProcessEvent(get_app_context(), XtIMAll);
    XtPopdown(shell.ws_sel_uniq_shell);
    // The update resumes without returning to the main loop, so the popdown is flushed and exposed
    // areas are repainted now.
    XSync(get_display(), False);
    XmUpdateDisplay(shell.ws_sel_uniq_shell);
    XtVaSetValues(shell.ws_sel_uniq_form, XmNuserData, nullptr, nullptr);
    *quit = cancelled;
    return answer;
}

bool gui_updatenames_running() { return running != nullptr; }

void gui_updatenames(int mode)
{
    if (running)
        return;
    Wsk_list_ptr<Wsk_wslist> selected = get_gui()->canvas()->get_selected_workspaces();
    if (selected->empty())
        return left_footer(gettext("No workspaces selected to update nametable"));
    std::vector<std::string> words{"workspace", "updatenames"};
    if (mode)
        words.push_back("-z");
    Widget shell = get_gui()->main_window()->main_shell;
    Wsk_mgui_util::set_busy_cursor(shell, shell);
    // Starts without a workspace; set_ws supplies one on each pass, before the update runs.
    Wsk_gui_updatenames job(nullptr, mode);
    running = &job;
    const char *last = "";
    Wsk_errp err;
    for (Wsk_listelem *e = selected->first(); e != selected->end() && !err && !job.cancelled; e = e->next) {
        Wsk_workspace *ws = Wsk_wslist::item(e);
        job.reset();
        job.set_ws(ws);
        std::vector<std::string> args = words;
        args.push_back(ws->wsname());
        // The pointers refer into args, and both vectors live until the pass ends, after the
        // update. With mode 1 there are four words and a closing null, and the count passed is 4.
        std::vector<char *> argv;
        for (std::string &word : args)
            argv.push_back(&word[0]);
        argv.push_back(nullptr);
        job.set_args(static_cast<int>(args.size()), argv.data());
        Wsk_mgui_util::set_normal_cursor(shell);
        left_footer(ks_printf(gettext("updatind names in '%s' ..."), ws->wsname()));
        // The update blocks the main loop, so the footer has to be painted before it starts.
        XmUpdateDisplay(shell);
        Wsk_mgui_util::set_busy_cursor(shell, shell);
        err = job.lock_and_update();
        last = ws->wsname();
        if (!job.cancelled && !err)
            ++job.updated;
    }
    running = nullptr;
    Wsk_mgui_util::set_normal_cursor(shell);
    // Tested before the error, so a cancelled update that also returns an error shows no error
    // dialog.
    if (job.cancelled)
        return left_footer(gettext("workspace updatenames canceled"));
    if (err) {
        left_footer(ks_printf(gettext("workspace updatenames '%s' failed"), last));
        return get_gui()->main_window()->issue_errdialog(err->message());
    }
    // Reached only when every selected workspace was updated, so the selection's count equals the
    // updated count.
    if (job.updated < 2)
        left_footer(ks_printf(gettext("%s's nametable updated"), last));
    else
        left_footer(ks_printf(gettext("%d workspaces' nametables updated"), selected->count()));
}

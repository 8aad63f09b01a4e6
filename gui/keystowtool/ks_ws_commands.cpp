/*
 * Runs the workspace operations of the GUI (create, create child, delete, unload, rename,
 * reparent) by checking dialog input, running the external "workspace" program and then updating
 * the canvas to match. Ks_ws_commands forwards to one Impl, which keeps the dialogs, built on
 * first use and reused. Menu callbacks open a dialog, and its OK handler qualifies and tests the
 * fields before a job object builds the argument list and runs it. Rename and reparent jobs read
 * their names back from the dialog's text fields, so those widgets must exist before a job starts.
 * Progress and results go to the main window's footers.
 */
#include "ks_ws_commands.h"

#include <Xm/DialogS.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libintl.h>

#include "DwHelp.h"
#include "ks_cmd_dialog.h"
#include "ks_create_run.h"
#include "ks_delete_run.h"
#include "ks_dotdot.h"
#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_menu_actions.h"
#include "ks_reparent_run.h"
#include "ks_text.h"
#include "ks_widgets.h"
#include "ks_ws_run.h"
#include "main_shell.h"
#include "mgui_dialogs.h"
#include "mgui_resources.h"
#include "mgui_util.h"
#include "wsk_path.h"
#include "wsk_startup.h"

namespace {

Wsk_gui *gui() { return get_gui(); }

void left_footer(const std::string &text) { gui()->print_footer(WSK_GUI_LEFT_FOOTER, text.c_str()); }

void clear_footers()
{
    gui()->clear_footer(WSK_GUI_LEFT_FOOTER);
    gui()->clear_footer(WSK_GUI_RIGHT_FOOTER);
}

void main_error(const std::string &text)
{
    gui()->main_window()->issue_errdialog(text.c_str());
}

// Being set is enough: KEYSTOW_GUI_DEBUG with an empty value also turns debugging on, because only
// a null result counts as off.
bool debug() { return std::getenv("KEYSTOW_GUI_DEBUG") != nullptr; }

// The field NAME ("*rename_oldws") of a dialog made on the main window.
Widget dialog_field(const char *name) { return XtNameToWidget(gui()->main_window()->main_shell, name); }

const char *base(const std::string &path) { return Wsk_gui_util::basename(path.c_str()); }

// Whether FIELD, qualified in place, names a workspace.
bool qualified_field_is_workspace(Widget field)
{
    std::string path;
    Wsk_gui_util::fully_qualify_textfield(field, &path);
    return is_workspace(path);
}

// The workspace program's path, or false with the look-up's error in ERROR.
bool find_workspace_program(std::string &path, std::string &error)
{
    // PROGRAM is a scratch buffer, so PATH is assigned after the look-up succeeds and keeps its
    // former value on failure.
    char program[WSK_PATH_MAX] = "";
    if (Wsk_errp err = wsk_find_executable("workspace", program)) {
        error = err->message();
        return false;
    }
    path = program;
    return true;
}

// The process_cmd of a rename or reparent job: CMD run, its output (each piece followed by a
// newline) in OUTPUT, why it failed in FAILURE, its statuses kept. 1 when it printed nothing,
// 0 when it did, -1 when it could not run.
int run_job_cmd(const std::vector<std::string> &cmd, std::string &output, std::string &failure, int &raw_status,
                int &exit_status)
{
    // FAILURE is filled before the started test, whatever the outcome. The callers need it in two
    // cases: when the program could not start, and when it exited with a non-zero status without
    // printing anything. On the -1 return OUTPUT and both statuses are left as they were, so they
    // must not be read then.
    const Ks_ws_run run = ks_run_printed(cmd);
    failure = ks_run_failure(run, ks_command_line(cmd));
    if (!run.started)
        return -1;
    output = ks_all_messages(run.pieces);
    raw_status = run.wait_status;
    exit_status = ks_exit_status(run);
    return output.empty() ? 1 : 0;
}

}  // namespace

// The state behind Ks_ws_commands. Its address is handed to Xt as callback data, so the object
// must stay in place for as long as the widgets can call back. The field dialogs and the delete
// dialog are made once and then shown and hidden again, which is why the opening methods reset the
// field contents.
struct Ks_ws_commands::Impl {
    explicit Impl(main_shell_c *mw) : main_window(mw) {}

    main_shell_c *main_window;
    Ks_field_dialog create_ws_shell, create_cws_shell, rename_shell, parent_shell;
    Widget warning = nullptr;
    // Delete Confirmation.
    Widget delete_shell = nullptr, delete_box = nullptr, delete_label = nullptr, delete_text = nullptr;
    // The deletion awaiting an answer: open_delete() sets it, delete_ok() runs it, and
    // delete_cleanup() drops it after OK or Cancel. Null means that nothing is waiting. It owns
    // the list of selected workspaces.
    std::unique_ptr<Wsk_gui_delete> pending_delete;

    Widget shell() const { return main_window->main_shell; }
    void show_warning(const std::string &text);

    void open_create_ws();
    void create_ws_ok();
    void open_create_cws();
    void create_cws_ok();
    void cws_parent_return();
    void make_delete_dialog();
    void delete_ok();
    void delete_cleanup();
    void open_rename(const char *old_name);
    void rename_ok();
    void rename_old_return();
    void open_parent();
    void parent_ok();
    void parent_pws_return();
    void parent_cws_return();
    int reparent_notify(const Wsk_workspace *ws, const Wsk_workspace *new_parent);
};

namespace {

using Impl = Ks_ws_commands::Impl;

// Adapts a member function without arguments to an Xt callback, with one instantiation per method.
// The client data registered with it must be an Impl pointer, since it is cast back unchecked; the
// widget and the call data are dropped.
template <void (Impl::*F)()> void cb(Widget, XtPointer self, XtPointer) { (static_cast<Impl *>(self)->*F)(); }

}  // namespace

// One warning box serves all callers, so a second warning replaces the text of one still on the
// screen. The call returns at once without waiting for the user to press OK, although the box
// blocks input to the application's other windows meanwhile.
void Impl::show_warning(const std::string &text)
{
    if (!warning) {
        Arg args[] = {{const_cast<char *>(XmNdialogStyle), XmDIALOG_FULL_APPLICATION_MODAL}};
        warning = XmCreateWarningDialog(shell(), const_cast<char *>("Warning"), args, XtNumber(args));
        // XmCreateWarningDialog returns the message box, whose parent is the dialog shell made
        // along with it. The title belongs to the shell and is therefore set on XtParent, and
        // XtPopup below takes the same parent.
        XtVaSetValues(XtParent(warning), XmNtitle, gettext("Warning"), nullptr);
        XmString ok = XmStringCreateLocalized(gettext("OK"));
        XtVaSetValues(warning, XmNokLabelString, ok, nullptr);
        XmStringFree(ok);
        XtUnmanageChild(XmMessageBoxGetChild(warning, XmDIALOG_CANCEL_BUTTON));
        XtUnmanageChild(XmMessageBoxGetChild(warning, XmDIALOG_HELP_BUTTON));
    }
    XmString message = XmStringCreateLocalized(const_cast<char *>(text.c_str()));
    XtVaSetValues(warning, XmNmessageString, message, nullptr);
    // The widget keeps its own copy of a compound string resource, so the local one has to be
    // freed after each XtVaSetValues or it would leak with every warning.
    XmStringFree(message);
    XtManageChild(warning);
    XtPopup(XtParent(warning), XtGrabNone);
}

// --- Create Workspace ---

void Impl::open_create_ws()
{
    // Building happens on the first opening only. Later openings reuse the widgets, and the field
    // is emptied so that the previous directory does not reappear.
    if (!create_ws_shell.made())
        ks_build_field_dialog(create_ws_shell, shell(),
                     {"create_ws_shell", "Forgebay Configuring: Create Workspace", nullptr, "create_ws_dialog",
                      "create_ws_ok_btn", "create_ws_cancel_btn", "create_ws_help_btn", "create_ws_form", nullptr,
                      nullptr, "ksCreateWrkspcDlg"},
                     {{"create_ws_label1", "Workspace Directory:", "form1", "create_ws_dir", "dotdot_pb",
                       dotdot_chooser::directory_mode, ks_qualify_cb}},
                     cb<&Impl::create_ws_ok>, this);
    ks_set_field(create_ws_shell.fields[0], "");
    create_ws_shell.show();
}

// Accepts several directories at once and creates them with a single run of the program.
// Everything is checked before the run, so one bad word refuses the whole request and nothing is
// created. On failure the dialog stays open with its text for correction; it is hidden only at the
// end of the successful path.
void Impl::create_ws_ok()
{
    clear_footers();
    // Each word of the field is one workspace, made absolute and checked on its own.
    std::vector<std::string> words = Wsk_gui_util::string_to_str_list(ks_field_text(create_ws_shell.fields[0]));
    std::string shown;
    for (std::string &word : words) {
        char absolute[WSK_PATH_MAX] = "";
        if (wsk_fully_qualify(word.c_str(), absolute) && *absolute)
            word = absolute;
        // Rebuilds the field text from the qualified words, with a space before all but the first:
        // /w/a and /w/b give "/w/a /w/b". A word that could not be qualified is kept as typed. The
        // result goes back into the field, so the user sees the paths that are tested and run,
        // even when the request is then refused.
        shown += (shown.empty() ? "" : " ") + word;
    }
    if (!words.empty())
        ks_set_field(create_ws_shell.fields[0], shown);
    if (words.empty()) {
        create_ws_shell.issue_errdialog(gettext("Enter a directory that will be a workspace."));
        return;
    }
    int empty = 0;
    for (const std::string &word : words)
        if (!Wsk_gui_util::valid_containing_directory(word, empty)) {
            create_ws_shell.issue_errdialog(gettext("Workspace Directory field requires a valid containing directory"));
            return;
        }
    std::string program, error;
    if (!find_workspace_program(program, error)) {
        create_ws_shell.issue_errdialog(error);
        return;
    }
    // The paths are separate arguments of one command, for example PROGRAM create /w/a /w/b.
    std::vector<std::string> argv{program, "create"};
    argv.insert(argv.end(), words.begin(), words.end());
    left_footer(gettext("Create workspace(s)..."));
    Ks_busy busy{shell(), create_ws_shell.shell};
    Wsk_gui_create created;
    std::string messages;
    int exit_status = 0;
    // Failing to run and exiting with a non-zero status are handled alike, with MESSAGES as the
    // explanation. The canvas has not been touched at this point.
    if (!created.run_cmd(argv, messages, exit_status, shown) || exit_status != 0) {
        create_ws_shell.issue_errdialog(messages);
        left_footer(gettext("Create workspace(s)... failed"));
        return;
    }
    const Wsk_wslist *made = created.ws_list.get();
    // A missing list counts as 0. That makes the N == 1 branch below imply a non-null MADE, so it
    // can take the first element without another test.
    const int n = made ? made->count() : 0;
    left_footer(ks_printf(gettext("create the workspace%s %s..."), n == 1 ? "" : "s", shown.c_str()));
    if (made)
        for (Wsk_listelem *e = made->first(); e != made->end(); e = e->next)
            gui()->canvas()->add_workspace(nullptr, Wsk_wslist::item(e));
    if (n == 1)
        left_footer(ks_printf(gettext("%s workspace created"), Wsk_wslist::item(made->first())->wsname()));
    else
        left_footer(ks_printf(gettext("%d workspace%s created"), n, n < 2 ? "" : "s"));
    // Reaching this line means the command succeeded, so whatever it printed is shown as a
    // warning, not as an error, and the dialog still closes.
    if (!messages.empty())
        show_warning(messages);
    create_ws_shell.hide();
}

// --- Create Empty Child Workspace ---

void Impl::open_create_cws()
{
    if (!create_cws_shell.made())
        ks_build_field_dialog(create_cws_shell, shell(),
                     {"create_cws_shell", "Configuring: Create Empty Child Workspace", "create_cws_form1",
                      "create_cws_dialog", "create_cws_ok_btn", "create_cws_cancel_btn", "help_btn",
                      "create_cws_from", "create_cws_footer", "    ", "ksCreateChildWrkspcDlg"},
                     {{"create_cws_label1", "Parent  Workspace Directory:", "form1", "create_cws_pdir", "pdir_dotdot",
                       dotdot_chooser::workspace_mode, cb<&Impl::cws_parent_return>},
                      {"create_cws_label2", "Child Workspace Directory:", "form2", "create_cws_cdir", "cdir_dotdot",
                       dotdot_chooser::directory_mode, ks_qualify_cb}},
                     cb<&Impl::create_cws_ok>, this);
    std::string selected;
    Wsk_gui_util::get_single_sel_ws_name(*gui()->canvas(), selected);
    // The parent is filled in only when exactly one workspace is selected. With none or several
    // selected the field starts empty, whatever name the look-up above left in SELECTED.
    ks_set_field(create_cws_shell.fields[0], gui()->canvas()->get_selected_workspaces()->count() == 1 ? selected : "");
    ks_set_field(create_cws_shell.fields[1], "");
    create_cws_shell.show();
}

// Runs when the parent field is confirmed. The old footer is cleared first so that a past
// complaint does not outlive its cause; a valid workspace then moves the focus on to the next tab
// group, while an invalid one leaves the focus where it is.
void Impl::cws_parent_return()
{
    create_cws_shell.set_footer("");
    if (!qualified_field_is_workspace(create_cws_shell.fields[0]))
        create_cws_shell.set_footer(gettext("Parent Workspace Directory field requires a valid workspace"));
    else
        XmProcessTraversal(create_cws_shell.fields[0], XmTRAVERSE_NEXT_TAB_GROUP);
}

// Checks the parent first and the child second, stopping at the first problem with a message in
// the dialog's own footer. The parent must already be a workspace, whereas the child needs only a
// valid containing directory, because the command creates it. The dialog is hidden only after the
// canvas has the new node.
void Impl::create_cws_ok()
{
    clear_footers();
    std::string parent_path;
    Wsk_gui_util::fully_qualify_textfield(create_cws_shell.fields[0], &parent_path);
    if (parent_path.empty())
        return create_cws_shell.set_footer(gettext("Enter a directory that will be a parent workspace."));
    if (!is_workspace(parent_path))
        return create_cws_shell.set_footer(gettext("Parent Workspace Directory field requires a valid workspace"));
    std::string child_path;
    Wsk_gui_util::fully_qualify_textfield(create_cws_shell.fields[1], &child_path);
    if (child_path.empty())
        return create_cws_shell.set_footer(gettext("Enter a directory that will be a child workspace."));
    int empty = 0;
    if (!Wsk_gui_util::valid_containing_directory(child_path, empty))
        return create_cws_shell.set_footer(
            gettext("Child Workspace Directory field requires a valid containing directory"));
    Ks_busy busy{shell(), create_cws_shell.shell};
    left_footer(ks_printf(gettext("Creating Child workspace: %s..."), child_path.c_str()));
    std::string program, error;
    if (!find_workspace_program(program, error))
        return create_cws_shell.issue_errdialog(error);
    Wsk_gui_createchild made;
    // Two commands are handed over together. For parent /w/p and child /w/c they are "create /w/c"
    // and then "parent -p /w/p /w/c"; the second names a child that the first has to have created.
    // An empty ERROR afterwards is what counts as success.
    made.run_cmds({program, "create", child_path}, {program, "parent", "-p", parent_path, child_path}, error);
    if (!error.empty()) {
        create_cws_shell.issue_errdialog(error);
        left_footer(gettext("Creating Child workspace... failed"));
        return;
    }
    // These build the child and parent objects that the canvas call below needs. Both are
    // attempted before either result is tested, and if both fail the child's error is the one
    // shown.
    Wsk_errp err = made.add_ws(child_path);
    Wsk_errp parent_err = made.add_new_p_ws(parent_path);
    if (err || parent_err) {
        create_cws_shell.issue_errdialog((err ? err : parent_err)->message());
        left_footer(gettext("Creating Child workspace... failed"));
        return;
    }
    if (debug()) {
        Wsk_gui_createchild::print_ws(made.child.get());
        std::fputc('\n', stderr);
    }
    gui()->canvas()->add_workspace(made.parent.get(), made.child.get());
    left_footer(ks_printf(gettext("%s Child workspace created"), child_path.c_str()));
    create_cws_shell.hide();
}

// --- Delete ---

void Impl::make_delete_dialog()
{
    delete_shell = XtVaCreatePopupShell("delete_ws_shell", xmDialogShellWidgetClass, shell(), XmNtitle,
                                        gettext("Forgebay Configuring: Delete Confirmation"), XmNallowShellResize,
                                        True, nullptr);
    // The box is created unmanaged, so nothing appears until setup_delete_confirm_popup() manages
    // it. With autoUnmanage off, pressing a button does not take the box down by itself; the OK
    // and Cancel handlers unmanage it after releasing the pending deletion.
    delete_box = XtVaCreateWidget("delete_ws_dialog", xmMessageBoxWidgetClass, delete_shell, XmNdialogType,
                                  XmDIALOG_TEMPLATE, XmNautoUnmanage, False, nullptr);
    // TOPIC is static so that the HELP lambda can use it without a capture. A lambda with a
    // capture would not convert to the plain function pointer that XtAddCallback takes.
    static const char *const topic = "ksDeleteConfWindowDlg";
    auto help = [](Widget w, XtPointer, XtPointer) { HelpOnTopic(w, topic, 0); };
    XtAddCallback(delete_box, XmNhelpCallback, help, nullptr);
    ks_button("delete_ws_ok_btn", delete_box, "OK", cb<&Impl::delete_ok>, this);
    auto cancel = [](Widget, XtPointer self, XtPointer) {
        auto *impl = static_cast<Impl *>(self);
        impl->delete_cleanup();
        XtUnmanageChild(impl->delete_box);
    };
    ks_button("delete_ws_cancel_btn", delete_box, "Cancel", cancel, this);
    ks_button("delete_ws_help_btn", delete_box, "Help", help, nullptr);
    Widget form = XtVaCreateManagedWidget("delete_ws_form1", xmFormWidgetClass, delete_box, nullptr);
    delete_label = XtVaCreateManagedWidget("delete_ws_label1", xmLabelWidgetClass, form, XmNtopAttachment,
                                           XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, XmNalignment,
                                           XmALIGNMENT_BEGINNING, nullptr);
    ks_set_label(delete_label,
                 gettext("Recursively delete each workspace in addition to\nits contents including subdirectories?"));
    Arg args[] = {{const_cast<char *>(XmNeditMode), XmMULTI_LINE_EDIT},
                  {const_cast<char *>(XmNeditable), False},
                  {const_cast<char *>(XmNrows), 6},
                  {const_cast<char *>(XmNcolumns), 50}};
    delete_text = XmCreateScrolledText(form, const_cast<char *>("delete_text"), args, XtNumber(args));
    // XmCreateScrolledText returns the text widget, but the form's child is the scrolled window
    // around it. The attachments must therefore go on the parent; on the text itself the form
    // would not see them.
    XtVaSetValues(XtParent(delete_text), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, delete_label,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(delete_text);
    load_app_fonts(delete_shell);
}

// Ends a pending deletion, whether it ran or was cancelled. It also undoes the busy cursor that
// open_delete() put on the main shell, so a path that finishes the dialog without coming here
// would leave that cursor on.
void Impl::delete_cleanup()
{
    pending_delete.reset();
    Wsk_mgui_util::set_normal_cursor(shell());
    Wsk_mgui_util::set_normal_cursor(delete_shell);
}

void Impl::delete_ok()
{
    if (!pending_delete)
        return delete_cleanup();
    if (pending_delete->count == 0) {
        left_footer(gettext("no workspaces selected to delete"));
        return delete_cleanup();
    }
    {
        // The extra block ends BUSY before delete_cleanup() runs, so the cleanup's normal cursors
        // are the last ones set on both shells.
        Ks_busy busy{shell(), delete_shell};
        pending_delete->command();
    }
    delete_cleanup();
    XtUnmanageChild(delete_box);
}

// Lists the names one per line, so /w/a and /w/b become "/w/a\n/w/b\n", and then puts the dialog
// on the screen. It returns without waiting; the answer arrives later through the OK or Cancel
// callback.
void Wsk_gui_delete::setup_delete_confirm_popup(Widget shell, Widget box, Widget text) const
{
    std::string names;
    for (Wsk_listelem *e = workspaces->first(); e != workspaces->end(); e = e->next)
        names += std::string(Wsk_wslist::item(e)->wsname()) + "\n";
    XmTextSetString(text, const_cast<char *>(names.c_str()));
    // Placing the cursor after the last name scrolls the text to its end when the list is longer
    // than the visible rows.
    XmTextSetInsertionPosition(text, XmTextGetLastPosition(text));
    XtManageChild(box);
    XtPopup(shell, XtGrabNone);
}

// For a single workspace the message left by delete_workspaces() stands. For several, a summary
// replaces the last per-workspace message, and the running count on the right is cleared because
// the summary contains it.
int Wsk_gui_delete::command()
{
    const int deleted = delete_workspaces(workspaces.get(), count, 0);
    if (count > 1) {
        left_footer(ks_printf(gettext("%d of %d workspaces deleted"), deleted, count));
        gui()->clear_footer(WSK_GUI_RIGHT_FOOTER);
    }
    return 1;
}

// Runs the program once per workspace, so one refusal does not hold up the rest. With TOTAL 3 and
// the second deletion failing, the right footer shows "1 of 3 deleted" and then "2 of 3 deleted",
// and the result is 2. DONE is advanced inside that footer call, hence only when TOTAL is above 1,
// which is also the only case in which command() reads the result.
int Wsk_gui_delete::delete_workspaces(Wsk_wslist *list, int total, int done)
{
    std::string program, error;
    if (!find_workspace_program(program, error)) {
        main_error(error);
        return done;
    }
    for (Wsk_listelem *e = list->first(); e != list->end(); e = e->next) {
        Wsk_workspace *ws = Wsk_wslist::item(e);
        std::vector<std::string> argv{"/usr/bin/nice", "-0", program, "delete"};
        if (force)
            argv.push_back("-f");
        if (metadata_only)
            argv.push_back("-d");
        argv.push_back(ws->wsname());
        const Ks_ws_run run = ks_run_printed(argv);
        // A program that cannot be started ends the loop, unlike one that runs and fails, which
        // lets the next workspace be tried. The count so far is returned.
        if (!run.started) {
            main_error(ks_run_failure(run, ks_command_line(argv)));
            return done;
        }
        const std::string messages = ks_delete_messages(run.pieces);
        if (!messages.empty())
            main_error(messages);
        if (run.succeeded()) {
            left_footer(ks_printf(gettext("workspace '%s' deleted"), ws->wsname()));
            // The canvas takes a list to unload, so the workspace just deleted is copied into a
            // list of its own. Passing LIST instead would also remove nodes whose deletion has
            // failed or not yet been tried.
            Wsk_wslist one;
            one.add_new_copy(ws);
            gui()->canvas()->unload_workspaces(&one);
            if (total > 1)
                gui()->print_footer(WSK_GUI_RIGHT_FOOTER,
                                    ks_printf(gettext("%d of %d deleted"), ++done, total).c_str());
        } else {
            // Messages from the program were already shown above, so the failure text built from
            // the status is used only when there were none. The user gets one error box per failed
            // workspace.
            if (messages.empty())
                main_error(ks_run_failure(run, ks_command_line(argv)));
            left_footer(ks_printf(gettext("workspace '%s' delete failed"), ws->wsname()));
        }
    }
    return done;
}

// Takes the selected workspaces off the canvas without running the workspace program. Returns 0
// when nothing was selected and 1 otherwise.
int Wsk_gui_unload::command()
{
    Wsk_canvas *canvas = gui()->canvas();
    Wsk_list_ptr<Wsk_wslist> selected = canvas->get_selected_workspaces();
    const int count = selected->count();
    if (count == 0) {
        left_footer(gettext("No workspaces selected to unload"));
        return 0;
    }
    canvas->unload_workspaces(selected.get());
    left_footer(ks_printf(gettext("%d workspace%s unloaded"), count, count == 1 ? "" : "s"));
    return 1;
}

void unload_workspaces(Widget, XtPointer, XtPointer) { Wsk_gui_unload().command(); }

// --- Rename ---

void Wsk_gui_rename::print_footers() { left_footer(footer); }

std::string Wsk_gui_rename::qualify_get_textfield(Widget field)
{
    std::string text;
    Wsk_gui_util::fully_qualify_textfield(field, &text);
    return text;
}

// Settles which workspace is renamed. An in-place rename copies WS, so the job owns its object,
// and writes the name into the dialog's field; a rename from the dialog has no object yet and
// reads the name from that field.
void Wsk_gui_rename::setup_old_name(const Wsk_workspace *ws)
{
    if (source == WSK_RENAME_IN_PLACE && ws)
        old_ws = ws->copy();
    if (old_ws) {
        old_name = old_ws->wsname();
        ks_set_field(dialog_field("*rename_oldws"), old_name);
    } else {
        old_name = ks_field_text(dialog_field("*rename_oldws"));
    }
}

// Reads both names back from the fields, qualified. The old name must already be in its field,
// which setup_old_name() ensures. For an in-place rename the new name read here is provisional,
// and dnd_full_new_name() replaces it.
void Wsk_gui_rename::tilda_expand_names()
{
    old_name = qualify_get_textfield(dialog_field("*rename_oldws"));
    new_name = qualify_get_textfield(dialog_field("*rename_newws"));
}

// With short names displayed, the typed text is just the last part of the path, so the old name's
// directory is put in front: renaming /w/old to "new" gives /w/new. Otherwise the text is taken as
// the complete name. This needs OLD_NAME to be qualified first. A null NEW_TEXT counts as empty.
void Wsk_gui_rename::dnd_full_new_name(const char *new_text)
{
    const std::string text = new_text ? new_text : "";
    if (gui()->canvas()->get_name_style() == WSK_CANVAS_SHORT_NAMES)
        new_name = Wsk_gui_util::containing_directory(old_name) + "/" + text;
    else
        new_name = text;
}

void Wsk_gui_rename::dnd_fill_textfields()
{
    ks_set_field(dialog_field("*rename_oldws"), old_name);
    ks_set_field(dialog_field("*rename_newws"), new_name);
}

void Wsk_gui_rename::renaming_message()
{
    footer = ks_printf(gettext("renaming %s to %s..."), base(old_name), base(new_name));
    print_footers();
}

// Builds the argument list, for example /usr/bin/nice -0 PROGRAM move /w/old /w/new. CMD is left
// alone when the program is not found, and ERROR then says why.
bool Wsk_gui_rename::build_cmd(std::string &error)
{
    std::string program;
    if (!find_workspace_program(program, error))
        return false;
    cmd = {"/usr/bin/nice", "-0", program, "move", old_name, new_name};
    return true;
}

// Sets ERROR only when the program could not run. A non-zero exit status returns 0 or 1 like a
// success, so the caller has to test exit_status as well.
int Wsk_gui_rename::process_cmd(std::string &output, std::string &error)
{
    const int quiet = run_job_cmd(cmd, output, failure, raw_status, exit_status);
    if (quiet < 0) {
        footer = error = failure;
        print_footers();
    }
    return quiet;
}

void Wsk_gui_rename::non_zero_exit()
{
    footer = failure;
    print_footers();
}

// Follows a successful move. An object is made from the new name first, and if that fails the
// canvas and the fields stay unchanged and ERROR is set. When NEW_WS is given it receives
// ownership of the new object.
bool Wsk_gui_rename::normal_exit(std::string &error, std::unique_ptr<Wsk_workspace> *new_ws)
{
    footer.clear();
    Wsk_errp err;
    auto renamed = std::make_unique<Wsk_workspace>(new_name.c_str(), &err);
    if (err) {
        error = err->message();
        return false;
    }
    // Only a rename from the dialog updates the canvas here. The canvas is given a separate copy,
    // so RENAMED can still be moved out to the caller below.
    if (source == WSK_RENAME_FROM_DIALOG)
        gui()->canvas()->rename_workspace(old_ws.get(), renamed->copy());
    footer = ks_printf(gettext("%s renamed to %s"), base(old_name), base(new_name));
    print_footers();
    // The old name no longer exists, so the dialog's old-name field takes the new one and the
    // other field is emptied, ready for a further rename.
    ks_set_field(dialog_field("*rename_oldws"), new_name);
    ks_set_field(dialog_field("*rename_newws"), "");
    if (new_ws)
        *new_ws = std::move(renamed);
    return true;
}

// Carries out a rename from either source. WS and NEW_TEXT matter for an in-place rename; from the
// dialog both may be null, because the names come from its fields. The steps depend on their
// order: old name, qualification, new name, command line, run, and finally the canvas and field
// updates. Failures of the look-up or the run are returned in ERROR for the caller to show.
void Wsk_gui_rename::command(const Wsk_workspace *ws, const char *new_text, std::unique_ptr<Wsk_workspace> *new_ws,
                             std::string &error)
{
    footer.clear();
    print_footers();
    // With short names the typed text is appended to the old directory, so a slash, as in "sub/x",
    // would move the workspace elsewhere. Such a text is refused before any field is changed.
    if (source == WSK_RENAME_IN_PLACE && gui()->canvas()->get_name_style() == WSK_CANVAS_SHORT_NAMES && new_text &&
        std::strchr(new_text, '/')) {
        error = gettext("Workspace renames across directories are not permitted when short names are displayed");
        return;
    }
    setup_old_name(ws);
    if (old_name.empty()) {
        main_error(gettext("Must specify an existing workspace name that you want to rename to a new name."));
        return;
    }
    tilda_expand_names();
    if (source == WSK_RENAME_IN_PLACE) {
        dnd_full_new_name(new_text);
        dnd_fill_textfields();
    } else {
        // A rename from the dialog has only a name so far. The object made here is what
        // normal_exit() later hands to the canvas to say which workspace was renamed.
        Wsk_errp err;
        old_ws = std::make_unique<Wsk_workspace>(old_name.c_str(), &err);
        if (err) {
            error = err->message();
            return;
        }
    }
    renaming_message();
    if (!build_cmd(error))
        return;
    Ks_busy busy{gui()->main_window()->main_shell, parent};
    std::string output;
    const int quiet = process_cmd(output, error);
    if (quiet < 0)
        return;
    if (exit_status != 0) {
        // The program's messages say why; without them, the status does.
        if (output.empty()) {
            non_zero_exit();
            error = failure;
        } else {
            error = output;
            footer = ks_printf(gettext("renaming %s failed"), base(old_name));
            print_footers();
        }
        return;
    }
    // QUIET is 0 when the program printed something. After a successful rename that output is
    // shown as a warning, and ERROR stays empty.
    if (normal_exit(error, new_ws) && !quiet)
        gui()->ws_commands()->show_warning(output);
}

// OLD_NAME must not be null, since it is converted to a std::string; the menu callback passes ""
// when there is no single selection.
void Impl::open_rename(const char *old_name)
{
    if (!rename_shell.made())
        ks_build_field_dialog(rename_shell, shell(),
                     {"rename_shell", "Forgebay Configuring: Rename", "rename_form1", "rename_dialog", "ok_btn",
                      "cancel_btn", "help_btn", "rename_from", "rename_footer", "     ", "ksRenameDlg"},
                     {{"rename_label1", "Old Workspace Name:", "form1", "rename_oldws", "oldws_dotdot",
                       dotdot_chooser::workspace_mode, cb<&Impl::rename_old_return>},
                      {"rename_label2", "New Workspace Name:", "form2", "rename_newws", "newws_dotdot",
                       dotdot_chooser::directory_mode, ks_qualify_cb}},
                     cb<&Impl::rename_ok>, this);
    ks_set_field(rename_shell.fields[0], old_name);
    ks_set_field(rename_shell.fields[1], "");
    rename_shell.show();
}

void Impl::rename_old_return()
{
    rename_shell.set_footer("");
    if (!qualified_field_is_workspace(rename_shell.fields[0]))
        rename_shell.set_footer(gettext("Old Workspace Directory field requires a valid workspace"));
    else
        XmProcessTraversal(rename_shell.fields[0], XmTRAVERSE_NEXT_TAB_GROUP);
}

// Checks both names, with each complaint going to the dialog's footer, before the job runs. The
// qualifying calls also rewrite the fields, and that matters because the job reads its names from
// the fields and is given none here.
void Impl::rename_ok()
{
    clear_footers();
    std::string old_name;
    Wsk_gui_util::fully_qualify_textfield(rename_shell.fields[0], &old_name);
    if (old_name.empty())
        return rename_shell.set_footer(gettext("Enter a workspace to be renamed."));
    if (!is_workspace(old_name))
        return rename_shell.set_footer(gettext("Old Workspace Name field requires a valid workspace"));
    std::string new_name;
    Wsk_gui_util::fully_qualify_textfield(rename_shell.fields[1], &new_name);
    if (new_name.empty())
        return rename_shell.set_footer(gettext("Enter a directory that will be the new workspace name."));
    // Tested after qualification, so a space in any part of the full path counts, including a
    // parent directory: "/my dir/ws" is refused.
    if (new_name.find(' ') != std::string::npos || old_name.find(' ') != std::string::npos)
        return rename_shell.set_footer(gettext("Spaces are not allowed in workspace name."));
    int empty = 0;
    if (!Wsk_gui_util::valid_containing_directory(new_name, empty))
        return rename_shell.set_footer(gettext("New Workspace Name field requires a valid containing directory"));
    std::string error;
    Wsk_gui_rename(WSK_RENAME_FROM_DIALOG, rename_shell.shell).command(nullptr, nullptr, nullptr, error);
    if (!error.empty())
        return rename_shell.set_footer(error);
    rename_shell.set_footer("");
    rename_shell.hide();
}

// --- Parent ---

void Impl::open_parent()
{
    // Only builds the dialog; it neither fills nor shows it. The menu callback does that itself,
    // while reparent_notify() relies on the fields existing without the dialog appearing.
    if (!parent_shell.made())
        ks_build_field_dialog(parent_shell, shell(),
                     {"parent_shell", "Forgebay Configuring: Parent", "parent_form1", "parent_dialog", "ok_btn",
                      "cancel_btn", "help_btn", "form1", "parent_footer", "   ", "ksparentdlg"},
                     {{"parent_label1", "Parent Workspace Directory:", "form2", "parent_pws", "pws_dotdot",
                       dotdot_chooser::workspace_mode, cb<&Impl::parent_pws_return>},
                      {"parent_label2", "Child Workspace DIrectory:", "form3", "parent_cws", "cws_dotdot",
                       dotdot_chooser::workspace_mode, cb<&Impl::parent_cws_return>}},
                     cb<&Impl::parent_ok>, this);
}

void Impl::parent_pws_return()
{
    parent_shell.set_footer("");
    if (!qualified_field_is_workspace(parent_shell.fields[0]))
        parent_shell.set_footer(gettext("Parent Workspace Directory field requires a valid workspace"));
    else
        XmProcessTraversal(parent_shell.fields[0], XmTRAVERSE_NEXT_TAB_GROUP);
}

void Impl::parent_cws_return()
{
    parent_shell.set_footer("");
    if (!qualified_field_is_workspace(parent_shell.fields[1]))
        parent_shell.set_footer(gettext("Child Workspace Directory field requires a valid workspace"));
}

// The parent may be left empty, which asks for the child to be detached from its present parent;
// the child is required. Entry mistakes go to the dialog's footer, whereas failures to load either
// workspace go to the main window's error dialog. After a failed run the dialog stays open with
// the failure in its footer.
void Impl::parent_ok()
{
    clear_footers();
    std::string new_parent_name;
    Wsk_gui_util::fully_qualify_textfield(parent_shell.fields[0], &new_parent_name);
    if (!new_parent_name.empty() && !is_workspace(new_parent_name))
        return parent_shell.set_footer(gettext("New Parent Workspace Directory field requires a valid workspace"));
    std::string child_name;
    Wsk_gui_util::fully_qualify_textfield(parent_shell.fields[1], &child_name);
    if (child_name.empty())
        return parent_shell.set_footer(gettext("Enter a Child Workspace"));
    if (!is_workspace(child_name))
        return parent_shell.set_footer(gettext("Child Workspace Directory field requires a valid workspace"));
    Wsk_errp err;
    Wsk_workspace child(child_name.c_str(), &err);
    if (err)
        return main_error(err->message());
    std::unique_ptr<Wsk_workspace> new_parent;
    if (!new_parent_name.empty()) {
        new_parent = std::make_unique<Wsk_workspace>(new_parent_name.c_str(), &err);
        if (err)
            return main_error(err->message());
        // A non-zero compare() means both names stand for the same workspace, which cannot be its
        // own parent. With an empty parent field there is nothing to compare.
        if (new_parent->compare(&child))
            return main_error(gettext("Cannot reparent a workspace to itself"));
    }
    Ks_busy busy{parent_shell.shell};
    std::string error;
    // The job keeps plain pointers to both workspaces. They are locals of this function and
    // outlive the temporary job, and a null parent tells it to detach the child.
    Wsk_gui_reparent(parent_shell.shell).command(&child, new_parent.get(), WSK_REPARENT_FROM_DIALOG, error);
    if (error.empty()) {
        parent_shell.set_footer("");
        return parent_shell.hide();
    }
    main_error(error);
    const std::string failed = ks_printf(gettext("Workspace '%s' reparent failed"), child_name.c_str());
    gui()->clear_footer(WSK_GUI_RIGHT_FOOTER);
    left_footer(failed);
    parent_shell.set_footer(failed);
}

void Wsk_gui_reparent::print_footers() { left_footer(message); }

// The leading :: is essential: it reaches the file's free function, while the unqualified name
// would be this method again and recurse without end.
void Wsk_gui_reparent::clear_footers() { ::clear_footers(); }

// Waits for the answer, unlike the warning and error boxes. Answer 2 cancels and says so in the
// footer; the caller then has to stop without treating it as an error.
bool Wsk_gui_reparent::confirm_reparent_prompt(const char *child_name)
{
    Widget shell = gui()->main_window()->main_shell;
    const Wsk_arg labels[] = {{"okLabelString", "Yes"}, {"cancelLabelString", "No"}};
    Wsk_mgui_prompt_dialogs prompt(shell, XtWidgetToApplicationContext(shell), "questionDialog", labels, 2,
                                   XmDIALOG_QUESTION);
    XtVaSetValues(prompt.dialog_shell, XmNtitle, gettext("Forgebay Configuring: Question Dialog"), nullptr);
    const int answer = prompt.show_dialog(
        ks_printf(gettext("You are reparenting the workspace:%s\nDo you want to do the reparent now?"), child_name)
            .c_str(),
        XmDIALOG_FULL_APPLICATION_MODAL);
    if (answer == 2) {
        left_footer(gettext("Reparent cancelled"));
        return false;
    }
    return true;
}

int Wsk_gui_reparent::process_cmd(std::string &output, std::string &error)
{
    int quiet;
    {
        // BUSY covers just the run of the program; the inner block ends it before the outcome is
        // reported.
        Ks_busy busy{gui()->main_window()->main_shell};
        quiet = run_job_cmd(cmd, output, failure, raw_status, exit_status);
    }
    if (quiet < 0) {
        // Sets ERROR and the footer message to the same text in one expression. Neither changes
        // when the program did run, whatever its exit status.
        set_message(error = failure);
        print_footers();
    }
    return quiet;
}

// Sets or removes the parent of a workspace, for the dialog or for a drag on the canvas. The names
// pass through the parent dialog's fields, so that dialog must have been built, though it need not
// be visible. A refused confirmation sets CANCELLED and leaves ERROR empty, so callers that can
// prompt must look at both.
void Wsk_gui_reparent::command(const Wsk_workspace *given_child, const Wsk_workspace *given_parent,
                               Wsk_gui_reparent_source source, std::string &error)
{
    clear_footers();
    Widget child_field = dialog_field("*parent_cws"), parent_field = dialog_field("*parent_pws");
    if (given_child)
        ks_set_field(child_field, given_child->wsname());
    if (ks_field_text(child_field).empty()) {
        main_error(gettext("Must specify a child workspace that you want to reparent to a new parent."));
        return;
    }
    const std::string child_name = ks_field_text(child_field);
    // A drag without a parent has to empty the field, or a name left from earlier use would become
    // the new parent. From the dialog, a null parent leaves the field's own text in place.
    if (given_parent || source == WSK_REPARENT_FROM_DRAG)
        ks_set_field(parent_field, given_parent ? given_parent->wsname() : "");
    const std::string new_parent_name = ks_field_text(parent_field);
    if (source == WSK_REPARENT_FROM_DRAG && !confirm_reparent_prompt(child_name.c_str())) {
        cancelled = 1;
        return;
    }
    // Without a given child the job makes one from the name and owns it through NAMED_CHILD; CHILD
    // itself only points, either there or at the caller's object.
    if (!given_child)
        named_child = std::make_unique<Wsk_workspace>(child_name.c_str());
    child = given_child ? given_child : named_child.get();
    // The present parent is fetched before the command runs, since afterwards it would be the new
    // one. Whether there was one decides the operation's name and the wording of a failure.
    if (Wsk_errp err = Wsk_workspace(child_name.c_str()).get_parent(old_parent)) {
        error = err->message();
        return;
    }
    new_parent = given_parent;
    op = determine_op(old_parent != nullptr, !new_parent_name.empty());
    set_op_message(op, WSK_REPARENT_UNDER_WAY);
    print_footers();
    std::string program;
    if (!find_workspace_program(program, error))
        return;
    // An empty parent name means detach. For child /w/c this gives "parent -u /w/c", and with
    // parent /w/p it gives "parent -p /w/p /w/c".
    if (new_parent_name.empty())
        cmd = {program, "parent", "-u", child_name};
    else
        cmd = {program, "parent", "-p", new_parent_name, child_name};
    std::string output;
    const int quiet = process_cmd(output, error);
    if (quiet < 0)
        return;
    if (exit_status != 0) {
        // The program's messages say why; without them, the status does.
        error = output.empty() ? failure : output;
        // The first matching case wins. For /w/c, with an old parent, no new one and no output,
        // the footer reads "workspace '/w/c' unparent failed"; had the program printed something,
        // it would read "Reparenting c failed", with the short name.
        const char *failed = !output.empty()           ? "Reparenting %s failed"
                             : !old_parent             ? "workspace '%s' parenting failed"
                             : new_parent_name.empty() ? "workspace '%s' unparent failed"
                                                       : "workspace '%s' reparent failed";
        set_message(ks_printf(gettext(failed), output.empty() ? child_name.c_str() : base(child_name)));
        print_footers();
        return;
    }
    set_op_message(op, WSK_REPARENT_DONE);
    // A drag's caller moves the node itself.
    if (source == WSK_REPARENT_FROM_DIALOG)
        gui()->canvas()->reparent_workspace(child, new_parent);
    print_footers();
    if (!quiet)
        gui()->ws_commands()->show_warning(output);
}

// Handles a drag and tells the caller whether to go ahead and move the node: 1 when the job ran
// without error, 0 for an unnamed workspace, a refused confirmation or a failure. NEW_PARENT may
// be null, which detaches WS.
int Impl::reparent_notify(const Wsk_workspace *ws, const Wsk_workspace *new_parent)
{
    if (!ws || !ws->wsname())
        return 0;
    // The job finds the parent and child fields by name below the main shell, so the dialog is
    // built here first in case it was never opened. It is not shown.
    open_parent();
    std::string error;
    Wsk_gui_reparent job(shell());
    job.command(ws, new_parent, WSK_REPARENT_FROM_DRAG, error);
    if (error.empty())
        return !job.cancelled;
    main_error(error);
    gui()->clear_footer(WSK_GUI_RIGHT_FOOTER);
    left_footer(ks_printf(gettext("Workspace '%s' reparent failed"), ws->wsname()));
    return 0;
}

// --- The commands object ---

Ks_ws_commands::Ks_ws_commands(main_shell_c *main_window) : impl_(std::make_unique<Impl>(main_window)) {}

// Defaulted here and not in the class, because deleting through the unique_ptr needs Impl to be a
// complete type.
Ks_ws_commands::~Ks_ws_commands() = default;

void Ks_ws_commands::show_warning(const std::string &text) { impl_->show_warning(text); }

// Prepares a deletion and pops up the confirmation; nothing is deleted until OK. WHICH equal to 1
// limits it to the metadata (the -d option), and -f is passed in either case. An earlier deletion
// still pending is replaced.
void Ks_ws_commands::open_delete(Wsk_list_ptr<Wsk_wslist> selected, int which)
{
    Impl &d = *impl_;
    if (!d.delete_shell)
        d.make_delete_dialog();
    // COUNT is read before the next statement moves SELECTED into the job, after which the list
    // must not be used here.
    const int count = selected->count();
    d.pending_delete = std::make_unique<Wsk_gui_delete>(std::move(selected), count);
    d.pending_delete->force = 1;
    d.pending_delete->metadata_only = which == 1;
    d.pending_delete->setup_delete_confirm_popup(d.delete_shell, d.delete_box, d.delete_text);
    // The main window keeps the busy cursor while the question is open; delete_cleanup() restores
    // it.
    Wsk_mgui_util::set_busy_cursor(d.shell(), d.shell());
}

// Chooses the wording of the confirmation: 0 asks about the whole workspace, anything else about
// the metadata directory alone. open_delete() does not touch the label, so the question on display
// is the one last set here, or the recursive one from make_delete_dialog().
void Ks_ws_commands::set_delete_question(int which)
{
    Impl &d = *impl_;
    if (!d.delete_shell)
        d.make_delete_dialog();
    ks_set_label(d.delete_label,
                 gettext(which == 0 ? "Recursively delete each workspace in addition\nto its contents including "
                                      "subdirectories?"
                                    : "Delete the Keystow_wsdata directory for each workspace?"));
}

// Attaches the menu actions to buttons looked up by name below the main shell. The buttons must
// exist by then, as a name that is not found is skipped silently. Each call adds the callbacks
// anew, so a second one would make a click run its action twice.
void Ks_ws_commands::connect()
{
    Impl *d = impl_.get();
    const struct {
        const char *name;
        XtCallbackProc proc;
    } items[] = {
        {"*main_create_ws_btn", cb<&Impl::open_create_ws>},
        {"*main_create_cws_btn", cb<&Impl::open_create_cws>},
        {"*main_rename_btn",
         [](Widget, XtPointer self, XtPointer) {
             std::string name;
             Wsk_gui_util::get_single_sel_ws_name(*get_gui()->canvas(), name);
             const bool one = get_gui()->canvas()->get_selected_workspaces()->count() == 1;
             static_cast<Impl *>(self)->open_rename(one ? name.c_str() : "");
         }},
        {"*main_parent_btn",
         [](Widget, XtPointer self, XtPointer) {
             auto *impl = static_cast<Impl *>(self);
             // Must come before the fields are used, because on first use they do not exist until
             // the dialog has been built. The single selected workspace is then offered as the
             // child, and the parent is left for the user to enter.
             impl->open_parent();
             std::string name;
             Wsk_gui_util::get_single_sel_ws_name(*get_gui()->canvas(), name);
             const bool one = get_gui()->canvas()->get_selected_workspaces()->count() == 1;
             ks_set_field(impl->parent_shell.fields[0], "");
             ks_set_field(impl->parent_shell.fields[1], one ? name : "");
             impl->parent_shell.show();
         }},
    };
    for (const auto &item : items)
        if (Widget w = XtNameToWidget(d->shell(), item.name))
            XtAddCallback(w, XmNactivateCallback, item.proc, d);
}

void Ks_ws_commands::open_rename(const char *old_name) { impl_->open_rename(old_name); }

int Ks_ws_commands::reparent_notify(const Wsk_workspace *ws, const Wsk_workspace *new_parent)
{
    return impl_->reparent_notify(ws, new_parent);
}

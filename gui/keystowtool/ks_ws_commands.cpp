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
#include <libintl.h>

#include "DwHelp.h"
#include "ks_cmd_dialog.h"
#include "ks_create_run.h"
#include "ks_dotdot.h"
#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_menu_actions.h"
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

bool debug() { return std::getenv("KEYSTOW_GUI_DEBUG") != nullptr; }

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
    char program[WSK_PATH_MAX] = "";
    if (Wsk_errp err = wsk_find_executable("workspace", program)) {
        error = err->message();
        return false;
    }
    path = program;
    return true;
}

// ARGV run; its command line printed on standard error in debug mode, followed by TRAILER.
Ks_ws_run run_printed(const std::vector<std::string> &argv, const char *trailer = "\n")
{
    if (debug())
        std::fprintf(stderr, "%s%s", ks_command_line(argv).c_str(), trailer);
    return ks_run_command(argv);
}

}  // namespace

struct Ks_ws_commands::Impl {
    explicit Impl(main_shell_c *mw) : main_window(mw) {}

    main_shell_c *main_window;
    Ks_field_dialog create_ws, create_cws, rename, parent;
    Widget warning = nullptr;
    // Delete Confirmation.
    Widget delete_shell = nullptr, delete_box = nullptr, delete_label = nullptr, delete_text = nullptr;
    Wsk_list_ptr<Wsk_wslist> pending_delete;
    int delete_which = 0;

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
    int delete_workspaces(Wsk_wslist *list, bool force, bool metadata_only);
    void open_rename(const char *old_name);
    void rename_ok();
    bool rename_command(std::string &error);
    void rename_old_return();
    void open_parent();
    void parent_ok();
    bool reparent_command(const Wsk_workspace *child, const Wsk_workspace *new_parent, bool from_drag,
                          bool &cancelled, std::string &error);
    void parent_pws_return();
    void parent_cws_return();
    int reparent_notify(const Wsk_workspace *ws, const Wsk_workspace *new_parent);
};

namespace {

using Impl = Ks_ws_commands::Impl;

template <void (Impl::*F)()> void cb(Widget, XtPointer self, XtPointer) { (static_cast<Impl *>(self)->*F)(); }

}  // namespace

void Impl::show_warning(const std::string &text)
{
    if (!warning) {
        Arg args[] = {{const_cast<char *>(XmNdialogStyle), XmDIALOG_FULL_APPLICATION_MODAL}};
        warning = XmCreateWarningDialog(shell(), const_cast<char *>("Warning"), args, XtNumber(args));
        XtVaSetValues(XtParent(warning), XmNtitle, gettext("Warning"), nullptr);
        XmString ok = XmStringCreateLocalized(gettext("OK"));
        XtVaSetValues(warning, XmNokLabelString, ok, nullptr);
        XmStringFree(ok);
        XtUnmanageChild(XmMessageBoxGetChild(warning, XmDIALOG_CANCEL_BUTTON));
        XtUnmanageChild(XmMessageBoxGetChild(warning, XmDIALOG_HELP_BUTTON));
    }
    XmString message = XmStringCreateLocalized(const_cast<char *>(text.c_str()));
    XtVaSetValues(warning, XmNmessageString, message, nullptr);
    XmStringFree(message);
    XtManageChild(warning);
    XtPopup(XtParent(warning), XtGrabNone);
}

// --- Create Workspace ---

void Impl::open_create_ws()
{
    if (!create_ws.made())
        ks_build_field_dialog(create_ws, shell(),
                     {"create_ws_shell", "Forgebay Configuring: Create Workspace", nullptr, "create_ws_dialog",
                      "create_ws_ok_btn", "create_ws_cancel_btn", "create_ws_help_btn", "create_ws_form", nullptr,
                      nullptr, "ksCreateWrkspcDlg"},
                     {{"create_ws_label1", "Workspace Directory:", "form1", "create_ws_dir", "dotdot_pb",
                       dotdot_chooser::directory_mode, ks_qualify_cb}},
                     cb<&Impl::create_ws_ok>, this);
    ks_set_field(create_ws.fields[0], "");
    create_ws.show();
}

void Impl::create_ws_ok()
{
    clear_footers();
    // Each word of the field is one workspace, made absolute and checked on its own.
    std::vector<std::string> words = Wsk_gui_util::string_to_str_list(ks_field_text(create_ws.fields[0]));
    std::string shown;
    for (std::string &word : words) {
        char absolute[WSK_PATH_MAX] = "";
        if (wsk_fully_qualify(word.c_str(), absolute) && *absolute)
            word = absolute;
        shown += (shown.empty() ? "" : " ") + word;
    }
    if (!words.empty())
        ks_set_field(create_ws.fields[0], shown);
    if (words.empty()) {
        create_ws.show_error(gettext("Enter a directory that will be a workspace."));
        return;
    }
    int empty = 0;
    for (const std::string &word : words)
        if (!Wsk_gui_util::valid_containing_directory(word, empty)) {
            create_ws.show_error(gettext("Workspace Directory field requires a valid containing directory"));
            return;
        }
    std::string program, error;
    if (!find_workspace_program(program, error)) {
        create_ws.show_error(error);
        return;
    }
    std::vector<std::string> argv{program, "create"};
    argv.insert(argv.end(), words.begin(), words.end());
    left_footer(gettext("Create workspace(s)..."));
    Ks_busy busy{create_ws.shell};
    const Ks_ws_run run = run_printed(argv, "\n\n");
    Ks_create_reader reader;
    for (const std::string &piece : run.pieces) {
        if (debug() && piece[0] == '/')
            std::printf("%s\n", piece.c_str());
        if (!reader.add(piece))
            break;
    }
    if (reader.unexpected() || !run.succeeded()) {
        create_ws.show_error(reader.text().empty() ? ks_run_failure(run, ks_command_line(argv)) : reader.text());
        left_footer(gettext("Create workspace(s)... failed"));
        return;
    }
    Wsk_gui_create created;
    created.add_names_ws_list(shown);
    const Wsk_wslist *made = created.ws_list();
    const int n = made ? made->count() : 0;
    left_footer(ks_printf(gettext("create the workspace%s %s..."), n == 1 ? "" : "s", shown.c_str()));
    if (made)
        for (Wsk_listelem *e = made->first(); e != made->end(); e = e->next)
            gui()->canvas()->add_workspace(nullptr, Wsk_wslist::item(e));
    if (n == 1)
        left_footer(ks_printf(gettext("%s workspace created"), Wsk_wslist::item(made->first())->wsname()));
    else
        left_footer(ks_printf(gettext("%d workspace%s created"), n, n < 2 ? "" : "s"));
    if (!reader.text().empty())
        show_warning(reader.text());
    create_ws.hide();
}

// --- Create Empty Child Workspace ---

void Impl::open_create_cws()
{
    if (!create_cws.made())
        ks_build_field_dialog(create_cws, shell(),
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
    ks_set_field(create_cws.fields[0], gui()->canvas()->get_selected_workspaces()->count() == 1 ? selected : "");
    ks_set_field(create_cws.fields[1], "");
    create_cws.show();
}

void Impl::cws_parent_return()
{
    create_cws.set_footer("");
    if (!qualified_field_is_workspace(create_cws.fields[0]))
        create_cws.set_footer(gettext("Parent Workspace Directory field requires a valid workspace"));
    else
        XmProcessTraversal(create_cws.fields[0], XmTRAVERSE_NEXT_TAB_GROUP);
}

void Impl::create_cws_ok()
{
    clear_footers();
    std::string parent_path;
    Wsk_gui_util::fully_qualify_textfield(create_cws.fields[0], &parent_path);
    if (parent_path.empty())
        return create_cws.set_footer(gettext("Enter a directory that will be a parent workspace."));
    if (!is_workspace(parent_path))
        return create_cws.set_footer(gettext("Parent Workspace Directory field requires a valid workspace"));
    std::string child_path;
    Wsk_gui_util::fully_qualify_textfield(create_cws.fields[1], &child_path);
    if (child_path.empty())
        return create_cws.set_footer(gettext("Enter a directory that will be a child workspace."));
    int empty = 0;
    if (!Wsk_gui_util::valid_containing_directory(child_path, empty))
        return create_cws.set_footer(gettext("Child Workspace Directory field requires a valid containing directory"));
    Ks_busy busy{create_cws.shell};
    left_footer(ks_printf(gettext("Creating Child workspace: %s..."), child_path.c_str()));
    std::string program, error;
    if (!find_workspace_program(program, error))
        return create_cws.show_error(error);
    const std::vector<std::vector<std::string>> commands{{program, "create", child_path},
                                                         {program, "parent", "-p", parent_path, child_path}};
    Ks_child_reader reader;
    std::string failure;
    for (const auto &argv : commands) {
        const Ks_ws_run run = run_printed(argv, "\n\n");
        for (const std::string &piece : run.pieces) {
            if (debug())
                std::printf("%s\n", piece.c_str());
            reader.add(piece);
        }
        if (debug() && run.started && WIFEXITED(run.wait_status))
            std::fprintf(stderr, "exit status: %d\n", WEXITSTATUS(run.wait_status));
        failure = ks_run_failure(run, ks_command_line(argv));
        if (!failure.empty())
            break;
    }
    if (!reader.text().empty() || !failure.empty()) {
        // Only a newline for output that is no program message: the status then says more.
        const bool said = reader.text().find_first_not_of('\n') != std::string::npos;
        create_cws.show_error(said || failure.empty() ? reader.text() : failure);
        left_footer(gettext("Creating Child workspace... failed"));
        return;
    }
    Wsk_gui_createchild made;
    Wsk_errp err = made.add_ws(child_path);
    Wsk_errp parent_err = made.add_new_p_ws(parent_path);
    if (err || parent_err) {
        create_cws.show_error((err ? err : parent_err)->message());
        left_footer(gettext("Creating Child workspace... failed"));
        return;
    }
    if (debug()) {
        Wsk_gui_createchild::print_ws(made.child());
        std::fputc('\n', stderr);
    }
    gui()->canvas()->add_workspace(made.parent(), made.child());
    left_footer(ks_printf(gettext("%s Child workspace created"), child_path.c_str()));
    create_cws.hide();
}

// --- Delete ---

void Impl::make_delete_dialog()
{
    delete_shell = XtVaCreatePopupShell("delete_ws_shell", xmDialogShellWidgetClass, shell(), XmNtitle,
                                        gettext("Forgebay Configuring: Delete Confirmation"), XmNallowShellResize,
                                        True, nullptr);
    delete_box = XtVaCreateWidget("delete_ws_dialog", xmMessageBoxWidgetClass, delete_shell, XmNdialogType,
                                  XmDIALOG_TEMPLATE, XmNautoUnmanage, False, nullptr);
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
    XtVaSetValues(XtParent(delete_text), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, delete_label,
                  XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(delete_text);
    load_app_fonts(delete_shell);
}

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
    const int count = pending_delete->count();
    if (count == 0) {
        left_footer(gettext("no workspaces selected to delete"));
        return delete_cleanup();
    }
    {
        Ks_busy busy{shell(), delete_shell};
        const int deleted = delete_workspaces(pending_delete.get(), true, delete_which == 1);
        if (count > 1) {
            left_footer(ks_printf(gettext("%d of %d workspaces deleted"), deleted, count));
            gui()->clear_footer(WSK_GUI_RIGHT_FOOTER);
        }
    }
    delete_cleanup();
    XtUnmanageChild(delete_box);
}

int Impl::delete_workspaces(Wsk_wslist *list, bool force, bool metadata_only)
{
    std::string program, error;
    if (!find_workspace_program(program, error)) {
        main_error(error);
        return 0;
    }
    const int total = list->count();
    int done = 0;
    for (Wsk_listelem *e = list->first(); e != list->end(); e = e->next) {
        Wsk_workspace *ws = Wsk_wslist::item(e);
        std::vector<std::string> argv{"/usr/bin/nice", "-0", program, "delete"};
        if (force)
            argv.push_back("-f");
        if (metadata_only)
            argv.push_back("-d");
        argv.push_back(ws->wsname());
        const Ks_ws_run run = run_printed(argv);
        if (!run.started) {
            main_error(ks_run_failure(run, ks_command_line(argv)));
            return done;
        }
        const std::string messages = ks_delete_messages(run.pieces);
        if (!messages.empty())
            main_error(messages);
        if (run.succeeded()) {
            left_footer(ks_printf(gettext("workspace '%s' deleted"), ws->wsname()));
            Wsk_wslist one;
            one.add_new_copy(ws);
            gui()->canvas()->unload_workspaces(&one);
            if (total > 1)
                gui()->print_footer(WSK_GUI_RIGHT_FOOTER,
                                    ks_printf(gettext("%d of %d deleted"), ++done, total).c_str());
        } else {
            if (messages.empty())
                main_error(ks_run_failure(run, ks_command_line(argv)));
            left_footer(ks_printf(gettext("workspace '%s' delete failed"), ws->wsname()));
        }
    }
    return done;
}

// --- Rename ---

void Impl::open_rename(const char *old_name)
{
    if (!rename.made())
        ks_build_field_dialog(rename, shell(),
                     {"rename_shell", "Forgebay Configuring: Rename", "rename_form1", "rename_dialog", "ok_btn",
                      "cancel_btn", "help_btn", "rename_from", "rename_footer", "     ", "ksRenameDlg"},
                     {{"rename_label1", "Old Workspace Name:", "form1", "rename_oldws", "oldws_dotdot",
                       dotdot_chooser::workspace_mode, cb<&Impl::rename_old_return>},
                      {"rename_label2", "New Workspace Name:", "form2", "rename_newws", "newws_dotdot",
                       dotdot_chooser::directory_mode, ks_qualify_cb}},
                     cb<&Impl::rename_ok>, this);
    ks_set_field(rename.fields[0], old_name);
    ks_set_field(rename.fields[1], "");
    rename.show();
}

void Impl::rename_old_return()
{
    rename.set_footer("");
    if (!qualified_field_is_workspace(rename.fields[0]))
        rename.set_footer(gettext("Old Workspace Directory field requires a valid workspace"));
    else
        XmProcessTraversal(rename.fields[0], XmTRAVERSE_NEXT_TAB_GROUP);
}

void Impl::rename_ok()
{
    clear_footers();
    std::string old_name;
    Wsk_gui_util::fully_qualify_textfield(rename.fields[0], &old_name);
    if (old_name.empty())
        return rename.set_footer(gettext("Enter a workspace to be renamed."));
    if (!is_workspace(old_name))
        return rename.set_footer(gettext("Old Workspace Name field requires a valid workspace"));
    std::string new_name;
    Wsk_gui_util::fully_qualify_textfield(rename.fields[1], &new_name);
    if (new_name.empty())
        return rename.set_footer(gettext("Enter a directory that will be the new workspace name."));
    if (new_name.find(' ') != std::string::npos || old_name.find(' ') != std::string::npos)
        return rename.set_footer(gettext("Spaces are not allowed in workspace name."));
    int empty = 0;
    if (!Wsk_gui_util::valid_containing_directory(new_name, empty))
        return rename.set_footer(gettext("New Workspace Name field requires a valid containing directory"));
    std::string error;
    if (rename_command(error)) {
        rename.set_footer("");
        rename.hide();
    } else {
        rename.set_footer(error);
    }
}

// The move of the old-name field's workspace to the new-name field's path; the canvas node
// follows only when the program exits 0.
bool Impl::rename_command(std::string &error)
{
    gui()->clear_footer(WSK_GUI_LEFT_FOOTER);
    std::string old_name;
    Wsk_gui_util::fully_qualify_textfield(rename.fields[0], &old_name);
    std::string new_name;
    Wsk_gui_util::fully_qualify_textfield(rename.fields[1], &new_name);
    if (old_name.empty()) {
        main_error(gettext("Must specify an existing workspace name that you want to rename to a new name."));
        return false;
    }
    Wsk_errp err;
    Wsk_workspace old_ws(old_name.c_str(), &err);
    if (err) {
        error = err->message();
        return false;
    }
    left_footer(ks_printf(gettext("renaming %s to %s..."), base(old_name), base(new_name)));
    std::string program;
    if (!find_workspace_program(program, error))
        return false;
    const std::vector<std::string> argv{"/usr/bin/nice", "-0", program, "move", old_name, new_name};
    Ks_busy busy{shell(), rename.shell};
    const Ks_ws_run run = run_printed(argv);
    const std::string messages = ks_all_messages(run.pieces);
    if (!run.succeeded()) {
        error = messages.empty() ? ks_run_failure(run, ks_command_line(argv)) : messages;
        left_footer(ks_printf(gettext("renaming %s failed"), base(old_name)));
        return false;
    }
    auto new_ws = std::make_unique<Wsk_workspace>(new_name.c_str(), &err);
    if (err) {
        error = err->message();
        return false;
    }
    gui()->canvas()->rename_workspace(&old_ws, std::move(new_ws));
    left_footer(ks_printf(gettext("%s renamed to %s"), base(old_name), base(new_name)));
    ks_set_field(rename.fields[0], new_name);
    ks_set_field(rename.fields[1], "");
    if (!messages.empty())
        show_warning(messages);
    return true;
}

// --- Parent ---

void Impl::open_parent()
{
    if (!parent.made())
        ks_build_field_dialog(parent, shell(),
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
    parent.set_footer("");
    if (!qualified_field_is_workspace(parent.fields[0]))
        parent.set_footer(gettext("Parent Workspace Directory field requires a valid workspace"));
    else
        XmProcessTraversal(parent.fields[0], XmTRAVERSE_NEXT_TAB_GROUP);
}

void Impl::parent_cws_return()
{
    parent.set_footer("");
    if (!qualified_field_is_workspace(parent.fields[1]))
        parent.set_footer(gettext("Child Workspace Directory field requires a valid workspace"));
}

void Impl::parent_ok()
{
    clear_footers();
    std::string new_parent_name;
    Wsk_gui_util::fully_qualify_textfield(parent.fields[0], &new_parent_name);
    if (!new_parent_name.empty() && !is_workspace(new_parent_name))
        return parent.set_footer(gettext("New Parent Workspace Directory field requires a valid workspace"));
    std::string child_name;
    Wsk_gui_util::fully_qualify_textfield(parent.fields[1], &child_name);
    if (child_name.empty())
        return parent.set_footer(gettext("Enter a Child Workspace"));
    if (!is_workspace(child_name))
        return parent.set_footer(gettext("Child Workspace Directory field requires a valid workspace"));
    Wsk_errp err;
    Wsk_workspace child(child_name.c_str(), &err);
    if (err)
        return main_error(err->message());
    std::unique_ptr<Wsk_workspace> new_parent;
    if (!new_parent_name.empty()) {
        new_parent = std::make_unique<Wsk_workspace>(new_parent_name.c_str(), &err);
        if (err)
            return main_error(err->message());
        if (new_parent->compare(&child))
            return main_error(gettext("Cannot reparent a workspace to itself"));
    }
    Ks_busy busy{parent.shell};
    std::string error;
    bool cancelled = false;
    if (reparent_command(&child, new_parent.get(), false, cancelled, error)) {
        parent.set_footer("");
        return parent.hide();
    }
    main_error(error);
    const std::string failed = ks_printf(gettext("Workspace '%s' reparent failed"), child_name.c_str());
    gui()->clear_footer(WSK_GUI_RIGHT_FOOTER);
    left_footer(failed);
    parent.set_footer(failed);
}

namespace {

// The footer of a parent command under way (0) or done (1).
std::string op_message(Wsk_gui_reparent_op op, int state, const char *child, const char *old_parent,
                       const char *new_parent)
{
    switch (op) {
    case WSK_REPARENT_PARENT:
        return state ? ks_printf(gettext("%s parented to %s"), child, new_parent)
                     : ks_printf(gettext("parenting %s to %s..."), child, new_parent);
    case WSK_REPARENT_UNPARENT:
        return state ? ks_printf(gettext("%s unparented from %s"), child, old_parent)
                     : ks_printf(gettext("unparenting %s from %s..."), child, old_parent);
    case WSK_REPARENT_REPARENT:
        return state ? ks_printf(gettext("%s from %s to %s reparented"), child, old_parent, new_parent)
                     : ks_printf(gettext("reparenting %s from %s to %s..."), child, old_parent, new_parent);
    case WSK_REPARENT_NONE:
        break;
    }
    return "";
}

bool confirm_reparent(Widget shell, const char *child)
{
    const Wsk_arg labels[] = {{"okLabelString", "Yes"}, {"cancelLabelString", "No"}};
    Wsk_mgui_prompt_dialogs prompt(shell, XtWidgetToApplicationContext(shell), "questionDialog", labels, 2,
                                   XmDIALOG_QUESTION);
    XtVaSetValues(prompt.dialog_shell, XmNtitle, gettext("Forgebay Configuring: Question Dialog"), nullptr);
    const int answer = prompt.show_dialog(
        ks_printf(gettext("You are reparenting the workspace:%s\nDo you want to do the reparent now?"), child).c_str(),
        XmDIALOG_FULL_APPLICATION_MODAL);
    if (answer == 2) {
        left_footer(gettext("Reparent cancelled"));
        return false;
    }
    return true;
}

}  // namespace

// The parent command for CHILD and NEW_PARENT (none: unparent); true when the program exited
// 0, after which the canvas has moved the node (a drag's caller moves it itself).
bool Impl::reparent_command(const Wsk_workspace *child, const Wsk_workspace *new_parent, bool from_drag,
                            bool &cancelled, std::string &error)
{
    clear_footers();
    if (child)
        ks_set_field(parent.fields[1], child->wsname());
    const std::string child_name = ks_field_text(parent.fields[1]);
    if (child_name.empty()) {
        main_error(gettext("Must specify a child workspace that you want to reparent to a new parent."));
        return false;
    }
    if (new_parent || from_drag)
        ks_set_field(parent.fields[0], new_parent ? new_parent->wsname() : "");
    const std::string new_parent_name = ks_field_text(parent.fields[0]);
    if (from_drag && !confirm_reparent(shell(), child_name.c_str())) {
        cancelled = true;
        return false;
    }
    std::unique_ptr<Wsk_workspace> old_parent;
    Wsk_workspace reading(child_name.c_str());
    if (Wsk_errp err = reading.get_parent(old_parent)) {
        error = err->message();
        return false;
    }
    const Wsk_gui_reparent_op op = determine_op(old_parent != nullptr, !new_parent_name.empty());
    const char *child_base = base(child_name);
    const char *old_base = old_parent ? Wsk_gui_util::basewsname(old_parent.get()) : "";
    const char *new_base = base(new_parent_name);
    left_footer(op_message(op, 0, child_base, old_base, new_base));
    std::string program;
    if (!find_workspace_program(program, error))
        return false;
    std::vector<std::string> argv{program, "parent"};
    if (new_parent_name.empty())
        argv.insert(argv.end(), {"-u", child_name});
    else
        argv.insert(argv.end(), {"-p", new_parent_name, child_name});
    Ks_ws_run run;
    {
        Ks_busy busy{shell()};
        run = run_printed(argv);
    }
    const std::string messages = ks_all_messages(run.pieces);
    if (!run.succeeded()) {
        error = messages.empty() ? ks_run_failure(run, ks_command_line(argv)) : messages;
        const char *failed = !messages.empty() ? "Reparenting %s failed"
                             : !old_parent    ? "workspace '%s' parenting failed"
                             : new_parent_name.empty() ? "workspace '%s' unparent failed"
                                                       : "workspace '%s' reparent failed";
        left_footer(ks_printf(gettext(failed), messages.empty() ? child_name.c_str() : child_base));
        return false;
    }
    if (!from_drag) {
        std::unique_ptr<Wsk_workspace> target;
        if (!new_parent_name.empty())
            target = std::make_unique<Wsk_workspace>(new_parent_name.c_str());
        gui()->canvas()->reparent_workspace(child, target.get());
    }
    left_footer(op_message(op, 1, child_base, old_base, new_base));
    if (!messages.empty())
        show_warning(messages);
    return true;
}

int Impl::reparent_notify(const Wsk_workspace *ws, const Wsk_workspace *new_parent)
{
    if (!ws || !ws->wsname())
        return 0;
    open_parent();
    std::string error;
    bool cancelled = false;
    if (reparent_command(ws, new_parent, true, cancelled, error))
        return 1;
    if (!cancelled) {
        main_error(error);
        gui()->clear_footer(WSK_GUI_RIGHT_FOOTER);
        left_footer(ks_printf(gettext("Workspace '%s' reparent failed"), ws->wsname()));
    }
    return 0;
}

// --- The commands object ---

Ks_ws_commands::Ks_ws_commands(main_shell_c *main_window) : impl_(std::make_unique<Impl>(main_window)) {}

Ks_ws_commands::~Ks_ws_commands() = default;

void Ks_ws_commands::open_delete(Wsk_list_ptr<Wsk_wslist> selected, int which)
{
    Impl &d = *impl_;
    if (!d.delete_shell)
        d.make_delete_dialog();
    d.delete_which = which;
    std::string names;
    for (Wsk_listelem *e = selected->first(); e != selected->end(); e = e->next)
        names += std::string(Wsk_wslist::item(e)->wsname()) + "\n";
    XmTextSetString(d.delete_text, const_cast<char *>(names.c_str()));
    XmTextSetInsertionPosition(d.delete_text, XmTextGetLastPosition(d.delete_text));
    d.pending_delete = std::move(selected);
    XtManageChild(d.delete_box);
    XtPopup(d.delete_shell, XtGrabNone);
    Wsk_mgui_util::set_busy_cursor(d.shell(), d.shell());
}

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
             impl->open_parent();
             std::string name;
             Wsk_gui_util::get_single_sel_ws_name(*get_gui()->canvas(), name);
             const bool one = get_gui()->canvas()->get_selected_workspaces()->count() == 1;
             ks_set_field(impl->parent.fields[0], "");
             ks_set_field(impl->parent.fields[1], one ? name : "");
             impl->parent.show();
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

/*
 * Runs a ferryin from the form's fields or from a ready request. On the form's path the child
 * check reads request.preview and the parent check reads child_ws, so the options must be in
 * before the child check, and that must come before the parent's. run_followup skips those checks,
 * fills the form from its request and starts the run itself. Output lines reach process_line,
 * which notes conflicts; cleanup uses that note and the exit status to update the canvas, then
 * deletes the object.
 */
#include "ks_ferryin_pane.h"

#include <Xm/ToggleB.h>
#include <utility>
#include <libintl.h>

#include "ks_canvas.h"
#include "ks_graph.h"
#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_text.h"
#include "ks_trans_shell.h"
#include "ks_widgets.h"
#include "wsk_exec.h"
#include "wsk_path.h"
#include "wsk_startup.h"

namespace {

const char *tr(const char *text) { return gettext(text); }

}  // namespace

Wsk_gui_ferryin::Wsk_gui_ferryin(trans_shell_c &shell)
    : Wsk_gui_trans(shell,
                    {shell.ibc.data.action_button, shell.ibc.output, shell.ibc.form, shell.ibc.comment, "Ferryin", "Stop Ferryin"},
                    Ks_program::ferryin)
{
}

void Wsk_gui_ferryin::get_options()
{
    get_ferry_options(shell_.ibc);
    // The fourth toggle means force conflicts on this form; the ferryout form uses the same slot
    // for its automatic ferryin.
    request.force_conflicts = shell_.ibc.toggle(Ks_list_form::fourth);
}

bool Wsk_gui_ferryin::verify_child_ws()
{
    std::string path;
    Wsk_gui_util::fully_qualify_textfield(shell_.ibc.child, &path);
    if (path.empty()) {
        shell_.print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Child Workspace Directory"));
        return false;
    }
    Wsk_errp err;
    child_ws = std::make_unique<Wsk_workspace>(path.c_str(), &err);
    if (err) {
        shell_.issue_errdialog(err->message());
        return false;
    }
    // An update needs a workspace at PATH; a create, handled below, needs the opposite. To create
    // /w/new, the containing directory /w must exist and /w/new must not be a workspace yet.
    if (shell_.get_category_setting() == KS_FERRYIN_UPDATE) {
        if (!is_workspace(path)) {
            shell_.issue_errdialog(ks_printf(tr("Ferryin failed - non-existent child workspace: %s"), path.c_str()).c_str());
            return false;
        }
        return true;
    }
    int empty = 0;
    if (!Wsk_gui_util::valid_containing_directory(path, empty)) {
        const std::string containing = Wsk_gui_util::containing_directory(path);
        shell_.issue_errdialog(
            ks_printf(tr("Ferryin failed - non-existent containing directory: %s"), containing.c_str()).c_str());
        return false;
    }
    if (is_workspace(path)) {
        shell_.issue_errdialog(ks_printf(tr("Ferryin create failed - child workspace `%s` already exists."), path.c_str()).c_str());
        return false;
    }
    // A preview makes no workspace, so cleanup must find nothing to add to the canvas.
    create_child = !request.preview;
    if (create_child)
        new_child_path = path;
    return true;
}

bool Wsk_gui_ferryin::verify_parent_ws()
{
    std::string path;
    Wsk_gui_util::fully_qualify_textfield(shell_.ibc.parent, &path);
    if (path.empty()) {
        std::unique_ptr<Wsk_workspace> parent;
        // A child still to be created has no parent to look up, so the user has to enter one.
        if (child_ws && child_ws->exists()) {
            if (Wsk_errp err = child_ws->get_parent(parent)) {
                shell_.issue_errdialog(err->message());
                return false;
            }
        }
        if (!parent) {
            shell_.print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Parent Workspace Directory"));
            return false;
        }
        // PATH takes its own copy of the name because PARENT is destroyed at the end of this
        // block; parent_ws is made from that copy below.
        path = parent->absname();
        ks_set_field(shell_.ibc.parent, path);
    }
    Wsk_errp err;
    parent_ws = std::make_unique<Wsk_workspace>(path.c_str(), &err);
    if (err) {
        shell_.issue_errdialog(err->message());
        parent_ws.reset();
        return false;
    }
    // A directory that is not a workspace is left to ferryin to judge.
    std::string dir = path;
    // The test gets the copy DIR because is_directory may shorten its argument, and the message
    // should show PATH as it was.
    if (!parent_ws->exists() && !Wsk_gui_util::is_directory(dir)) {
        shell_.issue_errdialog(ks_printf(tr("Ferryin failed - non-existent parent workspace: %s"), path.c_str()).c_str());
        return false;
    }
    return true;
}

bool Wsk_gui_ferryin::build_cmd()
{
    if (!complete_ferry_request("ferryin", shell_.ibc))
        return false;
    // Source first, then destination: a ferryin goes from parent to child, and ferryout passes the
    // same two the other way round.
    build_ferry_cmd("ferryin %sfrom %s to %s...", request.parent, request.child);
    return true;
}

bool Wsk_gui_ferryin::run_followup(const Ks_ferryin_request &followup)
{
    // On false nothing has been started yet, and the caller drops this runner.
    if (!setup_panel(followup))
        return false;
    disable_panel();
    build_ferry_cmd("ferryin %sfrom %s to %s...", request.parent, request.child);
    if (get_gui()->get_gui_props().auto_display_output())
        shell_.ensure_output_shell().show();
    return run();
}

bool Wsk_gui_ferryin::setup_panel(const Ks_ferryin_request &followup)
{
    request = followup;
    Wsk_errp err;
    child_ws = std::make_unique<Wsk_workspace>(request.child.c_str(), &err);
    // The parent is tried only if the child raised no error, so ERR still holds the child's
    // failure at the test below.
    if (!err)
        parent_ws = std::make_unique<Wsk_workspace>(request.parent.c_str(), &err);
    if (err) {
        shell_.issue_errdialog(err->message());
        return false;
    }
    shell_.show_form(KS_FERRYIN_UPDATE);
    shell_.print_footer(WSK_GUI_LEFT_FOOTER, " ");
    shell_.print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    shell_.set_source_ws_dir(request.parent.c_str());
    shell_.set_destination_ws_dir(request.child.c_str());
    if (shell_.trans_chooser_showing())
        shell_.set_trans_chooser_ws_directory(request.parent);
    // The form shows the flags the run uses; the others keep their state.
    const std::pair<bool, Ks_list_form::Toggle> flags[] = {
        {request.preview, Ks_list_form::preview},       {request.verbose, Ks_list_form::verbose},
        {request.quiet, Ks_list_form::quiet},           {request.skip_gets, Ks_list_form::skip_gets},
        {request.force_conflicts, Ks_list_form::fourth}, {request.skip_backups, Ks_list_form::skip_backups}};
    // The last argument, False, keeps the toggles' value-changed callbacks from running.
    for (const auto &[set, toggle] : flags)
        if (set)
            XmToggleButtonSetState(shell_.ibc.toggles[toggle], True, False);
    Wsk_trans_data &data = shell_.ibc.data;
    data.files = request.files;
    data.flps.clear();
    shell_.set_file_list_switch();
    shell_.switch_to_file_list();
    return true;
}

void Wsk_gui_ferryin::process_line(const std::string &text)
{
    // Later lines do not clear the flag, so one hint anywhere in the output is enough for cleanup.
    if (count_line(text) == Ks_line_kind::resolve_hint)
        conflicts_created = true;
}

void Wsk_gui_ferryin::cleanup()
{
    Wsk_gui *gui = get_gui();
    restore_panel();
    if (conflicts_created) {
        // The node is null when the child is not on the canvas; the prompt comes all the same.
        if (Wsk_graph_node *node = gui->canvas()->wsk_find_node(child_ws.get()))
            node->change_state(WSK_WS_CONFLICT);
        // Declining the prompt also drops the exit status report, since one flag serves both.
        report_outcome = shell_.confirm_resolve_prompt();
        if (report_outcome)
            shell_.show_resolve_pane(request.child);
    }
    const int outcome = this->outcome();
    if (report_outcome)
        print_exit_status(outcome);
    // Reached with a new workspace only after a create that was no preview and ended in status 0.
    // The object is made afresh because child_ws dates from the checks, before the workspace
    // existed.
    if (create_child && outcome == 0) {
        Wsk_errp err;
        Wsk_workspace created(new_child_path.c_str(), &err);
        if (!err)
            gui->canvas()->add_workspace(parent_ws.get(), &created);
    }
    // Last: this deletes the runner.
    shell_.running.reset();
}

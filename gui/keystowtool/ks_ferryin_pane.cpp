#include "ks_ferryin_pane.h"

#include <Xm/Text.h>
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

Wsk_gui_ferryin::Wsk_gui_ferryin(trans_shell_c &shell) : Ks_trans_runner(shell, shell.ibc.action, "Ferryin") {}

bool Wsk_gui_ferryin::verify_child_ws()
{
    std::string path;
    Wsk_gui_util::fully_qualify_textfield(shell_.ibc.child, &path);
    if (path.empty()) {
        shell_.print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Child Workspace Directory"));
        return false;
    }
    Wsk_errp err;
    child_ws_ = std::make_unique<Wsk_workspace>(path.c_str(), &err);
    if (err) {
        shell_.issue_errdialog(err->message());
        return false;
    }
    if (shell_.category() == KS_FERRYIN_UPDATE) {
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
    create_child_ = !request_.preview;
    return true;
}

bool Wsk_gui_ferryin::verify_parent_ws()
{
    std::string path;
    Wsk_gui_util::fully_qualify_textfield(shell_.ibc.parent, &path);
    if (path.empty()) {
        std::unique_ptr<Wsk_workspace> parent;
        if (child_ws_ && child_ws_->exists()) {
            if (Wsk_errp err = child_ws_->get_parent(parent)) {
                shell_.issue_errdialog(err->message());
                return false;
            }
        }
        if (!parent) {
            shell_.print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Parent Workspace Directory"));
            return false;
        }
        path = parent->absname();
        ks_set_field(shell_.ibc.parent, path);
    }
    Wsk_errp err;
    parent_ws_ = std::make_unique<Wsk_workspace>(path.c_str(), &err);
    if (err) {
        shell_.issue_errdialog(err->message());
        parent_ws_.reset();
        return false;
    }
    // A directory that is not a workspace is left to ferryin to judge.
    std::string dir = path;
    if (!parent_ws_->exists() && !Wsk_gui_util::is_directory(dir)) {
        shell_.issue_errdialog(ks_printf(tr("Ferryin failed - non-existent parent workspace: %s"), path.c_str()).c_str());
        return false;
    }
    return true;
}

bool Wsk_gui_ferryin::process()
{
    const Ks_list_form &form = shell_.ibc;
    read_ferry_options(form, request_);
    request_.force_conflicts = form.toggle(Ks_list_form::fourth);
    if (!verify_child_ws() || !verify_parent_ws() || !complete_ferry_request("ferryin", form, request_))
        return false;
    char *comment = XmTextGetString(form.comment);
    request_.comment = comment;
    XtFree(comment);
    return start(request_);
}

bool Wsk_gui_ferryin::run_followup(const Ks_ferryin_request &request)
{
    request_ = request;
    Wsk_errp err;
    child_ws_ = std::make_unique<Wsk_workspace>(request.child.c_str(), &err);
    if (!err)
        parent_ws_ = std::make_unique<Wsk_workspace>(request.parent.c_str(), &err);
    if (err) {
        shell_.issue_errdialog(err->message());
        return false;
    }
    shell_.show_form(KS_FERRYIN_UPDATE);
    shell_.print_footer(WSK_GUI_LEFT_FOOTER, " ");
    shell_.print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    shell_.set_workspace_fields(request.parent, request.child);
    // The form shows the flags the run uses; the others keep their state.
    const std::pair<bool, Ks_list_form::Toggle> flags[] = {
        {request.preview, Ks_list_form::preview},       {request.verbose, Ks_list_form::verbose},
        {request.quiet, Ks_list_form::quiet},           {request.skip_gets, Ks_list_form::skip_gets},
        {request.force_conflicts, Ks_list_form::fourth}, {request.skip_backups, Ks_list_form::skip_backups}};
    for (const auto &[set, toggle] : flags)
        if (set)
            XmToggleButtonSetState(shell_.ibc.toggles[toggle], True, False);
    shell_.set_files(request.files);
    return start(request_);
}

bool Wsk_gui_ferryin::start(const Ks_ferryin_request &request)
{
    counts_ = {};
    return start_ferry(request, "ferryin %sfrom %s to %s...", request.parent, request.child, counts_);
}

void Wsk_gui_ferryin::line(const std::string &text)
{
    const Ks_trans_counts before = counts_;
    const Ks_line_kind kind = ks_ferryin_line(text, request_.preview, counts_);
    if (kind == Ks_line_kind::resolve_hint) {
        conflicts_created_ = true;
        return;
    }
    shell_.output().update_output(text);
    if (kind != Ks_line_kind::plain || before.changes != counts_.changes)
        show_ferry_counts(counts_, request_.quiet);
}

void Wsk_gui_ferryin::cleanup()
{
    Wsk_gui *gui = get_gui();
    restore_panel();
    bool reported = true;
    if (conflicts_created_) {
        if (Wsk_graph_node *node = gui->canvas()->wsk_find_node(child_ws_.get()))
            node->change_state(WSK_WS_CONFLICT);
        reported = shell_.confirm_resolve_prompt();
        if (reported)
            shell_.show_resolve_pane(request_.child);
    }
    const int outcome = this->outcome();
    if (reported)
        report(ks_ferryin_outcome_text(outcome, request_.preview));
    if (create_child_ && outcome == 0) {
        Wsk_errp err;
        Wsk_workspace created(request_.child.c_str(), &err);
        if (!err)
            gui->canvas()->add_workspace(parent_ws_.get(), &created);
    }
    // Last: this deletes the runner.
    shell_.running.reset();
}

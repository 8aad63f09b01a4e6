#include "ks_ferryout_pane.h"

#include <Xm/Text.h>
#include <libintl.h>

#include "ks_ferryin_pane.h"
#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_props.h"
#include "ks_text.h"
#include "ks_trans_shell.h"
#include "ks_widgets.h"
#include "wsk_startup.h"

namespace {

const char *tr(const char *text) { return gettext(text); }

bool starts_with(const std::string &text, const char *prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

Wsk_gui_ferryout::Wsk_gui_ferryout(trans_shell_c &shell) : Ks_trans_runner(shell, shell.ob.action, "Ferryout") {}

bool Wsk_gui_ferryout::verify_child_ws()
{
    std::string path;
    Wsk_gui_util::fully_qualify_textfield(shell_.ob.child, &path);
    if (path.empty()) {
        XmProcessTraversal(shell_.ob.child, XmTRAVERSE_CURRENT);
        shell_.print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Child Workspace Directory"));
        return false;
    }
    Wsk_errp err;
    child_ws_ = std::make_unique<Wsk_workspace>(path.c_str(), &err);
    if (err) {
        shell_.issue_errdialog(err->message());
        return false;
    }
    if (!child_ws_->exists()) {
        shell_.issue_errdialog(ks_printf(tr("Ferryout failed - non-existent child workspace: %s"), path.c_str()).c_str());
        return false;
    }
    return true;
}

bool Wsk_gui_ferryout::verify_parent_ws()
{
    std::string path;
    Wsk_gui_util::fully_qualify_textfield(shell_.ob.parent, &path);
    if (path.empty()) {
        std::unique_ptr<Wsk_workspace> parent;
        if (Wsk_errp err = child_ws_->get_parent(parent)) {
            shell_.issue_errdialog(err->message());
            return false;
        }
        if (!parent) {
            XmProcessTraversal(shell_.ob.parent, XmTRAVERSE_CURRENT);
            shell_.print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Parent Workspace Directory"));
            return false;
        }
        ks_set_field(shell_.ob.parent, parent->absname());
        parent_ws_ = std::move(parent);
        return true;
    }
    Wsk_errp err;
    parent_ws_ = std::make_unique<Wsk_workspace>(path.c_str(), &err);
    if (err) {
        shell_.issue_errdialog(err->message());
        parent_ws_.reset();
        return false;
    }
    if (!parent_ws_->exists()) {
        shell_.issue_errdialog(ks_printf(tr("Ferryout failed - non-existent parent workspace: %s"), path.c_str()).c_str());
        return false;
    }
    return true;
}

bool Wsk_gui_ferryout::verify_comment()
{
    if (request_.preview || !request_.comment.empty())
        return true;
    XmProcessTraversal(shell_.ob.comment, XmTRAVERSE_CURRENT);
    shell_.issue_errdialog(tr("Ferryout failed - comment required"));
    return false;
}

bool Wsk_gui_ferryout::process()
{
    const Ks_list_form &form = shell_.ob;
    read_ferry_options(form, request_);
    // The property is read afresh for every run.
    Wsk_gui_props props;
    props.load();
    auto_ferryin_ = form.toggle(Ks_list_form::fourth) || props.auto_ferryin_update();
    char *comment = XmTextGetString(form.comment);
    request_.comment = request_.preview ? "" : comment;
    XtFree(comment);
    if (!verify_child_ws() || !verify_parent_ws() || !verify_comment() ||
        !complete_ferry_request("ferryout", form, request_))
        return false;
    return start_ferry(request_, "ferryout %sfrom %s to %s...", request_.child, request_.parent, counts_);
}

void Wsk_gui_ferryout::line(const std::string &text)
{
    shell_.output().update_output(text);
    if (expect_ferryin_cmd_) {
        expect_ferryin_cmd_ = false;
        // A line cut by the line buffer came in pieces: only its first is here.
        if (text.size() >= Ks_line_buffer::limit && text.back() != '\n')
            ferryin_cmd_too_long_ = true;
        else
            ferryin_cmd_ = text;
        return;
    }
    if (starts_with(text, tr("The ferryin that needs to be done is:"))) {
        blocked_ = expect_ferryin_cmd_ = true;
        return;
    }
    const Ks_trans_counts before = counts_;
    const Ks_line_kind kind = ks_trans_line(text, Ks_program::ferryout, request_.preview, counts_);
    if (kind != Ks_line_kind::plain || before.changes != counts_.changes)
        show_ferry_counts(counts_, request_.quiet);
}

bool Wsk_gui_ferryout::followup_request(Ks_ferryin_request &request) const
{
    if (ferryin_cmd_too_long_)
        return false;
    char program[WSK_PATH_MAX];
    if (Wsk_errp err = wsk_find_executable("ferryin", program))
        return false;
    request = {};
    request.program = program;
    request.child = request_.child;
    request.parent = request_.parent;
    request.preview = request_.preview;
    request.quiet = request_.quiet;
    return ks_followup_ferryin(ferryin_cmd_, request.program, request.child, request.parent, request.files);
}

bool Wsk_gui_ferryout::confirm_ib_prompt()
{
    const int answer = shell_.ask("ferryinPrompt", "Forgebay Configuring: Message", {"Ferryin now", "Cancel", "Help"},
                                  tr("Your ferryout was blocked and a ferryin will be required.  Do you want to do "
                                     "the ferryin now?"));
    if (answer == 1)
        return true;
    shell_.print_footer(WSK_GUI_LEFT_FOOTER, tr("ferryout blocked; ferryin required"));
    return false;
}

void Wsk_gui_ferryout::cleanup()
{
    restore_panel();
    const int outcome = this->outcome();
    // Only a ferryout that says it was blocked (status 2) has a ferryin to run.
    if (blocked_ && !request_.preview && outcome == 2) {
        Ks_ferryin_request followup;
        if (!followup_request(followup)) {
            shell_.issue_errdialog(
                (std::string(tr("Your ferryout was blocked and a ferryin will be required.  However, the ferryin\n"
                                "to execute is currently too large for keystowtool to process. The ferryin "
                                "command\nto execute can be found in the transaction output window (select ")) +
                 "\"" + tr("Show Output...") + "\")")
                    .c_str());
        } else if (auto_ferryin_ || confirm_ib_prompt()) {
            trans_shell_c &shell = shell_;
            auto next = std::make_unique<Wsk_gui_ferryin>(shell);
            Wsk_gui_ferryin *ferryin = next.get();
            // This deletes the runner.
            shell.running = std::move(next);
            if (!ferryin->run_followup(followup))
                shell.running.reset();
            return;
        }
    }
    report(ks_ferryout_outcome_text(outcome, request_.preview));
    shell_.running.reset();
}

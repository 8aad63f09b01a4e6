/*
 * Runs a ferryout and, when the program reports that it was blocked, can go on to the ferryin it
 * asks for. The checks depend on order: verify_parent_ws uses child_ws without testing it, and
 * verify_comment reads request.preview. process_line picks the needed command out of the output,
 * and cleanup turns it into a request and hands the shell's running slot to a Wsk_gui_ferryin.
 * Without that handover cleanup empties the slot, which deletes the object.
 */
#include "ks_ferryout_pane.h"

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

// A TEXT shorter than PREFIX does not match, as compare then sees two different strings.
bool starts_with(const std::string &text, const char *prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

Wsk_gui_ferryout::Wsk_gui_ferryout(trans_shell_c &shell)
    : Wsk_gui_trans(shell,
                    {shell.ob.data.action_button, shell.ob.output, shell.ob.form, shell.ob.comment, "Ferryout", "Stop Ferryout"},
                    Ks_program::ferryout)
{
}

void Wsk_gui_ferryout::get_options()
{
    get_ferry_options(shell_.ob);
    // The property is read afresh for every run.
    Wsk_gui_props props;
    props.load();
    // Either one is enough to skip the question in cleanup: the toggle on the form or the saved
    // property.
    auto_ferryin = shell_.ob.toggle(Ks_list_form::fourth) || props.auto_ferryin_update();
}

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
    child_ws = std::make_unique<Wsk_workspace>(path.c_str(), &err);
    if (err) {
        shell_.issue_errdialog(err->message());
        return false;
    }
    if (!child_ws->exists()) {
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
        // With an empty field the parent comes from the child itself, so verify_child_ws must have
        // succeeded first, or child_ws could be null here.
        if (Wsk_errp err = child_ws->get_parent(parent)) {
            shell_.issue_errdialog(err->message());
            return false;
        }
        if (!parent) {
            XmProcessTraversal(shell_.ob.parent, XmTRAVERSE_CURRENT);
            shell_.print_footer(WSK_GUI_LEFT_FOOTER, tr("Enter a Parent Workspace Directory"));
            return false;
        }
        // The field is filled before the move, which leaves PARENT null.
        ks_set_field(shell_.ob.parent, parent->absname());
        parent_ws = std::move(parent);
        return true;
    }
    Wsk_errp err;
    parent_ws = std::make_unique<Wsk_workspace>(path.c_str(), &err);
    if (err) {
        shell_.issue_errdialog(err->message());
        parent_ws.reset();
        return false;
    }
    if (!parent_ws->exists()) {
        shell_.issue_errdialog(ks_printf(tr("Ferryout failed - non-existent parent workspace: %s"), path.c_str()).c_str());
        return false;
    }
    return true;
}

bool Wsk_gui_ferryout::verify_comment()
{
    // A preview passes without a comment; for any other run an empty one is refused and the cursor
    // goes to the comment field.
    if (request.preview || !get_comments().empty())
        return true;
    XmProcessTraversal(shell_.ob.comment, XmTRAVERSE_CURRENT);
    shell_.issue_errdialog(tr("Ferryout failed - comment required"));
    return false;
}

bool Wsk_gui_ferryout::build_cmd()
{
    if (!complete_ferry_request("ferryout", shell_.ob))
        return false;
    // Must stay between complete_ferry_request and build_ferry_cmd, so that the command for a
    // preview is built with an empty comment.
    if (request.preview)
        request.comment.clear();
    build_ferry_cmd("ferryout %sfrom %s to %s...", request.child, request.parent);
    return true;
}

void Wsk_gui_ferryout::process_line(const std::string &text)
{
    // The command is the line right after the heading. Given the heading, "ferryin x" and "done",
    // the heading sets both flags, "ferryin x" is kept and clears expect_ferryin_cmd, and "done"
    // goes to count_line. The first two are logged here and not counted.
    if (expect_ferryin_cmd) {
        write_to_log(text);
        expect_ferryin_cmd = false;
        // A line cut by the line buffer came in pieces: only its first is here.
        if (line_split)
            ferryin_cmd_too_long = true;
        else
            ferryin_cmd = text;
        return;
    }
    // The heading is compared in its translated form, so it is recognised when the program prints
    // the same translation.
    if (starts_with(text, tr("The ferryin that needs to be done is:"))) {
        write_to_log(text);
        blocked = expect_ferryin_cmd = true;
        return;
    }
    count_line(text);
}

bool Wsk_gui_ferryout::followup_request(Ks_ferryin_request &followup) const
{
    // A cut command could name only part of the files, so no request is made from it.
    if (ferryin_cmd_too_long)
        return false;
    char program[WSK_PATH_MAX];
    if (Wsk_errp err = wsk_find_executable("ferryin", program))
        return false;
    // Flags other than preview and quiet go back to their defaults. Child and parent keep their
    // roles, though the files now move from parent to child.
    followup = {};
    followup.program = program;
    followup.child = request.child;
    followup.parent = request.parent;
    followup.preview = request.preview;
    followup.quiet = request.quiet;
    return select_files_from_cmd(ferryin_cmd, followup.program, followup.child, followup.parent, followup.files);
}

bool Wsk_gui_ferryout::confirm_ib_prompt()
{
    const int answer = shell_.ask("ferryinPrompt", "Forgebay Configuring: Message", {"Ferryin now", "Cancel", "Help"},
                                  tr("Your ferryout was blocked and a ferryin will be required.  Do you want to do "
                                     "the ferryin now?"));
    // 1 stands for the first button, "Ferryin now"; every other answer counts as a refusal.
    if (answer == 1)
        return true;
    shell_.print_footer(WSK_GUI_LEFT_FOOTER, tr("ferryout blocked; ferryin required"));
    return false;
}

void Wsk_gui_ferryout::cleanup()
{
    restore_panel();
    // The this-> is needed because the new local hides the method of the same name.
    const int outcome = this->outcome();
    // Only a ferryout that says it was blocked (status 2) has a ferryin to run.
    if (blocked && !request.preview && outcome == 2) {
        Ks_ferryin_request followup;
        // A request that can't be formed and a refused prompt both fall through to the ordinary
        // ending below.
        if (!followup_request(followup)) {
            shell_.issue_errdialog(
                (std::string(tr("Your ferryout was blocked and a ferryin will be required.  However, the ferryin\n"
                                "to execute is currently too large for keystowtool to process. The ferryin "
                                "command\nto execute can be found in the transaction output window (select ")) +
                 "\"" + tr("Show Output...") + "\")")
                    .c_str());
        } else if (auto_ferryin || confirm_ib_prompt()) {
            report_outcome = false;
            // A local reference, because shell_ is a member of this object and is gone after the
            // assignment below. FOLLOWUP is a local too, so it outlives the runner.
            trans_shell_c &shell = shell_;
            auto next = std::make_unique<Wsk_gui_ferryin>(shell);
            // Taken before the move, which leaves NEXT null.
            Wsk_gui_ferryin *ferryin = next.get();
            // This deletes the runner.
            shell.running = std::move(next);
            // A ferryin that did not start leaves no runner behind. No member may be touched from
            // here on, hence the return.
            if (!ferryin->run_followup(followup))
                shell.running.reset();
            return;
        }
    }
    if (report_outcome)
        print_exit_status(outcome);
    shell_.running.reset();
}

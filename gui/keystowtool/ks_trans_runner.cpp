/*
 * Runs one transaction program as a child process and follows it from an Xt timer, so the windows
 * keep working meanwhile. process reads and checks the pane, builds the command and hands it to
 * run, which starts the child and arms the first timer. Each tick reads the pipe, cuts the data
 * into lines, then logs and counts them; after end of file the ticks wait for the reap, and
 * cleanup ends the run. Stop drains the pipe itself and then rejoins the same timer path. At most
 * one timer is pending, its id kept in timer_id.
 */
#include "ks_trans_runner.h"

#include <Xm/Text.h>
#include <csignal>
#include <libintl.h>

#include "ks_gui.h"
#include "ks_gui_util.h"
#include "ks_text.h"
#include "ks_trans_shell.h"
#include "ks_widgets.h"
#include "mgui_util.h"
#include "wsk_exec.h"
#include "wsk_path.h"
#include "wsk_startup.h"

namespace {

Widget main_shell() { return get_gui()->main_window()->main_shell; }

}  // namespace

Wsk_gui_trans::Wsk_gui_trans(trans_shell_c &shell, const Ks_trans_pane &pane, Ks_program program)
    : shell_(shell), pane_(pane), program_(program)
{
}

Wsk_gui_trans::~Wsk_gui_trans()
{
    // The pending timer holds a bare pointer to this runner, so it must not fire once the runner
    // is gone.
    if (timer_id)
        XtRemoveTimeOut(timer_id);
}

bool Wsk_gui_trans::process()
{
    clear_popup_footer(WSK_GUI_LEFT_FOOTER);
    shell_.print_footer(WSK_GUI_LEFT_FOOTER, " ");
    shell_.print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    Wsk_mgui_util::set_busy_cursor(main_shell(), main_shell());
    get_options();
    // On success the busy cursor and the grayed panel stay for restore_panel to undo, but a
    // failing path has to undo them itself. Here the panel is still enabled, so only the cursor is
    // reset.
    if (!verify_all()) {
        Wsk_mgui_util::set_normal_cursor(main_shell());
        return false;
    }
    disable_panel();
    if (!build_cmd()) {
        Wsk_mgui_util::set_normal_cursor(main_shell());
        enable_panel();
        return false;
    }
    if (get_gui()->get_gui_props().auto_display_output())
        shell_.ensure_output_shell().show();
    return run();
}

bool Wsk_gui_trans::run()
{
    Wsk_mgui_util::set_busy_cursor(main_shell(), main_shell());
    // Logged before the start, so a command that cannot be started is in the log too.
    write_to_log("\n\n" + cmd_line.shown + "\n");
    counts = {};
    update_statistics_footer();
    const std::string error = child_.start(cmd_line.argv);
    if (!error.empty()) {
        Wsk_mgui_util::set_normal_cursor(main_shell());
        shell_.issue_errdialog(error.c_str());
        enable_panel();
        return false;
    }
    show_abort_button();
    arm(poll_timeout);
    return true;
}

void Wsk_gui_trans::arm(unsigned long ms)
{
    timer_id = XtAppAddTimeOut(XtWidgetToApplicationContext(shell_.trans_shell), ms, cmd_timer_func, this);
}

void Wsk_gui_trans::cmd_timer_func(XtPointer self, XtIntervalId *)
{
    auto *run = static_cast<Wsk_gui_trans *>(self);
    // Xt drops a timeout once it fires, so the id is cleared before anything can pass it to
    // XtRemoveTimeOut.
    run->timer_id = 0;
    if (!run->at_end_) {
        std::string data;
        const Ks_child::Read r = run->child_.read_available(data);
        run->process_buffer(data);
        if (r != Ks_child::Read::end) {
            // A read that stopped at its limit rearms with 0 ms: the rest is read soon, yet other
            // events get their turn between the pieces.
            run->arm(r == Ks_child::Read::more ? 0 : poll_timeout);
            return;
        }
        run->finish_output();
    }
    // The outcome waits until the child itself is reaped; a stopped group that lingers is killed.
    if (!run->child_.reap(run->wait_status_)) {
        // Counts only after Stop, with ticks 50 ms apart, so SIGKILL goes out about 2 seconds (40
        // ticks) after the first failed reap. The == sends it just once.
        if (run->stopped && ++run->reap_ticks_ == 40)
            run->child_.signal_group(SIGKILL);
        run->arm(50);
        return;
    }
    // cleanup ends with this runner being dropped, so run must not be used after this call.
    run->clean_up_after_trans();
}

void Wsk_gui_trans::process_buffer(const std::string &data)
{
    lines_.feed(data.data(), data.size(), [this](const std::string &text) {
        line_split = lines_.line_split();
        process_line(text);
    });
    line_split = false;
}

void Wsk_gui_trans::finish_output()
{
    lines_.flush([this](const std::string &text) { process_line(text); });
    at_end_ = true;
}

void Wsk_gui_trans::clean_up_after_trans()
{
    if (timer_id)
        XtRemoveTimeOut(timer_id);
    timer_id = 0;
    cleanup();
}

void Wsk_gui_trans::cmd_kill_proc()
{
    if (!child_.running() || at_end_)
        return;
    stopped = true;
    Wsk_mgui_util::set_busy_cursor(shell_.trans_shell, shell_.trans_shell);
    child_.signal_group(SIGTERM);
    // Collects what the group still writes while it ends; the loop stops at end of file or after
    // 100 ms without output.
    while (child_.wait_readable(poll_timeout)) {
        std::string data;
        const Ks_child::Read r = child_.read_available(data);
        process_buffer(data);
        if (r == Ks_child::Read::end)
            break;
    }
    finish_output();
    write_to_log(gettext("\nStopped\n"));
    if (timer_id)
        XtRemoveTimeOut(timer_id);
    // The reap and cleanup are left to the timer: cleanup drops the runner, which must not happen
    // while this method still runs. at_end_ is set by now, so the tick goes straight to the reap.
    arm(0);
}

void Wsk_gui_trans::process_line(const std::string &text) { count_line(text); }

Ks_line_kind Wsk_gui_trans::count_line(const std::string &line)
{
    const Ks_trans_counts before = counts;
    const Ks_line_kind kind = ks_trans_line(line, program_, request.preview, counts);
    if (kind == Ks_line_kind::resolve_hint)
        return kind;
    write_to_log(line);
    if (kind != Ks_line_kind::plain || before.n_changes != counts.n_changes)
        update_statistics_footer();
    return kind;
}

std::string Wsk_gui_trans::get_comments() const
{
    if (!pane_.comment)
        return "";
    char *comment = XmTextGetString(pane_.comment);
    std::string text = comment;
    XtFree(comment);
    return text;
}

const char *Wsk_gui_trans::get_abort_label() const { return gettext(pane_.abort_label); }

void Wsk_gui_trans::show_abort_button()
{
    if (!get_abort_button())
        set_abort_button();
    ks_set_label(get_abort_button(), gettext("Stop"));
    // A run without operands (the ferryout's follow-up) can be stopped too.
    XtSetSensitive(get_abort_button(), True);
}

void Wsk_gui_trans::hide_abort_button() { ks_set_label(pane_.transaction_button, gettext(pane_.verb)); }

bool Wsk_gui_trans::is_abort_button() const
{
    XmString label = nullptr;
    XtVaGetValues(pane_.transaction_button, XmNlabelString, &label, nullptr);
    const std::string text = gui_xmstring_text(label);
    // XtVaGetValues hands out a copy of a label string, which the caller must free.
    XmStringFree(label);
    return text == gettext("Stop");
}

void Wsk_gui_trans::disable_panel()
{
    category_ = shell_.get_category_setting();
    shell_.set_panel_sensitive(false, category_);
}

void Wsk_gui_trans::enable_panel() { shell_.set_panel_sensitive(true, category_); }

void Wsk_gui_trans::restore_panel()
{
    hide_abort_button();
    enable_panel();
    // show_abort_button made the button sensitive by force; this sets it again from the lists of
    // the category now shown.
    shell_.update_action_button_state();
    Wsk_mgui_util::set_normal_cursor(main_shell());
    Wsk_mgui_util::set_normal_cursor(shell_.trans_shell);
}

void Wsk_gui_trans::print_popup_footer(int, const std::string &text) { shell_.ensure_output_shell().set_footer(text); }

void Wsk_gui_trans::clear_popup_footer(int which) { print_popup_footer(which, ""); }

void Wsk_gui_trans::write_to_log(const std::string &text) { shell_.ensure_output_shell().update_output(text); }

void Wsk_gui_trans::print_exit_status(int outcome)
{
    using Text = std::string (*)(int, bool);
    // Indexed by Ks_program, so the order must be that of its enumerators: ferryin, ferryout,
    // undo.
    static const Text texts[] = {ks_ferryin_outcome_text, ks_ferryout_outcome_text, ks_undo_outcome_text};
    const std::string text = texts[static_cast<int>(program_)](outcome, request.preview);
    shell_.print_footer(WSK_GUI_LEFT_FOOTER, text);
    print_popup_footer(WSK_GUI_LEFT_FOOTER, text);
}

void Wsk_gui_trans::update_statistics_footer()
{
    if (request.quiet)
        return;
    // With 10 changes announced, 2 creates and 3 updates so far, this reads "5 of 10 changes
    // processed".
    shell_.print_footer(WSK_GUI_RIGHT_FOOTER,
                        ks_printf(gettext("%d of %d changes processed"), counts.processed(), counts.n_changes));
    print_popup_footer(WSK_GUI_LEFT_FOOTER,
                       ks_printf(gettext("%d changes, %d creates, %d updates, %d conflicts, %d renames"),
                                 counts.n_changes, counts.n_creates, counts.n_updates, counts.n_conflicts,
                                 counts.n_renames));
}

void Wsk_gui_trans::get_ferry_options(const Ks_list_form &form)
{
    // Only toggles with the same meaning in both forms are read here; the fourth is Force
    // Conflicts in one and Auto Ferryin in the other.
    request.preview = form.toggle(Ks_list_form::preview);
    request.verbose = form.toggle(Ks_list_form::verbose);
    request.quiet = form.toggle(Ks_list_form::quiet);
    request.skip_gets = form.toggle(Ks_list_form::skip_gets);
    request.skip_backups = form.toggle(Ks_list_form::skip_backups);
}

bool Wsk_gui_trans::complete_ferry_request(const char *program_name, const Ks_list_form &form)
{
    char program[WSK_PATH_MAX];
    if (Wsk_errp err = wsk_find_executable(program_name, program)) {
        shell_.issue_errdialog(err->message());
        return false;
    }
    request.program = program;
    request.child = ks_field_text(form.child);
    request.parent = ks_field_text(form.parent);
    request.comment = get_comments();
    request.files = shell_.file_list();
    request.flps = shell_.flp_list();
    return true;
}

void Wsk_gui_trans::build_ferry_cmd(const char *format, const std::string &from, const std::string &to)
{
    shell_.print_footer(WSK_GUI_LEFT_FOOTER,
                        ks_printf(gettext(format), request.preview ? gettext("preview ") : "",
                                  Wsk_gui_util::basename(from.c_str()), Wsk_gui_util::basename(to.c_str())));
    cmd_line = ks_ferryin_command(request);
}

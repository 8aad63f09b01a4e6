#include "ks_trans_runner.h"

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

Ks_trans_runner::Ks_trans_runner(trans_shell_c &shell, Widget button, const char *label)
    : shell_(shell), button_(button), label_(label)
{
}

Ks_trans_runner::~Ks_trans_runner()
{
    if (timer_)
        XtRemoveTimeOut(timer_);
}

bool Ks_trans_runner::run(const Ks_command &command)
{
    shell_.output().update_output("\n\n" + command.shown + "\n");
    const std::string error = child_.start(command.argv);
    if (!error.empty()) {
        shell_.issue_errdialog(error.c_str());
        shell_.set_panel_sensitive(true, category_);
        return false;
    }
    ks_set_label(button_, gettext("Stop"));
    Widget main = get_gui()->main_window()->main_shell;
    Wsk_mgui_util::set_busy_cursor(main, main);
    arm(100);
    return true;
}

void Ks_trans_runner::arm(unsigned long ms)
{
    timer_ = XtAppAddTimeOut(XtWidgetToApplicationContext(shell_.trans_shell), ms, tick, this);
}

void Ks_trans_runner::tick(XtPointer self, XtIntervalId *)
{
    auto *run = static_cast<Ks_trans_runner *>(self);
    run->timer_ = 0;
    if (!run->at_end_) {
        std::string data;
        const Ks_child::Read r = run->child_.read_available(data);
        run->take(data);
        if (r != Ks_child::Read::end) {
            run->arm(r == Ks_child::Read::more ? 0 : 100);
            return;
        }
        run->finish_output();
    }
    // The outcome waits until the child itself is reaped; a stopped group that lingers is killed.
    if (!run->child_.reap(run->wait_status_)) {
        if (run->stopped_ && ++run->reap_ticks_ == 40)
            run->child_.signal_group(SIGKILL);
        run->arm(50);
        return;
    }
    run->cleanup();
}

void Ks_trans_runner::take(const std::string &data)
{
    lines_.feed(data.data(), data.size(), [this](const std::string &text) { line(text); });
}

void Ks_trans_runner::finish_output()
{
    lines_.flush([this](const std::string &text) { line(text); });
    at_end_ = true;
}

void Ks_trans_runner::stop()
{
    if (!child_.running() || at_end_)
        return;
    stopped_ = true;
    Wsk_mgui_util::set_busy_cursor(shell_.trans_shell, shell_.trans_shell);
    child_.signal_group(SIGTERM);
    while (child_.wait_readable(100)) {
        std::string data;
        const Ks_child::Read r = child_.read_available(data);
        take(data);
        if (r == Ks_child::Read::end)
            break;
    }
    finish_output();
    shell_.output().update_output(gettext("\nStopped\n"));
    if (timer_)
        XtRemoveTimeOut(timer_);
    arm(0);
}

void Ks_trans_runner::disable_panel()
{
    category_ = shell_.category();
    shell_.set_panel_sensitive(false, category_);
}

void Ks_trans_runner::restore_panel()
{
    ks_set_label(button_, gettext(label_));
    shell_.set_panel_sensitive(true, category_);
    Wsk_mgui_util::set_normal_cursor(get_gui()->main_window()->main_shell);
    Wsk_mgui_util::set_normal_cursor(shell_.trans_shell);
}

void Ks_trans_runner::report(const std::string &text)
{
    shell_.print_footer(WSK_GUI_LEFT_FOOTER, text);
    shell_.output().set_footer(text);
}

void Ks_trans_runner::show_ferry_counts(const Ks_trans_counts &c, bool quiet)
{
    if (quiet)
        return;
    shell_.print_footer(WSK_GUI_RIGHT_FOOTER, ks_printf(gettext("%d of %d changes processed"), c.processed(), c.changes));
    shell_.output().set_footer(ks_printf(gettext("%d changes, %d creates, %d updates, %d conflicts, %d renames"),
                                         c.changes, c.creates, c.updates, c.conflicts, c.renames));
}

void Ks_trans_runner::read_ferry_options(const Ks_list_form &form, Ks_ferryin_request &request)
{
    shell_.output().set_footer("");
    shell_.print_footer(WSK_GUI_LEFT_FOOTER, " ");
    shell_.print_footer(WSK_GUI_RIGHT_FOOTER, " ");
    request.preview = form.toggle(Ks_list_form::preview);
    request.verbose = form.toggle(Ks_list_form::verbose);
    request.quiet = form.toggle(Ks_list_form::quiet);
    request.skip_gets = form.toggle(Ks_list_form::skip_gets);
    request.skip_backups = form.toggle(Ks_list_form::skip_backups);
}

bool Ks_trans_runner::complete_ferry_request(const char *program_name, const Ks_list_form &form,
                                             Ks_ferryin_request &request)
{
    char program[WSK_PATH_MAX];
    if (Wsk_errp err = wsk_find_executable(program_name, program)) {
        shell_.issue_errdialog(err->message());
        return false;
    }
    request.program = program;
    request.child = ks_field_text(form.child);
    request.parent = ks_field_text(form.parent);
    request.files = shell_.files();
    request.flps = shell_.flps();
    return true;
}

bool Ks_trans_runner::start_ferry(const Ks_ferryin_request &request, const char *format, const std::string &from,
                                  const std::string &to, const Ks_trans_counts &counts)
{
    disable_panel();
    shell_.print_footer(WSK_GUI_LEFT_FOOTER,
                        ks_printf(gettext(format), request.preview ? gettext("preview ") : "",
                                  Wsk_gui_util::basename(from.c_str()), Wsk_gui_util::basename(to.c_str())));
    if (get_gui()->props().auto_display_output())
        shell_.output().show();
    show_ferry_counts(counts, request.quiet);
    return run(ks_ferryin_command(request));
}

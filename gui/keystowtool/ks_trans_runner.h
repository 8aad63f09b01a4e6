// What every pane of the Transactions window that runs a program shares: the program as a
// Ks_child followed from a timer, its output cut into lines, Stop, the reap and the end.
#pragma once
#include <Xm/Xm.h>
#include <string>

#include "ks_trans_run.h"

class trans_shell_c;
struct Ks_list_form;

class Ks_trans_runner {
public:
    // BUTTON starts and stops the run; it reads LABEL again at the end.
    Ks_trans_runner(trans_shell_c &shell, Widget button, const char *label);
    virtual ~Ks_trans_runner();
    Ks_trans_runner(const Ks_trans_runner &) = delete;
    Ks_trans_runner &operator=(const Ks_trans_runner &) = delete;

    // Checks the pane and starts the program; false when nothing runs.
    virtual bool process() = 0;
    // Stop: SIGTERM to the group, what it still wrote, then the end as usual.
    void stop();

protected:
    // Logs the command, starts it; false (the error shown, the panel enabled) when it cannot.
    bool run(const Ks_command &command);
    // One line of output (a piece of a longer one), to log and count.
    virtual void line(const std::string &text) = 0;
    // After the reap: the pane's end. It ends with the shell dropping the runner.
    virtual void cleanup() = 0;
    // The pane of the current category grayed while the run goes on.
    void disable_panel();
    // The button's label again, that pane enabled (whatever the window shows now), the
    // normal cursors.
    void restore_panel();
    // The outcome of the run (ks_outcome).
    int outcome() const { return ks_outcome(stopped_, wait_status_); }
    bool stopped() const { return stopped_; }
    // The outcome text in both footers.
    void report(const std::string &text);
    // A ferryin's or ferryout's progress in both footers, unless QUIET.
    void show_ferry_counts(const Ks_trans_counts &counts, bool quiet);
    // The ferryin and ferryout forms: both footers cleared and the options they share read
    // into REQUEST.
    void read_ferry_options(const Ks_list_form &form, Ks_ferryin_request &request);
    // PROGRAM_NAME's path, the form's workspaces and the lists into REQUEST; false (the error
    // shown) when the program is not found.
    bool complete_ferry_request(const char *program_name, const Ks_list_form &form, Ks_ferryin_request &request);
    // Runs REQUEST, the footer saying FORMAT ("... %sfrom %s to %s...") with FROM and TO.
    bool start_ferry(const Ks_ferryin_request &request, const char *format, const std::string &from,
                     const std::string &to, const Ks_trans_counts &counts);

    trans_shell_c &shell_;

private:
    void arm(unsigned long ms);
    static void tick(XtPointer self, XtIntervalId *);
    void take(const std::string &data);
    void finish_output();

    Widget button_;
    const char *label_;
    int category_ = 0;
    Ks_child child_;
    Ks_line_buffer lines_;
    XtIntervalId timer_ = 0;
    bool stopped_ = false, at_end_ = false;
    int wait_status_ = 0, reap_ticks_ = 0;
};

// What every pane of the Transactions window that runs a program shares: the start sequence,
// the program as a Ks_child followed from a timer, its output cut into lines and counted, the
// pane's button while it runs, Stop, the reap and the end.
#pragma once
#include <Xm/Xm.h>
#include <string>

#include "ks_trans_run.h"

class trans_shell_c;
struct Ks_list_form;

// The pane's buttons and form, and what the pane's transaction button reads.
struct Ks_trans_pane {
    Widget transaction_button, output_button, panel;
    Widget comment;           // the comment text, null for a pane without
    const char *verb;         // the transaction button's own label
    const char *abort_label;  // what Stop stops
};

class Wsk_gui_trans {
public:
    Wsk_gui_trans(trans_shell_c &shell, const Ks_trans_pane &pane, Ks_program program);
    virtual ~Wsk_gui_trans();
    Wsk_gui_trans(const Wsk_gui_trans &) = delete;
    Wsk_gui_trans &operator=(const Wsk_gui_trans &) = delete;

    // Footers cleared, options read and checked, the command built and run; false when
    // nothing runs (the checks have said why).
    virtual bool process();
    // Stop: SIGTERM to the group, what it still wrote, then the end as usual.
    void cmd_kill_proc();

    Widget get_transaction_button() const { return pane_.transaction_button; }
    Widget get_output_button() const { return pane_.output_button; }
    Widget get_panel() const { return pane_.panel; }
    const char *get_abort_label() const;
    // The button Stop is pressed on: the transaction button once a run has shown it.
    Widget get_abort_button() const { return abort_button_; }
    void set_abort_button() { abort_button_ = pane_.transaction_button; }
    // The transaction button relabelled "Stop" / its own verb again.
    void show_abort_button();
    void hide_abort_button();
    // True while the transaction button reads "Stop".
    bool is_abort_button() const;
    // The pane of the current category grayed while the run goes on; enabled again (whatever
    // the window shows now) at the end.
    void disable_panel();
    void enable_panel();

    // The output window's footer (WHICH is not used: it has one).
    void print_popup_footer(int which, const std::string &text);
    void clear_popup_footer(int which);
    // TEXT appended to the output window.
    void write_to_log(const std::string &text);

    // The most a tick waits for output, in milliseconds.
    static constexpr int poll_timeout = 100;

protected:
    // The pane's comment as typed, "" when it has none.
    std::string get_comments() const;
    virtual void get_options() {}
    virtual bool verify_child_ws() { return false; }
    virtual bool verify_parent_ws() { return false; }
    virtual bool verify_comment() { return true; }
    // The pane's checks, in order: child, parent, comment.
    virtual bool verify_all() { return verify_child_ws() && verify_parent_ws() && verify_comment(); }
    // cmd_line (and the left footer) from what the checks found; false, the error shown,
    // when it cannot be.
    virtual bool build_cmd() { return false; }
    // Logs cmd_line and starts it; false (the error shown, the panel enabled) when it cannot.
    bool run();
    // One line of output (a piece of a longer one), to log and count.
    virtual void process_line(const std::string &text);
    // The counts in both footers, unless quiet.
    virtual void update_statistics_footer();
    // The outcome's text of the pane's program in both footers.
    void print_exit_status(int outcome);
    // After the reap: the pane's end. It ends with the shell dropping the runner.
    virtual void cleanup() = 0;

    // What process_line does for every pane: counts LINE, logs it (unless it is ferryin's
    // resolve hint) and updates the footers when a count changed.
    Ks_line_kind count_line(const std::string &line);
    // The panel enabled, the button relabelled, the normal cursors.
    void restore_panel();
    // -1 stopped, -2 ended by a signal, else the exit code (ks_outcome).
    int outcome() const { return ks_outcome(stopped, wait_status_); }
    // The ferryin and ferryout forms' shared options into request.
    void get_ferry_options(const Ks_list_form &form);
    // PROGRAM_NAME's path, the form's workspaces and the lists into request; false (the error
    // shown) when the program is not found.
    bool complete_ferry_request(const char *program_name, const Ks_list_form &form);
    // cmd_line from request, the left footer FORMAT ("... %sfrom %s to %s...") with FROM, TO.
    void build_ferry_cmd(const char *format, const std::string &from, const std::string &to);

    trans_shell_c &shell_;
    // What the pane runs: program, workspaces, options and file lists.
    Ks_ferryin_request request;
    Ks_command cmd_line;
    Ks_trans_counts counts;
    // Cleared when the pane has shown another text in place of the outcome.
    bool report_outcome = true;
    bool stopped = false;
    // While process_line runs: its text was cut at the line buffer's limit.
    bool line_split = false;

private:
    void arm(unsigned long ms);
    static void cmd_timer_func(XtPointer self, XtIntervalId *);
    void process_buffer(const std::string &data);
    void finish_output();
    // No more output: the timer gone, the pane's cleanup.
    void clean_up_after_trans();

    Ks_trans_pane pane_;
    Ks_program program_;
    Widget abort_button_ = nullptr;
    int category_ = 0;
    Ks_child child_;
    Ks_line_buffer lines_;
    XtIntervalId timer_id = 0;
    bool at_end_ = false;
    int wait_status_ = 0, reap_ticks_ = 0;
};

// The Find dialog of revlens: searches a workspace for checked-out files or files with
// unmerged deltas through "workspace find" in a child process and goes to a found file.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <string>

class Find_reader;

class RL_find_obj {
public:
    RL_find_obj(Widget parent, XtAppContext app);
    ~RL_find_obj();
    RL_find_obj(const RL_find_obj &) = delete;
    RL_find_obj &operator=(const RL_find_obj &) = delete;

    // Puts WORKSPACE (unless empty) into the field, shows the dialog, focus on Start.
    void show(const std::string &workspace = "");
    bool idle() const { return idle_; }
    void set_footer(const char *text);
    void start();
    void fnd_kill_proc();
    void go_to_selection();
    // Loads PATH's directory into the base window and selects PATH there.
    void goto_file(const std::string &path);

    // From the reader: one line of output; the end of the search.
    void fnd_process_output(const std::string &line);
    void cleanup_after_run();
    // Appends a found file to the list (GoTo becomes sensitive).
    void add_string_to_list(const std::string &text);
    void gray_goto_button(bool on);

    Widget shell, form, ws_text, fnd_co_tgl, fnd_um_tgl, fnd_bhw_tgl, fnd_list, fnd_start_btn, fnd_stop_btn,
        fnd_goto_btn, fnd_close_btn, fnd_footer;

private:
    void build(Widget parent);
    void gray_buttons_after_start();
    void gray_buttons_after_finish();
    void show_num_files_found();

    XtAppContext app_;
    std::unique_ptr<Find_reader> reader_;
    int found_ = 0, messages_ = 0;
    bool idle_ = true;
};

// The dialog, made on first use.
RL_find_obj &get_find_popup();
// Workspace > Find...: shows the dialog, filled with the workspace of the base window's
// directory when no search runs.
void RL_basewin_show_find_popup();
// A line of output names a file under SCCS: its s-file (directory, "/SCCS/s.", base name) exists.
bool fnd_is_sccs_file(const std::string &line);

// The Transactions window's resolve form: a workspace's conflicts taken one by one through
// the merge tool (ks_merge_link.h), each ended by accepting a side or the merge through the
// resolve engine in process; files still checked out are checked in first.
#pragma once
#include <Xm/Xm.h>
#include <memory>
#include <string>

#include "wsk_resolve.h"
#include "wsk_workspace.h"

class trans_shell_c;

class trans_resolve_form_c {
public:
    explicit trans_resolve_form_c(Widget parent);
    ~trans_resolve_form_c();
    // The Resolve category's set-up from the canvas's selection.
    void setup(trans_shell_c &shell);
    // WS becomes the workspace resolved; its conflicts fill the list (rt_set_ws and
    // rt_display_ws_info); false without one.
    void set_ws(std::unique_ptr<Wsk_workspace> ws);
    bool display_ws_info();
    void empty_list();
    // Reload and Enter in the field.
    void reload();
    // Merge Conflicts.
    void merge_conflicts();
    // The selected file to the merge tool (rt_invoke_weavediff).
    void invoke_weavediff();
    // The Load of the current file.
    void send_load();
    // The tool saved the current file: accept the side chosen (or the merge) and go on.
    void commit_file(bool parent, bool child);
    // The checked-out dialog's Checkin and Skip, the check-in comment dialog's Checkin.
    void checkin_checked_out();
    void skip();
    void checkin_comment();
    // The temporary files removed, Quit to a tool this program started.
    void quit();
    // The merge tool is done with the current file (it quit, ended or never came up): the file
    // and its temporary files go, unless a dialog still asks about it.
    void merge_ended();
    const Wsk_resolve *current() const { return file_.get(); }
    void update_action_button_state();

    Widget form, trans_resolve_dir, trans_resolve_list, trans_wd_btn, trans_loadconf_btn;

private:
    // Makes file_ the list's item at POS (from 1); false when it is gone from the conflicts
    // (the notice shown, the item removed) or on an error (shown).
    bool take_item(int pos);
    // The checked-out dialog for a file still checked out; true when it came up.
    bool checked_out_check();
    void finish_file(const char *status);
    void next_file(bool skip);
    void update_conflict_list();
    int count() const;
    void make_dialogs();

    std::unique_ptr<Wsk_workspace> ws_;
    std::unique_ptr<Wsk_resolve> file_;
    int total_conflicts_ = 0;
    // The checked-out dialog and the check-in comment dialog.
    Widget co_box_ = nullptr, co_name_label_ = nullptr, co_text_ = nullptr;
    bool completed_ = false;  // the last conflict of the list was resolved
    Widget co2_box_ = nullptr, co2_name_label_ = nullptr, co2_text_ = nullptr;
    // The status word of the file waiting for its check-in comment.
    const char *pending_status_ = nullptr;
};

// The double click's Resolve shortcut: the resolve pane on the one selected workspace.
void ks_resolve_shortcut();
// At exit: the temporary files removed, a tool this program started told to quit.
void ks_resolve_quit();

// What the merge link tells the pane (nothing while the Transactions window is not made).
const Wsk_resolve *ks_resolve_current();
void ks_resolve_send_load();
void ks_resolve_saved(bool parent, bool child);
// TEXT into the left footer, the busy or the normal cursor.
void ks_resolve_status(const std::string &text, bool busy);
void ks_resolve_cursor(bool busy);
void ks_resolve_error(const char *text);
void ks_resolve_merge_ended();

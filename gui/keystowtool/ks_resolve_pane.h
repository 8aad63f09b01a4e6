// The Transactions window's resolve form: a workspace's conflicts taken one by one through
// the merge tool (ks_merge_link.h), each ended by accepting a side or the merge through the
// resolve engine in process; files still checked out are checked in first. The pane's state
// (the workspace, the current file) is process-wide: it exists before the window does.
#pragma once
#include <Xm/Xm.h>
#include <memory>
#include <string>

#include "wsk_resolve.h"
#include "wsk_resolve_rc.h"
#include "wsk_workspace.h"

class trans_shell_c;

// The checked-out dialog: the file must be checked in (Checkin) or left (Skip).
class co_shell_c {
public:
    // The dialog as child of PARENT, its shell named NAME.
    void create(Widget parent, const char *name);

    Widget co_shell = nullptr, co_dialog = nullptr, co_name_label = nullptr, co_label1 = nullptr, co_label2 = nullptr,
           co_label3 = nullptr, co_text = nullptr, co_checkin_btn = nullptr, co_skip_btn = nullptr;
};

// The check-in comment dialog: the comment of the file's check-in, the default given.
class co2_shell_c {
public:
    void create(Widget parent, const char *name);

    Widget co2_shell = nullptr, co2_dialog = nullptr, co2_name_label = nullptr, co2_label1 = nullptr,
           co2_label2 = nullptr, co2_text = nullptr, co2_checkin_btn = nullptr;
};

class trans_resolve_form_c {
public:
    explicit trans_resolve_form_c(Widget parent);
    ~trans_resolve_form_c();
    // The Resolve category's set-up from the canvas's selection; true when the one selected
    // workspace became the workspace resolved.
    bool setup(trans_shell_c &shell);
    void empty_list();
    // Reload and Enter in the field.
    void reload();
    // Merge Conflicts.
    void merge_conflicts();
    void update_action_button_state();
    int count() const;
    // The list's item at POS (from 1).
    std::string item(int pos) const;
    // The checked-out dialog for resolve_file when it is still checked out; true when it came up.
    bool checked_out_check();
    // The merge tool is done with the current file (it quit, ended or never came up): the file
    // and its temporary files go, unless a dialog still asks about it.
    void merge_ended();

    Widget form, trans_resolve_dir, trans_resolve_list, trans_wd_btn, trans_loadconf_btn;
    // The checked-out dialog and the check-in comment dialog, made on first use.
    std::unique_ptr<co_shell_c> co_shell;
    std::unique_ptr<co2_shell_c> co2_shell;
    bool completed = false;  // the last conflict of the list was resolved
    // The status word of the file waiting for its check-in comment.
    const char *pending_status = nullptr;

    void make_dialogs();
    // Checkin of the checked-out dialog and of the check-in comment dialog.
    void checkin_checked_out();
    void checkin_comment();
};

// The workspace resolved and its current file.
extern std::unique_ptr<Wsk_workspace> resolve_ws;
extern std::unique_ptr<Wsk_resolve> resolve_file;

// At start-up: the pane's state before any window.
void rt_main_init();
void rt_set_ws(std::unique_ptr<Wsk_workspace> ws);
// resolve_ws's conflicts into the list, the first one opened; false without a workspace.
bool rt_display_ws_info();
// The temporary files removed, Quit to a tool this program started (also at exit).
void rt_quit();
void rt_issue_error(Wsk_errp err);
void rt_issue_error(const char *text);
// The engine's progress: the left footer, and the merge tool's.
void rt_footer(const char *text, int flag);
void rt_busy_cursor();
void rt_normal_cursor();
// resolve_file to the merge tool.
void rt_invoke_weavediff();
// The tool saved resolve_file: accept the side chosen (or the merge) and go on.
void rt_commit_file(bool parent, bool child);
// The list's next file after resolve_file was resolved or (SKIP) skipped.
void rt_next_file(bool skip);
// The selected item is no longer in conflict: the notice, and the item goes.
void rt_update_conflict_list();
// The resolve settings the tool properties loaded.
const Wsk_resolve_rc &rt_settings();

// The double click's Resolve shortcut: the resolve pane on the one selected workspace.
void gui_stubs_commands_menu_resolve();

// TEXT into the left footer, the busy or the normal cursor (nothing without the window).
void ks_resolve_status(const std::string &text, bool busy);
void ks_resolve_merge_ended();

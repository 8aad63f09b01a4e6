// The base window of revlens: menu bar, Directory field, the file list and the footer.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <string>

class Filelist;
class RevlensProps;
class RL_quest_dialog;
class Wsk_mgui_prompt_dialogs;

class RL_basewin_obj {
public:
    RL_basewin_obj(XtAppContext app, Display *display, const char *shell_name, int argc, char **argv);
    ~RL_basewin_obj();
    RL_basewin_obj(const RL_basewin_obj &) = delete;
    RL_basewin_obj &operator=(const RL_basewin_obj &) = delete;

    void show();
    void setLeftFooter(const char *text);
    void busy(bool on);
    void busy(bool on, const char *text);
    void set_dir_text(const std::string &text);
    std::string dir_text() const;

    // Menu sensitivity for COUNT selected files (-1: the history window's own state).
    void activate_buttons(int count);
    // Sensitivity from the file list's selection.
    void update_commands_menu();
    void check_for_workspace(const std::string &dir);
    // The vertical scroll bar to the value 1 (its other values kept), with notification.
    void reset_vertical_scroll();

    Widget top_shell, scroll_win, menu_bar, help_cascade, fl_pull, dir_text_w, footer;
    Widget file_cas, view_cas, workspace_cas, fl_cas, file_pm, version_pd, workspace_pd, popup_menu;
    std::unique_ptr<Wsk_mgui_prompt_dialogs> error_dialog, info_dialog;
    std::unique_ptr<RL_quest_dialog> question_dialog;
    bool in_workspace = false;

private:
    void build(Display *display, const char *shell_name, int argc, char **argv);
    void filelist_create(Widget drawing_area, Widget vertical_scrollbar);
    void gray_out_items(Widget menu, bool gray);
    void gray_out_menuitems(bool gray);
    void gray_co_menu_item(bool gray);
    void gray_ci_menu_item(bool gray);
    friend XtAppContext getApplicationContext();
    friend Filelist &get_filelist();
    XtAppContext app_;
    std::unique_ptr<Filelist> filelist_;
};

// The version text of the program.
extern const char revlens_version[];

void basewin_init(XtAppContext app, Display *display, const char *command_word, int argc, char **argv);
RL_basewin_obj &get_basewin();
// The busy state of the base window (with TEXT in its footer), then of the history window
// when it exists (one not made yet shows nothing).
void busy_all_windows(bool on);
void busy_all_windows(bool on, const char *text);
void basewin_destroy();
// The base window's file list.
Filelist &get_filelist();
// The application context opened at start-up.
XtAppContext getApplicationContext();
// The process-wide properties, read on first use.
RevlensProps &get_props();
void RL_basewin_set_title(const RevlensProps &props);
// View > List Checked Out, List Checked In, List All: the list shows that listing method (not
// saved).
void RL_basewin_show_lentout_files();
void RL_basewin_show_checkedin_files();
void RL_basewin_show_all_files();
void display_no_dir_msg();
void load_dir_in_filelist(const std::string &path);
// The Exit action: ends tool integration, drops the loaded directories, exits 0.
[[noreturn]] void rl_exit();

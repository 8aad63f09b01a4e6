// The base window of revlens: menu bar, Directory field, the file list and the footer.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <string>

class Filelist;
class RevlensProps;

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
    Filelist &filelist() { return *filelist_; }

    Widget top_shell, scroll_win, menu_bar, help_cascade, fl_pull, dir_text_w, footer;

private:
    void build(Display *display, const char *shell_name, int argc, char **argv);
    XtAppContext app_;
    std::unique_ptr<Filelist> filelist_;
};

void basewin_init(XtAppContext app, Display *display, const char *command_word, int argc, char **argv);
RL_basewin_obj &get_basewin();
void basewin_destroy();
// The process-wide properties, read on first use.
RevlensProps &get_props();
void RL_basewin_set_title(const RevlensProps &props);
void display_no_dir_msg();
void load_dir_in_filelist(const std::string &path);
// The Exit action: ends tool integration, drops the loaded directories, exits 0.
[[noreturn]] void rl_exit();

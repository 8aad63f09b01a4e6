// The root object of the configuring GUI: the main window, the tool properties, the footers
// and the workspaces loaded at start-up.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ks_canvas.h"
#include "ks_props.h"
#include "ks_startup.h"
#include "main_shell.h"
#include "wsk_workspace.h"

class KS_wsviewer;
class Ks_ws_commands;
class dotdot_chooser;
class ks_props_shell_c;
class trans_shell_c;
class ws_props_shell_c;
class ws_sel_uniq_shell_c;

enum Wsk_gui_footer_enum { WSK_GUI_LEFT_FOOTER = 0, WSK_GUI_RIGHT_FOOTER = 1 };

class Wsk_gui {
public:
    // Registers itself as get_gui(), reads the tool properties, sets the view toggles from
    // them and loads the start-up workspaces (get_startup_load_list and the environment).
    explicit Wsk_gui(main_shell_c *main_window);
    ~Wsk_gui();
    Wsk_gui(const Wsk_gui &) = delete;
    Wsk_gui &operator=(const Wsk_gui &) = delete;

    // TEXT in the footer; a null or empty text clears it (a single blank).
    void print_footer(Wsk_gui_footer_enum which, const char *text);
    void clear_footer(Wsk_gui_footer_enum which) { print_footer(which, " "); }
    // Draws the workspaces of LIST not yet loaded and scrolls the last one into view; the
    // number added.
    int load_workspaces(const Wsk_wslist *list);
    // The canvas's notification handlers. The double-click action: each workspace's command
    // run in its directory.
    void dbl_click_notify(const Wsk_wslist *list);
    // A click on WS's label: the left footer asks for the new name; 1.
    int rename_init_notify(const Wsk_workspace *ws);
    // The Rename dialog for WS.
    void rename_notify(const Wsk_workspace *ws);
    // A refused rename or reparent: both footers cleared, the text not shown.
    void rename_abort_notify(const char *text);
    void reparent_abort_notify(const char *text);
    // The Delete key: the first Delete item's action, the dialog's question left as it is.
    void delete_key_notify();
    // A Control-drop of WS on NEW_PARENT (none: no parent): the reparent command; 1 when the
    // canvas is to move the node.
    int reparent_notify(const Wsk_workspace *ws, const Wsk_workspace *new_parent);

    main_shell_c *main_window() const { return main_window_; }
    Wsk_gui_props &get_gui_props() { return props_; }
    Wsk_canvas *canvas() const { return canvas_.get(); }
    // The Load Workspaces chooser, made on first use.
    KS_wsviewer *ws_viewer() const { return ws_viewer_.get(); }
    void set_ws_viewer(std::unique_ptr<KS_wsviewer> viewer);
    // The windows and choosers made on first use, kept for the rest of the run.
    std::unique_ptr<ks_props_shell_c> &props_shell() { return props_shell_; }
    std::unique_ptr<ws_props_shell_c> &ws_props() { return ws_props_; }
    std::vector<std::unique_ptr<dotdot_chooser>> &dotdot_choosers() { return dotdot_choosers_; }
    // The create, delete, rename and parent commands.
    Ks_ws_commands *ws_commands() const { return ws_commands_.get(); }
    std::unique_ptr<trans_shell_c> &trans_shell() { return trans_shell_; }
    std::unique_ptr<ws_sel_uniq_shell_c> &uniq_shell() { return uniq_shell_; }

private:
    void load_workspaces_auto();
    Widget create_canvas_menu(Widget parent);
    void set_canvas_callbacks();
    void connect_menus();
    void run_dbl_click_command(const char *path, const std::string &command);

    main_shell_c *main_window_;
    Wsk_gui_props props_;
    std::unique_ptr<Wsk_canvas> canvas_;
    std::unique_ptr<KS_wsviewer> ws_viewer_;
    std::unique_ptr<ks_props_shell_c> props_shell_;
    std::unique_ptr<ws_props_shell_c> ws_props_;
    std::vector<std::unique_ptr<dotdot_chooser>> dotdot_choosers_;
    std::unique_ptr<Ks_ws_commands> ws_commands_;
    std::unique_ptr<trans_shell_c> trans_shell_;
    std::unique_ptr<ws_sel_uniq_shell_c> uniq_shell_;
    XtIntervalId footer_timer_ = 0;
};

Wsk_gui *get_gui();
// The display and the application context of the main window (none before the root exists).
Display *get_display();
XtAppContext get_app_context();
// Makes the program context "keystowtool" with the command line; ks_exit ends it.
void ks_start_program_context(int argc, char **argv);
// The Exit path: ends the program context (tool integration says Stopped, the catalogues
// close) and exits 0.
[[noreturn]] void ks_exit();
// File, Exit and the tool server's Quit: refused (with a bell) while a name-table update waits
// for an answer, else ks_exit.
void ks_request_exit();

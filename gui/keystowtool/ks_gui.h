// The root object of the configuring GUI: the main window, the tool properties, the footers
// and the workspaces loaded at start-up.
#pragma once
#include <memory>
#include <string>

#include "ks_props.h"
#include "ks_startup.h"
#include "main_shell.h"
#include "wsk_workspace.h"

enum Wsk_gui_footer_enum { WSK_GUI_LEFT_FOOTER = 0, WSK_GUI_RIGHT_FOOTER = 1 };

class Wsk_gui {
public:
    // Registers itself as get_gui(), reads the tool properties, sets the view toggles from
    // them and loads STARTUP_LIST's workspaces.
    Wsk_gui(main_shell_c *main_window, const std::vector<std::string> &startup_args);
    Wsk_gui(const Wsk_gui &) = delete;
    Wsk_gui &operator=(const Wsk_gui &) = delete;

    void print_footer(Wsk_gui_footer_enum which, const char *text);
    void clear_footer(Wsk_gui_footer_enum which) { print_footer(which, ""); }
    // Adds the workspaces of LIST not yet loaded; the number added.
    int load_workspaces(const Wsk_wslist *list);

    main_shell_c *main_window() const { return main_window_; }
    Wsk_gui_props &props() { return props_; }
    const Wsk_wslist *loaded() const { return loaded_.get(); }
    bool horizontal() const { return horizontal_; }
    bool short_names() const { return short_names_; }

private:
    void load_workspaces_auto(const std::vector<std::string> &startup_args);

    main_shell_c *main_window_;
    Wsk_gui_props props_;
    Wsk_list_ptr<Wsk_wslist> loaded_{new Wsk_wslist};
    bool horizontal_ = false;
    bool short_names_ = false;
};

Wsk_gui *get_gui();
// Makes the program context "keystowtool" with the command line; ks_exit ends it.
void ks_start_program_context(int argc, char **argv);
// The Exit path: ends the program context (tool integration says Stopped, the catalogues
// close) and exits 0.
[[noreturn]] void ks_exit();

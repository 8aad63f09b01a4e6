// The configuring GUI's workspace commands: the Create Workspace, Create Empty Child
// Workspace, Delete Confirmation, Rename and Parent dialogs, which run the workspace program.
// The canvas follows each change.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>
#include <string>
#include <vector>

#include "wsk_workspace.h"

class main_shell_c;

class Ks_ws_commands {
public:
    explicit Ks_ws_commands(main_shell_c *main_window);
    ~Ks_ws_commands();
    Ks_ws_commands(const Ks_ws_commands &) = delete;
    Ks_ws_commands &operator=(const Ks_ws_commands &) = delete;

    // The menu items (File: the two creates; Edit: Rename, Parent).
    void connect();
    // The Rename dialog with OLD_NAME in its old-name field and an empty new-name field.
    void open_rename(const char *old_name);
    // The reparent command for a Control-drop of WS on NEW_PARENT (none: no parent); 1 when the
    // canvas is to move the node.
    int reparent_notify(const Wsk_workspace *ws, const Wsk_workspace *new_parent);
    // The Delete Confirmation dialog for SELECTED (0: the whole tree, 1: the metadata only).
    void open_delete(Wsk_list_ptr<Wsk_wslist> selected, int which);
    // The dialog's question for the Edit menu's item WHICH (the Delete key keeps the last one).
    void set_delete_question(int which);
    // TEXT in the main window's warning box (made once): messages of a command that worked.
    void show_warning(const std::string &text);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

enum Wsk_gui_rename_source { WSK_RENAME_FROM_DIALOG = 0, WSK_RENAME_IN_PLACE = 1 };

// A rename job: the workspace program's move of one workspace to a new path, and its node
// renamed on the canvas.
class Wsk_gui_rename {
public:
    Wsk_gui_rename(Wsk_gui_rename_source source, Widget parent) : source(source), parent(parent) {}

    // Renames WS (none: the Rename dialog's old-name field) to NEW_TEXT (none: the new-name
    // field). ERROR is empty on success, and NEW_WS (when given) is then the renamed
    // workspace; a failure the footer alone reports leaves ERROR with its reason too.
    void command(const Wsk_workspace *ws, const char *new_text, std::unique_ptr<Wsk_workspace> *new_ws,
                 std::string &error);

    Wsk_gui_rename_source source;
    Widget parent;
    std::string old_name, new_name;
    std::unique_ptr<Wsk_workspace> old_ws;
    std::string footer;
    std::vector<std::string> cmd;
    int raw_status = 0;
    int exit_status = 0;

private:
    void print_footers();
    // FIELD made absolute; its text.
    static std::string qualify_get_textfield(Widget field);
    void setup_old_name(const Wsk_workspace *ws);
    void tilda_expand_names();
    // An in-place rename's new name: with short names on the canvas, NEW_TEXT in the old
    // name's directory.
    void dnd_full_new_name(const char *new_text);
    void dnd_fill_textfields();
    void renaming_message();
    // False, with the look-up's error in ERROR, when the workspace program is not found.
    bool build_cmd(std::string &error);
    // Runs cmd; its output, each piece followed by a newline, in OUTPUT. 1 when the command
    // printed nothing, -1 when it could not run (ERROR and the footer say why).
    int process_cmd(std::string &output, std::string &error);
    void non_zero_exit();
    // The renamed workspace made, its node renamed (from the dialog), the fields set.
    bool normal_exit(std::string &error, std::unique_ptr<Wsk_workspace> *new_ws);

    std::string failure;  // why the command failed, when it did
};

// File, Unload Workspaces and the canvas popup's Unload: the selection off the canvas.
void unload_workspaces(Widget, XtPointer, XtPointer);

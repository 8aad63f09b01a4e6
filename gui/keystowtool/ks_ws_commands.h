// The configuring GUI's workspace commands: the Create Workspace, Create Empty Child
// Workspace, Delete Confirmation, Rename and Parent dialogs, which run the workspace program.
// The canvas follows each change.
#pragma once
#include <X11/Intrinsic.h>
#include <memory>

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

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

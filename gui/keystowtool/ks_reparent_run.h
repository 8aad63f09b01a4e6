// A reparent job: the workspace program's parent command for one child, the footer texts of
// its operation, and the node's move on the canvas. The operation and its texts are
// display-free (ks_reparent_run.cpp); the command, its question and the footers are the
// program's (ks_ws_commands.cpp).
#pragma once
#include <X11/Intrinsic.h>

#include <memory>
#include <string>
#include <vector>

#include "wsk_workspace.h"

// What a parent command does, from whether the child has a parent and a new one is given.
enum Wsk_gui_reparent_op { WSK_REPARENT_NONE = 0, WSK_REPARENT_PARENT = 1, WSK_REPARENT_UNPARENT = 2,
                           WSK_REPARENT_REPARENT = 3 };
enum Wsk_gui_reparent_source { WSK_REPARENT_FROM_DIALOG = 0, WSK_REPARENT_FROM_DRAG = 1 };
enum Wsk_gui_reparent_state { WSK_REPARENT_UNDER_WAY = 0, WSK_REPARENT_DONE = 1 };

class Wsk_gui_reparent {
public:
    explicit Wsk_gui_reparent(Widget parent) : parent(parent) {}

    // Gives CHILD (none: the Parent dialog's child field) the parent NEW_PARENT (none:
    // unparent) and, from the dialog, moves its node. ERROR stays empty on success and on a
    // declined drag (cancelled is then 1).
    void command(const Wsk_workspace *child, const Wsk_workspace *new_parent, Wsk_gui_reparent_source source,
                 std::string &error);
    // The drag's question about CHILD_NAME; false, with the footer saying so, for "No".
    bool confirm_reparent_prompt(const char *child_name);
    // Runs cmd: its output, each piece followed by a newline, in OUTPUT; the statuses kept. 1
    // when the command printed nothing, 0 when it did, -1 when it could not run (ERROR and the
    // footer say why).
    int process_cmd(std::string &output, std::string &error);
    // The message in the left footer of the main window.
    void print_footers();
    static void clear_footers();

    static Wsk_gui_reparent_op determine_op(bool has_old_parent, bool has_new_parent);
    // The message of OP in STATE, with the last components of the workspaces' names.
    void set_op_message(Wsk_gui_reparent_op op, Wsk_gui_reparent_state state);
    void set_message(const std::string &text) { message = text; }

    Widget parent;
    const Wsk_workspace *child = nullptr;
    std::unique_ptr<Wsk_workspace> old_parent;
    const Wsk_workspace *new_parent = nullptr;
    Wsk_gui_reparent_op op = WSK_REPARENT_NONE;
    std::string message;
    std::vector<std::string> cmd;
    int raw_status = 0;
    int exit_status = 0;
    int cancelled = 0;

private:
    // The child when the job was given none: made from the child field's name.
    std::unique_ptr<Wsk_workspace> named_child;
    std::string failure;  // why the command failed, when it did
};

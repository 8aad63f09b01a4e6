// One load job of the configuring GUI: the workspaces asked for (found) and the ones to draw
// (context: found, then their parents, then their children).
#pragma once
#include <string>

#include "wsk_err.h"
#include "wsk_workspace.h"

class Wsk_gui_load {
public:
    // Runs COMMAND (a `workspace list` line) and fills found from its output, one workspace a
    // line. ERROR receives what went wrong (empty on success): a word that is no absolute or
    // "./" path, a command that cannot run or ends with a status other than 0.
    void build_workspace_list(const std::string &command, std::string &error);
    // context := a copy of found.
    void no_context();
    // context := found, each one's parent, then each one's children; a parent or child
    // missing from the file system is an error (a missing child after the rest are added).
    Wsk_errp add_parent_children_context();
    // " <name>" per workspace on standard error.
    static void print_wslist(const Wsk_wslist *list);

    Wsk_list_ptr<Wsk_wslist> found;    // the workspaces asked for, in order
    Wsk_list_ptr<Wsk_wslist> context;  // the workspaces to draw

private:
    void add_to_context(Wsk_workspace *ws);
};

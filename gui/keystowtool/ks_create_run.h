// What the create commands leave for the canvas: the workspaces a create made, and the child
// and parent of a create child.
#pragma once
#include <memory>
#include <string>

#include "wsk_err.h"
#include "wsk_workspace.h"

class Wsk_gui_create {
public:
    // One workspace per blank-separated word of NAMES, in order; the first name that makes no
    // workspace is returned and ends the list.
    Wsk_errp add_names_ws_list(const std::string &names);
    // A copy of WS appended.
    void add_ws_list(const Wsk_workspace *ws);
    // Null until a workspace is added.
    const Wsk_wslist *ws_list() const { return ws_list_.get(); }
    // TEXT after COUNT blank-separated words and the blanks that follow them.
    static const char *skip_words(const char *text, int count);

private:
    Wsk_list_ptr<Wsk_wslist> ws_list_;
};

class Wsk_gui_createchild {
public:
    // Each keeps its workspace even when making it reported an error.
    Wsk_errp add_ws(const std::string &name);
    Wsk_errp add_new_p_ws(const std::string &name);
    const Wsk_workspace *child() const { return child_.get(); }
    const Wsk_workspace *parent() const { return parent_.get(); }
    // The workspace's name on standard error.
    static void print_ws(const Wsk_workspace *ws);

private:
    std::unique_ptr<Wsk_workspace> child_, parent_;
};

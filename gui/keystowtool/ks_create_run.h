// The runners of the create commands: one create, which records the workspaces it made, and a
// create child (the create, then the parent command), which keeps the child and its parent.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "wsk_err.h"
#include "wsk_workspace.h"

class Wsk_gui_create {
public:
    // Runs the create ARGV: ERROR gets the program's messages (from the first line that begins
    // "workspace" on), EXIT_STATUS the exit status once the command ran to its end, and on
    // exit 0 the workspaces of NAMES are recorded. False when the command could not run or a
    // first line was neither a message nor an absolute path: ERROR then says why. A non-zero
    // status without messages leaves the reason in ERROR.
    bool run_cmd(const std::vector<std::string> &argv, std::string &error, int &exit_status,
                 const std::string &names);
    // One workspace per blank-separated word of NAMES, in order; the first name that makes no
    // workspace is returned and ends the list.
    Wsk_errp add_names_ws_list(const std::string &names);
    // A copy of WS appended.
    void add_ws_list(const Wsk_workspace *ws);
    // TEXT after COUNT blank-separated words and the blanks that follow them.
    static const char *skip_words(const char *text, int count);

    // The workspaces made, in order; null until one is added.
    Wsk_list_ptr<Wsk_wslist> ws_list;
};

class Wsk_gui_createchild {
public:
    // Runs the create FIRST and, when it exits 0, the parent command SECOND; every output line
    // of both goes through check_for_error. The run failed when ERROR is not empty: a command
    // that could not run or exited non-zero without a message leaves the reason there.
    void run_cmds(const std::vector<std::string> &first, const std::vector<std::string> &second,
                  std::string &error);
    // LINE added to ERROR: a program message and all that follows it, a newline for any other.
    void check_for_error(const std::string &line, std::string &error);
    // Each keeps its workspace even when making it reported an error.
    Wsk_errp add_ws(const std::string &name);
    Wsk_errp add_new_p_ws(const std::string &name);
    // The workspace's name on standard error.
    static void print_ws(const Wsk_workspace *ws);

    std::unique_ptr<Wsk_workspace> child, parent;

private:
    // False when the command could not run or exited non-zero.
    bool run_one(const std::vector<std::string> &argv, std::string &error);

    bool take_all = false;
};

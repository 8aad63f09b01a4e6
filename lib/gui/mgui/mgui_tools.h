// The Tools menu: a cascade in a program's menu bar with one button per tool of the tool box,
// each starting its tool's program from the suite's bin directory through the shell.
#pragma once
#include <X11/Intrinsic.h>
#include <string>

#include "wsk_exec.h"

// A tool's command line, run by "/bin/sh -c" without waiting; the child is reaped by its pid
// in APP's loop.
class WskGCommand : public WskCommand {
public:
    WskGCommand(XtAppContext app, const char *command) : WskCommand(command), app_(app) {}
    pid_t invoke() override;

private:
    XtAppContext app_;
};

// The shell line of the tool COMMAND: its program word (up to the first blank or tab) as
// RUN_DIR/../bin/<program> without "." and ".." components, quoted as one shell word, then
// the rest of COMMAND unchanged (the tool's arguments are shell text of the tool box). Empty
// when the path cannot be cleaned.
std::string gui_tool_command_line(const std::string &run_dir, const std::string &command);

// Adds the Tools cascade to MENU_BAR with a button per tool, sorted by label. 0 (and no
// cascade) when the tool box of the locale directory cannot be loaded or RUN_DIR is null,
// else 1.
int insert_tools_menu(const char *run_dir, Widget menu_bar);

// The directory of the running program, from the command name in WM_COMMAND.
#pragma once
#include <X11/Intrinsic.h>
#include <string>

// The program file NAME names: absolute as it is, "./x" and "a/x" joined to CWD, a plain name
// searched along SEARCH ("." the current directory; the first non-directory the owner may
// execute); empty when not found.
std::string DwResolveCommand(const std::string &name, const std::string &cwd, const char *search);
// PATH with its symbolic links followed (at most 20): a relative target replaces the last
// component. Empty when the first step already fails.
std::string DwFollowLinks(const std::string &path);
// The run directory (computed on the first call and kept).
const char *DwGetRunDirectory(Widget widget);

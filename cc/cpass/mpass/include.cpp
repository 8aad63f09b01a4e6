// #include, #line and # <number> (stand-in: they drop their line); the -I directories and the
// standard directory (-Y).
#include <string>
#include <vector>

#include "file.h"

namespace {
std::vector<std::string> directories;
std::string standard = "/usr/include";
}

void fl_incl_init()
{
    directories.clear();
    standard = "/usr/include";
}

void fl_addincl(const char *directory) { directories.push_back(directory); }
void fl_stdir(const char *directory) { standard = directory; }
const char *fl_stddir() { return standard.c_str(); }
tk_token *fl_include(tk_token *operands, int) { return operands; }
tk_token *fl_line(tk_token *operands, int) { return operands; }
tk_token *fl_lineinfo(tk_token *operands, int) { return operands; }

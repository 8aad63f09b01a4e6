// Options and set-up of the preprocessor (stand-in until the preprocessor proper): the option
// string, the operands, and the input and output files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "mpass.h"
#include "mpass_files.h"

unsigned pp_flags = 0;
FILE *mout = nullptr;

namespace {
pp_callback interface_callback = nullptr;
std::string program;
std::string input_name;
std::string output_name;
int operands = 0;
}

int pp_init(const char *argv0, pp_callback callback)
{
    interface_callback = callback;
    pp_flags = 0;
    program = argv0 ? argv0 : "";
    return 0;
}

const char *pp_optstring() { return "c:e:i:o:f:x:A:BCD:EHI:M:PR:U:VX:Y:"; }

void pp_nodefaults() {}

int pp_opt(int letter, const char *argument)
{
    if (letter == -1 && argument) {
        ++operands;
        if (std::strcmp(argument, "-") == 0)
            return 0;
        if (input_name.empty()) {
            input_name = argument;
            if (!std::freopen(argument, "r", stdin))
                fl_fatal_name(68, argument);
        } else if (output_name.empty()) {
            output_name = argument;
        }
        return 0;
    }
    if (letter == -1) {
        if (!output_name.empty() && !std::freopen(output_name.c_str(), "w", stdout))
            fl_fatal_name(68, output_name.c_str());
        fl_push_primary(input_name.empty() ? nullptr : input_name.c_str());
        return 0;
    }
    switch (letter) {
    case 'o':
        if (argument && std::strcmp(argument, "-") != 0)
            output_name = argument;
        return 0;
    case 'i':
        if (argument && std::strcmp(argument, "-") != 0) {
            input_name = argument;
            if (!std::freopen(argument, "r", stdin))
                fl_fatal_name(68, argument);
        }
        return 0;
    case 'A': case 'B': case 'C': case 'D': case 'E': case 'H': case 'I': case 'M': case 'P':
    case 'U': case 'V': case 'X': case 'Y': case 'c': case 'f':
        return 0;
    case 'x':
        return argument && argument[0] == 'D' ? 0 : -1;
    default:
        return -1;
    }
}

void change_output()
{
    if (mout)
        return;
    int fd = dup(STDOUT_FILENO);
    if (fd < 0)
        return;
    std::fflush(stdout);
    mout = fdopen(fd, "w");
    if (!std::freopen("/dev/null", "w", stdout))
        std::perror("/dev/null");
}

int pp_cleanup()
{
    std::fflush(stdout);
    return 0;
}

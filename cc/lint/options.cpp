/*
 * Turns the command line into the settings in lint_opts and msg_settings, the letter flags behind
 * ln_flag and the list of input files. lint_read_options runs the getopt loop and passes the
 * arguments of -e, -X and -N to their own helpers. A file is stored with the value library_files
 * has at that moment, so -NL affects the names after it. Work that depends on the whole line, such
 * as dropping library files, waits until the loop ends.
 */
#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "cpass_msgs.h"
#include "err.h"
#include "filetab.h"
#include "lint_types.h"
#include "lintpass.h"
#include "msgbuf.h"
#include "sym.h"

namespace {
// The leading '+' stops getopt at the first file name instead of moving file names to the end, so
// that options and files are met in the order given.
const char optstring[] = "+G:v:X:M:d:s3:N:o:abe:phukmxyFVz:";
bool library_files = false;

void suppress(std::initializer_list<int> numbers)
{
    for (int n : numbers)
        msg_suppress_by_errnum(n);
}

void option_e(const char *arg)
{
    // This test comes first, so an argument starting with 'l' is read as a level; without digits
    // after it atoi gives 0.
    if (arg[0] == 'l') {
        lint_opts.errlev = std::atoi(arg + 1);
    } else if (std::strcmp(arg, "rrtags") == 0) {
        ++display_the_tags;
    } else if (std::strncmp(arg, "rrhdr=", 6) == 0) {
        fl_save_sys_hdr_dir(arg + 6);
    } else if (msg_switch_parse(arg) == 0) {
        msg_put_err_new(E_BAD_SMALL_E_OPT, "0", nullptr);
    }
}

void option_X(const char *arg)
{
    switch (arg[0]) {
    case 'a': lint_opts.version = 2; break;
    case 'c': lint_opts.version = 6; break;
    case 's': lint_opts.version = 9; break;
    case 't': lint_opts.version = 1; break;
    default: msg_put_err_new(E_BAD_LANG_VERSION, "0", "H", arg[0], nullptr); break;
    }
    // A longer argument still counts by its first letter: -Xcfoo sets version 6 and then reports
    // "c".
    if (arg[0] && arg[1]) {
        const char letter[2] = {arg[0], '\0'};
        msg_put_err_new(E_LANG_VER, "0", "s", letter, nullptr);
    }
}

void print_letters(const char *p)
{
    // Letters combine, and of l, p and m the last one wins. An unknown letter ends the scan
    // silently, but the letters before it keep their effect.
    for (; *p; ++p) {
        switch (*p) {
        case 'l': msg_settings.msg_print_level = 0; break;
        case 'p': msg_settings.msg_print_level = 1; break;
        case 'm': msg_settings.msg_print_level = 2; break;
        case 'e': lint_opts.position_column = true; msg_settings.msg_position_suppress = false; break;
        case 'r': lint_opts.cl_opt[0] |= CL_STORED_MESSAGES; break;
        default: return;
        }
    }
}

void option_N(const char *arg, const char *word)
{
    auto bad = [word] { msg_put_err_new(E_BAD_FLAG, "0", "s", word, nullptr); };
    switch (arg[0]) {
    case 'E': ln_flag('E') = 1; break;
    case 'G': lint_opts.gname = st_lookup(arg + 1); lint_opts.cl_opt[0] |= CL_STORED_MESSAGES; break;
    case 'I': ln_flag('P') = 1; break;
    case 'L': library_files = true; break;
    case 'M': lint_opts.cl_opt[1] |= 0x2; break;
    case 'S': ln_flag('S') = 1; break;
    case 'a':
        if (std::strncmp(arg, "arch=v9", 7) == 0)
            lint_opts.v9_flag = 1;
        break;
    case 'd': lint_opts.cl_opt[1] |= 0x1; break;
    case 'p': print_letters(arg + 1); break;
    case 'u': ++msg_settings.msg_warn_to_err; break;
    case 'v':
        if (arg[1] >= '1' && arg[1] <= '4')
            lint_opts.cl_opt[0] = static_cast<unsigned char>((lint_opts.cl_opt[0] & ~0x1c) | ((arg[1] - '0') << 2));
        break;
    case 'z':
        if (std::strcmp(arg + 1, "sc") == 0)
            lint_opts.char_is_signed = 1;
        else if (std::strcmp(arg + 1, "uc") == 0)
            lint_opts.char_is_signed = 0;
        else
            bad();
        break;
    case 'O': case 'P': case 'g': case 'l': case 'm': case 't': case 'x': break;
    default: bad(); break;
    }
}
}

int &ln_flag(char letter)
{
    // Capitals take indexes 0 to 25 and small letters 26 to 51, so 'F' is 5 and 'p' is 41. Pass
    // letters only, as other characters fall outside this mapping.
    int i = std::isupper(static_cast<unsigned char>(letter)) ? letter - 'A' : 26 + (letter - 'a');
    return lint_opts.flags[i];
}

void lint_read_options(int argc, char **argv)
{
    library_files = false;
    auto take_file = [](const char *name) { lint_opts.inputs.push_back({name, library_files}); };
    // Zero makes GNU getopt start afresh and read the '+' again, which a second run in the same
    // process needs.
    optind = 0;
    for (;;) {
        // "--" ends the options: every word after it is a file name. It is taken here, as the
        // scanner that met it would report the end at the word after it again and again.
        int next = optind ? optind : 1;
        if (next < argc && std::strcmp(argv[next], "--") == 0) {
            std::for_each(argv + next + 1, argv + argc, take_file);
            break;
        }
        int c = getopt(argc, argv, optstring);
        // Because of the '+', -1 also comes back at a file name. The name is taken and optind
        // stepped past it, and the scan goes on with the options behind it.
        if (c == -1) {
            if (optind >= argc)
                break;
            take_file(argv[optind++]);
            continue;
        }
        switch (c) {
        case 'e': option_e(optarg); break;
        case 'm': suppress({E_GLOBAL_COULD_BE_STATIC}); break;
        case 'o':
            lint_opts.library = st_lookup(optarg);
            suppress({E_NAME_DECL_NOT_USED_DEF, E_GLOBAL_COULD_BE_STATIC, E_NAME_USED_NOT_DEF,
                      E_NAME_DEF_NOT_USED, E_ENUM_UNUSE, E_TYPEDEF_UNUSE});
            break;
        case 'p':
            ln_flag('p') = 1;
            lntt_init(lntt_portable, 18);
            break;
        case 's':
            ln_flag('s') = 1;
            msg_print_immediately();
            break;
        case 'u': suppress({E_NAME_USED_NOT_DEF, E_NAME_DEF_NOT_USED}); break;
        case 'x': suppress({E_NAME_DECL_NOT_USED_DEF}); break;
        case 'V':
            std::fprintf(stderr, "lintpass: %s\n", "Forgebay Compilers 5.0 98/12/15");
            std::fflush(stderr);
            break;
        case 'X': option_X(optarg); break;
        case 'N': option_N(optarg, argv[optind - 1]); break;
        // The digit needs its own case: through the default, ln_flag would turn '3' into 26 + (51
        // - 97) = -20.
        case '3': break;
        case '?': lint_opts.bad_option = true; break;  // after the scanner's own message
        default: ln_flag(static_cast<char>(c)) = 1; break;
        }
    }
    // With -o the library files are not read; -o may come after them.
    if (lint_opts.library) {
        auto &in = lint_opts.inputs;
        in.erase(std::remove_if(in.begin(), in.end(), [](const Input_file &f) { return f.library; }),
                 in.end());
    }
    msg_settings.full_names = ln_flag('F') != 0;
}

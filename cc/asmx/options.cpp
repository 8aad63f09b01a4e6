/*
 * Turns the command line into global settings and the argument lists for the inputs, the
 * preprocessor and m4. parse_options splits the arguments into letters, sending plain ones to
 * letter_option and those with a value to value_option. Options take effect as they are met, so
 * -b, -P and -m look at what earlier ones have set and adjust the browser state to match.
 */
#include "options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "asdiag.h"
#include "browse.h"
#include "cb_enter.h"
#include "forgebay_config.h"
#include "listing.h"

int run_cpp = 0;
int macro = 0;
int rflag = 0;
int uflag = 0;
int transition = 0;
int spanopt = 1;
int picflag = 0;
int fixcont_flag = 0;
int fragment_flag = 0;
int keep_local_labels = 0;
int report_actual_line_number = 0;
int do_disassembly = 0;
int vstamp = 0;
int cb_as_using_cpp = 0;
const char *stab_scn = ".stab.excl";
const char *stabstr_scn = ".stab.exclstr";

std::vector<std::string> file_argv;
std::vector<std::string> cpp_argv;
std::vector<std::string> m4_argv;
std::string output_name;
std::string m4_program = FORGEBAY_M4;
std::string m4_defs = FORGEBAY_CM4DEFS;
std::string program_path;

const char *const version_text = "Forgebay Compilers 5.0 98/12/15";

void usage()
{
    std::fprintf(stderr,
                 "Usage: %s [-V] [-Q{y,n}] [-s]\n\t  [-S[aAbBcClL]] [-K {pic,PIC}] [-o objfile] [-L] [-T]\n"
                 "\t  [-P [[-Ipath] [-Dname] [-Dname=def] [-Uname]]...]\n"
                 "\t  [-m [-Ym,path]] [-n] [-xF] [-F] [-b] [-i] file.s ...\n",
                 program_path.c_str());
    std::exit(1);
}

namespace {
// Hands program_path on at once, so that must be set before parse_options runs.
void start_browsing()
{
    cb_flag = 1;
    cb_kelvo_cache_init();
    cb_kelvo_config_init();
    cb_enter_start2(0, &cb_lang_orrel_as());
    cb_enable_xrcleanup(program_path.c_str());
}

// Called by -b after -P and by -P after -b, so the preprocessor gets "-cb" in either order.
void browser_with_cpp()
{
    cpp_argv.push_back("-cb");
    cb_as_using_cpp = 1;
}

// The value is a set of letters, a comma and a directory: "dm,/opt/x" sets m4_defs to
// "/opt/x/cm4defs" and m4_program to "/opt/x/m4".
void y_option(const std::string &value)
{
    std::size_t comma = value.find(',');
    std::string dir = comma == std::string::npos ? std::string() : value.substr(comma + 1);
    for (char c : value.substr(0, comma)) {
        if (c == 'd')
            m4_defs = dir + "/cm4defs";
        else if (c == 'm')
            m4_program = dir + "/m4";
        else
            werror("Unknown -Y suboption");
    }
}

// Letters of -S and +S; the listing itself is on for "-", off for "+".
void s_option(char sign, const std::string &value)
{
    if (!disassembly_options(sign == '-', value))
        aerror(strfmt("-%s unknown option", ("S" + value).c_str()));
    do_disassembly = sign == '-';
}

// An option letter that takes the rest of its group, or the next argument.
bool takes_value(char c) { return std::strchr("DIUKoQSxYd", c) != nullptr; }

void value_option(char sign, char c, const std::string &value)
{
    switch (c) {
    case 'D':
    case 'I':
    case 'U': {
        // The value is joined to its letter, so "-D name" is passed on as the single word "-Dname"
        // to both programs.
        std::string group = std::string("-") + c + value;
        cpp_argv.push_back(group);
        m4_argv.push_back(group);
        break;
    }
    case 'K':
        if (value == "pic" || value == "PIC")
            picflag = 1;
        else
            werror("Unknown -K option");
        break;
    case 'o': output_name = value; break;
    case 'Q':
        if (value == "y")
            vstamp = 1;
        else if (value == "n")
            vstamp = 0;
        else
            aerror("Unknown -Q suboption");
        break;
    case 'S': s_option(sign, value); break;
    case 'x':
        if (value != "F")
            aerror(strfmt("-%s unknown option", ("x" + value).c_str()));
        fragment_flag = 1;
        break;
    case 'Y': y_option(value); break;
    default:  // 'd'
        if (value == "l")
            werror("-dl option is ignored");
        else
            aerror(strfmt("-d%c unknown option", value.empty() ? ' ' : value[0]));
    }
}

void letter_option(char sign, char c)
{
    switch (c) {
    // Unlike -b, this sets cb_as_using_cpp without waiting for -P and adds nothing to cpp_argv.
    case 'B':
        start_browsing();
        cb_as_using_cpp = 1;
        break;
    case 'b':
        // With m4 already chosen, -b only prints a message and leaves browsing off.
        if (macro) {
            std::fputs("M4 does not have browser support, disabling browser (-b) option\n", stderr);
            cb_flag = 0;
            break;
        }
        start_browsing();
        if (run_cpp)
            browser_with_cpp();
        break;
    case 'F': fixcont_flag = 1; break;
    // The one plain letter that heeds the sign: +L turns it off again.
    case 'L': keep_local_labels = sign == '-'; break;
    case 'M': break;
    case 'm':
        // A second -m switches m4 off again. Switching it on cancels an earlier -b, the
        // counterpart of the test under 'b'.
        macro = !macro;
        if (macro && cb_flag) {
            std::fputs("M4 does not have browser support, turning off browser (-b) option\n", stderr);
            cb_flag = 0;
        }
        break;
    case 'n': spanopt = 0; break;
    case 'P':
        run_cpp = 1;
        if (cb_flag)
            browser_with_cpp();
        break;
    case 'R': rflag = 1; break;
    case 's':
        stab_scn = ".stab";
        stabstr_scn = ".stabstr";
        break;
    case 'T': transition = 1; break;
    case 'u': uflag = 1; break;
    case 'V': std::fprintf(stderr, "as: %s\n", version_text); break;
    case 'i': report_actual_line_number = 1; break;
    // An unknown letter only draws a warning, and the rest of its group is still read.
    default: werror(strfmt("Illegal flag (%c) - ignored", c));
    }
}
}

void parse_options(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // A lone "-" or "+" carries no letters and counts as an input.
        if ((arg[0] != '-' && arg[0] != '+') || !arg[1]) {
            file_argv.push_back(arg);
            // Standard input is kept out of the m4 arguments, though it stays in file_argv.
            if (std::strcmp(arg, "-") != 0)
                m4_argv.push_back(arg);
            continue;
        }
        char sign = arg[0];
        // Letters can share one argument: "-nTo out" handles n and T, then o takes "out" from the
        // next argument.
        for (const char *p = arg + 1; *p; ++p) {
            if (!takes_value(*p)) {
                letter_option(sign, *p);
                continue;
            }
            // The letters of -S are optional: it never takes the next argument.
            std::string value = p[1] || *p == 'S' ? p + 1 : (i + 1 < argc ? argv[++i] : "");
            // The value is empty when the letter ends the last argument. It used up the rest of
            // the group, so the loop over letters stops here.
            value_option(sign, *p, value);
            break;
        }
    }
}

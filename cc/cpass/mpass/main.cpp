// The preprocessor's interface: set-up, options and operands, the alternate output, clean-up.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "buf.h"
#include "driver.h"
#include "err.h"
#include "expand.h"
#include "file.h"
#include "group.h"
#include "options.h"
#include "cpass_msgs.h"
#include "pp.h"
#include "predicate.h"
#include "syms.h"
#include "token.h"

// Turns the command line into the preprocessor's settings and streams. pp_init resets the settings
// and modules; pp_opt then takes the options and operands one at a time, and a final null operand
// makes end_of_options pick the defaults, set up the tables and pass the input to fl_next. Many
// options just set bits in pp_flags, which later steps test. change_output moves the real output
// to mout and sends stdout to /dev/null; pp_cleanup comes last, flushing the streams and reporting
// write failures.
unsigned pp_flags = 0;
FILE *mout = nullptr;
pp_callback pp_interface = nullptr;
int pp_nodefault_count = 0;
int print_all_include = 1;
const char *pp_progname = nullptr;


namespace {
std::string program;
std::string input_name;
bool have_input = false;
std::string output_name;
int operands = 0;

[[noreturn]] void error_exit(int n)
{
    fl_uerr(n);
    diag_early_exit(2);
}

void open_input(const char *name)
{
    // Input is read through stdin whatever its source, so naming a file replaces that stream. The
    // name is kept for fl_next and for the -M check in change_output.
    input_name = name;
    have_input = true;
    if (!std::freopen(name, "r", stdin))
        fl_fatal(E_CANNOT_OPEN, name);
}

int option_X(const char *arg)
{
    unsigned bit = 0;
    // Exactly one letter is accepted: a missing argument, an unknown letter or a longer word such
    // as `tt` leaves BIT at 0, which is fatal.
    if (arg && arg[0] && !arg[1]) {
        switch (arg[0]) {
        case 't': bit = pp_xt; break;
        case 'a': bit = pp_xa; break;
        case 'c': bit = pp_xc; break;
        case 's': bit = pp_xs; break;
        default: break;
        }
    }
    if (!bit)
        fl_fatal(E_X_OPT_ARG_MISSING, nullptr);
    // Repeating a mode is allowed: `-Xa -Xa` passes, while `-Xa -Xc` finds a mode set that is not
    // pp_xc and stops.
    if ((pp_flags & pp_modes) && !(pp_flags & bit))
        fl_fatal(E_MULTIPLE_X_OPT_CONFLICT, nullptr);
    pp_flags |= bit;
    if (bit == pp_xt || bit == pp_xs)
        setchtypes("$", ch_ident);
    return 0;
}

void operand(const char *arg)
{
    if (++operands > 2)
        fl_fatal(E_MORE_THAN_2_FILES, nullptr);
    // "-" counts as an operand but keeps the standard stream, so `- out` reads standard input and
    // writes to out.
    if (std::strcmp(arg, "-") != 0) {
        if (operands == 1)
            open_input(arg);
        else
            output_name = arg;
    }
    if ((pp_flags & pp_xd) && !(pp_flags & pp_only))
        fl_fatal(E_X_OPT_REQUIRES_E_OR_P, nullptr);
    // Comes after the operand is opened, because change_output refuses -M while no input name is
    // known.
    if (pp_flags & pp_depend) {
        change_output();
        pponly = 1;
    }
}

void end_of_options()
{
    if (!output_name.empty() && !std::freopen(output_name.c_str(), "w", stdout))
        fl_fatal(E_CANNOT_OPEN, output_name.c_str());
    // Follows the reopening of stdout, so that an mout first made here writes to the named output
    // file.
    if (syntax_only)
        change_output();
    if (!(pp_flags & pp_modes)) {
        pp_flags |= pp_xt;
        setchtypes("$", ch_ident);
    }
    st_init(pp_nodefault_count);
    if (!pp_nodefault_count && !(pp_flags & pp_xc))
        pd_preassert();
    if (pp_flags & pp_depend) {
        change_output();
        pponly = 1;
    }
    fl_next(have_input ? input_name.c_str() : nullptr, stdin);
}
}

int pp_init(const char *argv0, pp_callback callback)
{
    pp_interface = callback;
    pp_flags = 0;
    // Copied, so that pp_progname does not depend on the caller's string; a null name becomes
    // empty.
    program = argv0 ? argv0 : "";
    pp_progname = program.c_str();
    input_name.clear();
    have_input = false;
    output_name.clear();
    operands = 0;
    pp_nodefault_count = 0;
    print_all_include = 1;
    fl_diag_init();
    ch_init();
    tk_init();
    ex_init();
    fl_init();
    gr_init();
    lx_init();
    bf_init();
    pd_init();
    return 0;
}

const char *pp_optstring() { return "c:e:i:o:f:x:A:BCD:EHI:M:PR:U:VX:Y:"; }

void pp_nodefaults() { ++pp_nodefault_count; }

int pp_opt(int letter, const char *argument)
{
    if (letter == -1) {
        if (argument)
            operand(argument);
        else
            end_of_options();
        return 0;
    }
    const char *a = argument ? argument : "";
    switch (letter) {
    case 'A':
        if (std::strcmp(a, "-") == 0)
            pp_nodefaults();
        else
            pd_option(a);
        return 0;
    case 'B': pp_flags |= pp_slashslash; return 0;
    case 'C': pp_flags |= pp_comments; return 0;
    case 'D': st_argdef(a); return 0;
    case 'E': pp_flags |= pp_only; return 0;
    case 'H': pp_flags |= pp_listincl; return 0;
    case 'I': fl_addincl(a); return 0;
    case 'M':
        if (std::strcmp(a, "0") == 0)
            print_all_include = 1;
        else if (std::strcmp(a, "1") == 0)
            print_all_include = 0;
        else
            fl_fatal_arg(E_BAD_ARG_M_OPT, a);
        pp_flags |= pp_depend | pp_only;
        suppress_all_warnings();
        return 0;
    case 'P': pp_flags |= pp_nomarkers | pp_only; return 0;
    case 'U': st_argundef(a); return 0;
    // Accepted without effect; 0 still claims the letter as the preprocessor's.
    case 'V':
    case 'f': return 0;
    case 'X': return option_X(argument);
    case 'Y': fl_stdir(a); return 0;
    case 'c':
        if (std::strncmp(a, "si", 2) == 0)
            pp_flags |= pp_csi;
        return 0;
    case 'i':
        if (std::strcmp(a, "-") != 0)
            open_input(a);
        return 0;
    case 'o':
        if (std::strcmp(a, "-") != 0)
            output_name = a;
        return 0;
    case 'x':
        // Other -x words are left to the caller by the -1, while text after the D is fatal.
        if (a[0] != 'D')
            return -1;
        if (a[1])
            fl_fatal(E_BAD_SMALL_X_D_OPT, nullptr);
        pp_flags |= pp_xd | pp_xd_backslash;
        return 0;
    default:
        return -1;
    }
}

void change_output()
{
    // Several paths ask for the switch. The first call makes it; a second one would duplicate
    // /dev/null instead of the real output.
    if (mout)
        return;
    // Only -M needs the input's name (for its target).
    if ((pp_flags & pp_depend) && !have_input)
        error_exit(E_M_OPT_MISSING_FILE);
    // Text already buffered belongs to the old output and must leave before stdout is redirected.
    pp_flush();
    std::fflush(stdout);
    int fd = dup(STDOUT_FILENO);
    if (fd < 0)
        error_exit(E_CANT_DUP_STDOUT);
    mout = fdopen(fd, "w");
    if (!mout) {
        // A failed fdopen does not take over the descriptor, so it is closed here.
        close(fd);
        error_exit(E_CANT_OPEN_ALT_STDOUT);
    }
    if (!std::freopen("/dev/null", "w", stdout))
        error_exit(E_CANT_OPEN_DEV_NULL);
}

int pp_cleanup()
{
    if (pp_flags & pp_xd)
        pp_dump_macros();
    pp_flush();
    // Flushed first: a failed write may still sit in the buffers.
    bool out_bad = (std::fflush(stdout) != 0) | (std::ferror(stdout) != 0);
    bool err_bad = (std::fflush(stderr) != 0) | (std::ferror(stderr) != 0);
    // Write failures are reported only if lx_input has started. The result is 0 even then; the
    // failure shows in the error count.
    if (lx_ran()) {
        if (out_bad)
            fl_uerr(E_STDOUT_ERROR);
        if (err_bad)
            fl_uerr(E_STDERR_ERROR);
    }
    if (mout)
        std::fflush(mout);
    return 0;
}

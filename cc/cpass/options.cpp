// Options of cpass: what each letter sets. Errors are counted (status 2) and parsing goes on;
// warnings change nothing else.
#include "options.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cpass_msgs.h"
#include "driver.h"
#include "cb_enter.h"
#include "err.h"

// version and float_return_double_flag live in the type table (types.cpp), which reads them.
int optimization_level = 0;
int maxopt = 0;
int dvx_flag = 0;
int opt_debug = 0;
int prot_flag = 0;
int syntax_only = 0;

int picflag = 0;
int dalign_flag = 0;
int CCflag = 0;
int CC_dollarflag = 0;
int intrinsic_flag = 0;
int float_const = 0;
int stringconst = 0;
int fsingleflag = 0;
int transition_flag = 0;
int verbose = 0;
int fragmentflag = 0;
int invoked_via_acc = 0;
int fdflag = 0;
int ir_fparam = 0;
int autopar = 0;
int explicitpar = 0;
int acceptoldasm = 0;
int ir_debug = 0;
int s1debug = 0;
int sm_do_it_my_way_dammit = 0;
int sm_for_loop_code = 0;
int sm_while_loop_code = 0;
const char *da_glob_option = nullptr;
const char *da_glob_prefix = nullptr;
int globalize_flag = 0;
int noglobal_flag = 0;
int ident_flag = 0;
int ir_one_pass = 0;
int errlev_given = 0;

namespace {
int unused_counters[5];  // -1 b, d, i, o, y

// Option letters that go into a "%c" message; a missing letter is shown as a blank.
int shown(char c) { return c ? static_cast<unsigned char>(c) : ' '; }

// An empty string is refused, so -el with no digits ends in option_e's error instead of setting
// errlev to 0.
bool all_digits(const char *s)
{
    if (!*s)
        return false;
    for (; *s; ++s)
        if (!std::isdigit(static_cast<unsigned char>(*s)))
            return false;
    return true;
}

// Letters are counted one by one, so "Ism" raises ir_debug, s1debug and acceptoldasm by one each;
// unknown letters are skipped without a message.
void option_1(const char *arg)
{
    for (const char *p = arg; *p; ++p) {
        switch (*p) {
        case 'I': ++ir_debug; break;
        case 's': ++s1debug; break;
        case 'm': ++acceptoldasm; break;
        case 'b': ++unused_counters[0]; break;
        case 'd': ++unused_counters[1]; break;
        case 'i': ++unused_counters[2]; break;
        case 'o': ++unused_counters[3]; break;
        case 'y': ++unused_counters[4]; break;
        default: break;
        }
    }
}

void option_d(const char *arg)
{
    // The whole word is matched before the letter loop, which would otherwise warn for each letter
    // of "epend".
    if (std::strcmp(arg, "epend") == 0)
        return;
    for (const char *p = arg; *p; ++p) {
        if (*p == 'g') {
            sm_do_it_my_way_dammit = 1;
            // Code 2 is what option_L gives for 'd', so the while loops are set as by -Ld,w;
            // sm_for_loop_code is left alone.
            sm_while_loop_code = 2;
            ++dvx_flag;
        } else if (*p != 's') {
            ac_werr(E_BAD_SMALL_D_OPT, 0, shown(*p));
        }
    }
}

void option_e(const char *arg)
{
    if (arg[0] == 'l' && all_digits(arg + 1)) {
        // strtol stops at LONG_MAX on overflow and all_digits has ruled out a sign, so the clamp
        // keeps the cast in int range: "l12" gives 12, "l99999999999" gives INT_MAX.
        long n = std::strtol(arg + 1, nullptr, 10);
        errlev = n > INT_MAX ? INT_MAX : static_cast<int>(n);
        errlev_given = 1;
    } else if (std::strcmp(arg, "xplicitpar") == 0) {
        explicitpar = 1;
    } else if (std::strcmp(arg, "rrtags") == 0) {
        msg_switch_parse(arg);
    } else if (std::strncmp(arg, "rron", 4) == 0 || std::strncmp(arg, "rroff", 5) == 0) {
        if (!msg_switch_parse(arg))
            ac_uerr(E_BAD_SMALL_E_OPT, 0);
    } else {
        ac_uerr(E_BAD_SMALL_E_OPT, 0);
    }
}

void option_f(const char *arg, char **argv)
{
    if (std::strcmp(arg, "param_ir") == 0) {
        ir_fparam = 1;
    } else if (arg[0] == 'd') {
        ++fdflag;
    } else if (arg[0] == 'w') {
        // Tries to replace this process with another program. An empty path or a failing execv
        // leaves this process running, and option parsing goes on here.
        std::string path = fw_program_path();
        if (path.empty())
            return;
        // Element 0 becomes the new program's path, the rest of the command line is passed on
        // unchanged, and execv needs the closing null. The first pointer refers into path, so path
        // must not change before the call.
        std::vector<char *> args;
        args.push_back(&path[0]);
        for (char **p = argv + 1; *p; ++p)
            args.push_back(*p);
        args.push_back(nullptr);
        // execv discards the process image with its stdio buffers, so output still pending would
        // be lost without these flushes.
        std::fflush(stdout);
        std::fflush(stderr);
        execv(path.c_str(), args.data());
        // Not there or not runnable: compile here.
    }
}

void set_loop_code(char kind, int code, bool both)
{
    if (both || kind == 'f')
        sm_for_loop_code = code;
    if (both || kind == 'w')
        sm_while_loop_code = code;
}

void option_L(const char *arg)
{
    int code;
    switch (arg[0]) {
    case 'b': code = 1; break;
    case 'd': code = 2; break;
    case 't': code = 0; break;
    default:
        ac_werr(E_LOOP_CODE_TYPE, 0, shown(arg[0]));
        return;
    }
    sm_do_it_my_way_dammit = 1;
    if (arg[1] == '\0') {
        set_loop_code(0, code, true);
        return;
    }
    // The comma is optional: "d,w" and "dw" both set only the while code to 2. With nothing after
    // the comma, kind is the terminator and the warning shows a blank.
    char kind = arg[1] == ',' ? arg[2] : arg[1];
    if (kind == 'f' || kind == 'w')
        set_loop_code(kind, code, false);
    else
        ac_werr(E_LOOP_TYPE, 0, shown(kind));
}

// The first letter picks the case. Some cases then need the whole word and ignore other spellings
// silently, while others, such as 'e' and 'P', act on the letter alone. An unknown first letter
// draws a warning.
void option_x(const char *arg)
{
    switch (arg[0]) {
    case 'C': ++CCflag; break;
    case 'L': ++CC_dollarflag; break;
    case 'd': ++dalign_flag; break;
    case 'm':
        if (std::strncmp(arg, "maxopt=", 7) == 0) {
            const char *v = arg + 7;
            // Exactly one digit is accepted: "maxopt=4" gives 4, "maxopt=off" gives 0 silently,
            // and "maxopt=9" or "maxopt=12" gives 0 with a warning.
            if (v[0] >= '0' && v[0] <= '5' && v[1] == '\0') {
                maxopt = v[0] - '0';
            } else {
                maxopt = 0;
                if (std::strcmp(v, "off") != 0)
                    ac_werr(E_BAD_MAXOPT, 0);
            }
            ++dalign_flag;
        }
        break;
    case 'i':
        if (std::strcmp(arg, "intrinsic") == 0)
            ++intrinsic_flag;
        break;
    case 'l': break;
    case 'p':
        // Points just past the 'p' in the caller's argument without copying, so that string must
        // outlive its use.
        da_glob_prefix = arg + 1;
        globalize_flag = 2;
        break;
    case 's':
        if (std::strcmp(arg, "sfpconst") == 0)
            float_const = 1;
        else if (std::strcmp(arg, "sc") == 0)
            char_is_signed = 1;
        break;
    case 'u':
        if (std::strcmp(arg, "uc") == 0)
            char_is_signed = 0;
        break;
    case 'e': syntax_only = 1; break;
    case 'P':
        ++prot_flag;
        ++dvx_flag;
        break;
    case 'D': break;
    default:
        ac_werr(E_BAD_SMALL_X_OPT, 0, shown(arg[0]));
    }
}

// The modes that ansi_mode in redecl.cpp accepts have even numbers (2 and 6) and the others odd
// ones (9 and 1), so a new value must respect that low bit.
void option_X(const char *arg)
{
    switch (arg[0]) {
    case 'a': version = 2; break;
    case 'c': version = 6; break;
    case 's': version = 9; break;
    case 't': version = 1; break;
    default: ac_uerr(E_BAD_X_OPT, 0, shown(arg[0]));
    }
    // Testing arg[0] first keeps an empty argument from being read past its terminator. For "ca",
    // version is already 6 when the error is counted.
    if (arg[0] && arg[1])
        ac_uerr(E_LANG_VER, 0, arg);
}

void option_y(const char *arg)
{
    if (yargc >= max_yargs)
        ac_cerror("yargv[] overflowed");
    yargv[yargc++] = const_cast<char *>(arg);
    if (std::strcmp(arg, "-asmx") == 0) {
        useQuarn = 1;
        ir_one_pass = 2;
    }
}
}

std::string fw_program_path()
{
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return std::string();
        // readlink neither terminates the text nor reports truncation, so a result that fills the
        // buffer may be cut short: a 300-byte path fills 256 bytes, then fits in 512.
        if (static_cast<std::size_t>(n) < buf.size())
            return std::string(buf.data(), n) + "egr";
        buf.resize(buf.size() * 2);
    }
}

void cpass_option(int letter, const char *arg, char **argv)
{
    // The letter handlers read arg[0] without a null test, so a null argument becomes an empty
    // string here. The 'g' case stores this pointer itself, so the argument must stay alive.
    const char *a = arg ? arg : "";
    switch (letter) {
    case '1': option_1(a); break;
    case '2':
        if (std::strcmp(a, "k") == 0)
            picflag = 1;
        else if (std::strcmp(a, "K") == 0)
            picflag = 2;
        break;
    case 'a':
        if (std::strcmp(a, "utopar") == 0)
            autopar = 1;
        else if (*a == '\0')
            err_dump = 1;
        else
            ac_uerr(E_BAD_SMALL_A_OPT, 0);
        break;
    case 'b': invoked_via_acc = 1; break;
    case 'd': option_d(a); break;
    case 'e': option_e(a); break;
    case 'E':
    case 'P': pponly = 1; break;
    case 'F': fragmentflag = 1; break;
    case 'f': option_f(a, argv); break;
    case 'g': da_glob_option = a; break;
    case 'L': option_L(a); break;
    case 'n':
        if (std::strcmp(a, "oglobal") == 0)
            noglobal_flag = 1;
        else
            ac_uerr(E_BAD_SMALL_N_OPT, 0);
        break;
    case 'o': outfile_name = a; break;
    case 'O':
        // Only the first character is read, so "3x" means level 3. A missing or unknown level
        // warns and becomes 2.
        if (a[0] >= '0' && a[0] <= '5') {
            optimization_level = a[0] - '0';
        } else {
            ac_werr(E_BAD_O_OPT, 0);
            optimization_level = 2;
        }
        break;
    case 'Q':
        if (std::strcmp(a, "y") == 0)
            ident_flag = 1;
        else if (std::strcmp(a, "n") == 0)
            ident_flag = 0;
        else
            ac_uerr(E_BAD_SMALL_Q_OPT, 0);
        break;
    case 'r': ir_filename = a; break;
    case 's':
        if (std::strcmp(a, "trconst") == 0)
            stringconst = 1;
        else if (std::strcmp(a, "ingle") == 0)
            fsingleflag = 1;
        else if (std::strcmp(a, "promote") == 0)
            float_return_double_flag = 1;
        else if (a[0] == 'b')
            cb_flag = 1;
        else
            ac_uerr(E_BAD_SMALL_S_OPT, 0);
        break;
    case 't':
        if (std::strcmp(a, "ransition") == 0)
            transition_flag = 1;
        break;
    case 'V': std::fprintf(stderr, "cpass: %s\n", cpl_rel); break;
    case 'v': ++verbose; break;
    case 'w': suppress_all_warnings(); break;
    case 'x': option_x(a); break;
    case 'X': option_X(a); break;
    case 'y': option_y(a); break;
    default: break;  // -c, -i, -N, -p and the preprocessor's letters
    }
}

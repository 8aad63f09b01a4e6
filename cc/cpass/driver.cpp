// One run of cpass: catalogue and diagnostics, options (each also handed to the preprocessor),
// outputs, parse, finish, hand-over to the code generator.
#include "driver.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "acgram.h"
#include "cb_enter.h"
#include "code.h"
#include "codegen/back_end.h"
#include "codegen/sd.h"
#include "cpass_msgs.h"
#include "err.h"
#include "gen_prefix.h"
#include "i18n.h"
#include "makestate.h"
#include "wsk_file.h"
#include "mpass/mpass.h"
#include "mpass/pp.h"
#include "options.h"
#include "opst.h"
#include "quarn.h"
#include "regs.h"
#include "sharp.h"
#include "stabdebug.h"
#include "sym.h"
#include "trees.h"
#include "types.h"

// Takes one compilation from the command line to the exit status. cpass_main sets up messages,
// then calls cpass_options, cpass_parse and cpass_finish in that order; they share the globals
// below, and their results are combined so that any failure gives 2. Output goes either to an IR
// file or, with useQuarn, to the code generator, which may run beside the parse. Fatal errors
// leave through earlyexit, which also removes an IR file that is not to be kept. ir_filename must
// not change once the signal handlers are installed, as they hold a pointer into it.
std::string rundir;
int errlev = 0;
const char *error_line_separator = "line %d";
const char *help_cat = "KTRX_QDEV_ZC_cpass.error_help.sdl";
const char *cpl_rel = "Forgebay Compilers 5.0 98/12/15 C 5.0";
int pponly = 0;
int useQuarn = 0;
std::string outfile_name;
const char ir_defoutname[] = "ir.out";  // the IR file without -r
std::string ir_filename = ir_defoutname;
FILE *ir_output = nullptr;
std::string curr_wd;
int sdHandle = 0;
int yargc = 0;
char *yargv[max_yargs];
const char *cb_program_name = "cpass";

namespace {
std::string source_name;
void (*fpefunc)() = nullptr;
// The IR file the signal handler removes (-xP, -xe); set before the handlers are installed.
const char *volatile signal_unlink_name = nullptr;

// In these modes the IR file is still opened like any other and then deleted, at the normal end,
// on an early exit or by a signal.
bool removes_ir_file() { return prot_flag || syntax_only; }

// A null ir_output means there is nothing to remove, so a second call does nothing, and the
// closing step of cpass_main is skipped too.
void remove_ir_file()
{
    if (ir_output) {
        std::fclose(ir_output);
        ir_output = nullptr;
        wsk_remove_output(ir_filename.c_str());
    }
}

extern "C" void on_signal(int sig)
{
    // Only async-signal-safe calls here.
    const char *name = signal_unlink_name;
    // Null when the file is to be kept, and again once cpass_finish has taken over the removal.
    if (name)
        wsk_remove_output(name);
    // Leaves without flushing stdio or running exit handlers, neither of which is allowed in a
    // signal handler. The status is the signal number, 2 for SIGINT.
    _exit(sig);
}

// Handles an arithmetic trap, first through the hook set by save_fpefunc if there is one. Should
// the hook return, earlyexit still ends the run, because going back would repeat the faulting
// instruction.
extern "C" void on_fpe(int sig)
{
    if (fpefunc) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
            struct sigaction sa {};
            sa.sa_handler = on_fpe;
            sigemptyset(&sa.sa_mask);
            sigaction(sig, &sa, nullptr);
        }
        fpefunc();
    } else {
        ac_uerr(E_FP_CONST_CAUSE_EXCEPT, 0);
    }
    earlyexit(10);
}

void install_signals()
{
    // Needs an open file, so that a signal cannot delete a file this run did not create.
    if (removes_ir_file() && ir_output)
        signal_unlink_name = ir_filename.c_str();
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) {
        struct sigaction old;
        // A signal ignored by the parent stays ignored, as SIGHUP is under nohup.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
    struct sigaction sa {};
    sa.sa_handler = on_fpe;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGFPE, &sa, nullptr);
}

void find_working_directory()
{
    if (!curr_wd.empty())
        return;
    // Tries buffers of 256 bytes up to 16384, doubling each time. Only ERANGE, a buffer too small,
    // is worth another try; any other error ends the search.
    for (std::size_t size = 256; size < 32768; size *= 2) {
        std::vector<char> buf(size);
        if (getcwd(buf.data(), size)) {
            curr_wd = buf.data();
            return;
        }
        if (errno != ERANGE)
            break;
    }
    ac_cerr(E_CANT_FIND_DIR);
}

// operator new calls this when memory runs out. Reporting may itself need memory and lead back
// here, so the second time a fixed text is written directly and the process ends without cleaning
// up.
void out_of_memory()
{
    static bool reported = false;
    if (reported) {
        static const char text[] = "Out of memory\n";
        ssize_t r = write(STDERR_FILENO, text, sizeof text - 1);
        (void)r;
        _exit(10);
    }
    reported = true;
    ac_cerr(E_OUT_OF_MEMORY);
}

void early_exit_hook(int status) { earlyexit(status); }
const char *current_file_hook() { return fl_curname(); }

// quarn runs beside the parse unless the front end traces its own work on standard error,
// where the order of both sides' lines would change.
bool back_end_beside()
{
    return useQuarn && nerrors == 0 && !s1debug && !ir_debug && !(pp_flags & pp_listincl);
}
}

// The back end is dealt with first, then both streams are flushed and an unwanted IR file is
// removed, since nothing after this call will run.
void earlyexit(int status)
{
    back_end_before_exit();
    std::fflush(stdout);
    std::fflush(stderr);
    if (removes_ir_file())
        remove_ir_file();
    std::exit(status);
}

void save_fpefunc(void (*fn)()) { fpefunc = fn; }

// Must run before anything can report an error: the hooks lead a fatal message to earlyexit and
// drain the back end before a message is shown.
void cpass_diag_setup()
{
    cpass_msgs_install();
    diag_hooks h;
    h.early_exit = early_exit_hook;
    h.current_file = current_file_hook;
    h.before_message = back_end_drain;
    diag_set_hooks(h);
}

int cpass_options(int argc, char **argv)
{
    // The leading plus makes getopt stop at the first operand instead of moving operands to the
    // end, so the loop below meets options and file names in the order written.
    std::string optstring = "+1:2:a:bc:d:e:f:Fg:i:L:n:N:o:O:pQ:r:s:t:Vwx:X:vy:";
    std::string pp = pp_optstring();
    // The first test keeps the unsigned subtraction from wrapping. The joined string may have at
    // most 511 characters: 500 and 12 are refused, 500 and 11 pass.
    if (optstring.size() >= 512 || pp.size() >= 512 - optstring.size())
        ac_cerror("args overflowed");
    optstring += pp;

    pp_init(argv[0], sh_proc);
    opterr = 0;
    while (optind < argc) {
        int c = getopt(argc, argv, optstring.c_str());
        if (c == -1) {
            // getopt may itself have stepped over a final "--", leaving no operand. Otherwise the
            // operand goes to the preprocessor, and stepping past it lets options after a file
            // name be read.
            if (optind >= argc)
                break;
            pp_opt(-1, argv[optind]);
            ++optind;
            continue;
        }
        if (c == '?' || c == ':')
            continue;
        cpass_option(c, optarg, argv);
        pp_opt(c, optarg);
    }

    // Messages were started in cpass_main before the options were read, so a level given there
    // needs a restart.
    if (errlev_given) {
        error_done();
        error_init2(errlev, error_line_separator, rundir.c_str(), help_cat, get_msg(DEFAULT_HTML_LINK));
    }
    if (dvx_flag > 0 && optimization_level >= 2)
        ++opt_debug;
    if (cb_flag)
        cb_enable_xrcleanup(argv[0]);
    if (dvx_flag > 0 && optimization_level == 0 && !noglobal_flag && !da_glob_prefix) {
        da_glob_prefix = generate_prefix();
        globalize_flag = 1;
    }
    // A null operand tells the preprocessor that the arguments are finished; the current file name
    // is asked for only after that.
    pp_opt(-1, nullptr);
    const char *name = fl_curname();
    source_name = name ? name : "";
    if (prot_flag)
        change_output();
    find_working_directory();
    if (!useQuarn && !pponly) {
        ir_output = std::fopen(ir_filename.c_str(), "w");
        if (!ir_output)
            ac_cerr(E_CANT_OPEN_IR_FILE, ir_filename.c_str());
    }
    if (useQuarn && nerrors == 0)
        yInit(yargc, yargv);
    sdHandle = sdOpen(useQuarn && outfile_name.empty() ? nullptr : stdout);
    // Preprocessing alone needs neither the signal handlers nor the parser's tables, so it stops
    // here.
    if (pponly)
        return 0;
    if (back_end_beside())
        back_end_start();
    install_signals();
    mkdope();
    tt_init();
    if (version != 9 && !CCflag) {
        db_s_file(source_name.c_str());
        cg_filename(source_name.c_str());
        er_filename(source_name.c_str(), 1);
        cg_begfile();
    }
    return 0;
}

int cpass_parse()
{
    if (pponly) {
        lx_input();
        return fl_numerrors();
    }
    int r = yyparse();
    // Stopped after a failed parse too, before the result is decided. The result is 1 for a syntax
    // or compile error and 2 when only the preprocessor counted errors.
    back_end_stop();
    if (r != 0 || nerrors != 0)
        return 1;
    return fl_numerrors() ? 2 : 0;
}

int cpass_finish()
{
    std::string ident = std::string("cpass: ") + cpl_rel;
    if (pponly) {
        if (ident_flag)
            std::printf("#ident \"%s\"\n", ident.c_str());
        pp_cleanup();
        return fl_numerrors() ? 1 : 0;
    }
    // the release's ident comes before the data that the end of file scope writes
    if (ident_flag)
        cg_ident(ident.c_str());
    sy_clear(0);
    if (removes_ir_file()) {
        // Cleared before the removal, so that a later signal does not delete a file of that name
        // again.
        signal_unlink_name = nullptr;
        remove_ir_file();
    }
    if (cb_flag)
        cb_enter_pop_file();
    db_e_file();
    if (nerrors)
        return 1;
    t1check();
    return 0;
}

int cpass_main(int argc, char **argv)
{
    // Set first, so that the allocations below are already covered.
    std::set_new_handler(out_of_memory);
    const char *arg0 = argc > 0 && argv[0] ? argv[0] : "cpass";
    const char *slash = std::strrchr(arg0, '/');
    // "/opt/bin/cpass" gives "/opt/bin"; a name without a slash gives ".".
    rundir = slash ? std::string(arg0, slash - arg0) : std::string(".");

    cpass_diag_setup();
    i18n_init(rundir.c_str());
    std::setlocale(LC_ALL, "C");
    // Only the messages follow the user's environment; the rest, such as the decimal point, stays
    // with the C locale.
    std::setlocale(LC_MESSAGES, "");
    error_line_separator = get_msg(ERROR_LINE_SEP);
    error_init2(errlev, error_line_separator, rundir.c_str(), help_cat, get_msg(DEFAULT_HTML_LINK));

    int status = cpass_options(argc, argv);
    regvar_init();
    // The finish runs even after a failed parse, as it also removes the IR file. The combined
    // value matters only as zero or not: 1 and 2 may add up to 3.
    status |= cpass_parse();
    status |= cpass_finish();
    if (status == 0)
        nqr_makestate_cpp_done(source_name.c_str());
    sdClose(sdHandle, nerrors);
    // the assembly text is buffered: a full device shows only when it is flushed
    if (!pponly && ((std::fflush(stdout) != 0) | (std::ferror(stdout) != 0)))
        ac_cerr(E_TMPFILE_FILE_SYSTEM_FULL);
    // A write that failed earlier leaves only the error indicator: closing alone may succeed.
    if (!outfile_name.empty() && ((std::fflush(stdout) != 0) | (std::ferror(stdout) != 0) |
                                  (std::fclose(stdout) != 0))) {
        // Standard output may already be closed, so the run ends here, before the code generator's
        // closing steps.
        ac_uerr(E_FCLOSE_ERR, 0);
        std::fflush(stderr);
        std::exit(2);
    }
    if (useQuarn && status == 0) {
        if (!outfile_name.empty())
            ySideDoor(outfile_name.c_str());
        yShutDown();
    }
    if (ir_output) {
        // the IR file's stream is buffered: a full device shows only when it is flushed
        errno = 0;
        // The single bar makes both checks run, and the file is closed whatever they find. If an
        // earlier write failed and errno is still 0, the message falls back to EIO.
        bool failed = (std::fflush(ir_output) != 0) | (std::ferror(ir_output) != 0);
        failed |= std::fclose(ir_output) != 0;
        ir_output = nullptr;
        if (failed)
            ac_cerror("write_irfile: %s\n", std::strerror(errno ? errno : EIO));
    }
    error_done();
    i18n_fini();
    return status ? 2 : 0;
}

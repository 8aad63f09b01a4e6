/*
 * Carries out one complete lint run: it sets up the diagnostics, clears the previous run's state,
 * reads the options, loads and analyses the inputs and prints the stored messages. A fatal exit
 * throws Lint_exit through gotoL_endmain; lintpass_run catches it, keeps its status and still
 * prints what was collected. Signal handlers are in place only during the run: an interrupt or a
 * fault signal sent by a process is noted for the next check_signals, while a real fault is
 * reported from the handler and ends the process.
 */
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "cpass_msgs.h"
#include "err.h"
#include "err_print.h"
#include "filetab.h"
#include "i18n.h"
#include "lint_types.h"
#include "lintpass.h"
#include "lncall.h"
#include "lncheck.h"
#include "lnload.h"
#include "msgbuf.h"
#include "lnanalyz.h"
#include "lsym.h"
#include "opst.h"
#include "sym.h"
#include "types.h"

Lint_options lint_opts;

namespace {
volatile std::sig_atomic_t pending_signal = 0;  // a signal noted while the run blocks
bool install_handlers = true;

const char *help_cat = "lint.help";

const char *fault_name(int sig)
{
    switch (sig) {
    case SIGBUS: return "Bus Error";
    case SIGSEGV: return "Segmentation Fault";
    case SIGFPE: return "Arithmetic Exception";
    default: return "Illegal Instruction";
    }
}

void write_stderr(const char *text) { (void)!write(2, text, std::strlen(text)); }

// Uses only calls that are allowed in a signal handler, since the state of stdio and the heap is
// unknown after a fault.
void last_resort(int sig)
{
    std::signal(sig, SIG_DFL);
    write_stderr("Internal Error -- Please report this bug\n\n");
    _exit(3);
}

void arm_last_resort()
{
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        std::signal(sig, last_resort);
}

// The report of an internal error; the run ends with status 3.
void report_fault(int sig)
{
    // Once the stored messages have been printed, a newly stored one would not be shown, so the
    // report goes straight to standard error.
    if (lint_opts.cl_opt[0] & CL_PRINTED) {
        std::fprintf(stderr, "Internal Error (%s) -- Please report this bug\n", fault_name(sig));
        std::fflush(stderr);
        _exit(3);
    }
    msg_put_err_new(E_F_INT_ERR, "0", "s", fault_name(sig), nullptr);
}

void fault_handler(int sig, siginfo_t *info, void *)
{
    // From here on a fault signal goes to last_resort, so a second one does not enter this handler
    // again.
    arm_last_resort();
    if (info->si_code <= 0) {
        // Sent by another process: handled where the run next looks.
        pending_signal = sig;
        return;
    }
    // A real fault cannot be returned to: the report is printed from here.
    report_fault(sig);
    // Set only after report_fault, which would otherwise bypass the message store and exit before
    // the collected messages are printed.
    lint_opts.cl_opt[0] |= CL_PRINTED;
    msg_print_allsort();
    std::fflush(stdout);
    _exit(3);
}

void interrupt_handler(int sig)
{
    // The default action is back after the first interrupt, so a second one ends the process even
    // if the run never reaches check_signals.
    std::signal(sig, SIG_DFL);
    pending_signal = sig;
}

// Installs the handlers when made and puts the five earlier actions back when destroyed, on early
// returns and exceptions too.
struct Saved_signals {
    struct sigaction old[5];
    const int sigs[5] = {SIGINT, SIGSEGV, SIGBUS, SIGILL, SIGFPE};
    Saved_signals()
    {
        struct sigaction sa {};
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_SIGINFO;
        sa.sa_sigaction = fault_handler;
        sigaction(SIGINT, nullptr, &old[0]);
        // An interrupt that the caller had set to be ignored stays ignored.
        if (old[0].sa_handler != SIG_IGN) {
            struct sigaction si {};
            sigemptyset(&si.sa_mask);
            si.sa_handler = interrupt_handler;
            sigaction(SIGINT, &si, nullptr);
        }
        for (int i = 1; i < 5; ++i)
            sigaction(sigs[i], &sa, &old[i]);
    }
    ~Saved_signals()
    {
        for (int i = 0; i < 5; ++i)
            sigaction(sigs[i], &old[i], nullptr);
    }
};

}

// Where the run looks for a noted signal.
void check_signals()
{
    // Call this only under lintpass_run's try blocks: a noted signal leaves by a Lint_exit with
    // status 3, and a fault signal stores its report first.
    int sig = pending_signal;
    if (sig == 0)
        return;
    pending_signal = 0;
    if (sig != SIGINT)
        report_fault(sig);
    gotoL_endmain(3);
}

namespace {
void early_exit_hook(int status) { gotoL_endmain(status); }
const char *no_file() { return ""; }
int no_line() { return 0; }
void bad_tag_hook(const char *tag) { msg_put_warn_new(E_BAD_MESSAGE_TAG, "0", "s", tag, nullptr); }
void bad_e_hook() { msg_put_err_new(E_BAD_SMALL_E_OPT, "0", nullptr); }
void cannot_recover_hook() { msg_put_err_new(E_CANNOT_RECOVER, "!L", nullptr); }

void install_diagnostics()
{
    cpass_msgs_install();
    diag_hooks h;
    h.early_exit = early_exit_hook;
    h.current_file = no_file;
    h.current_line = no_line;
    h.bad_tag = bad_tag_hook;
    h.bad_e_option = bad_e_hook;
    h.cannot_recover = cannot_recover_hook;
    diag_set_hooks(h);
}

// Several runs can follow each other in one process, so the options, messages, counters, file
// table and noted signal of the last run are cleared before the options are read.
void reset_run()
{
    lint_opts = Lint_options{};
    msg_reset();
    msg_switch_parse("rron=%all,%warn");
    nerrors = 0;
    display_the_tags = 0;
    pending_signal = 0;
    fl_init();
    ln_reset();
    lntt_init(lntt_default, 18);
}

void init_clintpass()
{
    mkdope();
    version = lint_opts.version ? lint_opts.version : 2;
    tt_init();
    chk_fmtinit();
    st_lookup("main");
    st_lookup(".init");
}

// Running out of memory in F is the fatal error "Out of memory" (a Lint_exit with status 10).
template <class F> void out_of_memory_is_fatal(F f)
{
    try {
        f();
    } catch (const std::bad_alloc &) {
        ac_cerr(E_OUT_OF_MEMORY);
    }
}

void run_passes()
{
    for (int n : {E_CONV_TO_DOUBLE_OUT_OF_RANGE, E_CONV_TO_FLOAT_OUT_OF_RANGE, E_CONV_DOUBLE_INTEGRAL_OUT_RNGE})
        msg_suppress_by_errnum(n);
    init_clintpass();
    take_ln_files();
    if (!lint_opts.library) {
        // The analysis gets main's symbol only when main is found and its entry has a unit above
        // 0; otherwise it gets 0, for no main.
        int main_sym = find_extname(st_lookup("main"), false);
        Global_Analyz(main_sym && sy_entry(main_sym).unit > 0 ? main_sym : 0);
    }
    intermodule_analyz();
}
}

void gotoL_endmain(int status) { throw Lint_exit{status}; }

void lintpass_signal_handlers(bool install) { install_handlers = install; }

int lintpass_run(int argc, char **argv)
{
    install_diagnostics();
    reset_run();
    std::string arg0 = argc > 0 ? argv[0] : "";
    // The directory part of argv[0], or "." when it has no slash: "/opt/bin/lint" gives
    // "/opt/bin".
    std::size_t slash = arg0.rfind('/');
    std::string rundir = slash == std::string::npos ? "." : arg0.substr(0, slash);
    i18n_init(rundir.c_str());
    std::string separator = get_msg(ERROR_LINE_SEP);
    error_init2(0, separator.c_str(), rundir.c_str(), help_cat, get_msg(DEFAULT_HTML_LINK));
    int status = 0;
    {
        std::unique_ptr<Saved_signals> signals;
        if (install_handlers)
            signals = std::make_unique<Saved_signals>();
        try {
            lint_read_options(argc, argv);
            // The first error_init2 ran before the options were known; an error level or column
            // positions need it closed and opened again with the new settings.
            if (lint_opts.errlev != 0 || lint_opts.position_column) {
                error_done();
                if (lint_opts.position_column)
                    separator = get_msg(ERROR_LINE_SEP_WITH_POS);
                error_init2(lint_opts.errlev, separator.c_str(), rundir.c_str(), help_cat,
                            get_msg(DEFAULT_HTML_LINK));
            }
            // Without input files nothing is analysed or printed; the status only tells whether an
            // option was refused.
            if (lint_opts.inputs.empty()) {
                error_done();
                i18n_fini();
                return lint_opts.bad_option ? 1 : 0;
            }
            out_of_memory_is_fatal(run_passes);
        } catch (const Lint_exit &e) {
            status = e.status;
        }
        try {
            if (!(lint_opts.cl_opt[0] & CL_PRINTED)) {
                // Set before printing, so that a fault signal noted during the printing is
                // reported on standard error and not added to the messages being printed.
                lint_opts.cl_opt[0] |= CL_PRINTED;
                out_of_memory_is_fatal(msg_print_allsort);
            }
        } catch (const Lint_exit &e) {
            status = e.status;
        }
    }
    // A refused option word is ignored for the run, yet the run is not a success.
    if (status == 0 && lint_opts.bad_option)
        status = 1;
    std::fflush(stdout);
    error_done();
    i18n_fini();
    return status;
}

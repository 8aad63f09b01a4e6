// workspace updatenames: rebuilds name tables and makes copied s-files unique.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ws_cmds.h"
#include "ws_names.h"
#include "wsk_history.h"
#include "wsk_updatenames.h"

namespace {

// Signal handlers receive only the signal number, so they find the job to clean up here. Null
// means there is nothing to clean up.
Wsk_ws_updatenames *running_job = nullptr;

void on_exit_signal(int sig)
{
    if (running_job)
        running_job->clean_up(sig);
    // Leaves at once, without running destructors or exit handlers over state that the signal may
    // have interrupted halfway.
    std::_Exit(1);
}

void on_fault_signal(int sig)
{
    if (running_job)
        running_job->clean_up(sig);
    ::signal(sig, SIG_DFL);
    // Ends through SIGABRT rather than with an exit status, so that a core dump can be left where
    // the system permits one.
    std::abort();
}

// Ties the handlers to a scope: every return from ws_updatenames() resets the signals to their
// default action, not to handlers set earlier.
struct Job_signals {
    explicit Job_signals(Wsk_ws_updatenames *job)
    {
        running_job = job;
        for (int s : {SIGHUP, SIGINT, SIGPIPE, SIGTERM})
            ::signal(s, on_exit_signal);
        for (int s : {SIGQUIT, SIGILL, SIGTRAP, SIGFPE, SIGBUS, SIGSEGV, SIGSYS})
            ::signal(s, on_fault_signal);
    }
    ~Job_signals()
    {
        // The handlers go before the pointer is cleared, so a signal in between takes its default
        // action.
        for (int s : {SIGHUP, SIGINT, SIGPIPE, SIGTERM, SIGQUIT, SIGILL, SIGTRAP, SIGFPE, SIGBUS, SIGSEGV, SIGSYS})
            ::signal(s, SIG_DFL);
        running_job = nullptr;
    }
};

}  // namespace

Wsk_errp ws_updatenames(Wsk_cmdvect *entry, int argc, char **argv)
{
    int histories = 0;
    optind = 1;
    for (int ch; (ch = getopt(argc, argv, "z")) != -1;) {
        if (ch == 'z')
            histories = 1;
        else
            ws_usage_exit(entry);
    }
    Ws_program &prog = ws_program();
    Wsk_ws_updatenames job;
    job.set_update_histories(histories);
    job.set_args(prog.argc, prog.argv);
    // Declared after the job and so destroyed before it: no handler can reach a destroyed job.
    Job_signals signals(&job);

    if (optind >= argc) {
        std::unique_ptr<Wsk_workspace> ws;
        if (Wsk_errp e = ws_default_existing_ws(ws))
            return e;
        job.set_ws(ws.get());
        if (Wsk_errp e = job.lock_and_update())
            return e;
        prog.logging_ws = std::move(ws);
        return nullptr;
    }
    std::vector<std::string> names(argv + optind, argv + argc);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names.size() > 1) {
            if (i > 0)
                std::printf("\n");
            std::printf("%s:\n", names[i].c_str());
        }
        std::unique_ptr<Wsk_workspace> ws;
        Wsk_errp e = ws_existing_ws(names[i].c_str(), ws);
        if (!e) {
            job.set_ws(ws.get());
            e = job.lock_and_update();
            int status = e ? 1 : 0;
            // Each named workspace gets its own log entry with its own status, 1 for an error; the
            // default workspace is handed to the program object instead.
            Wsk_cmdlog log(prog.argc, prog.argv);
            ws->write_cmdlog(&log, status);
        }
        ws_print_error(std::move(e));
    }
    return nullptr;
}

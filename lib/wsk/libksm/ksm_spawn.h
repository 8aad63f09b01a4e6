// Starting a program with its standard input, output or error on a given descriptor, in a given
// directory, under the user's mask (used by the event mail and the copy of a moved tree).
#pragma once
#include <sys/types.h>

#include "wsk_err.h"

struct Ksm_spawn {
    const char *path;        // program; searched along PATH when it holds no "/"
    char *const *argv;       // null-terminated
    int stdin_fd = -1;       // -1: inherited
    int stdout_fd = -1;      // -1: inherited
    int stderr_fd = -1;      // -1: inherited
    const char *cwd = nullptr;
    bool own_group = false;  // the child leads a process group of its own, which is ended with it
};

// Starts the child; *PID receives its id. Errors 1032 (fork). A child that cannot change
// directory or execute the program reports on standard error and exits 127.
Wsk_errp ksm_spawn(const Ksm_spawn &req, pid_t *pid);
// Waits for PID; the status decoded as wsk_decode_wait does (exit 127: 1028). Once the
// wake-up is raised (a Wsk_signal_note noted a signal, before the wait or during it), the
// child (its group, when it leads one) is sent a terminate, and a kill when it has not
// ended 5 seconds later.
Wsk_errp ksm_wait(pid_t pid, const char *path, char *const *argv);
// The wait of ksm_wait: false (errno set) when PID cannot be waited for.
bool ksm_reap(pid_t pid, int *status);
// The same for a child that runs COMMAND through /bin/sh: decoded as wsk_decode_sh_wait.
Wsk_errp ksm_wait_shell(pid_t pid, const char *command);

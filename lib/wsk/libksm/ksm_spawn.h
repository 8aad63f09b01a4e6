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
};

// Starts the child; *PID receives its id. Errors 1032 (fork). A child that cannot change
// directory or execute the program reports on standard error and exits 127.
Wsk_errp ksm_spawn(const Ksm_spawn &req, pid_t *pid);
// Waits for PID; the status decoded as wsk_decode_wait does (exit 127: 1028). Once a
// Wsk_signal_note has noted a signal, the child is sent a terminate first.
Wsk_errp ksm_wait(pid_t pid, const char *path, char *const *argv);

// Finding the SCCS commands (get, prs, admin, delta, ...) and running their checks.
#pragma once
#include "wsk_err.h"

// Full path of the SCCS command PROG into OUT (1024 bytes): a program of the suite or PATH
// (wsk_find_executable), else the configured SCCS directory; error 2025 when found nowhere.
Wsk_errp wsk_find_sccs_program(const char *prog, char *out);

// How a check of an s-file by an SCCS command ended.
enum class Wsk_sccs_check { passed, failed, gave_up };
// Runs ARGV (ARGV[0] found along PATH unless it names a path; its output thrown away) and
// waits at most SECONDS for it: passed when it exits 0, failed when it does not or cannot be
// started, gave_up (killed) when it takes longer, as a check held up by a lock does.
Wsk_sccs_check wsk_run_sccs_check(char *const argv[], int seconds);

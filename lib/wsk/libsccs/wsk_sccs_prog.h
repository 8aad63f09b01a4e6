// Finding the SCCS commands (get, prs, admin, delta, ...).
#pragma once
#include "wsk_err.h"

// Full path of the SCCS command PROG into OUT (1024 bytes): a program of the suite or PATH
// (wsk_find_executable), else the configured SCCS directory; error 2025 when found nowhere.
Wsk_errp wsk_find_sccs_program(const char *prog, char *out);

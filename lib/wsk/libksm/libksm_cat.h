// The workspace library's catalogue "libksm_1", set 1.
#pragma once
#include "libksm_msgs.h"

// Opens the catalogue when NLSPATH is set (result 0, even when no catalogue file is found);
// otherwise prints "Internal error: Set NLSPATH before opening catalogue file\n" and returns 1.
int libksm_init();
void libksm_fini();
// Text of message NUMBER, a name of libksm_name (KSM_USAGE): the catalogue's, else the
// default of libksm.msgtab.
const char *libksm_text(int number);
// "<command>: Could not determine current directory.\n" on standard error.
void libksm_print_cwd_error();

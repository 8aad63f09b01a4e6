// The s-file library's catalogue "libsccs_1", set 1.
#pragma once
#include "libsccs_msgs.h"

// Opens the catalogue when NLSPATH is set and returns false; otherwise prints
// "libsccs Internal error: Set NLSPATH before opening catalogue file\n" and returns true.
bool libsccs_init();
void libsccs_fini();
// Text of s-file library message NUMBER, a name of libsccs_name (SCCS_FILE_CORRUPTED): the catalogue's,
// else the default of libsccs.msgtab.
const char *libsccs_text(int number);

// The snapshot-file library's catalogue "libsnt_1", set 1.
#pragma once
#include "libsnt_msgs.h"

// Opens the catalogue when NLSPATH is set and returns false; otherwise prints
// "Internal error: Set NLSPATH before opening catalogue file\n" and returns true.
bool libsnt_init();
void libsnt_fini();
// Text of message NUMBER: the catalogue's, else the default of libsnt.msgtab.
const char *libsnt_text(libsnt_name number);

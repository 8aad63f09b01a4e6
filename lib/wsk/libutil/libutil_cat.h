// The utility layer's catalogue "libutil_1", set 1.
#pragma once
#include "libutil_msgs.h"
#include "msgcat.h"

// The catalogue every utility text is looked up in (open from libutil_init to libutil_fini).
extern Wsk_catalogue libutil_catd;

// Opens the catalogue when NLSPATH is set (result 0); otherwise prints
// "Internal error: Set NLSPATH before opening catalogue file\n" and returns 1.
int libutil_init();
void libutil_fini();
// Text of utility message NUMBER, a name of libutil_name (UTIL_WAITPID_FAILED): the catalogue's,
// else the default of libutil.msgtab.
const char *libutil_text(int number);

// The job-message library's catalogue "libpubhvbi18n_1", set 1.
#pragma once
#include "libpubhvbi18n_msgs.h"
#include "msgcat.h"

extern Wsk_catalogue libpubhvbi18n_catd;

// Opens the catalogue when NLSPATH is set (result 0); otherwise prints
// "Internal error: Set NLSPATH before opening catalogue file\n" on standard error and returns 1.
int libpubhvbi18n_init();
void libpubhvbi18n_fini();
// Text NUMBER: the catalogue's, else the built-in default.
const char *libpubhvbi18n_text(int number);

/*
 * Keeps one catalogue for all utility texts; a look-up before opening or after closing yields the
 * built-in default.
 */
#include "libutil_cat.h"


#include "libutil_msgs.h"
#include "msgcat.h"

Wsk_catalogue libutil_catd;

int libutil_init() { return libutil_catd.open_when_nlspath_set(libutil_catalogue_name); }

void libutil_fini() { libutil_catd.close(); }

const char *libutil_text(int number)
{
    return libutil_catd.text(libutil_catalogue_set, number, libutil_default(number));
}

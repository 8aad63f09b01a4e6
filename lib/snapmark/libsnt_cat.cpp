/*
 * Keeps one message catalogue, built on first use, that the open, lookup and close functions below
 * share.
 */
#include "libsnt_cat.h"

#include "msgcat.h"

namespace {
Wsk_catalogue &catalogue()
{
    static Wsk_catalogue cat;
    return cat;
}
}

bool libsnt_init() { return catalogue().open_when_nlspath_set(libsnt_catalogue_name) != 0; }

void libsnt_fini() { catalogue().close(); }

const char *libsnt_text(libsnt_name number)
{
    return catalogue().text(libsnt_catalogue_set, number, libsnt_default(number));
}

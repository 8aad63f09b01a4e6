/*
 * Binds the utility layer's texts to one catalogue object, built on first use; look-ups before
 * libutil_init give the defaults.
 */
#include "libutil_cat.h"


#include "libutil_msgs.h"
#include "msgcat.h"

namespace {
Wsk_catalogue &catalogue()
{
    static Wsk_catalogue cat;
    return cat;
}
}

int libutil_init() { return catalogue().open_when_nlspath_set(libutil_catalogue_name); }

void libutil_fini() { catalogue().close(); }

const char *libutil_text(int number)
{
    return catalogue().text(libutil_catalogue_set, number, libutil_default(number));
}

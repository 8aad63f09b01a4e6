/*
 * Keeps the s-file library's single message catalogue, created on first use and shared by opening,
 * closing and look-up; each look-up passes along the built-in default text.
 */
#include "libsccs_cat.h"


#include "libsccs_msgs.h"
#include "msgcat.h"

namespace {
Wsk_catalogue &catalogue()
{
    static Wsk_catalogue cat;
    return cat;
}
}

bool libsccs_init()
{
    return catalogue().open_when_nlspath_set(
               libsccs_catalogue_name, "libsccs Internal error: Set NLSPATH before opening catalogue file\n") != 0;
}

void libsccs_fini() { catalogue().close(); }

const char *libsccs_text(int number)
{
    return catalogue().text(libsccs_catalogue_set, number, libsccs_default(number));
}

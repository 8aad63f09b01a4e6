#include "libsccs_cat.h"

#include <cstdio>
#include <cstdlib>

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
    if (!std::getenv("NLSPATH")) {
        std::fputs("libsccs Internal error: Set NLSPATH before opening catalogue file\n", stderr);
        return true;
    }
    catalogue().open(libsccs_catalogue_name);
    return false;
}

void libsccs_fini() { catalogue().close(); }

const char *libsccs_text(int number)
{
    return catalogue().text(libsccs_catalogue_set, number, libsccs_default(number));
}

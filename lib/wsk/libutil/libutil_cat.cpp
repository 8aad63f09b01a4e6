#include "libutil_cat.h"

#include <cstdio>
#include <cstdlib>

#include "libutil_msgs.h"
#include "msgcat.h"

namespace {
Wsk_catalogue &catalogue()
{
    static Wsk_catalogue cat;
    return cat;
}
}

int libutil_init()
{
    if (!std::getenv("NLSPATH")) {
        std::fputs("Internal error: Set NLSPATH before opening catalogue file\n", stderr);
        return 1;
    }
    catalogue().open(libutil_catalogue_name);
    return 0;
}

void libutil_fini() { catalogue().close(); }

const char *libutil_text(int number)
{
    return catalogue().text(libutil_catalogue_set, number, libutil_default(number));
}

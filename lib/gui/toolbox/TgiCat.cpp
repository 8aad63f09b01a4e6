/*
 * Supplies the tool box's texts from a message catalogue held in one file-wide handle, and falls
 * back on the built-in text while the catalogue is closed or lacks the message.
 */
#include <nl_types.h>

#include <cstdio>

#include "TgiToolbox.h"
#include "tgi_msgs.h"

namespace {
// catopen returns this same value when it fails, so after a failed open the next init tries again.
const nl_catd closed = reinterpret_cast<nl_catd>(-1);
nl_catd libTgitoolboxCat = closed;
}  // namespace

void libTgitoolboxInit()
{
    if (libTgitoolboxCat == closed)
        libTgitoolboxCat = catopen(tgi_catalogue_name, NL_CAT_LOCALE);
}

void libTgitoolboxFini()
{
    if (libTgitoolboxCat == closed)
        return;
    if (catclose(libTgitoolboxCat) != 0) {
        std::printf("%s\n", Tgi_cat_text(tgi_set_errors, MSG_CANT_CLOSE));
        return;
    }
    libTgitoolboxCat = closed;
}

const char *Tgi_cat_text(int set, int number)
{
    const char *dflt = tgi_default(set, number);
    return libTgitoolboxCat == closed ? dflt : catgets(libTgitoolboxCat, set, number, dflt);
}

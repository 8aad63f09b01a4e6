#include "DwCat.h"

namespace {
const nl_catd closed = reinterpret_cast<nl_catd>(-1);
nl_catd catalogue = closed;
}

void libDwWidgetsInit()
{
    if (catalogue == closed)
        catalogue = catopen(dw_catalogue_name, NL_CAT_LOCALE);
}

void libDwWidgetsFini()
{
    if (catalogue != closed)
        catclose(catalogue);
    catalogue = closed;
}

nl_catd GetDwWidgetsCat() { return catalogue; }

const char *DwCatText(int set, int number)
{
    const char *dflt = dw_default(set, number);
    return catalogue == closed ? dflt : catgets(catalogue, set, number, dflt);
}

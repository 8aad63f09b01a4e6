/*
 * Holds the library's single catalogue handle, which libDwWidgetsInit opens, libDwWidgetsFini
 * closes and DwCatText reads; while it is closed, lookups give the built-in default texts.
 */
#include "DwCat.h"

namespace {
const nl_catd closed = reinterpret_cast<nl_catd>(-1);
nl_catd dwWidgetsCat = closed;  // the widget library's message catalogue
}

void libDwWidgetsInit()
{
    // A failed catopen leaves the handle at -1, so a later call tries again.
    if (dwWidgetsCat == closed)
        dwWidgetsCat = catopen(dw_catalogue_name, NL_CAT_LOCALE);
}

void libDwWidgetsFini()
{
    if (dwWidgetsCat != closed)
        catclose(dwWidgetsCat);
    dwWidgetsCat = closed;
}

nl_catd GetDwWidgetsCat() { return dwWidgetsCat; }

const char *DwCatText(int set, int number)
{
    const char *dflt = dw_default(set, number);
    return dwWidgetsCat == closed ? dflt : catgets(dwWidgetsCat, set, number, dflt);
}

#include "msgcat.h"

void Wsk_catalogue::open(const char *name)
{
    close();
    catd_ = catopen(name, NL_CAT_LOCALE);
}

void Wsk_catalogue::close()
{
    if (is_open()) {
        catclose(catd_);
        catd_ = reinterpret_cast<nl_catd>(-1);
    }
}

const char *Wsk_catalogue::text(int set, int number, const char *dflt) const
{
    if (!is_open())
        return dflt;
    return catgets(catd_, set, number, dflt);
}

/*
 * Wraps catopen, catgets and catclose behind one open flag, so a look-up on a closed catalogue
 * never reaches catgets.
 */
#include "msgcat.h"

#include <cstdio>
#include <cstdlib>

void Wsk_catalogue::open(const char *name)
{
    // Reopening would otherwise leak the earlier descriptor.
    close();
    catd_ = catopen(name, NL_CAT_LOCALE);
    // catopen reports failure as -1, not null.
    open_ = catd_ != reinterpret_cast<nl_catd>(-1);
}

void Wsk_catalogue::close()
{
    if (is_open()) {
        catclose(catd_);
        open_ = false;
    }
}

const char *Wsk_catalogue::text(int set, int number, const char *dflt) const
{
    if (!is_open())
        return dflt;
    return catgets(catd_, set, number, dflt);
}

int Wsk_catalogue::open_when_nlspath_set(const char *name, const char *missing_nlspath)
{
    if (!std::getenv("NLSPATH")) {
        std::fputs(missing_nlspath, stderr);
        return 1;
    }
    open(name);
    return 0;
}

// The per-routine rewrites and their unit-wide start and end.
#include "instrument.h"

#include "blkcov.h"
#include "cgstabs.h"
#include "options.h"
#include "pig.h"
#include "ysupport.h"

// Runs the unit-wide and per-routine rewrites that the options select: one set-up, one pass over
// each routine, one closing step. The same flags are tested again in each phase, so they must keep
// their values from start to end.
void yInstrumentInit()
{
    yRefreshCgStabs();
    yGOT = -1;
    if (yPic)
        yPicInit();
    if (yBlkcovStyle == 1)
        yBlkcovInit();
    else if (yBlkcovStyle == 2)
        yBlkcov2Init();
    if (yProfile)
        yProfInit();
    if (yBracket)
        yBrackInit();
}

void yInstrumentRoutine()
{
    if (yBlkcovStyle == 1)
        yBlkcov();
    else if (yBlkcovStyle == 2)
        yBlkcov2();
    if (yProfile)
        yProf();
    if (yBracket)
        yBrack();
    // Comes last, when whatever the rewrites above added to the routine is in place.
    if (yPic)
        yGristToPIG();
}

void yInstrumentShutDown(FILE *dotd)
{
    if (yBlkcovStyle == 1) {
        yBlkcovShutDown();
        if (dotd && std::fputs(yBlkcovDotd().c_str(), dotd) == EOF)
            yFatal("Write failure on %s", yDotdName.c_str());
    } else if (yBlkcovStyle == 2) {
        yBlkcov2ShutDown();
    }
    if (!yCgStab.empty())
        yFixStabs();
}

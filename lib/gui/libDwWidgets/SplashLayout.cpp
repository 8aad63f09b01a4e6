/*
 * Computes where the splash buttons stand, with two distances that the environment can override.
 */
#include "SplashLayout.h"

#include <cstdlib>

namespace {
// Text that is not a number gives 0 through atoi, not DFLT.
int from_environment(const char *name, int dflt)
{
    const char *v = std::getenv(name);
    return v && *v ? std::atoi(v) : dflt;
}
}

std::vector<DwSplashPlace> DwSplashButtonPlaces(int pictureWidth, int pictureHeight, int widest, int tallest,
                                                int count, int offset, int spacing)
{
    // With a picture of 440 by 420, a widest of 96, a tallest of 26, offset 62 and spacing 10, x
    // is 440 - 100 - 28 = 312 and y runs 358, 318, 278.
    const int cellWidth = widest + 4, cellHeight = tallest + 4;
    std::vector<DwSplashPlace> places;
    for (int i = 0; i < count; ++i)
        places.push_back({pictureWidth - cellWidth - 28, pictureHeight - offset - i * (cellHeight + spacing)});
    return places;
}

int DwSplashOffset() { return from_environment("OFFSET", 62); }
int DwSplashSpacing() { return from_environment("SPACING", 10); }

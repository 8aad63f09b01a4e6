// Placing the splash sheet's buttons: one column at the picture's right, Close lowest.
#pragma once
#include <vector>

struct DwSplashPlace {
    int x, y;
};
// Places of COUNT buttons, Close first and each next one higher, in cells of the widest and
// tallest button plus 4; OFFSET lifts Close off the bottom, SPACING separates the cells.
std::vector<DwSplashPlace> DwSplashButtonPlaces(int pictureWidth, int pictureHeight, int widest, int tallest,
                                                int count, int offset, int spacing);
// OFFSET (default 62) and SPACING (default 10) from the environment when set and not empty.
int DwSplashOffset();
int DwSplashSpacing();

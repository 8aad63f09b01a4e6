/*
 * Generates two pictures as XPM text in memory, computing each pixel's colour character from its
 * coordinates. Each picture is a function-local static, built on the first request and kept, so
 * the returned pointers stay valid.
 */
#include "SplashPictures.h"

#include <string>
#include <vector>

namespace {
// XPM data: the header, the colours, then one row of pixels (one character each) per line.
struct Xpm {
    std::vector<std::string> lines;
    std::vector<char *> data;
    Xpm(const std::vector<std::string> &colours, char (*pixel)(int x, int y))
    {
        // Gives "440 420 5 1": width, height, number of colours and characters per pixel.
        lines.push_back(std::to_string(DW_SPLASH_WIDTH) + " " + std::to_string(DW_SPLASH_HEIGHT) + " " +
                        std::to_string(colours.size()) + " 1");
        lines.insert(lines.end(), colours.begin(), colours.end());
        for (int y = 0; y < DW_SPLASH_HEIGHT; ++y) {
            std::string row(DW_SPLASH_WIDTH, ' ');
            for (int x = 0; x < DW_SPLASH_WIDTH; ++x)
                row[x] = pixel(x, y);
            lines.push_back(row);
        }
        // The pointers are taken only after the last push_back, since growing the vector moves the
        // strings and would leave earlier pointers dangling.
        for (std::string &l : lines)
            data.push_back(l.data());
    }
};

// A slate field with an anvil-like block, a band under the title area and a thin frame.
char splash_pixel(int x, int y)
{
    if (x < 4 || y < 4 || x >= DW_SPLASH_WIDTH - 4 || y >= DW_SPLASH_HEIGHT - 4)
        return 'f';
    if (y >= 120 && y < 126)
        return 'v';
    if (x >= 40 && x < 160 && y >= 170 && y < 200)
        return 'a';
    if (x >= 70 && x < 130 && y >= 200 && y < 250)
        return 'a';
    if (x >= 50 && x < 150 && y >= 250 && y < 262)
        return 'a';
    // Diagonal stripes 32 pixels wide: a sum of 31 gives 'b', 32 gives 'd' and 64 gives 'b' again.
    return (x + y) % 64 < 32 ? 'b' : 'd';
}

char alternate_pixel(int x, int y)
{
    if (x < 4 || y < 4 || x >= DW_SPLASH_WIDTH - 4 || y >= DW_SPLASH_HEIGHT - 4)
        return 'f';
    return y < 70 ? 'v' : 'b';
}

// The order matters: the splash sheet draws its version text in the fifth colour, 'v'.
const std::vector<std::string> colours = {"b c #d8dde6", "d c #c8cfdb", "f c #2a3550", "a c #55617a",
                                          "v c #b03a1e"};
}

char **DwSplashPicture()
{
    static Xpm picture(colours, splash_pixel);
    return picture.data.data();
}

char **DwSplashAlternatePicture()
{
    static Xpm picture(colours, alternate_pixel);
    return picture.data.data();
}

// XPM files of the image tests and fuzz seeds: good version-1 and XPM 3 files and
// version-1 files that must give no image.
#ifndef FORGEBAY_HTML_XPM_CASES_H
#define FORGEBAY_HTML_XPM_CASES_H

#include <string>
#include <vector>

// text is a string and not a pointer because the broken files are joined from pieces at run time.
struct XpmCase {
    const char *name;
    std::string text;
};

// The key r stands in both tables, black in the mono one and red in the colour one; the reader
// test expects red. The pixel rows use each of the three keys.
inline const char xpm1_icon[] =
    "#define icon_format 1\n#define icon_width 3\n#define icon_height 2\n#define icon_ncolors 3\n"
    "#define icon_chars_per_pixel 1\n"
    "static char * icon_mono[] = {\n\"r\" , \"black\",\n};\n"
    "static char * icon_colors[] = {\n\"r\" , \"red\",\n\"g\" , \"green\",\n\"b\" , \"#0000ff\"\n};\n"
    "static char * icon_pixels[] = {\n\"rgb\",\n\"bbr\"\n};\n";

// Two pixels wide, one high, two colours, one character a pixel. The first key is a blank, so the
// leading blanks in the colour line and in the pixel line are data.
inline const char xpm3_background[] =
    "/* XPM */\nstatic char *x[] = {\n\"2 1 2 1\",\n\"  s BgColor c None\",\n\". c red\",\n\" .\"\n};\n";

inline std::vector<XpmCase> broken_xpm1_cases()
{
    const std::string head = "#define i_width 3\n#define i_height 2\n#define i_ncolors 1\n";
    const std::string table = "static char * i_colors[] = {\n\"r\" , \"red\"\n};\n";
    // In overflowing_size both sides are the largest 32-bit int, so their product does not fit
    // one; the comment line of line_of_80 is 2 + 76 + 2 = 80 characters long.
    return {
        {"truncated_pixels", head + table + "static char * i_pixels[] = {\n\"rrr\",\n"},
        {"truncated_table", head + "static char * i_colors[] = {\n\"r\" , "},
        {"huge_size", "#define i_width 100000\n#define i_height 100000\n#define i_ncolors 1\n" + table +
                          "static char * i_pixels[] = {\n\"r\"\n};\n"},
        {"overflowing_size", "#define i_width 2147483647\n#define i_height 2147483647\n#define i_ncolors 1\n" +
                                 table + "static char * i_pixels[] = {\n\"r\"\n};\n"},
        {"negative_size", "#define i_width -3\n#define i_height 2\n#define i_ncolors 1\n" + table},
        {"too_many_colours", "#define i_width 1\n#define i_height 1\n#define i_ncolors 300\n" + table},
        {"line_of_80", head + "/*" + std::string(76, 'x') + "*/\n" + table},
        {"short_array", head + "static short i_bits[] = {\n"},
    };
}

#endif

// Fonts of fixed metrics held in memory: XTextWidth and XTextWidth16 read only the record, so
// tests measure and lay out text without a display.
#ifndef FORGEBAY_HTML_TEST_FONTS_H
#define FORGEBAY_HTML_TEST_FONTS_H

#include <X11/Xlib.h>

inline XFontStruct fixed_font(short width, short ascent, short descent, unsigned last_byte2 = 255)
{
    XFontStruct f{};
    f.min_char_or_byte2 = 0;
    f.max_char_or_byte2 = last_byte2;
    f.min_byte1 = 0;
    f.max_byte1 = 255;
    f.min_bounds.width = f.max_bounds.width = width;
    f.min_bounds.ascent = f.max_bounds.ascent = ascent;
    f.min_bounds.descent = f.max_bounds.descent = descent;
    f.ascent = ascent;
    f.descent = descent;
    return f;
}

#endif

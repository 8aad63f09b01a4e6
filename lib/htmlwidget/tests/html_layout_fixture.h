// A layout context over in-memory fonts: every font 10 pixels wide with a 20-pixel line
// (ascent 15, descent 5), the preformatted and listing fonts 8 wide; no wide fonts.
#ifndef FORGEBAY_HTML_LAYOUT_FIXTURE_H
#define FORGEBAY_HTML_LAYOUT_FIXTURE_H

#include <string>

#include "HTMLlayout.h"
#include "html_test_fonts.h"

struct LayoutFixture {
    XFontStruct normal = fixed_font(10, 15, 5);
    XFontStruct plain = fixed_font(8, 15, 5);
    HTMLLayoutContext ctx{};
    mark_up *body = nullptr;

    LayoutFixture()
    {
        for (int r = 0; r < HTML_FONT_COUNT; ++r)
            ctx.fonts[r] = &normal;
        for (int r : {HTML_FONT_PLAIN, HTML_FONT_PLAIN_BOLD, HTML_FONT_PLAIN_ITALIC, HTML_FONT_LISTING})
            ctx.fonts[r] = &plain;
        ctx.margin_width = ctx.margin_height = 10;
        ctx.wrap_preformatted = 1;
        ctx.charset = 130;
        ctx.foreground = 1;
        ctx.background = 0;
        ctx.anchor_fg = 2;
        ctx.visited_anchor_fg = 3;
    }
    ~LayoutFixture()
    {
        HTMLLayoutFree(&ctx);
        FreeObjList(body);
    }
    LayoutFixture(const LayoutFixture &) = delete;
    LayoutFixture &operator=(const LayoutFixture &) = delete;

    // Parses doc and lays it out in width pixels; returns the height.
    int layout(const std::string &doc, int &width)
    {
        body = HTMLParse(body, doc.c_str());
        ctx.body = body;
        return FormatAll(&ctx, &width);
    }
};

#endif

// Layout when the font stack cannot grow: it says so, keeps the fonts it has and goes on.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "html_layout_fixture.h"

#include "failing_new.h"

namespace {
TEST(LayoutMemory, FontStackThatCannotGrow)
{
    LayoutFixture f;
    XFontStruct bold = fixed_font(12, 15, 5);
    for (int r : {HTML_FONT_BOLD, HTML_FONT_FIXED_BOLD, HTML_FONT_PLAIN_BOLD})
        f.ctx.fonts[r] = &bold;
    std::string doc;
    for (int i = 0; i < 100; ++i)
        doc += "<b>";
    doc += "inner";
    for (int i = 0; i < 100; ++i)
        doc += "</b>";
    doc += " outer";
    f.body = HTMLParse(nullptr, doc.c_str());
    f.ctx.body = f.body;
    // The fonts of the two words as a layout with room for everything gives them.
    auto fonts = [&f] {
        const XFontStruct *inner = nullptr, *outer = nullptr;
        for (const ElementRec *e = f.ctx.elements; e != nullptr; e = e->next)
            if (e->type == E_TEXT && e->edata != nullptr) {
                if (std::string(e->edata) == "inner")
                    inner = e->font;
                if (std::string(e->edata).find("outer") != std::string::npos)
                    outer = e->font;
            }
        return std::make_pair(inner, outer);
    };
    int width = 400;
    FormatAll(&f.ctx, &width);
    const auto expected = fonts();
    ASSERT_NE(expected.first, nullptr);
    ASSERT_NE(expected.first, expected.second);

    // The stack of a font and its wide font holds 64 entries; the 65th asks for room for 128.
    testing::internal::CaptureStderr();
    failing_new::size = 128 * 2 * sizeof(XFontStruct *);
    failing_new::fails = failing_new::fails_at_size;
    FormatAll(&f.ctx, &width);
    failing_new::fails = nullptr;
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string message = "malloc failed: No memory to expand font stack!\n";
    ASSERT_EQ(said.size() % message.size(), 0u) << said;
    EXPECT_GT(said.size(), 0u);
    for (std::size_t at = 0; at < said.size(); at += message.size())
        EXPECT_EQ(said.substr(at, message.size()), message);
    EXPECT_EQ(fonts(), expected);
}
}  // namespace

/*
 * Lays out short HTML documents with fonts of fixed metrics and compares the result with
 * written-out positions. The fixture's layout call takes a document and a width, which it may
 * change, returns the height and leaves the elements in the context, from where dump turns them
 * into text. Some tests lay out several documents on one fixture, since its context lives on and
 * leftovers of one would show in the next. Others call the list and width helpers directly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "html_layout_fixture.h"

namespace {

// A type outside the four named ones prints as "other", so an unexpected element shows up as a
// differing line.
const char *kind_name(int type)
{
    switch (type) {
    case E_TEXT: return "text";
    case E_BULLET: return "bullet";
    case E_LINEFEED: return "lf";
    case E_HRULE: return "rule";
    default: return "other";
    }
}

// One element a line: kind line x y y-offset width id line-break "text".
std::string dump(const HTMLLayoutContext &ctx)
{
    std::string out;
    for (const ElementRec *e = ctx.elements; e != nullptr; e = e->next) {
        // Holds at most a kind of 6 letters and seven numbers of up to 11 characters, each after a
        // blank: 90 characters. Element text has no such bound, so it is appended outside the
        // buffer.
        char line[256];
        std::snprintf(line, sizeof line, "%s %d %d %d %d %d %d %d", kind_name(e->type), e->line_number,
                      e->x, e->y, e->y_offset, e->width, e->ele_id, e->line_break);
        out += line;
        if (e->type == E_TEXT)
            out += std::string(" '") + e->edata + "'";
        out += "\n";
    }
    return out;
}

// elements is the exact output of dump, linefeeds included. returned_width is what layout leaves
// in the width variable: the given width, or more when a line could not be broken to fit.
struct LayoutCase {
    const char *name;
    std::string document;
    int width;
    int percent_vertical_space;
    bool wrap_preformatted;
    std::string elements;
    int returned_width;
};

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, Elements)
{
    const LayoutCase &c = GetParam();
    LayoutFixture f;
    f.ctx.percent_vertical_space = c.percent_vertical_space;
    f.ctx.wrap_preformatted = c.wrap_preformatted;
    int width = c.width;
    f.layout(c.document, width);
    EXPECT_EQ(dump(f.ctx), c.elements);
    EXPECT_EQ(width, c.returned_width);
}

INSTANTIATE_TEST_SUITE_P(Documents, LayoutTable, ::testing::Values(
    LayoutCase{"no_line_end_before_first_element", "<p><h1><br>a", 200, 0, true,
         "text 1 10 10 0 10 1 2 'a'\n"
         "lf 1 20 10 0 0 1 2\n",
         200},
    LayoutCase{"two_p_one_blank_line", "a<p><p>b", 200, 0, true,
         "text 1 10 10 0 10 1 1 'a'\n"
         "lf 1 20 10 0 0 1 1\n"
         "lf 2 10 30 0 0 1 1\n"
         "text 3 10 50 0 10 2 1 'b'\n"
         "lf 3 20 50 0 0 2 1\n",
         200},
    LayoutCase{"percent_vertical_space_before_heading", "a<h1>b", 200, 50, true,
         "text 1 10 10 0 10 1 1 'a'\n"
         "lf 1 20 10 0 0 1 1\n"
         "lf 2 10 30 0 0 1 1\n"
         "text 3 10 40 0 10 2 1 'b'\n"
         "lf 3 20 40 0 0 2 1\n",
         200},
    LayoutCase{"wide_word_alone_widens", "aa bbbbbbbbbbbbbbbbbbbbbbbb cc", 100, 0, true,
         "text 1 10 10 0 20 1 1 'aa'\n"
         "lf 1 30 10 0 0 1 1\n"
         "text 2 10 30 0 240 2 1 'bbbbbbbbbbbbbbbbbbbbbbbb'\n"
         "lf 2 250 30 0 0 2 1\n"
         "text 3 10 50 0 20 3 1 'cc'\n"
         "lf 3 30 50 0 0 3 1\n",
         260},
    LayoutCase{"dots_never_wrap_alone", "aaaaaaaa ...", 100, 0, true,
         "text 1 10 10 0 120 1 1 'aaaaaaaa ...'\n"
         "lf 1 130 10 0 0 1 1\n",
         140},
    LayoutCase{"parenthesis_never_wraps_alone", "aaaaaaaa )", 100, 0, true,
         "text 1 10 10 0 100 1 1 'aaaaaaaa )'\n"
         "lf 1 110 10 0 0 1 1\n",
         120},
    LayoutCase{"words_wrap", "aaaa bbbb cccc", 100, 0, true,
         "text 1 10 10 0 40 1 1 'aaaa'\n"
         "lf 1 50 10 0 0 1 1\n"
         "text 2 10 30 0 40 2 1 'bbbb'\n"
         "lf 2 50 30 0 0 2 1\n"
         "text 3 10 50 0 40 3 1 'cccc'\n"
         "lf 3 50 50 0 0 3 1\n",
         100},
    LayoutCase{"pre_tab_to_column_8", "<pre>a\tb</pre>", 200, 0, true,
         "text 1 10 10 0 72 1 1 'a       b'\n"
         "lf 1 82 10 0 0 1 1\n"
         "lf 2 10 30 0 0 1 1\n",
         200},
    LayoutCase{"pre_two_newlines_empty_line", "<pre>a\n\nb</pre>", 200, 0, true,
         "text 1 10 10 0 8 1 1 'a'\n"
         "lf 1 18 10 0 0 1 1\n"
         "lf 2 10 30 0 0 1 1\n"
         "text 3 10 50 0 8 2 1 'b'\n"
         "lf 3 18 50 0 0 2 1\n"
         "lf 4 10 70 0 0 2 1\n",
         200},
    LayoutCase{"pre_unwrapped_long_line", "<pre>aaaaaaaaaa bbbbbbbbbb cccccccccc</pre>", 100, 0, false,
         "text 1 10 10 0 256 1 1 'aaaaaaaaaa bbbbbbbbbb cccccccccc'\n"
         "lf 1 266 10 0 0 1 1\n"
         "lf 2 10 30 0 0 1 1\n",
         276},
    LayoutCase{"pre_wrapped_long_line", "<pre>aaaaaaaaaa bbbbbbbbbb</pre>", 100, 0, true,
         "text 1 10 10 0 80 1 1 'aaaaaaaaaa'\n"
         "lf 1 90 10 0 0 1 1\n"
         "text 2 10 30 0 8 2 1 ' '\n"
         "lf 2 18 30 0 0 2 1\n"
         "text 3 10 50 0 80 3 1 'bbbbbbbbbb'\n"
         "lf 3 90 50 0 0 3 1\n"
         "lf 4 10 70 0 0 3 1\n",
         100},
    LayoutCase{"nested_lists_blank_lines_outside", "x<ul><li>a<ul><li>b</ul><li>c</ul>d", 200, 0, true,
         "text 1 10 10 0 10 1 1 'x'\n"
         "lf 1 20 10 0 0 1 1\n"
         "lf 2 10 30 0 0 1 1\n"
         "bullet 3 40 50 0 0 1 1\n"
         "text 3 40 50 0 10 2 1 'a'\n"
         "lf 3 50 50 0 0 2 1\n"
         "bullet 4 70 70 0 0 2 1\n"
         "text 4 70 70 0 10 3 1 'b'\n"
         "lf 4 80 70 0 0 3 1\n"
         "bullet 5 40 90 0 0 3 1\n"
         "text 5 40 90 0 10 4 1 'c'\n"
         "lf 5 50 90 0 0 4 1\n"
         "lf 6 40 110 0 0 4 1\n"
         "text 7 10 130 0 10 5 1 'd'\n"
         "lf 7 20 130 0 0 5 1\n",
         200},
    LayoutCase{"ordered_list_numbers", "<ol><li>x<li>y<li>z</ol>", 200, 0, true,
         "text 1 20 10 0 30 1 1 '1. '\n"
         "text 1 40 10 0 10 2 1 'x'\n"
         "lf 1 50 10 0 0 2 1\n"
         "text 2 20 30 0 30 3 1 '2. '\n"
         "text 2 40 30 0 10 4 1 'y'\n"
         "lf 2 50 30 0 0 4 1\n"
         "text 3 20 50 0 30 5 1 '3. '\n"
         "text 3 40 50 0 10 6 1 'z'\n"
         "lf 3 50 50 0 0 6 1\n"
         "lf 4 40 70 0 0 6 1\n",
         200},
    LayoutCase{"line_break_numbers_after_hr_br", "a<hr><br>b", 200, 0, true,
         "text 1 10 10 0 10 1 1 'a'\n"
         "lf 1 20 10 0 0 1 1\n"
         "rule 2 10 30 0 0 2 1\n"
         "lf 2 190 30 0 0 2 1\n"
         "lf 3 10 50 0 0 2 2\n"
         "text 4 10 70 0 10 3 3 'b'\n"
         "lf 4 20 70 0 0 3 3\n",
         200},
    LayoutCase{"unknown_tags_and_comments", "a <blink>b</blink> <!-- c -->d", 200, 0, true,
         "text 1 10 10 0 20 1 1 'a '\n"
         "text 1 30 10 0 10 2 1 'b'\n"
         "text 1 40 10 0 10 3 1 ' '\n"
         "text 1 50 10 0 10 4 1 'd'\n"
         "lf 1 60 10 0 0 4 1\n",
         200},
    LayoutCase{"unterminated_title_swallows_rest", "<title>t<p>x<b>y", 200, 0, true,
         "",
         200},
    LayoutCase{"ids_of_bullets_and_linefeeds", "<ul><li>a b<br>c</ul>", 200, 0, true,
         "bullet 1 40 10 0 0 0 1\n"
         "text 1 40 10 0 30 1 1 'a b'\n"
         "lf 1 70 10 0 0 1 1\n"
         "text 2 40 30 0 10 2 2 'c'\n"
         "lf 2 50 30 0 0 2 2\n"
         "lf 3 40 50 0 0 2 2\n",
         200},
    LayoutCase{"non_ascii_ordinary_font", "\xe2\x80\x98x\xe2\x80\x99 \xc3\xa9", 200, 0, true,
         "text 1 10 10 0 100 1 1 '\xe2\x80\x98x\xe2\x80\x99 \xc3\xa9'\n"
         "lf 1 110 10 0 0 1 1\n",
         200}
), [](const auto &info) { return std::string(info.param.name); });

}  // namespace

namespace {

// All the documents go through one fixture, so a title or index flag that outlived its layout
// would be seen in the next.
TEST(Layout, UnterminatedTitleDoesNotReachTheNextLayout)
{
    LayoutFixture f;
    int width = 200;
    f.layout("<title>t<p>x<b>y", width);
    EXPECT_EQ(f.ctx.elements, nullptr);
    // Without an end tag the title takes all later text and drops the tags between: t, x and y
    // join into "txy", and no element is made.
    EXPECT_STREQ(f.ctx.title, "txy");
    f.layout("<title>T</title>a", width);
    EXPECT_STREQ(f.ctx.title, "T");
    ASSERT_NE(f.ctx.elements, nullptr);
    EXPECT_STREQ(f.ctx.elements->edata, "a");
    f.layout("a", width);
    EXPECT_EQ(f.ctx.title, nullptr);
    EXPECT_EQ(f.ctx.is_index, 0);
    f.layout("<isindex>", width);
    EXPECT_EQ(f.ctx.is_index, 1);
}

// Whatever a document leaves open (fonts, margins, lists, links, preformatted mode) is gone
// at the start of the next layout.
TEST(Layout, OpenStateDoesNotReachTheNextLayout)
{
    const char *open_documents[] = {
        "<pre>x", "<blockquote>x", "<ul><li>x<ol><li>y", "<dl><dd>x", "<a href=h>x",
        "<strike><b>x", "<h1>x", "<xmp>x", "<listing>x", "<p>x<p>",
    };
    LayoutFixture fresh;
    int width = 200;
    fresh.layout("a b<br>c", width);
    const std::string expected = dump(fresh.ctx);
    for (const char *open : open_documents) {
        // A new fixture for each open document, so that a difference belongs to the one named in
        // the message.
        LayoutFixture f;
        int w = 200;
        f.layout(open, w);
        // The first layout may have changed w, and the reference was laid out from 200.
        w = 200;
        f.layout("a b<br>c", w);
        EXPECT_EQ(dump(f.ctx), expected) << open;
        // dump prints no font, colour, underline, strikeout or link, so state leaking into these
        // is looked for element by element.
        for (const ElementRec *e = f.ctx.elements; e != nullptr; e = e->next) {
            EXPECT_EQ(e->font, &f.normal) << open;
            EXPECT_EQ(e->fg, 1u) << open;
            EXPECT_EQ(e->underline_number, 0) << open;
            EXPECT_EQ(e->strikeout, 0) << open;
            EXPECT_EQ(e->anchorHRef, nullptr) << open;
        }
    }
}

TEST(Layout, LineTableAndHeight)
{
    LayoutFixture f;
    int width = 200;
    EXPECT_EQ(f.layout("a<br>b<br>c", width), 10 + 3 * 20 + 10);
    ASSERT_EQ(f.ctx.line_count, 4);
    EXPECT_STREQ(f.ctx.lines[0]->edata, "a");
    EXPECT_STREQ(f.ctx.lines[2]->edata, "c");
    EXPECT_EQ(f.ctx.lines[3], nullptr);
}

TEST(Layout, AddEleLinksBothWaysAndFreeLineListTakesTheStrings)
{
    ElementRec *head = nullptr, *last = nullptr;
    ElementRec *made[3];
    // The loop variable refers to the array slot, so made is filled as the list grows. On the
    // first call last is null and head gets set; after that each result is passed back to link the
    // next element.
    for (ElementRec *&e : made) {
        e = static_cast<ElementRec *>(std::calloc(1, sizeof(ElementRec)));
        e->edata = strdup("x");
        e->anchorHRef = strdup("#a");
        last = AddEle(&head, last, e);
        EXPECT_EQ(last, e);
    }
    EXPECT_EQ(head, made[0]);
    EXPECT_EQ(made[0]->prev, nullptr);
    EXPECT_EQ(made[0]->next, made[1]);
    EXPECT_EQ(made[2]->prev, made[1]);
    EXPECT_EQ(made[2]->next, nullptr);
    FreeLineList(head);  // the sanitizer build reports anything left behind
}

TEST(Layout, LinksAndAnchorColours)
{
    LayoutFixture f;
    f.ctx.anchor_underlines = 1;
    // Reports only the target v as visited, so the second link takes the visited colour and two
    // underlines, the first the plain link colour and one.
    f.ctx.visited = [](void *, const char *href) { return static_cast<int>(std::strcmp(href, "v") == 0); };
    f.ctx.visited_anchor_underlines = 2;
    int width = 200;
    f.layout("<a href=\"n\" name=m>x</a><a href=v>y</a>z", width);
    const ElementRec *x = f.ctx.elements, *y = x->next, *z = y->next;
    EXPECT_STREQ(x->anchorHRef, "n");
    EXPECT_STREQ(x->anchorName, "m");
    EXPECT_EQ(x->fg, f.ctx.anchor_fg);
    EXPECT_EQ(x->underline_number, 1);
    EXPECT_STREQ(y->anchorHRef, "v");
    EXPECT_EQ(y->fg, f.ctx.visited_anchor_fg);
    EXPECT_EQ(y->underline_number, 2);
    EXPECT_EQ(z->anchorHRef, nullptr);
    EXPECT_EQ(z->fg, f.ctx.foreground);
}

TEST(Layout, DocumentWidthOfPreformattedText)
{
    LayoutFixture f;
    mark_up *doc = HTMLParse(nullptr, "<pre>ab\n\tc\nd</pre><listing>xyz</listing>");
    f.ctx.wrap_preformatted = 0;
    EXPECT_EQ(DocumentWidth(&f.ctx, doc), 9 * 8);  // the tab line: 8 columns and "c"
    f.ctx.wrap_preformatted = 1;
    EXPECT_EQ(DocumentWidth(&f.ctx, doc), 3 * 8);  // pre wraps: only the listing counts
    FreeObjList(doc);
    // Counts on from column 3: a gives 4, the tab goes to 8, b gives 9. The scan stops at the
    // newline and returns a pointer to it.
    int column = 3;
    EXPECT_STREQ(MaxTextWidth("a\tb\nc", &column), "\nc");
    EXPECT_EQ(column, 9);
    // A newline at the start is passed over and the column begins again from 0, whatever it held
    // (9 here), so a returned pointer can be handed back to measure the next line.
    EXPECT_STREQ(MaxTextWidth("\nxy", &column), "");
    EXPECT_EQ(column, 2);
}

TEST(Layout, WideFontRaisesLineHeight)
{
    LayoutFixture f;
    XFontStruct wide = fixed_font(20, 20, 6);
    f.ctx.wc_fonts[HTML_FONT_NORMAL] = &wide;
    int width = 200;
    // Each line is as high as the taller font, 20 + 6 = 26, even though this text has no two-byte
    // character.
    EXPECT_EQ(f.layout("a<br>b", width), 10 + 2 * 26 + 10);
    EXPECT_EQ(f.ctx.elements->width, 10);
    // The pair counts 20 and the a 10. The literal is split because a is a hex digit and would run
    // into the escape before it.
    f.layout("\xb0\xa1" "a", width);
    EXPECT_EQ(f.ctx.elements->width, 30);
}

}  // namespace

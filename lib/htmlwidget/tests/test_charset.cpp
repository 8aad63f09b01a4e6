/*
 * Checks the character set helpers on short byte strings: snapping a position to a whole
 * character, conversion to compound text, and text width with an ordinary and a wide font. Sets
 * are chosen by number, and the two-byte ones are where the cases differ, since there a pair of
 * high bytes counts as one character. The fonts are plain records, so the expected widths are sums
 * of fixed advances.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "HTMLcharset.h"
#include "html_test_fonts.h"

namespace {

struct BoundCase {
    int code;
    const char *text;
    int position, start, end;  // position in, as a start and as an end position
};

class BoundTable : public ::testing::TestWithParam<BoundCase> {};

TEST_P(BoundTable, Snap)
{
    const BoundCase &c = GetParam();
    int len = static_cast<int>(std::strlen(c.text));
    // Each function moves the position through its pointer, so both get a copy of their own.
    int start = c.position, end = c.position;
    HTMLCharsetStartBound(c.code, c.text, len, &start);
    HTMLCharsetEndBound(c.code, c.text, len, &end);
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
}

// An end position is the last byte of a character, not the one after it. In a blank followed by a
// pair, position 2 is the second byte: as a start it moves back to 1, as an end it stays. Position
// 1 as an end moves on to 2. The length itself, -1 and positions in a single-byte set stay as they
// are.
INSTANTIATE_TEST_SUITE_P(Positions, BoundTable, ::testing::Values(
    BoundCase{130, " \xb0\xa1", 2, 1, 2},
    BoundCase{130, " \xb0\xa1", 1, 1, 2},
    BoundCase{130, " \xb0\xa1", 0, 0, 0},
    BoundCase{130, " \xb0\xa1", 3, 3, 3},
    BoundCase{130, "\xb0\xa1\xb0\xa1", 3, 2, 3},
    BoundCase{130, "\xb0\xa1\xb0\xa1", 2, 2, 3},
    BoundCase{130, " \xb0\xa1", -1, -1, -1},
    BoundCase{1, " \xb0\xa1", 2, 2, 2},
    BoundCase{1, " \xb0\xa1", 1, 1, 1}));

std::string compound(int code, const char *text)
{
    // The conversion gets a heap copy that is not freed here; its result is, once copied.
    char *ct = HTMLCharsetToCompoundText(code, strdup(text));
    std::string out(ct);
    std::free(ct);
    return out;
}

TEST(Charset, CompoundText)
{
    EXPECT_EQ(compound(130, "abc\xb0\xa1"), "abc\033$)B\xb0\xa1");
    EXPECT_EQ(compound(65, "abc\xb0\xa1"), "abc\xb0\xa1");
    // One designation serves both high bytes, although a blank lies between them.
    EXPECT_EQ(compound(8, "a\xe0 \xe1"), "a\033-H\xe0 \xe1");
    EXPECT_EQ(compound(130, "abc"), "abc");
    EXPECT_EQ(HTMLCharsetToCompoundText(130, nullptr), nullptr);
}

// Every code: its tag, the designation compound text puts before the first high byte, and
// whether it is a two-byte set.
TEST(Charset, CodeTable)
{
    struct Row {
        int code;
        const char *tag;
        const char *designation;
        int wide;
    };
    // The last three codes fall back to the ISO8859-1 tag without a designation, yet 132 still
    // counts as wide. 129 and 194 share a tag, but only 129 has a designation.
    const Row rows[] = {
        {1, "ISO8859-1", "\033-A", 0},      {2, "ISO8859-2", "\033-B", 0},
        {3, "ISO8859-3", "\033-C", 0},      {4, "ISO8859-4", "\033-D", 0},
        {5, "ISO8859-5", "\033-L", 0},      {7, "ISO8859-7", "\033-F", 0},
        {8, "ISO8859-8", "\033-H", 0},      {9, "ISO8859-9", "\033-M", 0},
        {65, "KOI-1", "", 0},                {129, "GB2312.1980-0", "\033$)A", 1},
        {130, "JISX0208.1983-0", "\033$)B", 1}, {131, "KSC5601.1987-0", "\033$)C", 1},
        {193, "BIG5-0", "", 1},              {194, "GB2312.1980-0", "", 1},
        {6, "ISO8859-1", "", 0},             {0, "ISO8859-1", "", 0},
        {132, "ISO8859-1", "", 1},
    };
    for (const Row &r : rows) {
        EXPECT_STREQ(HTMLCharsetTag(r.code), r.tag) << r.code;
        EXPECT_EQ(compound(r.code, "ab\xb0\xa1"), std::string("ab") + r.designation + "\xb0\xa1") << r.code;
        EXPECT_EQ(HTMLCharsetIsWide(r.code), r.wide) << r.code;
    }
}

TEST(Charset, Widths)
{
    XFontStruct font = fixed_font(7, 10, 3);
    XFontStruct wide = fixed_font(14, 12, 4);
    // The literal is split because c is a hex digit and would run into the escape before it.
    const char *mixed = "ab\xb0\xa1\xb0\xa1" "c";
    EXPECT_EQ(HTMLCharsetTextWidth(130, &font, &wide, mixed, 7), 3 * 7 + 2 * 14);
    // A null wide font: the whole text in the ordinary font, byte by byte.
    EXPECT_EQ(HTMLCharsetTextWidth(130, &font, nullptr, mixed, 7), 7 * 7);
    EXPECT_EQ(HTMLCharsetTextWidth(1, &font, &wide, mixed, 7), 7 * 7);
    EXPECT_EQ(HTMLCharsetTextWidth(8, &font, &wide, mixed, 7), 7 * 7);
    // A lone first byte ends the text.
    EXPECT_EQ(HTMLCharsetTextWidth(130, &font, &wide, "a\xb0\xa1\xb0", 4), 7 + 14);
    EXPECT_EQ(HTMLCharsetTextWidth(130, &font, &wide, "", 0), 0);
    EXPECT_EQ(HTMLCharsetTextWidth(130, &font, &wide, nullptr, 3), 0);
}

}  // namespace

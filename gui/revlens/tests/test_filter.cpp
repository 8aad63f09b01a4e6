// Shell patterns, the column layout and SCCS dates.
#include <gtest/gtest.h>

#include "rlFilter.h"
#include "rlLayout.h"
#include "rlUtil.h"

TEST(Patterns, ShellMatchAndFilterLists)
{
    struct Case {
        const char *pattern, *name;
        int expected;
    } cases[] = {
        {"a.b", "axb", 0},      {"a.b", "a.b", 1},  {"*.c", "x.c", 1},     {"*.c", "x.co", 0}, {"?.c", "ab.c", 0},
        {"[!a]", "!", 1},       {"[!a]", "b", 0},   {"[^a]", "b", 1},      {"a$b^", "a$b^", 1}, {"a\\*", "a*", 1},
        {"a\\*", "ab", 0},      {"[", "[", 0},
    };
    // The whole name has to match, so *.c takes x.c but not x.co. Both ! and ^ negate a set, a
    // backslash makes the star literal, and an unclosed bracket does not even match itself.
    for (const auto &c : cases)
        EXPECT_EQ(sh_match(c.pattern, c.name), c.expected) << c.pattern << " " << c.name;
    struct List {
        const char *text, *name;
        int expected;
    } lists[] = {
        {"*.c *.h", "a.h", 1}, {"*.c *.h", "b.c", 1}, {"*.c *.h", "c.o", 0},  {"*.c *.h ", "a.h", 1},
        {"*.c *.h ", "c.o", 0}, {"*.c\t*.h\n", "a.h", 1}, {"", "x", 0},
    };
    // Blanks, tabs and newlines separate patterns. A trailing blank adds no pattern that would let
    // c.o through, and an empty list matches nothing.
    for (const auto &c : lists)
        EXPECT_EQ(full_filter_match(c.text, c.name), c.expected) << c.text << " " << c.name;
}

TEST(Layout, ColumnsFilledTopToBottom)
{
    // Room for 3 columns of 100 with gaps of 20 and a scroll bar of 15: 20 + 3 * 120 + 15 = 395.
    EXPECT_EQ(filelist_columns(20, 100, 400, 15), 3);
    // One pixel short of 395: 394 - 15 - 20 leaves 359, which holds two steps of 120. A width of
    // 50 holds none, yet the result stays at one column.
    EXPECT_EQ(filelist_columns(20, 100, 394, 15), 2);
    EXPECT_EQ(filelist_columns(20, 100, 50, 15), 1);
    // Seven cells in three columns need three rows, so cell 6 lands in column 6 / 3 = 2, row 6 % 3
    // = 0.
    auto cells = fill_by_columns(7, 3);
    ASSERT_EQ(cells.size(), 7u);
    const int expected[7][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(cells[i].column, expected[i][0]) << i;
        EXPECT_EQ(cells[i].row, expected[i][1]) << i;
    }
    EXPECT_TRUE(fill_by_columns(0, 3).empty());
}

TEST(Dates, TwoDigitYearsLikeTheReader)
{
    EXPECT_EQ(sccs_date_tm("02/03/04", "05:06:07").tm_year + 1900, 2002);
    // The century turns between 68 and 69. tm_year counts from 1900, so 2068 is held as 168.
    EXPECT_EQ(sccs_date_tm("68/03/04", "05:06:07").tm_year + 1900, 2068);
    EXPECT_EQ(sccs_date_tm("69/12/31", "23:59:59").tm_year + 1900, 1969);
    std::string d, t;
    format_date_time_p("02/03/04", "05:06:07", d, t);
    EXPECT_EQ(d, "03/04/02");
    EXPECT_EQ(t, "05:06:07");
}

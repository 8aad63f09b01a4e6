// The grid's text formats, automatic layout, positions, scroll-bar need and keyboard search.
#include <gtest/gtest.h>

#include "DwCat.h"
#include "GridModel.h"

// Checks the grid's text parsers and its layout arithmetic. The parsers return the items they
// could read together with a warning code, 0 meaning none, so the tests look at both. The layout
// tests then place items in rows and columns, turn sizes into offsets, decide on scroll bars and
// search labels by first letter.
TEST(GridData, Items)
{
    // The third to fifth fields are the editable flag, row and column, the sixth is the fill and
    // the last the data number. A nil field reads as an empty string.
    DwGridDataParse p = DwParseGridData("(Item1, nil, 0, 0, 0, nil, nil, 7)(Item2, nil, 1, 1, 0, red, nil, 8)");
    EXPECT_EQ(p.warning, 0);
    ASSERT_EQ(p.items.size(), 2u);
    EXPECT_EQ(p.items[0].label, "Item1");
    EXPECT_FALSE(p.items[0].editable);
    EXPECT_EQ(p.items[0].data, 7);
    EXPECT_EQ(p.items[1].row, 1);
    EXPECT_EQ(p.items[1].column, 0);
    EXPECT_TRUE(p.items[1].editable);
    EXPECT_EQ(p.items[1].fill, "red");
    EXPECT_EQ(p.items[1].text, "");
    EXPECT_EQ(p.items[1].data, 8);
    // A nil label is kept as "no label", and empty optional fields are accepted. at(0) throws if
    // the item was dropped, so the test fails instead of reading past the end.
    EXPECT_FALSE(DwParseGridData("(nil,nil,,0,0,,,)").items.at(0).hasLabel);
}

TEST(GridData, Errors)
{
    // Items read before the faulty one are kept: the first case returns item a although b is never
    // closed. An empty row or column is an error, unlike the empty editable field accepted above.
    struct Case {
        const char *text;
        int warning;
        std::size_t kept;
    } cases[] = {
        {"(a,nil,0,0,0,nil,nil,1)(b,nil,0,1,0,nil,nil,2", GRIDDATA_NO_CLOSE, 1},
        {"a,nil,0,0,0,nil,nil,1)", GRIDDATA_MISSING_OPEN, 0},
        {"(a", GRIDDATA_MISSING_COMMA, 0},
        {"(a,nil,2,0,0,nil,nil,1)", GRIDDATA_EDITABLE, 0},
        {"(a,nil,0,,0,nil,nil,1)", GRIDDATA_NO_ROW, 0},
        {"(a,nil,0,0,,nil,nil,1)", GRIDDATA_NO_COLUMN, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        DwGridDataParse p = DwParseGridData(c.text);
        EXPECT_EQ(p.warning, c.warning);
        EXPECT_EQ(p.items.size(), c.kept);
    }
    EXPECT_STREQ(dw_default(dw_set_grid, GRIDDATA_NO_CLOSE), "Invalid gridData syntax. No ,");
    EXPECT_STREQ(dw_default(dw_set_grid, GRIDDATA_EDITABLE), "Invalid onItems syntax. editable field must be 0 or 1");
}

TEST(GridData, HeadingsAndSizes)
{
    // Sizes and headings share one result type, and the size flag picks the parser. A size must be
    // above 0 and an index must not be negative, but the index may be left empty, as in "(5,)".
    struct Case {
        bool size;
        const char *text;
        int warning;
        std::size_t kept;
    } cases[] = {
        {true, "(0,1)", SIZES_NOT_POSITIVE, 0},
        {true, "(5,-1)", SIZES_NEGATIVE_INDEX, 0},
        {true, "(5,)(6,2)", 0, 2},
        {true, "(,1)", SIZES_NO_VALUE, 0},
        {false, "(Name,0", HEADING_NO_CLOSE, 0},
        {false, "(Name,0)(Size,1)", 0, 2},
        {false, "Name,0)", HEADING_MISSING_OPEN, 0},
        {false, "(,0)", HEADING_NO_HEADING, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        DwGridPairsParse p = c.size ? DwParseGridSizes(c.text) : DwParseGridHeadings(c.text);
        EXPECT_EQ(p.warning, c.warning);
        EXPECT_EQ(p.items.size(), c.kept);
    }
    EXPECT_EQ(DwParseGridSizes("(5,)(6,2)").items[1].index, 2);
    EXPECT_EQ(DwParseGridHeadings("(Size,1)").items[0].text, "Size");
}

TEST(GridLayout, AutomaticColumns)
{
    // Ten items don't fit in 3 by 3, so the rows grow to 4 while the columns stay at 3. The one
    // item left over from 10 / 3 goes to the first column.
    DwGridLayout ten = DwGridAutoLayout(10, 3, 3);
    EXPECT_EQ(ten.rows, 4);
    EXPECT_EQ(ten.columns, 3);
    std::vector<int> perColumn(3);
    for (auto [r, c] : ten.places)
        ++perColumn[c];
    EXPECT_EQ(perColumn, (std::vector<int>{4, 3, 3}));
    DwGridLayout few = DwGridAutoLayout(5, 3, 3);
    // Places fill a column downwards before starting the next, and unused columns aren't counted.
    EXPECT_EQ(few.places, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(few.rows, 3);
    EXPECT_EQ(few.columns, 2);
    EXPECT_EQ(DwGridAutoLayout(0, 3, 3).places.size(), 0u);
    EXPECT_EQ(DwGridFit(100, 30, 3), 3);
    // Nothing 30 wide fits in 10, but the answer never drops to 0 here.
    EXPECT_EQ(DwGridFit(10, 30, 3), 1);
}

TEST(GridLayout, OffsetsScrollBarsAndSearch)
{
    // Start at 2, then add the previous size and the gap of 3: 2 + 10 + 3 = 15, 15 + 20 + 3 = 38.
    // The last size moves nothing.
    EXPECT_EQ(DwGridOffsets(2, {10, 20, 30}, 3), (std::vector<int>{2, 15, 38}));
    // The flag forces a bar. Without it, 3 against 2 needs one and 3 against 3 doesn't; a single
    // item needs none even against 0.
    EXPECT_TRUE(DwGridNeedsScrollBar(true, 1, 1));
    EXPECT_FALSE(DwGridNeedsScrollBar(false, 1, 0));
    EXPECT_TRUE(DwGridNeedsScrollBar(false, 3, 2));
    EXPECT_FALSE(DwGridNeedsScrollBar(false, 3, 3));
    const std::vector<std::string> labels = {"apple", "banana", "cherry", "blue"};
    // The search starts after the current index and wraps: from 1 it reaches "blue" at 3, and from
    // 3 it comes round to "banana" at 1. No match gives -1.
    EXPECT_EQ(DwGridSearch(labels, 0, 'b'), 1);
    EXPECT_EQ(DwGridSearch(labels, 1, 'b'), 3);
    EXPECT_EQ(DwGridSearch(labels, 3, 'b'), 1);
    EXPECT_EQ(DwGridSearch(labels, 0, 'z'), -1);
}

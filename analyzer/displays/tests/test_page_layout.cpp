// The address-space map's layout: columns by page size, the rows segments take, tile
// positions and hits, outline and shadow pieces, and the texts.
#include <gtest/gtest.h>

#include "page_layout.h"

namespace {

using namespace page_map;

TEST(PageLayout, UsablePageSizesAndTheirColumns) {
  // 12288 is a multiple of 4096 but no power of two, while 2048 and 131072 are powers of two just
  // outside the accepted range.
  const struct {
    std::int64_t size;
    bool usable;
  } sizes[] = {{0, false},     {12288, false}, {2048, false},  {131072, false},
               {-4096, false}, {4096, true},   {8192, true},   {65536, true}};
  for (const auto& c : sizes) EXPECT_EQ(usable_page_size(c.size), c.usable) << c.size;

  const Page_grid small(4096), large(8192);
  EXPECT_EQ(small.columns(), 16);
  EXPECT_EQ(large.columns(), 8);
  // The column table and the headings drawn from it.
  const std::vector<int> small_table = init_col_table(small), large_table = init_col_table(large);
  ASSERT_EQ(small_table.size(), 16u);
  ASSERT_EQ(large_table.size(), 8u);
  // Column 1 of 4096-byte pages starts at offset 0x1000, whose second-lowest byte is 0x10; column
  // 7 of 8192-byte pages starts at 0xe000, hence 0xe0.
  EXPECT_EQ(small_table[1], 0x10);
  EXPECT_EQ(large_table[7], 0xe0);
  EXPECT_EQ(init_col_table(Page_grid(65536)), std::vector<int>{0});
  EXPECT_EQ(column_heading(small_table[0]), "00");
  EXPECT_EQ(column_heading(small_table[1]), "10");
  EXPECT_EQ(column_heading(small_table[15]), "F0");
  EXPECT_EQ(column_heading(large_table[1]), "20");
  EXPECT_EQ(column_heading(large_table[7]), "E0");
  EXPECT_EQ(Page_grid(65536).columns(), 1);
  // Columns from the address within its row, also off a page boundary.
  EXPECT_EQ(small.get_column(0x1f000), 15);
  EXPECT_EQ(small.get_column(0x1ffff), 15);
  // The offset in the row is 0x100, less than one page, so the division gives column 0.
  EXPECT_EQ(small.get_column(0x20100), 0);
  EXPECT_EQ(large.get_column(0x13000), 1);
}

// Pages per display row of a segment.
std::vector<int> row_counts(const SegDisplay& s, int columns) {
  // Sized from the segment's own end row; the counting below relies on index2rowcol keeping each
  // page between start_row and end_row.
  std::vector<int> counts(std::size_t(s.end_row - s.start_row + 1), 0);
  for (int k = 0; k < s.pages; ++k) {
    const Cell c = index2rowcol(s, k, columns);
    // Checks that the two mappings are inverse: the cell computed for page k must lead back to k.
    EXPECT_EQ(get_page_index(s, c.row, c.column, columns), k);
    counts[std::size_t(c.row - s.start_row)]++;
  }
  return counts;
}

TEST(PageLayout, FortyPagesFromColumnTenFillFourRows) {
  const Page_grid grid(4096);
  // 0x1a000 lies 0xa000 into address row 1, which is column 10. Six pages fill that row, two rows
  // take 16 each, and the last 2 end in column 1.
  const Seg_rows rows = get_segments({{0x1a000, 40}}, grid);
  ASSERT_EQ(rows.segments.size(), 1u);
  const SegDisplay& s = rows.segments[0];
  EXPECT_EQ(s.start_column, 10);
  EXPECT_EQ(s.start_row, 1);
  EXPECT_EQ(s.end_row, 4);
  EXPECT_EQ(s.end_column, 1);
  EXPECT_EQ(rows.display_rows, 4);
  EXPECT_EQ(row_counts(s, 16), (std::vector<int>{6, 16, 16, 2}));
  EXPECT_EQ(s.get_row_address(1), 0x1u);
  EXPECT_EQ(s.get_row_address(4), 0x4u);
  // Outside the segment.
  EXPECT_EQ(get_page_index(s, 1, 9, 16), -1);
  // The last row holds only columns 0 and 1. Further down, column 16 of row 2 must be refused by
  // its range: plain arithmetic would give 16 + 16 - 10 = 22, the page that starts row 3.
  EXPECT_EQ(get_page_index(s, 4, 2, 16), -1);
  EXPECT_EQ(get_page_index(s, 5, 0, 16), -1);
  EXPECT_EQ(get_page_index(s, 2, 16, 16), -1);
}

TEST(PageLayout, RowsGapsAndLeftOutItems) {
  const Page_grid grid(4096);
  // Gaps follow address rows, not display rows: 0x10000 is in row 1 and 0x30000 in row 3, so a gap
  // comes between them, while 0x20000 in row 2 gets none. In the two-row case the first segment
  // ends at 0x20fff, so 0x21000 shares its last display row. Three pages from 0x10000 end at
  // 0x12fff, which drops 0x12000 but keeps 0x13000.
  const struct {
    const char* name;
    std::vector<Seg_item> items;
    std::vector<int> start_rows;
    std::vector<int> gap_rows;
    int display_rows;
    int left_out;
  } cases[] = {
      {"none", {}, {}, {}, 1, 0},
      {"two rows apart", {{0x10000, 1}, {0x30000, 1}}, {1, 2}, {2}, 2, 0},
      {"one row apart", {{0x10000, 1}, {0x20000, 1}}, {1, 2}, {}, 2, 0},
      {"one shared row", {{0x10000, 2}, {0x18000, 1}}, {1, 1}, {}, 1, 0},
      {"after a two-row segment", {{0x1f000, 2}, {0x21000, 1}, {0x50000, 1}},
       {1, 2, 3}, {3}, 3, 0},
      {"overlapping", {{0x10000, 3}, {0x12000, 1}, {0x13000, 1}}, {1, 1}, {}, 1, 1},
      {"no pages", {{0x10000, 0}, {0x20000, 1}}, {1}, {}, 1, 1},
  };
  for (const auto& c : cases) {
    const Seg_rows rows = get_segments(c.items, grid);
    std::vector<int> starts;
    for (const SegDisplay& s : rows.segments) starts.push_back(s.start_row);
    EXPECT_EQ(starts, c.start_rows) << c.name;
    EXPECT_EQ(rows.gap_rows, c.gap_rows) << c.name;
    EXPECT_EQ(rows.display_rows, c.display_rows) << c.name;
    EXPECT_EQ(rows.left_out, c.left_out) << c.name;
  }
  // The kept item after an overlap keeps its own index.
  EXPECT_EQ(get_segments({{0x10000, 3}, {0x12000, 1}, {0x13000, 1}}, grid).segments[1].index,
            2);
}

TEST(PageLayout, BaseOffAPageBoundaryEndsWithItsLastPage) {
  const Page_grid grid(4096);
  const Seg_rows rows = get_segments({{0x1ff80, 2}}, grid);
  ASSERT_EQ(rows.segments.size(), 1u);
  const SegDisplay& s = rows.segments[0];
  EXPECT_EQ(s.base, 0x1ff00u);
  // 0x1ff00 plus two pages of 0x1000, minus 1.
  EXPECT_EQ(s.end, 0x21effu);
  EXPECT_EQ(s.start_column, 15);
  EXPECT_EQ(s.end_row, 2);
  // The end cell follows from the page count, not from the end address: 0x21eff itself lies in
  // column 1, but the second page after column 15 is drawn in column 0.
  EXPECT_EQ(s.end_column, 0);
  EXPECT_EQ(row_counts(s, 16), (std::vector<int>{1, 1}));
}

TEST(PageLayout, TilePositionsAndHits) {
  const std::vector<int> gaps = {3};
  const Map_geometry g{40, 13, 16, &gaps};
  EXPECT_EQ(g.tile_x(0), 60);
  EXPECT_EQ(g.tile_x(2), 104);
  // The first row starts 20 pixels below the font height of 13, and each further row adds a pitch
  // of 22. Row 3 would start at 77 and the gap moves it to 82.
  EXPECT_EQ(g.tile_y(1, 1), 33);
  EXPECT_EQ(g.tile_y(2, 1), 55);
  EXPECT_EQ(g.tile_y(3, 1), 82);   // after the gap
  // The gap before the topmost visible row still counts, so the tile starts at 33 + 5.
  EXPECT_EQ(g.tile_y(3, 3), 38);   // the gap row at the top of the view
  // The hits probe the borders: x 103 is the last pixel of column 1, since column 2 starts at 104,
  // and y 79 falls between row 2's pitch, ending at 77, and row 3's start at 82. A miss is
  // expected as row 0 and column 0.
  const struct {
    int x, y, view_start;
    int row, column;
  } hits[] = {
      {61, 34, 1, 1, 0},   {103, 56, 1, 2, 1},  {83, 82, 1, 3, 1},
      {59, 40, 1, 0, 0},   // left of the tiles
      {61, 32, 1, 0, 0},   // above them
      {61, 79, 1, 0, 0},   // in the gap
      {60 + 22 * 16, 40, 1, 0, 0},   // beyond the last column
      {61, 33 + 22 * 6 + 5, 1, 0, 0},   // below the visible rows
  };
  for (const auto& h : hits) {
    const Cell c = g.xy2rowcol(h.x, h.y, h.view_start, 4);
    EXPECT_EQ(c.row, h.row) << h.x << "," << h.y;
    EXPECT_EQ(c.column, h.column) << h.x << "," << h.y;
  }
}

TEST(PageLayout, OutlinePiecesAndShadows) {
  const Page_grid grid(4096);
  const SegDisplay one = get_segments({{0x10000, 1}}, grid).segments[0];
  const Outline closed = get_page_placement(one, 0, 16, true).outline;
  EXPECT_EQ(closed.top, EDGE_SOLID);
  EXPECT_EQ(closed.bottom, EDGE_SOLID);
  EXPECT_EQ(closed.left, EDGE_SOLID);
  EXPECT_EQ(closed.right, EDGE_SOLID);
  EXPECT_EQ(get_page_placement(one, 0, 16, true).shadow, SHADOW_SINGLE);
  EXPECT_EQ(get_page_placement(one, 0, 16, false).shadow, NO_SHADOW);

  // 40 pages from column 10: the cut after page 5 touches nothing below it, the one after
  // page 21 runs along full rows.
  const SegDisplay forty = get_segments({{0x1a000, 40}}, grid).segments[0];
  // Page 5 ends row 1 and page 6 starts row 2. Page 6 has a solid top because row 1 is empty
  // before column 10. Page 24 sits in row 3, column 2, the first column with nothing below it, as
  // row 4 holds only pages 38 and 39; that is where the bottom edge and its shadow begin for row
  // 3.
  const struct {
    int page;
    Edge top, bottom, left, right;
    int shadow;
  } pieces[] = {
      {0, EDGE_SOLID, EDGE_NONE, EDGE_SOLID, EDGE_NONE, NO_SHADOW},
      {5, EDGE_SOLID, EDGE_NONE, EDGE_NONE, EDGE_SOLID, SHADOW_RIGHT_START},
      {6, EDGE_SOLID, EDGE_NONE, EDGE_SOLID, EDGE_NONE, NO_SHADOW},
      {21, EDGE_NONE, EDGE_NONE, EDGE_NONE, EDGE_SOLID, SHADOW_RIGHT},
      {22, EDGE_NONE, EDGE_NONE, EDGE_SOLID, EDGE_NONE, NO_SHADOW},
      {24, EDGE_NONE, EDGE_SOLID, EDGE_NONE, EDGE_NONE, SHADOW_BOTTOM},
      {37, EDGE_NONE, EDGE_SOLID, EDGE_NONE, EDGE_SOLID, SHADOW_THROUGH},
      {38, EDGE_NONE, EDGE_SOLID, EDGE_SOLID, EDGE_NONE, SHADOW_BOTTOM_START},
      {39, EDGE_NONE, EDGE_SOLID, EDGE_NONE, EDGE_SOLID, SHADOW_THROUGH},
  };
  for (const auto& p : pieces) {
    const Placement selected = get_page_placement(forty, p.page, 16, true);
    const Outline& o = selected.outline;
    EXPECT_EQ(o.top, p.top) << p.page;
    EXPECT_EQ(o.bottom, p.bottom) << p.page;
    EXPECT_EQ(o.left, p.left) << p.page;
    EXPECT_EQ(o.right, p.right) << p.page;
    EXPECT_EQ(selected.shadow, p.shadow) << p.page;
    // Not selected: the same piece, no shadow.
    const Placement plain = get_page_placement(forty, p.page, 16, false);
    // Equal codes mean that all four edges agree, as each combination has its own number.
    EXPECT_EQ(plain.outline.code(), o.code()) << p.page;
    EXPECT_EQ(plain.shadow, NO_SHADOW) << p.page;
  }
  // Six pages from column 14: two on the first row, four below, not touching: dashed cut.
  const SegDisplay cut = get_segments({{0x1e000, 6}}, grid).segments[0];
  // Pages 0 and 1 take columns 14 and 15, pages 2 to 5 take columns 0 to 3 of the next row. No
  // column is shared, so both sides of the cut are dashed, whereas page 5 is the segment's real
  // end and stays solid.
  EXPECT_EQ(get_page_placement(cut, 1, 16, false).outline.right, EDGE_DASHED);
  EXPECT_EQ(get_page_placement(cut, 2, 16, false).outline.left, EDGE_DASHED);
  EXPECT_EQ(get_page_placement(cut, 5, 16, false).outline.right, EDGE_SOLID);
  // Every combination has its own code.
  EXPECT_NE(get_page_placement(cut, 1, 16, false).outline.code(), closed.code());

  EXPECT_EQ(shadow_bars(SHADOW_SINGLE).size(), 2u);
  // A starting bar leaves 2 pixels free at the region's end; a running bar is one pitch wide, so
  // it reaches the next tile's origin.
  EXPECT_EQ(shadow_bars(SHADOW_BOTTOM_START)[0].x, 2);
  EXPECT_EQ(shadow_bars(SHADOW_BOTTOM)[0].width, 22);
  EXPECT_TRUE(shadow_bars(NO_SHADOW).empty());
}

TEST(PageLayout, TileDesignsByUnitAndMode) {
  const Page_grid grid(4096);
  const SegDisplay s = get_segments({{0x10000, 3}}, grid).segments[0];
  // Segment 0 and its page 1 are selected or pressed in all cases. The same three-page segment is
  // passed each time, and own 1 makes it act as a different segment.
  const Selection page1{0, 1};
  const struct {
    const char* name;
    Unit unit;
    Mode mode;
    int own, page;
    bool state_tile, lifted;
    int shadow;
  } cases[] = {
      {"page, the selected one", UNIT_PAGES, MODE_NORMAL, 0, 1, true, true, SHADOW_SINGLE},
      {"page, its neighbour", UNIT_PAGES, MODE_NORMAL, 0, 0, true, false, NO_SHADOW},
      {"page, another segment", UNIT_PAGES, MODE_NORMAL, 1, 1, true, false, NO_SHADOW},
      {"segment, selected", UNIT_SEGMENTS, MODE_NORMAL, 0, 2, false, true, SHADOW_CORNER_HIGH},
      {"segment, another", UNIT_SEGMENTS, MODE_NORMAL, 1, 2, false, false, NO_SHADOW},
      {"segment pressed", UNIT_SEGMENTS, MODE_PRESSED, 0, 0, true, true, SHADOW_THROUGH},
      {"page pressed", UNIT_PAGES, MODE_PRESSED, 0, 1, true, true, SHADOW_SINGLE},
      {"page pressed, its neighbour", UNIT_PAGES, MODE_PRESSED, 0, 0, false, true,
       SHADOW_BOTTOM_START},
  };
  for (const auto& c : cases) {
    // Pressing swaps what the chosen segment shows: in segment units its tiles turn to state
    // tiles, and in page units the neighbours of the pressed page turn to outline pieces. All of
    // them are lifted, and each shadow follows the whole region except for the single page, which
    // has its own.
    const Tile_design d = get_page_design(s, c.own, c.page, 16, c.unit, c.mode, page1, 1);
    EXPECT_EQ(d.state_level >= 0, c.state_tile) << c.name;
    EXPECT_EQ(d.lifted, c.lifted) << c.name;
    EXPECT_EQ(d.shadow, c.shadow) << c.name;
  }
  // Levels run opposite to states, so the modified state 2 comes first in the legend.
  EXPECT_EQ(working_set_level(2), 0);
  EXPECT_EQ(working_set_level(1), 1);
  EXPECT_EQ(working_set_level(0), 2);
}

TEST(PageLayout, Texts) {
  // The row number takes four digits fewer than the address width; two underscores stand where the
  // column's byte goes, and 00 is the lowest byte.
  EXPECT_EQ(render_row_address(1, 8), "0001__00");
  EXPECT_EQ(render_row_address(0xefff, 8), "EFFF__00");
  EXPECT_EQ(render_row_address(0x12345, 16), "000000012345__00");
  EXPECT_EQ(label_zeros(8), "0000__00");
  EXPECT_EQ(label_zeros(16), "000000000000__00");
  EXPECT_EQ(address_text(0x10000, 8), "0x00010000");
  EXPECT_EQ(address_text(0x10000, 16), "0x0000000000010000");
  // 4294967296 is one more than 32 bits can hold, so it shows that the values are not cut to the
  // width of a plain "%u".
  EXPECT_EQ(fill_two_unsigned("%u (min), %u (max)", 12288, 4294967296u),
            "12288 (min), 4294967296 (max)");
  // "%%" comes out as one percent sign, and a third "%u" has no value left and stays as text.
  EXPECT_EQ(fill_two_unsigned("%u %% %u %u", 1, 2), "1 % 2 %u");
  EXPECT_EQ(fault_range_text("%3d - %3d faults", 0, 10), "  0 -   9 faults");
  // Level 2 with a range width of 10 starts at 2 * 10 and ends one below level 3's start.
  EXPECT_EQ(fault_range_text("%3d - %3d faults", 2, 10), " 20 -  29 faults");
}

}  // namespace

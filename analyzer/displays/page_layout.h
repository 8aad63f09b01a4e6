// The address-space map's layout, without X: every page of every segment a tile in rows of
// 64 KB, the display rows the segments take (with a gap before a segment that starts more than
// one address row after the one before it), tile positions, pointer hits, the tile each page
// shows and the texts of the map, its legend and the properties dialog.
#ifndef FORGEBAY_AN_PAGE_LAYOUT_H
#define FORGEBAY_AN_PAGE_LAYOUT_H

#include <cstdint>
#include <string>
#include <vector>

namespace page_map {

constexpr std::uint64_t ROW_SIZE = 65536;   // address span of one row
constexpr int TILE = 23;                    // a tile's width and height
constexpr int PITCH = 22;                   // between tile origins (borders are shared)
constexpr int GAP = 5;                      // extra space before a distant segment
constexpr int LIFT = 3;                     // how far a lifted tile moves up and left
constexpr int LEGEND_HEIGHT = 200;
constexpr int LEGEND_STEP = 28;             // between legend rows

// A power of two from 4096 to 65536.
bool usable_page_size(std::int64_t page_size);

// Columns of a row for a usable page size.
class Page_grid {
 public:
  explicit Page_grid(int page_size);
  int page_size() const { return page_size_; }
  int columns() const { return columns_; }
  static std::uint64_t get_row(std::uint64_t address) { return address / ROW_SIZE; }
  int get_column(std::uint64_t address) const { return int(address % ROW_SIZE) / page_size_; }

 private:
  int page_size_;
  int columns_;
};

// What the map needs of a page-data item.
// Entry c is the second-lowest address byte of column c, as its heading shows it.
std::vector<int> init_col_table(const Page_grid& grid);

struct Seg_item {
  std::uint64_t base = 0;
  int pages = 0;
};

// Where a kept item lies: display rows count from 1.
struct SegDisplay {
  std::uint64_t base = 0;   // the item's base with its lowest 8 bits cleared
  std::uint64_t end = 0;    // base + pages × page size − 1
  int pages = 0;
  int start_row = 0, start_column = 0, end_row = 0, end_column = 0;
  int index = 0;            // in the page data
  bool gap = false;         // the gap precedes it
  // The base: ADDRESS with its lowest 8 bits cleared.
  void set_base_addr(std::uint64_t address) { base = address & ~std::uint64_t(0xff); }
  // N pages of PAGE_SIZE bytes from the base.
  void set_end_addr(int n, int page_size) {
    pages = n;
    end = base + std::uint64_t(n) * std::uint64_t(page_size) - 1;
  }
  // The address row that display row ROW of the segment shows.
  std::uint64_t get_row_address(int row) const {
    return Page_grid::get_row(base) + std::uint64_t(row - start_row);
  }
};

struct Seg_rows {
  std::vector<SegDisplay> segments;
  std::vector<int> gap_rows;   // display rows the gap precedes, ascending
  int display_rows = 1;
  int left_out = 0;            // items without pages or overlapping the segment before
};

Seg_rows get_segments(const std::vector<Seg_item>& items, const Page_grid& grid);

// Display row and column of page k of a segment, and the page at a row and column (−1 outside
// the segment).
struct Cell {
  int row = 0, column = 0;
};
Cell index2rowcol(const SegDisplay& s, int k, int columns);
int get_page_index(const SegDisplay& s, int row, int column, int columns);

// Pixel positions of tiles for a view starting at display row V (at least 1).
struct Map_geometry {
  int label_width = 0;
  int font_height = 0;
  int columns = 0;
  const std::vector<int>* gap_rows = nullptr;

  int tile_x(int column) const { return label_width + 20 + PITCH * column; }
  int tile_y(int row, int view_start) const;
  // The row and column under (x, y) of the map, scanning VISIBLE rows from V; row 0 when the
  // position is beside the tiles, above them, in a gap or below the visible rows.
  Cell xy2rowcol(int x, int y, int view_start, int visible_rows) const;
};

// The edges of a segment region's outline piece.
enum Edge { EDGE_NONE = 0, EDGE_SOLID = 1, EDGE_DASHED = 2 };
struct Outline {
  Edge top = EDGE_NONE, bottom = EDGE_NONE, left = EDGE_NONE, right = EDGE_NONE;
  // A distinct number for every combination (0 to 35).
  int code() const { return ((top * 2 + bottom) * 3 + left) * 3 + right; }
};

// Shadow pieces 0 to 7 (bars along the bottom and right, starting 2 pixels in where the region
// ends there, else running through); −1 none.
enum Shadow {
  NO_SHADOW = -1, SHADOW_BOTTOM_START = 0, SHADOW_BOTTOM = 1, SHADOW_RIGHT_START = 2,
  SHADOW_RIGHT = 3, SHADOW_CORNER_LOW = 4, SHADOW_CORNER_HIGH = 5, SHADOW_SINGLE = 6,
  SHADOW_THROUGH = 7
};
struct Bar {
  int x, y, width, height;
};
// The bars of a shadow piece, in tile coordinates.
std::vector<Bar> shadow_bars(int shadow);

// The outline piece of page k by its place in the region: a solid line where it faces a tile
// outside the segment; where the segment is cut at a row end and its two sides do not touch
// above or below the cut, the cut's edges are dashed. When SELECTED, also the shadow piece
// that follows the region's outer bottom and right edges there (else NO_SHADOW).
struct Placement {
  Outline outline;
  int shadow = NO_SHADOW;
};
Placement get_page_placement(const SegDisplay& s, int k, int columns, bool selected);

// What one tile shows.
enum Unit { UNIT_PAGES = 0, UNIT_SEGMENTS = 1 };
enum Mode { MODE_PRESSED = 0, MODE_NORMAL = 1 };
struct Selection {
  int segment = -1;   // the selected (MODE_NORMAL) or pressed (MODE_PRESSED) segment, by place
  int page = -1;      // the selected page of that segment (page unit)
};
struct Tile_design {
  int state_level = -1;   // legend level of a state tile; −1: the outline piece
  Outline outline;
  int shadow = NO_SHADOW;
  bool lifted = false;
};
Tile_design get_page_design(const SegDisplay& s, int own, int k, int columns, Unit unit, Mode mode,
                        const Selection& sel, int state_level);

// The legend level of a working-set page state (2 modified, 1 referenced, 0 neither).
int working_set_level(int state);

// Texts: column headings "%02X" of a column-table entry, the label of address row ROW for
// addresses of WIDTH hex digits (8 or 16), addresses "0x%0*llX", the legend's fault ranges,
// and a template with two "%u" conversions filled with full unsigned decimals.
std::string column_heading(int col_table_entry);
std::string render_row_address(std::uint64_t row, int width);
std::string address_text(std::uint64_t address, int width);
std::string label_zeros(int width);
std::string fault_range_text(const char* format, int level, int range_width);
std::string fill_two_unsigned(const std::string& format, std::uint64_t first,
                              std::uint64_t second);

}  // namespace page_map

#endif

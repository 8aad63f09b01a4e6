/*
 * Places the pages of memory segments on a grid of tiles and works out how each tile is drawn.
 * get_segments gives each segment its rows and columns, and index2rowcol and get_page_index then
 * convert between a page number and its cell in both directions. Outlines and shadows rest on that
 * conversion, by asking whether the neighbouring cells belong to the same segment. Map_geometry
 * turns rows into pixels and back for the part in view, and the remaining functions make the
 * labels and texts.
 */
#include "page_layout.h"

#include <algorithm>
#include <cstdio>

namespace page_map {

bool usable_page_size(std::int64_t page_size) {
  // A power of two has a single bit set, so page_size & (page_size - 1) is zero for it: 8192
  // passes and 12288 does not. The lower bound also keeps out zero and negative sizes.
  return page_size >= 4096 && page_size <= std::int64_t(ROW_SIZE) &&
         (page_size & (page_size - 1)) == 0;
}

Page_grid::Page_grid(int page_size)
    : page_size_(page_size), columns_(int(ROW_SIZE / std::uint64_t(page_size))) {}

std::vector<int> init_col_table(const Page_grid& grid) {
  std::vector<int> table;
  // The offset of a column within its row, in units of 256 bytes. With pages of 4096, column 1
  // gives 16, which column_heading prints as 10 in hex.
  for (int c = 0; c < grid.columns(); ++c) table.push_back(c * grid.page_size() / 256);
  return table;
}

// Expects the items in rising order of base, because each one is compared only with the last
// segment kept.
Seg_rows get_segments(const std::vector<Seg_item>& items, const Page_grid& grid) {
  Seg_rows out;
  const std::uint64_t page = std::uint64_t(grid.page_size());
  int current_row = 0;
  std::uint64_t previous_row = 0;   // address row of the last page of the segment before
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Seg_item& item = items[i];
    SegDisplay s;
    s.set_base_addr(item.base);
    // Read back from s, so the tests below use the value that set_base_addr stored.
    const std::uint64_t base = s.base;
    // Must come before anything is changed for this item: a segment that has no pages or starts at
    // or before the end of the last one is only counted.
    if (item.pages <= 0 || (!out.segments.empty() && base <= out.segments.back().end)) {
      ++out.left_out;
      continue;
    }
    s.set_end_addr(item.pages, grid.page_size());
    // The position in items, not in out.segments; the two differ once an item has been left out.
    s.index = int(i);
    // Rows and columns come from the pages themselves, so a base off a page boundary still
    // ends where its last page is drawn.
    const std::uint64_t last_page = base + std::uint64_t(item.pages - 1) * page;
    s.start_column = grid.get_column(base);
    s.end_column = grid.get_column(last_page);
    const std::uint64_t base_row = Page_grid::get_row(base);
    if (out.segments.empty()) {
      s.start_row = 1;
    } else if (base_row == previous_row) {
      // The segment begins in the address row where the one before ended, so both share a display
      // row.
      s.start_row = current_row;
    } else {
      s.start_row = current_row + 1;
      // Address rows that hold no segment are not displayed. After address row 5, a base in row 6
      // simply takes the next display row, while one in row 9 takes that same display row and
      // marks it as following a gap.
      if (base_row > previous_row + 1) {
        s.gap = true;
        out.gap_rows.push_back(s.start_row);
      }
    }
    s.end_row = s.start_row + int(Page_grid::get_row(last_page) - base_row);
    current_row = s.end_row;
    previous_row = Page_grid::get_row(last_page);
    out.segments.push_back(s);
  }
  if (!out.segments.empty()) out.display_rows = current_row;
  return out;
}

Cell index2rowcol(const SegDisplay& s, int k, int columns) {
  // With 16 columns and a start at row 3, column 14, the first row holds 2 pages. Page 5 then
  // leaves a rest of 3 and lands at row 4, column 3.
  const int first_row_pages = columns - s.start_column;
  if (k < first_row_pages) return {s.start_row, s.start_column + k};
  const int rest = k - first_row_pages;
  return {s.start_row + 1 + rest / columns, rest % columns};
}

int get_page_index(const SegDisplay& s, int row, int column, int columns) {
  if (column < 0 || column >= columns || row < s.start_row) return -1;
  // The reverse of index2rowcol: row 4, column 3 in that example gives 2 + 0 + 3 = 5. The sum is
  // done in 64 bits so that a distant row can't overflow it. It is negative left of the first
  // page, which the range test turns into -1.
  const std::int64_t k =
      row == s.start_row
          ? std::int64_t(column) - s.start_column
          : std::int64_t(columns - s.start_column) +
                std::int64_t(row - s.start_row - 1) * columns + column;
  return k >= 0 && k < s.pages ? int(k) : -1;
}

int Map_geometry::tile_y(int row, int view_start) const {
  // Counts gaps from the top row in view to this one, both included, so a gap before the top row
  // pushes that row down too.
  int gaps = 0;
  if (gap_rows)
    for (int g : *gap_rows) gaps += g >= view_start && g <= row;
  return font_height + 20 + PITCH * (row - view_start) + GAP * gaps;
}

Cell Map_geometry::xy2rowcol(int x, int y, int view_start, int visible_rows) const {
  // Display rows start at 1, so row 0 can't be mistaken for a real cell.
  const Cell none{0, 0};
  if (x < label_width + 20 || y < font_height + 20) return none;
  const int column = (x - label_width - 20) / PITCH;
  if (column >= columns) return none;
  // Goes one row past visible_rows, so a row partly in view at the bottom can be hit.
  for (int r = view_start; r <= view_start + visible_rows; ++r) {
    const int top = tile_y(r, view_start);
    // The first tile whose lower edge reaches y decides. If y is still above its top, the point
    // lies in a gap. A y on the edge between two rows belongs to the upper one.
    if (top + PITCH >= y) return y < top ? none : Cell{r, column};
  }
  return none;
}

namespace {

bool inside(const SegDisplay& s, int row, int column, int columns) {
  // Cells off the grid or before the segment give -1, so callers can pass column - 1 or row - 1
  // without checking them first.
  return get_page_index(s, row, column, columns) >= 0;
}

// The cut between the end of row ROW − 1 and column 0 of ROW: its sides touch neither above
// nor below it.
bool loose_cut(const SegDisplay& s, int row, int columns) {
  // Two pages starting in the last of 16 columns show the case: one sits at column 15, the other
  // at column 0 of the next row, and they touch nowhere.
  return !inside(s, row - 1, 0, columns) && !inside(s, row, columns - 1, columns);
}

Outline outline_piece(const SegDisplay& s, int k, int columns) {
  const Cell c = index2rowcol(s, k, columns);
  Outline o;
  o.top = inside(s, c.row - 1, c.column, columns) ? EDGE_NONE : EDGE_SOLID;
  o.bottom = inside(s, c.row + 1, c.column, columns) ? EDGE_NONE : EDGE_SOLID;
  // For k above 0 the page before is at the end of the row above, so a dashed side means that the
  // segment goes on there. Page 0 has nothing before it and gets a solid edge.
  if (c.column == 0)
    o.left = k > 0 && loose_cut(s, c.row, columns) ? EDGE_DASHED : EDGE_SOLID;
  else
    o.left = inside(s, c.row, c.column - 1, columns) ? EDGE_NONE : EDGE_SOLID;
  // The same cut seen from the other side: the segment continues in the next row unless this is
  // its last page.
  if (c.column == columns - 1)
    o.right = k < s.pages - 1 && loose_cut(s, c.row + 1, columns) ? EDGE_DASHED : EDGE_SOLID;
  else
    o.right = inside(s, c.row, c.column + 1, columns) ? EDGE_NONE : EDGE_SOLID;
  return o;
}

// The shadow under page k when its segment is lifted as a whole.
int region_shadow(const SegDisplay& s, int k, int columns) {
  const Cell c = index2rowcol(s, k, columns);
  const bool bottom = !inside(s, c.row + 1, c.column, columns);
  const bool right = c.column == columns - 1 || !inside(s, c.row, c.column + 1, columns);
  // True for the tile where the bottom shadow begins, with nothing of the segment to its left.
  // right_starts does the same for the upper end of the right shadow.
  const bool bottom_starts = c.column == 0 || !inside(s, c.row, c.column - 1, columns);
  const bool right_starts = !inside(s, c.row - 1, c.column, columns);
  if (bottom && right) {
    // Both shadows meet at this tile, and the piece depends on which of the two begins here. A
    // segment of one page begins both and gets SHADOW_SINGLE.
    if (bottom_starts) return right_starts ? SHADOW_SINGLE : SHADOW_CORNER_LOW;
    return right_starts ? SHADOW_CORNER_HIGH : SHADOW_THROUGH;
  }
  if (bottom) return bottom_starts ? SHADOW_BOTTOM_START : SHADOW_BOTTOM;
  if (right) return right_starts ? SHADOW_RIGHT_START : SHADOW_RIGHT;
  return NO_SHADOW;
}

}  // namespace

Placement get_page_placement(const SegDisplay& s, int k, int columns, bool selected) {
  Placement p;
  p.outline = outline_piece(s, k, columns);
  if (selected) p.shadow = region_shadow(s, k, columns);
  return p;
}

std::vector<Bar> shadow_bars(int shadow) {
  // The start pieces begin 2 in, so a shadow is inset where it starts; the others begin at 0 and
  // join the tile before.
  const Bar bottom_start{2, 19, 20, 3}, bottom{0, 19, 22, 3}, right_start{19, 2, 3, 20},
      right{19, 0, 3, 22}, bottom_short{2, 19, 19, 3}, right_short{19, 2, 3, 19};
  switch (shadow) {
    case SHADOW_BOTTOM_START: return {bottom_start};
    case SHADOW_BOTTOM: return {bottom};
    case SHADOW_RIGHT_START: return {right_start};
    case SHADOW_RIGHT: return {right};
    case SHADOW_CORNER_LOW: return {bottom_short, right};
    case SHADOW_CORNER_HIGH: return {bottom, right_short};
    case SHADOW_SINGLE: return {bottom_short, right_short};
    case SHADOW_THROUGH: return {bottom, right};
    default: return {};
  }
}


Tile_design get_page_design(const SegDisplay& s, int own, int k, int columns, Unit unit, Mode mode,
                        const Selection& sel, int state_level) {
  Tile_design d;
  const bool chosen = own == sel.segment;
  const bool chosen_page = chosen && k == sel.page;
  // A pressed tile is lifted whatever sel holds, and the selection matters only for telling the
  // chosen page from the others when the unit is pages.
  if (mode == MODE_PRESSED) {
    d.lifted = true;
    if (unit == UNIT_SEGMENTS) {
      d.state_level = state_level;
      d.shadow = SHADOW_THROUGH;
    } else if (chosen_page) {
      d.state_level = state_level;
      d.shadow = SHADOW_SINGLE;
    } else {
      // Passes true so that the shadow is worked out even when this segment is not the selected
      // one.
      const Placement p = get_page_placement(s, k, columns, true);
      d.outline = p.outline;
      d.shadow = p.shadow;
    }
    return d;
  }
  if (unit == UNIT_PAGES) {
    // With pages as the unit, tiles carry a state level and no segment outline. In the segment
    // branch below it is the other way round.
    d.state_level = state_level;
    if (chosen_page) {
      d.shadow = SHADOW_SINGLE;
      d.lifted = true;
    }
  } else {
    const Placement p = get_page_placement(s, k, columns, chosen);
    d.outline = p.outline;
    d.shadow = p.shadow;
    d.lifted = chosen;
  }
  return d;
}

// Reverses the order after limiting the range: 0 gives 2, 2 gives 0, and 5 is treated as 2.
int working_set_level(int state) { return 2 - std::clamp(state, 0, 2); }

namespace {

// With the four characters of __00 this makes 16 for a width of 16, and 8 for any other width.
int label_digits(int width) { return width == 16 ? 12 : 4; }

}  // namespace

std::string column_heading(int col_table_entry) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X", col_table_entry);
  return text;
}

std::string render_row_address(std::uint64_t row, int width) {
  char text[40];
  // The width is a minimum: a row with more digits is printed in full and makes the label longer.
  std::snprintf(text, sizeof text, "%0*llX__00", label_digits(width),
                static_cast<unsigned long long>(row));
  return text;
}

std::string address_text(std::uint64_t address, int width) {
  char text[40];
  std::snprintf(text, sizeof text, "0x%0*llX", std::clamp(width, 1, 16),
                static_cast<unsigned long long>(address));
  return text;
}

std::string label_zeros(int width) { return std::string(label_digits(width), '0') + "__00"; }

std::string fault_range_text(const char* format, int level, int range_width) {
  char text[128];
  // The format must take two ints. Level 2 with a width of 10 gives 20 and 29. A text beyond 127
  // characters is cut.
  std::snprintf(text, sizeof text, format, level * range_width, (level + 1) * range_width - 1);
  return text;
}

// Reads the format itself instead of passing it to printf, so %u can stand for a 64-bit value.
// With 3 and 8, "%u of %u (100%%)" becomes "3 of 8 (100%)".
std::string fill_two_unsigned(const std::string& format, std::uint64_t first,
                              std::uint64_t second) {
  std::string out;
  int filled = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      // A third %u fails this test and is copied as it stands, like any other conversion or a % at
      // the very end.
      if (format[i + 1] == 'u' && filled < 2) {
        out += std::to_string(filled++ == 0 ? first : second);
        ++i;
        continue;
      }
      if (format[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

}  // namespace page_map

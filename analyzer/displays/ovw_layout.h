// The overview's layout numbers, without X: the stacked blocks of one column, column widths,
// the gap between columns and the hit boxes of drawn columns.
#ifndef FORGEBAY_AN_OVW_LAYOUT_H
#define FORGEBAY_AN_OVW_LAYOUT_H

#include <array>
#include <vector>

enum { OVW_STATES = 11, OVW_COLUMN_HEIGHT = 250, OVW_FIXED_WIDTH = 25 };

struct Ovw_block {
  int state = 0;     // 1 to 10
  int top = 0;       // y of its upper edge
  int height = 0;
  int percent = 0;   // of the column's time, rounded
};

struct Ovw_column {
  std::vector<Ovw_block> blocks;   // from the top down
  int blocks_end = 0;              // y below the last block (top when there is none)
  bool other = false;              // the Other lines close the column
  int other_height = 0;
  int other_percent = 0;
};

// The blocks of a column whose body starts at TOP: VALUES are the eleven times in seconds
// (index 0 Leftover), SHOWN says which states 1 to 10 get blocks of their own, IN_DATA which
// have time in some sample. A state lower than LABEL_HEIGHT goes to Other. A column of no time
// has no blocks and no Other.
Ovw_column ovw_column_layout(const std::array<double, OVW_STATES>& values,
                             const std::array<bool, OVW_STATES>& shown,
                             const std::array<bool, OVW_STATES>& in_data, int label_height,
                             int top);

// A column's width: 25, or in proportion to the shortest non-zero duration (25 for a sample of
// no duration), at most MAX_WIDTH.
int ovw_column_width(bool proportional, double duration, double shortest_nonzero, int max_width);

// The gap for an end time label END_LABEL_WIDTH pixels wide: that minus 19, at least 6.
int ovw_gap(int end_label_width);

// The hit box of one drawn column.
struct Ovw_selectable {
  int x = 0, y = 0, width = 0, height = 0;
  int sample = 0;  // from 0
  bool contains(int px, int py) const {
    return px >= x && px <= x + width && py >= y && py <= y + height;
  }
};

// The sample index of the first box containing the point, or -1.
int ovw_hit(const std::vector<Ovw_selectable>& boxes, int x, int y);

#endif

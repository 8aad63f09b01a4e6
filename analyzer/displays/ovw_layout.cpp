/*
 * Divides one column's time into stacked blocks and a remainder, and gives the width, gap and hit
 * test of the columns. The split takes two passes over the states: the first decides which are too
 * low or not wanted and adds their time to the remainder, the second stacks the others downwards.
 * Heights and percentages are rounded one by one, so their sums can differ slightly from 250 and
 * 100.
 */
#include "ovw_layout.h"

#include <algorithm>

#include "internat.h"

namespace {

int rounded(double x) { return int(round_half_up(x)); }

}  // namespace

Ovw_column ovw_column_layout(const std::array<double, OVW_STATES>& values,
                             const std::array<bool, OVW_STATES>& shown,
                             const std::array<bool, OVW_STATES>& in_data, int label_height,
                             int top) {
  Ovw_column column;
  column.blocks_end = top;
  double total = 0;
  for (double v : values) total += v;
  // Leaves before the divisions by total below.
  if (total <= 0) return column;
  double other = values[0];
  std::array<bool, OVW_STATES> merged{};
  for (int k = 1; k < OVW_STATES; ++k) {
    const int h = rounded(values[k] * 100 / total * OVW_COLUMN_HEIGHT / 100);
    // With a total of 100, a value of 4 gives 10 pixels, so a label height of 12 merges it.
    merged[k] = !shown[k] || h < label_height;
    if (merged[k]) other += values[k];
  }
  int cur = top;
  for (int k = 1; k < OVW_STATES; ++k) {
    if (!shown[k] || !in_data[k] || merged[k]) continue;
    const double r = values[k] / total;
    Ovw_block b;
    b.state = k;
    b.top = cur;
    b.height = rounded(r * OVW_COLUMN_HEIGHT);
    b.percent = rounded(r * 100);
    column.blocks.push_back(b);
    cur += b.height;
  }
  column.blocks_end = cur;
  const double r = other / total;
  column.other_height = rounded(r * OVW_COLUMN_HEIGHT);
  column.other = column.other_height > 0;
  column.other_percent = rounded(r * 100);
  return column;
}

int ovw_column_width(bool proportional, double duration, double shortest_nonzero, int max_width) {
  if (!proportional || duration <= 0 || shortest_nonzero <= 0) return OVW_FIXED_WIDTH;
  // A duration of 30 against a shortest of 10 gives 25 × 3 = 75 before the cap.
  return std::min(int(OVW_FIXED_WIDTH * (duration / shortest_nonzero)), max_width);
}

int ovw_gap(int end_label_width) { return std::max(end_label_width - 19, 6); }

int ovw_hit(const std::vector<Ovw_selectable>& boxes, int x, int y) {
  // Box edges are inclusive, so a point on an edge two boxes share goes to the earlier one.
  for (const Ovw_selectable& b : boxes)
    if (b.contains(x, y)) return b.sample;
  return -1;
}

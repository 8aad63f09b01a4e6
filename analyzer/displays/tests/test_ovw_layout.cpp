// The overview's column blocks, widths, gap and hit boxes.
#include <gtest/gtest.h>

#include "ovw_layout.h"

namespace {

// State 7 is the hidden one, which lets the "user lock merged" case check that its time goes to
// Other.
const std::array<bool, OVW_STATES> all_shown = {true, true, true, true, true, true,
                                                true, false, true, true, true};
const std::array<bool, OVW_STATES> all_in_data = {true, true, true, true, true, true,
                                                  true, true, true, true, true};

TEST(OvwLayout, Blocks) {
  struct Case {
    const char* what;
    std::array<double, OVW_STATES> values;
    std::vector<std::pair<int, int>> blocks;  // state, height
    int other_height;
  } cases[] = {
      {"user 60% system 20% rest other", {0.2, 0.6, 0.2}, {{1, 150}, {2, 50}}, 50},
      // 10% is 25 pixels, at label height 25 its own block; 9.6% is 24 and goes to Other.
      {"at label height", {0.4, 0.5, 0, 0, 0, 0, 0.1}, {{1, 125}, {6, 25}}, 100},
      {"below label height", {0.404, 0.5, 0, 0, 0, 0, 0.096}, {{1, 125}}, 125},
      {"user lock merged", {0, 0.5, 0, 0, 0, 0, 0, 0.5}, {{1, 125}}, 125},
      {"all leftover", {2}, {}, 250},
      {"no time at all", {}, {}, 0},
  };
  for (const Case& c : cases) {
    // A full column is 250 pixels, so 0.6 gives 150. State 0 gets no block of its own: its 0.2 in
    // the first case is the 50 pixels of Other. In the "below label height" case Other takes 0.404
    // and 0.096, together half the column, 125.
    const Ovw_column col = ovw_column_layout(c.values, all_shown, all_in_data, 25, 40);
    std::vector<std::pair<int, int>> got;
    for (const Ovw_block& b : col.blocks) got.push_back({b.state, b.height});
    EXPECT_EQ(got, c.blocks) << c.what;
    EXPECT_EQ(col.other_height, c.other_height) << c.what;
    EXPECT_EQ(col.other, c.other_height > 0) << c.what;
  }
}

TEST(OvwLayout, StateWithoutDataIsNeverDrawn) {
  std::array<bool, OVW_STATES> in_data = all_in_data;
  // State 2 is still marked as shown, so only the missing data can keep its half out of the
  // blocks.
  in_data[2] = false;
  const Ovw_column col = ovw_column_layout({0, 0.5, 0.5}, all_shown, in_data, 25, 0);
  ASSERT_EQ(col.blocks.size(), 1u);
  EXPECT_EQ(col.blocks[0].state, 1);
  EXPECT_EQ(col.blocks_end, 125);
}

TEST(OvwLayout, WidthsAndGap) {
  struct Case {
    bool proportional;
    double duration, shortest;
    int max, width;
  } cases[] = {
      {false, 2, 1, 500, 25}, {true, 1, 1, 500, 25}, {true, 2, 1, 500, 50},
      {true, 100, 1, 300, 300}, {true, 0, 1, 500, 25}, {true, 1.5, 1, 500, 37},
      {true, 1, 0, 500, 25},
  };
  // The proportional width is 25 times duration over shortest: 1.5 gives 37.5, cut to 37, and 100
  // gives 2500, capped at 300. A zero duration or a zero shortest falls back to 25.
  for (const Case& c : cases)
    EXPECT_EQ(ovw_column_width(c.proportional, c.duration, c.shortest, c.max), c.width)
        << c.duration;
  EXPECT_EQ(ovw_gap(6), 6);
  EXPECT_EQ(ovw_gap(30), 11);
}

TEST(OvwLayout, HitBoxesIncludeBorders) {
  const std::vector<Ovw_selectable> boxes = {{6, 15, 25, 260, 0}, {37, 12, 28, 263, 1}};
  EXPECT_EQ(ovw_hit(boxes, 6, 15), 0);
  // 31 is 6 + 25 and 275 is 15 + 260, so the far edges count as inside. The next x, 34, lies
  // between the first box's end at 31 and the second's start at 37.
  EXPECT_EQ(ovw_hit(boxes, 31, 275), 0);
  EXPECT_EQ(ovw_hit(boxes, 34, 100), -1);
  EXPECT_EQ(ovw_hit(boxes, 65, 100), 1);
}

}  // namespace

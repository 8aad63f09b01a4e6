// The histogram's and the statistics display's layout numbers.
#include <gtest/gtest.h>

#include "display_layout.h"

namespace {

TEST(DisplayLayout, HistogramRows) {
  const int heights[][3] = {  // level, ascent, row height
      {3, 11, 11}, {0, 8, 10}, {0, 10, 10}, {0, 11, 12}, {1, 13, 14}, {2, 15, 16}, {0, 20, 20}};
  for (const auto& c : heights) EXPECT_EQ(hist_row_height(c[0], c[1]), c[2]) << c[1];
  // 263 / 17 truncates to 15 rows. In the next check the height left is negative, and one row is
  // still expected.
  EXPECT_EQ(hist_rows_visible(300, 12), (300 - 12 - 25) / 17);
  EXPECT_EQ(hist_rows_visible(20, 12), 1);
}

TEST(DisplayLayout, HistogramBars) {
  EXPECT_EQ(hist_bar_width(505), 202);
  EXPECT_EQ(hist_bar_width(506), 202);  // 202.4
  EXPECT_EQ(hist_bar_width(507), 203);  // 202.8
  // Two fifths of 5 would be 2, so this pins the minimum width of 4.
  EXPECT_EQ(hist_bar_width(5), 4);
  EXPECT_EQ(hist_bar_length(200, 0.5, 0.5), 200);
  EXPECT_EQ(hist_bar_length(200, 0.3, 0.5), 120);
  EXPECT_EQ(hist_bar_length(201, 0.5, 1.0), 101);  // 100.5 goes up
  // 0.2 pixels is raised to the minimum of 2, and a zero maximum gives the same 2.
  EXPECT_EQ(hist_bar_length(200, 0.001, 1.0), 2);
  EXPECT_EQ(hist_bar_length(200, 0, 0), 2);
}

TEST(DisplayLayout, Statistics) {
  const Stats_layout lay(6, 11, 2, 18);
  EXPECT_EQ(lay.char_width, 6);
  EXPECT_EQ(lay.line_height, 19);
  EXPECT_EQ(lay.left_margin, 12);
  EXPECT_EQ(lay.top_margin, 19);
  EXPECT_EQ(lay.pixmap_width(70, 1), 102);   // 70 + 18 + 1 + 12 = 101
  EXPECT_EQ(lay.pixmap_width(70, 2), 102);
  // Five whole lines of 19 fit in 100, giving 95; a view shorter than a line still moves by one
  // line.
  EXPECT_EQ(lay.page_increment(100), 95);
  EXPECT_EQ(lay.page_increment(10), 19);
  EXPECT_EQ(round_up_to(101, 6), 102);
  EXPECT_EQ(round_up_to(0, 0), 0);
}

}  // namespace

/*
 * Turns font metrics and window sizes into the pixel numbers for histogram rows and bars and for
 * the statistics page. The histogram functions stand alone, while Stats_layout works out its
 * fields once from the font and its methods then read only those. Lower limits keep row counts and
 * bar lengths above zero when a window is small or a value is zero.
 */
#include "display_layout.h"

#include <algorithm>

#include "internat.h"

int round_up_to(int x, int m) {
  m = std::max(m, 1);
  // For x 17 and m 8, 17 / 8 is 2, so the result is 3 × 8 = 24; 16 is returned as it is.
  return x % m ? (x / m + 1) * m : x;
}

int hist_row_height(int level, int ascent) {
  if (level == 3) return ascent;
  if (ascent <= 10) return 10;
  if (ascent <= 12) return 12;
  if (ascent <= 14) return 14;
  return std::max(ascent, 16);
}

int hist_rows_visible(int height, int row_height) {
  // For height 300 and rows of 10, 265 / 15 gives 17.
  return std::max((height - row_height - 25) / (row_height + 5), 1);
}

int hist_bar_length(int bar_width, double value, double maximum) {
  // The zero maximum is tested before dividing; its length of 0 is then raised to 2.
  const double len = maximum == 0 ? 0 : round_half_up(bar_width * value / maximum);
  return std::max(int(len), 2);
}

int hist_bar_width(int form_width) { return std::max(int(round_half_up(0.4 * form_width)), 4); }

namespace {
// Factors of the character width and line height (truncated), margins in characters and lines.
constexpr struct {
  float char_width = 1.0f, line_height = 1.5f;
  int left_margin = 2, top_margin = 1;
} lay_const;
}  // namespace

// The margins are computed from char_width and line_height, so those two must stay declared before
// them in the struct. An ascent of 11 and a descent of 3 give a line height of 21.
Stats_layout::Stats_layout(int max_char_width, int ascent, int descent, int separator_width)
    : sep_width(separator_width),
      char_width(int(max_char_width * lay_const.char_width)),
      line_height(int((ascent + descent) * lay_const.line_height)),
      left_margin(char_width * lay_const.left_margin),
      top_margin(line_height * lay_const.top_margin) {}

int Stats_layout::pixmap_width(int widest_label, int widest_value) const {
  return round_up_to(widest_label + sep_width + widest_value + left_margin, char_width);
}

int Stats_layout::page_increment(int height) const {
  // With lines of 21, a height of 100 gives 4 × 21 = 84. The inner limit avoids dividing by zero
  // in a default layout.
  return std::max(height / std::max(line_height, 1), 1) * line_height;
}

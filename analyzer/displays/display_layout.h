// Layout numbers of the histogram and statistics displays, without X.
#ifndef FORGEBAY_AN_DISPLAY_LAYOUT_H
#define FORGEBAY_AN_DISPLAY_LAYOUT_H

// X raised to a multiple of M (M below 1 counts as 1).
int round_up_to(int x, int m);

// The histogram's row height for a font of ASCENT: the ascent itself for pages (level 3),
// else 10, 12, 14 or the larger of the ascent and 16.
int hist_row_height(int level, int ascent);
// Item rows that fit under the heading of a work window HEIGHT high; at least 1.
int hist_rows_visible(int height, int row_height);
// A bar's length: BAR_WIDTH × value / maximum (0 for a zero maximum), rounded, at least 2.
int hist_bar_length(int bar_width, double value, double maximum);
// The longest bar: 0.4 of the form's width, rounded, at least 4.
int hist_bar_width(int form_width);

// The statistics display's layout, from the font's metrics.
struct Stats_layout {
  int sep_width = 0;
  int char_width = 0;
  int line_height = 0;
  int left_margin = 0;
  int top_margin = 0;
  Stats_layout() = default;
  Stats_layout(int max_char_width, int ascent, int descent, int separator_width);
  // The pixmap width for the widest label and value, raised to whole characters.
  int pixmap_width(int widest_label, int widest_value) const;
  // The page increment of an area HEIGHT high: whole lines, at least one.
  int page_increment(int height) const;
};

#endif

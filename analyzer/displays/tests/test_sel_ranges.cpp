// Typed sample selections, their canonical ranges and text, and toggling.
#include <gtest/gtest.h>

#include "sel_ranges.h"

namespace {

struct Parse_case {
  const char* text;
  Sel_parse result;
  const char* shown;  // the selection's text afterwards
};

TEST(SelRanges, ParseTable) {
  // "-4" is readable as 0 to 4 and fails only because samples start at 1. 4294967297 would wrap to
  // 1 in 32 bits, so it must be refused while reading, whereas 2147483647 still fits an int and
  // fails on the bounds.
  const Parse_case cases[] = {
      {"5,1-3,4", Sel_parse::OK, "1-5"},
      {"1-3,5", Sel_parse::OK, "1-3,5"},
      {"2-4,3-8", Sel_parse::OK, "2-8"},
      {" 7 ", Sel_parse::OK, "7"},
      {",,2,,", Sel_parse::OK, "2"},
      {"", Sel_parse::OK, ""},
      {",", Sel_parse::OK, ""},
      {" , ", Sel_parse::OK, ""},
      {" 2 - 4 ", Sel_parse::OK, "2-4"},
      {"1 2", Sel_parse::UNRECOGNIZED, ""},
      {"+3", Sel_parse::UNRECOGNIZED, ""},
      {"1-2-3", Sel_parse::UNRECOGNIZED, ""},
      {"x", Sel_parse::UNRECOGNIZED, ""},
      {"3-", Sel_parse::UNRECOGNIZED, ""},
      {"4-2", Sel_parse::UNRECOGNIZED, ""},
      {"2,x", Sel_parse::UNRECOGNIZED, ""},
      {"99999999999", Sel_parse::UNRECOGNIZED, ""},
      {"4294967297", Sel_parse::UNRECOGNIZED, ""},
      {"-4", Sel_parse::OUT_OF_BOUNDS, ""},
      {"0", Sel_parse::OUT_OF_BOUNDS, ""},
      {"9-11", Sel_parse::OUT_OF_BOUNDS, ""},
      {"2147483647", Sel_parse::OUT_OF_BOUNDS, ""},
      {"9-10", Sel_parse::OK, "9-10"},
  };
  for (const Parse_case& c : cases) {
    // Starts with a sample selected, so a failed or empty parse that left old contents behind
    // would show "1".
    Sel_ranges r = {{1, 1}};
    EXPECT_EQ(parse_selection(c.text, 10, r), c.result) << c.text;
    EXPECT_EQ(selection_text(r), c.shown) << c.text;
  }
}

TEST(SelRanges, ToggleTable) {
  struct Case {
    Sel_ranges before;
    Sel_range r;
    const char* after;
  } cases[] = {
      {{{1, 5}}, {3, 3}, "1-2,4-5"},
      {{{1, 1}}, {1, 1}, ""},
      {{{1, 5}}, {6, 6}, "1-6"},
      {{}, {4, 4}, "4"},
      {{{1, 2}, {5, 6}}, {1, 8}, "3-4,7-8"},
      {{{3, 4}}, {1, 2}, "1-4"},
      {{{2, 3}, {6, 7}}, {3, 6}, "2,4-5,7"},
  };
  for (const Case& c : cases) {
    Sel_ranges r = c.before;
    // Toggling 1-8 over 1-2,5-6 removes both ranges and selects what lay between and after them,
    // 3-4 and 7-8. Toggling 6 next to 1-5 checks that the new piece is joined on.
    toggle_range(r, c.r);
    EXPECT_EQ(selection_text(r), c.after) << selection_text(c.before);
  }
}

TEST(SelRanges, IsSelectedAndCount) {
  const Sel_ranges r = {{2, 3}, {6, 6}};
  // Indexed by sample number: 0 comes before the first range, 4 and 5 fall between the ranges and
  // 7 after the last.
  const bool expected[] = {false, false, true, true, false, false, true, false};
  for (int s = 0; s < 8; ++s) EXPECT_EQ(is_selected(r, s), expected[s]) << s;
  EXPECT_FALSE(is_selected({}, 1));
  // Two samples from 2-3 and one from 6-6.
  EXPECT_EQ(selected_count(r), 3);
}

}  // namespace

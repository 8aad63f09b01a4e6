// A sample selection as canonical ranges of sample numbers from 1: the typed text, its bounds,
// the text shown back and toggling. No X.
#ifndef FORGEBAY_AN_SEL_RANGES_H
#define FORGEBAY_AN_SEL_RANGES_H

#include <string>
#include <vector>

struct Sel_range {
  int first = 0;
  int last = 0;
  bool operator==(const Sel_range& o) const { return first == o.first && last == o.last; }
};

using Sel_ranges = std::vector<Sel_range>;

enum class Sel_parse { OK, UNRECOGNIZED, OUT_OF_BOUNDS };

// Reads TEXT ("1-3,5": items split at commas, empty items skipped; an item is a number, or two
// sides of a "-" each a number or blank, blank counting 0) into canonical ranges checked
// against samples 1 to SIZE. On failure OUT is empty.
Sel_parse parse_selection(const std::string& text, int size, Sel_ranges& out);
// Sorts the ranges and joins overlapping or adjacent ones.
void canonicalize(Sel_ranges& ranges);
// "1-3,5"; empty for no ranges.
std::string selection_text(const Sel_ranges& ranges);
// Selects R's unselected samples and unselects its selected ones.
void toggle_range(Sel_ranges& ranges, Sel_range r);
bool is_selected(const Sel_ranges& ranges, int sample);
// Selected samples in total.
int selected_count(const Sel_ranges& ranges);

#endif

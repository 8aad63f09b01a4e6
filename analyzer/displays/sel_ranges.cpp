/*
 * Reads typed selection text into ranges of sample numbers, and joins, prints, toggles and queries
 * such ranges. Parsing goes item by item: each item is appended as it stands, then canonicalize
 * sorts and joins the lot, and the bounds are checked last. The lookup and the count depend on
 * that canonical form, sorted without overlap, and toggling expects it and restores it. The
 * caller's vector is the one place where the selection lives.
 */
#include "sel_ranges.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>

namespace {

bool blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

// Optional white space, decimal digits, optional white space; a value past INT_MAX is no
// number.
std::optional<int> number(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  const std::size_t digits = i;
  long long value = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    value = value * 10 + (s[i] - '0');
    // Tested after each digit, so value stays near ten times INT_MAX at most and the long long
    // cannot overflow however long the input is.
    if (value > INT_MAX) return std::nullopt;
  }
  if (i == digits) return std::nullopt;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  if (i != s.size()) return std::nullopt;
  return int(value);
}

// A side of a "-": a number, or blank for 0.
std::optional<int> side(const std::string& s) { return blank(s) ? std::optional<int>(0) : number(s); }

// One item between commas: false when it is invalid; a blank item adds nothing.
bool make_number(const std::string& item, Sel_ranges& out) {
  const std::size_t dash = item.find('-');
  if (dash == std::string::npos) {
    if (blank(item)) return true;
    std::optional<int> n = number(item);
    if (!n) return false;
    out.push_back({*n, *n});
    return true;
  }
  // The split is at the first dash, so "1-2-3" leaves "2-3" as the right side, which is no number.
  // "3-" becomes 3 to 0 and fails the order test, while "-4" becomes 0 to 4 and is refused later
  // by the bounds check.
  std::optional<int> left = side(item.substr(0, dash));
  std::optional<int> right = side(item.substr(dash + 1));
  if (!left || !right || *right < *left) return false;
  out.push_back({*left, *right});
  return true;
}

// A selection within samples 1 to SIZE (an empty one is).
bool is_valid_bounds(const Sel_ranges& ranges, int size) {
  // Looking at the two outer ends is enough because the ranges are already sorted and joined.
  return ranges.empty() || (ranges.front().first >= 1 && ranges.back().last <= size);
}

}  // namespace

Sel_parse parse_selection(const std::string& text, int size, Sel_ranges& out) {
  out.clear();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = text.substr(start, comma - start);
    if (!item.empty() && !make_number(item, out)) {
      out.clear();
      return Sel_parse::UNRECOGNIZED;
    }
    start = comma + 1;
  }
  canonicalize(out);
  if (!is_valid_bounds(out, size)) {
    out.clear();
    return Sel_parse::OUT_OF_BOUNDS;
  }
  return Sel_parse::OK;
}

void canonicalize(Sel_ranges& ranges) {
  std::sort(ranges.begin(), ranges.end(),
            [](const Sel_range& a, const Sel_range& b) { return a.first < b.first; });
  Sel_ranges joined;
  for (const Sel_range& r : ranges) {
    // Compared in long long: a range may end at INT_MAX.
    if (joined.empty() || r.first > static_cast<long long>(joined.back().last) + 1)
      joined.push_back(r);
    else
      joined.back().last = std::max(joined.back().last, r.last);
  }
  ranges = std::move(joined);
}

std::string selection_text(const Sel_ranges& ranges) {
  std::string text;
  for (const Sel_range& r : ranges) {
    if (!text.empty()) text += ",";
    text += std::to_string(r.first);
    if (r.last != r.first) text += "-" + std::to_string(r.last);
  }
  return text;
}

// Toggling 3-6 in 2-3,6-7 keeps 2 and 7 from the parts outside R and adds the hole 4-5, giving
// 2,4-5,7.
void toggle_range(Sel_ranges& ranges, Sel_range r) {
  Sel_ranges result;
  int next = r.first;  // the first sample of R not yet accounted for
  for (const Sel_range& c : ranges) {
    if (c.last < r.first || c.first > r.last) {
      result.push_back(c);
      continue;
    }
    if (c.first < r.first) result.push_back({c.first, r.first - 1});
    if (c.last > r.last) result.push_back({r.last + 1, c.last});
    if (next < c.first) result.push_back({next, c.first - 1});
    next = c.last + 1;
  }
  if (next <= r.last) result.push_back({next, r.last});
  canonicalize(result);
  ranges = std::move(result);
}

bool is_selected(const Sel_ranges& ranges, int sample) {
  // Finds the first range starting after the sample; the range before it is the only one that can
  // hold the sample.
  auto it = std::upper_bound(ranges.begin(), ranges.end(), sample,
                             [](int s, const Sel_range& r) { return s < r.first; });
  return it != ranges.begin() && std::prev(it)->last >= sample;
}

int selected_count(const Sel_ranges& ranges) {
  int n = 0;
  for (const Sel_range& r : ranges) n += r.last - r.first + 1;
  return n;
}

// A window's sample selection: canonical ranges of sample numbers from 1, typed or clicked,
// and displaying them, which builds the window's sample set, recomputes its display and words
// what went wrong in the message line.
#ifndef FORGEBAY_AN_SELECTION_H
#define FORGEBAY_AN_SELECTION_H

#include <X11/Intrinsic.h>

#include <memory>
#include <string>

#include "sel_ranges.h"

struct Analyzer_window;
class Sample_sel;

class Sample_selection {
 public:
  Sample_selection();
  ~Sample_selection();
  Sample_selection(const Sample_selection& other);
  Sample_selection& operator=(const Sample_selection& other);

  Analyzer_window* ap = nullptr;
  // Messages go here: the window's footer unless load_sel named another.
  Widget footer = nullptr;
  // 0: displaying only builds the sample set.
  int update_window = 1;

  // The selection becomes R (footer: the window's).
  void init_sel(Sel_range r);
  // 1 when TEXT was accepted and displayed; 0 when it was rejected: the selection is then
  // empty and FOOTER says why.
  int load_sel(const std::string& text, Widget footer);
  int load_sel(const std::string& text);
  void toggle(Sel_range r);
  void display_selection();
  std::string get_selstr() const { return selection_text(ranges_); }
  bool is_selected(int sample) const { return ::is_selected(ranges_, sample); }
  int get_nrange() const { return int(ranges_.size()); }
  const Sel_ranges& get_ranges() const { return ranges_; }
  // The sample set of the last display_selection (numbers from 0); null before.
  const Sample_sel* get_sample_sel() const { return sample_sel_.get(); }
  void clean_up() { ranges_.clear(); }

 private:
  Sel_ranges ranges_;
  std::unique_ptr<Sample_sel> sample_sel_;
};

#endif

// The user's choice of the load objects, source files and functions that take part in the
// analysis: pending choices, applied to the objects' included flags.
#ifndef FORGEBAY_AN_COVERAGE_H
#define FORGEBAY_AN_COVERAGE_H

#include <cstdint>
#include <memory>
#include <vector>

#include "catalog.h"
#include "histable.h"
#include "vector.h"

class Program_coverage : public Catalogable {
 public:
  // A choice; an index of -1 means every element under the one above.
  struct Pending {
    std::int32_t include;
    std::int32_t segment, module, function;
  };

  explicit Program_coverage(Experiment* exp) { experiment = exp; }
  // A coverage has no record of its own in a catalogue file.
  void read(std::FILE*) override {}
  void write(std::FILE*) const override {}
  // A copy, not the object itself: a catalogue labels and owns what duplicate gives it.
  std::unique_ptr<Catalogable> duplicate() const override { return copy(); }
  // Copies of the segment and pending lists; the segments are shared.
  std::unique_ptr<Program_coverage> copy() const;
  bool is_equal(const Program_coverage&) const { return false; }

  // Records a choice; the opposite choice pending for the same objects cancels it.
  void select_entry(int include, int s, int m, int x);
  bool new_selection() const { return !pending.empty(); }
  // Applies the pending choices and discards the histograms and profiles computed before.
  void apply_selection();
  void clear_selection() { pending.clear(); }
  void add_entry(int s, int m, int x) { set_included(s, m, x, 1); }
  void delete_entry(int s, int m, int x) { set_included(s, m, x, 0); }

  Vector<Segment> segments;
  std::vector<Pending> pending;
  std::int32_t changed = 0;

 private:
  void set_included(int s, int m, int x, int v);
};

// A restriction by call stack: it travels with histogram requests and has no effect.
class Stack_coverage : public Catalogable {
 public:
  void read(std::FILE*) override {}
  void write(std::FILE*) const override {}
  // A new object, as for Program_coverage.
  std::unique_ptr<Catalogable> duplicate() const override {
    return std::make_unique<Stack_coverage>();
  }
  // The restriction itself: it has no effect to copy.
  Stack_coverage* copy() { return this; }
  bool is_equal(const Stack_coverage&) const { return false; }
};

#endif

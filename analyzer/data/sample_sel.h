// Sets of samples of one experiment, and the experiment's catalogue of named sets.
#ifndef FORGEBAY_AN_SAMPLE_SEL_H
#define FORGEBAY_AN_SAMPLE_SEL_H

#include <memory>
#include <optional>
#include <string>

#include "catalog.h"
#include "sample.h"
#include "vector.h"

// First and last sample number (from 0), both included.
struct Range {
  std::int32_t first = 0;
  std::int32_t last = 0;
};

class Sample_sel : public Catalogable {
 public:
  explicit Sample_sel(Experiment* exp) { experiment = exp; }
  // A set has no record of its own in a catalogue file.
  void read(std::FILE*) override {}
  void write(std::FILE*) const override {}
  std::unique_ptr<Catalogable> duplicate() const override { return copy(); }
  std::unique_ptr<Sample_sel> copy() const;

  int size() const { return samples.size(); }
  Sample* fetch(int index) const { return samples.fetch(index); }
  // Adds the experiment's sample of that number, keeping the order; a number the set holds
  // already changes nothing.
  void include(int n);
  void include_range(const Range* r);
  void exclude(int) {}
  void exclude_range(const Range*) {}
  // Same experiment and owner and the same samples in the same order.
  bool is_equal(const Sample_sel& other) const;
  // The summed durations; none when a sample starts after it ends.
  std::optional<Timespec> selected_time() const;
  Coll_params get_params() const;
  // The set as text, numbered from 1: "1-3,5".
  std::string get_pattern() const;

  Vector<Sample> samples;   // ascending sample number, each at most once
};

class Sample_sel_catalog : public Catalog {
 public:
  explicit Sample_sel_catalog(Experiment* exp);
  Sample_sel* fetch(int index) const { return static_cast<Sample_sel*>(Catalog::fetch(index)); }

 private:
  Sample_sel prototype_sel_;
};

#endif

// The page maps of the selected samples merged into one item per segment, with the combined
// state of each page, in address order. The first computation of an experiment also makes
// segments for the mappings the journal did not describe (the stack and other mappings).
#ifndef FORGEBAY_AN_PAGE_DATA_H
#define FORGEBAY_AN_PAGE_DATA_H

#include <cstdint>
#include <memory>
#include <vector>

#include "cache.h"
#include "coverage.h"
#include "histable.h"
#include "sample_sel.h"
#include "tvalue.h"
#include "working_set.h"

class PageMap;

class Page_data : public Cacheable {
 public:
  enum Pd_type { WORKING_SET = 0, EFFICIENCY = 1, FREQUENCY = 2, FAULT_TIME = 3, RAW = 4 };

  struct Pg_item {
    int size() const { return page_count; }
    TValue value(int page) const;
    TValue get_maximum() const;
    TValue get_minimum() const;
    std::uint8_t get_working_set_data(int page) const;
    std::int32_t get_page_fault_freq_data(int) const { return 0; }
    double get_page_efficiency_data(int) const { return 0.0; }
    double get_page_fault_time(int) const { return 0.0; }

    Segment* segment = nullptr;
    Experiment* experiment = nullptr;
    const Page_data* owner = nullptr;
    std::int32_t page_count = 0;
    std::vector<std::uint8_t> states;
    std::int32_t max_frequency = 0, min_frequency = 2147483647;
    double max_time = 0.0, min_time = 1.7976931348623157e308;
    std::uint64_t base = 0;
  };

  Page_data(std::unique_ptr<Sample_sel> sel, std::unique_ptr<Program_coverage> cov, int type);

  bool is_equal(const Cacheable& other) const override;
  void compute() override;
  void destroy() override { items_.clear(); }

  int size() const { return static_cast<int>(items_.size()); }
  Pg_item fetch(int i) const { return items_.at(static_cast<std::size_t>(i)); }
  int get_type() const { return type_; }
  // The label of a page state 0 to 2 (others count as the nearest), from the catalogue.
  static const char* get_label(int state);

 private:
  // One pass over the samples of sel: building the experiment's extra segments, or merging
  // the maps into items. false on damage.
  bool pass(const Sample_sel& sel, bool building);
  bool build_segment(Segment* seg, const PageMap& m, std::uint64_t end, const char* name,
                     Sample* s);
  void merge(Segment* seg, const PageMap& m);

  std::unique_ptr<Sample_sel> sel_;
  std::unique_ptr<Program_coverage> coverage_;
  std::vector<Pg_item> items_;
  std::int32_t type_;
};

#endif

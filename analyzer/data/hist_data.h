// A histogram: the functions, modules or segments of the program with one value each for the
// selected samples (the time of one metric, or the size in bytes), sorted, measured and
// searchable by name.
#ifndef FORGEBAY_AN_HIST_DATA_H
#define FORGEBAY_AN_HIST_DATA_H

#include <cstdint>
#include <memory>
#include <vector>

#include "cache.h"
#include "coverage.h"
#include "histable.h"
#include "profile_data.h"
#include "sample_sel.h"
#include "tvalue.h"

class Hist_data : public Cacheable {
 public:
  struct Hist_item {
    TValue value;
    Histable* obj = nullptr;
  };
  struct Hist_params {
    std::int32_t subtype = OFF;
    std::int32_t sort_by_value = 0;
    std::int32_t descending = 0;
    std::int32_t short_names = 0;
    std::int32_t data_type = UCPUT;
  };
  using Width_fn = unsigned (*)(TValue value, void* arg);

  Hist_data(std::unique_ptr<Sample_sel> sel, std::unique_ptr<Program_coverage> cov,
            Stack_coverage* stack, int level, const Hist_params& params, Width_fn width,
            void* arg);

  bool is_equal(const Cacheable& other) const override;
  void compute() override;
  void destroy() override { items_.clear(); }

  int size() const { return static_cast<int>(items_.size()); }
  const Hist_item& fetch(int i) const { return items_.at(static_cast<std::size_t>(i)); }
  const Hist_item& get_maximums() const { return maximum_; }
  int max_value() const { return widest_value_; }
  int max_name() const { return widest_name_; }
  // The first item from start, in the direction, whose name matches the basic regular
  // expression, wrapping around; -1 when none does.
  int search(const char* pattern, int start, int direction) const;
  // The profile of one sample for this histogram's data type, level and subtype.
  Profile_data* get_profile_data(Sample* s);
  const Sample_sel& selection() const { return *sel_; }

  // Orders two items by the sort settings of the most recent request: negative, 0, positive.
  static int sort_compare(const Hist_item& a, const Hist_item& b);
  // The settings of the most recent request.
  static int sort_by_value_setting, descending_setting;

 private:
  // Status 0 or 1 when the samples' profile modes cannot give the data, else VALID.
  int check_profile_modes() const;
  // The items of the level; false (status set) when symbols cannot be read.
  bool build_items();
  void sort_items();
  void measure();

  std::vector<Hist_item> items_;
  std::unique_ptr<Sample_sel> sel_;
  std::unique_ptr<Program_coverage> coverage_;
  Stack_coverage* stack_;
  std::int32_t level_;
  Hist_params params_;
  Hist_item maximum_;
  Other maximum_object_;
  int widest_value_ = 0, widest_name_ = 0;
  Width_fn width_;
  void* width_arg_;
};

#endif

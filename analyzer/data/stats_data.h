// The 24 statistics of a sample selection: the usage counters summed over the samples and
// working-set figures computed from their page maps.
#ifndef FORGEBAY_AN_STATS_DATA_H
#define FORGEBAY_AN_STATS_DATA_H

#include <array>
#include <cstdint>
#include <vector>

#include "sample_data.h"
#include "tvalue.h"

class Stats_data : public Sample_data {
 public:
  enum Type { DEFAULT = 0 };
  enum { STATISTICS_ITEMS = 24, FIRST_WORKING_SET_ITEM = 12 };

  struct Stats_item {
    std::int32_t number = 0;
    const char* text = "";
    TValue value;
    std::int32_t status = VALID;
  };

  Stats_data(std::unique_ptr<Sample_sel> sel, int type);

  bool is_equal(const Cacheable& other) const override;
  void compute() override;
  void destroy() override { do_destroy(); }
  void share(Cacheable& other) override { do_share(static_cast<Stats_data&>(other)); }
  void release() override { do_release(); }

  int size() const { return STATISTICS_ITEMS; }
  Stats_item fetch(int index) const;
  static Stats_item create_stats_item(std::int32_t value, std::int32_t number, const char* text);
  // The working-set item n (12 to 23); 12 computes all twelve figures.
  Stats_item get_working_set_info(int n);

 private:
  // Counts the referenced pages of the selection; false on damage.
  bool count_working_set();

  std::vector<Stats_item> items_;
  std::int32_t type_;
  std::array<TValue, 12> working_set_{};
};

#endif

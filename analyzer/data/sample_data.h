// Per-sample usage computed from two cumulative usage records (`Sample_data`), and the
// overview of a sample selection: each sample's elapsed time divided into process states,
// with maximum, minimum and total items (`Ovw_data`).
#ifndef FORGEBAY_AN_SAMPLE_DATA_H
#define FORGEBAY_AN_SAMPLE_DATA_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "cache.h"
#include "sample_sel.h"
#include "timespec.h"
#include "tvalue.h"
#include "usage_page_records.h"

class Sample_data : public Cacheable {
 public:
  explicit Sample_data(std::unique_ptr<Sample_sel> sel);

  int size() const { return data_->sel->size(); }
  const Sample_sel& selection() const { return *data_->sel; }
  // The usage of the selection's sample i (valid until the next fetch of any result sharing
  // the data), or null when its records are damaged.
  const PrUsage* fetch(int i);
  // The usage record at the end (flag set) or start of sample i, or null.
  const PrUsage* fetch_before_or_after(int i, bool at_end);
  // Field by field maximum over the selection; *count the largest number of non-zero times
  // of a sample (0 on later calls). Null when a record is damaged.
  const PrUsage* get_maximums(int* count);
  // The summed usage of the selection, or null when a record is damaged.
  const PrUsage* get_totals();

 protected:
  void do_share(Sample_data& other) { data_ = other.data_; }
  void do_destroy() { data_.reset(); }
  void do_release() { data_.reset(); }

 private:
  // The stored data, shared by results over equal selections.
  struct Usage_set {
    std::unique_ptr<Sample_sel> sel;
    std::unique_ptr<PrUsage> current;
    std::unique_ptr<PrUsage> totals;
    std::unique_ptr<PrUsage> maximums;
    bool totals_damaged = false;
  };
  const PrUsage* decode(const Span& span, PrUsage* into);
  std::unique_ptr<PrUsage> fresh_record();

  std::shared_ptr<Usage_set> data_;
};

class Ovw_data : public Sample_data {
 public:
  enum { STATE_COUNT = 11 };
  enum State {
    LEFTOVER, USER, SYSTEM, TRAP, TEXT_FAULT, DATA_FAULT, SYSTEM_WAIT, USER_LOCK, SLEEP, IDLE,
    SUSPEND
  };

  struct Ovw_item {
    std::array<std::int32_t, STATE_COUNT> label_numbers{};
    std::array<Timespec, STATE_COUNT> values{};
    std::array<const char*, STATE_COUNT> label_texts{};   // the label item only
    std::int32_t nonzero = 0;
    Timespec total;
    std::int32_t state_count = 0;
    Timespec start, duration, end;
    std::int32_t tag = 0;
    std::int32_t number = 0;
    std::string name;
    std::uint8_t flags = 0;
    std::int32_t status = VALID;
  };

  Ovw_data(std::unique_ptr<Sample_sel> sel, int level);

  bool is_equal(const Cacheable& other) const override;
  void compute() override { status = VALID; }
  void destroy() override { do_destroy(); }
  bool is_similar(const Cacheable& other) const override;
  void share(Cacheable& other) override { do_share(static_cast<Ovw_data&>(other)); }
  void release() override { do_release(); }

  Ovw_item fetch(int i);
  Ovw_item get_maximums();
  Ovw_item get_minimums();
  Ovw_item get_totals();
  Ovw_item get_labels() const;
  // Fills the item's states from a per-sample usage record.
  void extract_data(Ovw_item& item, const PrUsage& u) const;

  int level;

 private:
  void get_max_min_and_totals();

  std::unique_ptr<Ovw_item> max_, min_, total_;
};

#endif

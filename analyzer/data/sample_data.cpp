/*
 * Subtracts the cumulative usage record at a sample's start from the one at its end, and builds
 * maxima, totals and the division into process states from these differences. Decoding uses two
 * reused records: the end goes into the current record of the shared set, the start into the
 * experiment's own layout record. A caller must therefore finish with one result before fetching
 * the next. Ovw_data copies what it needs into items, and computes its three summary items
 * together on first use.
 */
#include "sample_data.h"

#include <climits>

#include "experiment.h"

namespace {

void minimum_of(Timespec& a, const Timespec& b) {
  if (tscmp(b, a) < 0) a = b;
}

bool below_zero(const Timespec& t) { return tscmp(t, Timespec{}) < 0; }

}  // namespace

Sample_data::Sample_data(std::unique_ptr<Sample_sel> sel) : data_(std::make_shared<Usage_set>()) {
  data_->sel = std::move(sel);
  // Read through data_, because sel has been moved from and is null by now.
  experiment = data_->sel->experiment;
}

std::unique_ptr<PrUsage> Sample_data::fresh_record() {
  return experiment->usage_layout->newInstance();
}

// Gives null when the overview file cannot be opened or when bind yields null. The window stays
// locked while the record is bound.
const PrUsage* Sample_data::decode(const Span& span, PrUsage* into) {
  if (!experiment->ensure_open(Experiment::OVERVIEW)) return nullptr;
  Data_window& w = experiment->window(Experiment::OVERVIEW);
  Window_lock lock(w);
  return into->bind(w.bind(span), span.length);
}

// Works in place: the end record is decoded into current and becomes the difference. With 7
// seconds of user time at the end and 5 at the start, the caller sees 2. The timestamp is
// differenced like the other times.
const PrUsage* Sample_data::fetch(int i) {
  Sample* s = data_->sel->fetch(i);
  if (!data_->current) data_->current = fresh_record();
  PrUsage* cur = data_->current.get();
  PrUsage* start = experiment->usage_layout.get();
  if (!decode(s->extents[Sample::USAGE_END], cur) ||
      !decode(s->extents[Sample::USAGE_START], start))
    return nullptr;
  for (std::size_t k = 0; k < cur->times.size(); k++)
    tssub(cur->times[k], cur->times[k], start->times[k]);
  for (std::size_t k = 0; k < cur->counters.size(); k++) cur->counters[k] -= start->counters[k];
  return cur;
}

// Decodes into the experiment's layout record, which the next fetch overwrites with a start
// record.
const PrUsage* Sample_data::fetch_before_or_after(int i, bool at_end) {
  Sample* s = data_->sel->fetch(i);
  return decode(s->extents[at_end ? Sample::USAGE_END : Sample::USAGE_START],
                experiment->usage_layout.get());
}

const PrUsage* Sample_data::get_maximums(int* count) {
  *count = 0;
  // The count is not stored with the maxima, so it is known only to the call that computes them. A
  // failed scan stores nothing and is repeated on the next call.
  if (data_->maximums) return data_->maximums.get();
  auto m = fresh_record();
  static constexpr int timed[] = {PrUsage::TIMESTAMP, PrUsage::REAL,       PrUsage::USER,
                                  PrUsage::SYSTEM,    PrUsage::TRAP,       PrUsage::TEXT_FAULT,
                                  PrUsage::DATA_FAULT, PrUsage::KERNEL_FAULT, PrUsage::USER_LOCK,
                                  PrUsage::SLEEP,     PrUsage::CPU_WAIT,   PrUsage::STOPPED};
  for (int i = 0; i < size(); i++) {
    const PrUsage* u = fetch(i);
    if (!u) return nullptr;
    int nonzero = 0;
    for (int k : timed) {
      // The timestamp takes part in the maxima but is no process time, so it stays out of the
      // count.
      if (k == PrUsage::TIMESTAMP) {
        ts_max(m->times[k], u->times[k]);
        continue;
      }
      nonzero += ts_max(m->times[k], u->times[k]);
    }
    for (std::size_t k = 0; k < u->counters.size(); k++) ullong_max(&m->counters[k], u->counters[k]);
    int_max(count, nonzero);
  }
  data_->maximums = std::move(m);
  return data_->maximums.get();
}

const PrUsage* Sample_data::get_totals() {
  // Damage is remembered too, so a failed scan is not repeated. In that case totals is still null
  // and is what the caller gets.
  if (data_->totals || data_->totals_damaged) return data_->totals.get();
  auto t = fresh_record();
  for (int i = 0; i < size(); i++) {
    const PrUsage* u = fetch(i);
    if (!u) {
      data_->totals_damaged = true;
      return nullptr;
    }
    for (std::size_t k = 0; k < u->times.size(); k++) tsadd(t->times[k], u->times[k]);
    for (std::size_t k = 0; k < u->counters.size(); k++) t->counters[k] += u->counters[k];
  }
  data_->totals = std::move(t);
  return data_->totals.get();
}

Ovw_data::Ovw_data(std::unique_ptr<Sample_sel> sel, int level)
    : Sample_data(std::move(sel)), level(level) {}

bool Ovw_data::is_equal(const Cacheable& other) const {
  auto o = dynamic_cast<const Ovw_data*>(&other);
  return o && level == o->level && selection().is_equal(o->selection());
}

// Unlike is_equal this ignores the level: the usage data depends on the selection alone, so
// results of different levels can share it.
bool Ovw_data::is_similar(const Cacheable& other) const {
  auto o = dynamic_cast<const Ovw_data*>(&other);
  return o && selection().is_equal(o->selection());
}

// Adds onto the values already in the item, so the item must come in with its states at zero. On
// damage it returns early, with the states partly filled and the total possibly unset.
void Ovw_data::extract_data(Ovw_item& item, const PrUsage& u) const {
  struct Feed {
    int state;
    int time;
  };
  // Kernel faults and sleep both go to SYSTEM_WAIT, which is why the values are added rather than
  // assigned. No entry feeds the SLEEP state, so it stays zero.
  static constexpr Feed feeds[] = {
      {USER, PrUsage::USER},           {SYSTEM, PrUsage::SYSTEM},
      {TRAP, PrUsage::TRAP},           {TEXT_FAULT, PrUsage::TEXT_FAULT},
      {DATA_FAULT, PrUsage::DATA_FAULT}, {SYSTEM_WAIT, PrUsage::KERNEL_FAULT},
      {USER_LOCK, PrUsage::USER_LOCK}, {SYSTEM_WAIT, PrUsage::SLEEP},
      {SUSPEND, PrUsage::STOPPED},     {IDLE, PrUsage::CPU_WAIT}};
  for (const Feed& f : feeds) {
    if (below_zero(u.times[f.time])) {
      item.status = DAMAGED;
      return;
    }
    tsadd(item.values[f.state], u.times[f.time]);
  }
  Timespec sum;
  int n = 0;
  // LEFTOVER is still zero here, so it affects neither the sum nor the count; it is counted
  // separately below.
  for (const Timespec& v : item.values) {
    tsadd(sum, v);
    if (!tsiszero(v)) n++;
  }
  Timespec real = u.times[PrUsage::REAL];
  // The states may add up to more than the real time, and the total is then raised to their sum.
  // With 10 seconds real and 8 in states, 2 are left over; with 7 real and 8 in states, the total
  // is 8 and nothing is left over.
  if (tscmp(sum, real) > 0) real = sum;
  item.total = real;
  tssub(item.values[LEFTOVER], real, sum);
  if (below_zero(item.values[LEFTOVER])) {
    item.status = DAMAGED;
    return;
  }
  if (!tsiszero(item.values[LEFTOVER])) n++;
  item.status = VALID;
  item.tag = TValue::TIME;
  item.state_count = STATE_COUNT;
  item.nonzero = n;
}

Ovw_data::Ovw_item Ovw_data::fetch(int i) {
  Ovw_item item;
  const Sample* s = selection().fetch(i);
  item.start = s->start_time;
  item.end = s->end_time;
  item.number = s->number;
  item.name = s->name;
  std::optional<Timespec> d = s->duration();
  const PrUsage* u = Sample_data::fetch(i);
  // Number, name and end points are set before this test, so even a damaged item can be
  // identified.
  if (!d || !u) {
    item.status = DAMAGED;
    return item;
  }
  item.duration = *d;
  extract_data(item, *u);
  return item;
}

void Ovw_data::get_max_min_and_totals() {
  // max_ is set before the scan, so the work is done once even when it ends in damage.
  if (max_) return;
  constexpr std::int32_t big = INT_MAX;
  const Timespec big_time{big, big};
  max_ = std::make_unique<Ovw_item>();
  min_ = std::make_unique<Ovw_item>();
  total_ = std::make_unique<Ovw_item>();
  min_->values.fill(big_time);
  // For an empty selection these fields keep their zero defaults instead of the large start value.
  if (size() != 0) {
    min_->nonzero = min_->state_count = min_->number = big;
    min_->total = min_->start = min_->duration = min_->end = big_time;
  }
  const char* names[] = {"Maximum", "Minimum", "Total"};
  Ovw_item* summaries[] = {max_.get(), min_.get(), total_.get()};
  for (int k = 0; k < 3; k++) {
    summaries[k]->name = names[k];
    summaries[k]->tag = TValue::TIME;
    summaries[k]->status = VALID;
  }
  for (int i = 0; i < size(); i++) {
    Ovw_item it = fetch(i);
    if (it.status != VALID) {
      // One bad sample marks all three summaries, whose figures then cover only the samples before
      // it. Callers must look at the status first.
      for (Ovw_item* s : summaries) s->status = it.status;
      return;
    }
    for (int k = 0; k < STATE_COUNT; k++) {
      ts_max(max_->values[k], it.values[k]);
      minimum_of(min_->values[k], it.values[k]);
      tsadd(total_->values[k], it.values[k]);
    }
    Timespec Ovw_item::*times[] = {&Ovw_item::total, &Ovw_item::start, &Ovw_item::duration,
                                   &Ovw_item::end};
    for (auto t : times) {
      ts_max((*max_).*t, it.*t);
      minimum_of((*min_).*t, it.*t);
      tsadd((*total_).*t, it.*t);
    }
    for (auto n : {&Ovw_item::nonzero, &Ovw_item::state_count, &Ovw_item::number}) {
      int_max(&((*max_).*n), it.*n);
      int_min(&((*min_).*n), it.*n);
    }
    // The total's counts of states are maxima, not sums: samples with 5 and 7 non-zero states give
    // 7, not 12.
    total_->number += it.number;
    int_max(&total_->nonzero, it.nonzero);
    int_max(&total_->state_count, it.state_count);
  }
}

Ovw_data::Ovw_item Ovw_data::get_maximums() {
  get_max_min_and_totals();
  return *max_;
}

Ovw_data::Ovw_item Ovw_data::get_minimums() {
  get_max_min_and_totals();
  return *min_;
}

Ovw_data::Ovw_item Ovw_data::get_totals() {
  get_max_min_and_totals();
  return *total_;
}

Ovw_data::Ovw_item Ovw_data::get_labels() const {
  // Both tables are indexed by State and must follow its order. The numbers skip 108, so they
  // cannot be derived from the index.
  static constexpr std::int32_t numbers[STATE_COUNT] = {101, 102, 103, 104, 105, 106,
                                                        107, 109, 110, 111, 112};
  static constexpr const char* texts[STATE_COUNT] = {
      "Leftover", "User", "System", "Trap", "Text Fault", "Data Fault", "System Wait",
      "User Lock", "Sleep", "Idle", "Suspend"};
  Ovw_item item;
  for (int k = 0; k < STATE_COUNT; k++) {
    item.label_numbers[k] = numbers[k];
    item.label_texts[k] = texts[k];
  }
  item.state_count = STATE_COUNT;
  item.tag = TValue::LABEL;
  return item;
}

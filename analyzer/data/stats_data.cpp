/*
 * Produces a fixed list of statistics for a sample selection: usage counters summed over the
 * samples, then working-set figures counted from the page maps. compute fills the list in index
 * order, and that order matters, because the first working-set item triggers the counting whose
 * results the later ones read. If any step fails the list is emptied, and fetch then answers with
 * labelled zero items that carry the failure status.
 */
#include "stats_data.h"

#include <algorithm>

#include "experiment.h"
#include "hash_table.h"
#include "working_set.h"

namespace {

struct Label {
  std::int32_t number;
  const char* text;
};

// Indexed by item. The working-set labels run in groups of four (total, maximum, minimum, average)
// for all, text and other pages, the order in which count_working_set stores its figures.
const Label labels[Stats_data::STATISTICS_ITEMS] = {
    {131, "Minor Page Faults"},
    {132, "Major Page Faults"},
    {133, "Process swaps"},
    {134, "Input blocks"},
    {135, "Output blocks"},
    {136, "Messages sents"},
    {137, "Messages received"},
    {138, "Signals handled"},
    {139, "Voluntary context switches"},
    {140, "Involuntary context switches"},
    {141, "System calls"},
    {142, "Characters of I/O"},
    {143, "Total Working set size (Pages)"},
    {144, "Maximum working set size (Pages/Sample)"},
    {145, "Minimum working set size (Pages/Sample)"},
    {146, "Average working set size (Pages/Second)"},
    {147, "Total text Working set size (Pages)"},
    {148, "Maximum text working set size (Pages/Sample)"},
    {149, "Minimum text working set size (Pages/Sample)"},
    {150, "Average text working set size (Pages/Second)"},
    {151, "Total non-text Working set size (Pages)"},
    {152, "Maximum non-text working set size (Pages/Sample)"},
    {153, "Minimum non-text working set size (Pages/Sample)"},
    {154, "Average non-text working set size (Pages/Second)"},
};

// The figures of one class of pages (all, text, other).
struct Page_figures {
  // Pages counted once over the whole selection, however many samples touch them.
  std::int32_t distinct = 0;
  // Pages touched in the current sample, set back to zero for the next one.
  std::int32_t in_sample = 0;
  std::int32_t maximum = 0;
  // Starts high so that a sample's count can lower it.
  std::int32_t minimum = 1000000;
  // Pages times seconds while the samples are read, then divided by the total time.
  double weighted = 0.0;
};

}  // namespace

Stats_data::Stats_data(std::unique_ptr<Sample_sel> sel, int type)
    : Sample_data(std::move(sel)), type_(type) {}

bool Stats_data::is_equal(const Cacheable& other) const {
  auto o = dynamic_cast<const Stats_data*>(&other);
  return o && type_ == o->type_ && selection().is_equal(o->selection());
}

Stats_data::Stats_item Stats_data::create_stats_item(std::int32_t value, std::int32_t number,
                                                     const char* text) {
  Stats_item item;
  item.number = number;
  item.text = text;
  item.value = TValue::of_int(value);
  return item;
}

Stats_data::Stats_item Stats_data::fetch(int index) const {
  AN_ASSERT(index >= 0);
  AN_ASSERT(index < STATISTICS_ITEMS);
  // The list is empty before compute and after a failure, and the index then falls through to the
  // labelled zero item.
  if (static_cast<std::size_t>(index) < items_.size()) return items_[static_cast<std::size_t>(index)];
  Stats_item item = create_stats_item(0, labels[index].number, labels[index].text);
  item.status = status;
  return item;
}

void Stats_data::compute() {
  status = VALID;
  items_.clear();
  const PrUsage* u = get_totals();
  if (!u) {
    status = DAMAGED;
    return;
  }
  // Counter k must be the figure that labels[k] names. Only the low 32 bits of each sum reach the
  // item.
  for (int k = 0; k < FIRST_WORKING_SET_ITEM; k++)
    items_.push_back(create_stats_item(static_cast<std::int32_t>(static_cast<std::uint32_t>(
                                           u->counters[static_cast<std::size_t>(k)])),
                                       labels[k].number, labels[k].text));
  for (int k = FIRST_WORKING_SET_ITEM; k < STATISTICS_ITEMS; k++) {
    Stats_item item = get_working_set_info(k);
    if (item.status != VALID) {
      status = item.status;
      // The usage items go as well, so a caller never sees a half-filled list.
      items_.clear();
      return;
    }
    items_.push_back(item);
  }
}

Stats_data::Stats_item Stats_data::get_working_set_info(int n) {
  Stats_item item = create_stats_item(0, labels[n].number, labels[n].text);
  // The maps are walked for this item alone; asking for a later one first would read figures not
  // yet counted.
  if (n == FIRST_WORKING_SET_ITEM) {
    if (!experiment->ensure_open(Experiment::WORKING_SET)) {
      item.status = status = NO_FILE;
      return item;
    }
    if (!count_working_set()) {
      item.status = status = DAMAGED;
      return item;
    }
  }
  item.value = working_set_[static_cast<std::size_t>(n - FIRST_WORKING_SET_ITEM)];
  return item;
}

bool Stats_data::count_working_set() {
  Experiment& e = *experiment;
  const std::uint32_t page = static_cast<std::uint32_t>(e.pagesize);
  Data_window& w = e.window(Experiment::WORKING_SET);
  Window_lock lock(w);
  // Lives across all samples, which is what makes the distinct counts cover the selection.
  HashTable seen(page);
  Page_figures all, text, other;
  double total_time = 0.0;
  const Text_space* ts = e.get_text_space();
  for (int i = 0; i < selection().size(); i++) {
    Sample* s = selection().fetch(i);
    // A sample without working-set data adds no time and does not pull the minimum down to zero.
    if (s->extents[Sample::WORKING_SET].length == 0) continue;
    for (Page_figures* f : {&all, &text, &other}) f->in_sample = 0;
    bool ok = for_each_page_map(e, *s, [&](const PageMap& m, std::uint32_t) {
      // Without a text space, or for an address in no known segment, the page counts as non-text.
      const Histable* seg = ts ? ts->get_histable_obj(&e, m.vaddr, SEGMENT, 0, s) : nullptr;
      const bool is_text = seg && static_cast<const Segment*>(seg)->kind == Segment::TEXT;
      Page_figures& cls = is_text ? text : other;
      for (std::uint64_t k = 0; k < m.page_count; k++) {
        // Being in the map is not enough: the page must have been referenced or modified.
        if (!(m.pages[k] & (PAGE_MODIFIED | PAGE_REFERENCED))) continue;
        all.in_sample++;
        cls.in_sample++;
        // A result of 0 is taken to mean that the address was not in the table yet.
        if (seen.insert(m.vaddr + k * page) == 0) {
          all.distinct++;
          cls.distinct++;
        }
      }
      return true;
    });
    if (!ok) return false;
    // Qualified because this class's own fetch, which returns a statistics item, hides the
    // inherited one.
    const PrUsage* u = Sample_data::fetch(i);
    if (!u) return false;
    const Timespec& real = u->times[PrUsage::REAL];
    const Timespec& wait = u->times[PrUsage::CPU_WAIT];
    const Timespec& stopped = u->times[PrUsage::STOPPED];
    for (const Timespec* t : {&real, &wait, &stopped})
      if (tscmp(*t, Timespec{}) < 0) return false;
    // Time waiting for a CPU or stopped is left out of the weight: 10 seconds real with 2 waiting
    // and 3 stopped weigh 5.
    const double t = tstodouble(real) - tstodouble(wait) - tstodouble(stopped);
    total_time += t;
    for (Page_figures* f : {&all, &text, &other}) {
      f->maximum = std::max(f->maximum, f->in_sample);
      f->minimum = std::min(f->minimum, f->in_sample);
      // Weights by time: 100 pages for 1 second and 40 pages for 3 seconds average (100 + 120) / 4
      // = 55.
      f->weighted += f->in_sample * t;
    }
  }
  std::size_t at = 0;
  for (Page_figures* f : {&all, &text, &other}) {
    // With no time counted, for instance when no sample has working-set data, the division is
    // skipped and the minimum's high start value is replaced by zero.
    if (total_time != 0.0)
      f->weighted /= total_time;
    else
      f->minimum = 0;
    working_set_[at++] = TValue::of_int(f->distinct);
    working_set_[at++] = TValue::of_int(f->maximum);
    working_set_[at++] = TValue::of_int(f->minimum);
    working_set_[at++] = TValue::of_double(f->weighted);
  }
  return true;
}

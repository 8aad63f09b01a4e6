/*
 * Gathers the state of each segment's pages over the selected samples. The first computation for
 * an experiment walks the page maps of all samples to create missing segments and note where each
 * sample had them; a second walk, over the selection alone, merges the page flags into one item
 * per segment. A failure in either walk marks the working-set window as damaged, which makes later
 * computations stop early. The items then give out values, minimums and maximums whose type
 * depends on the kind of data requested.
 */
#include "page_data.h"

#include <algorithm>
#include <string>

#include "analyzer_cat.h"
#include "experiment.h"

Page_data::Page_data(std::unique_ptr<Sample_sel> sel, std::unique_ptr<Program_coverage> cov,
                     int type)
    : sel_(std::move(sel)), coverage_(std::move(cov)), type_(type) {
  experiment = sel_->experiment;
}

bool Page_data::is_equal(const Cacheable& other) const {
  auto o = dynamic_cast<const Page_data*>(&other);
  return o && experiment == o->experiment && type_ == o->type_ && sel_->is_equal(*o->sel_);
}

const char* Page_data::get_label(int state) {
  struct Label {
    int number;
    const char* text;
  };
  static const Label labels[] = {{121, "Unreferenced"}, {122, "Referenced"}, {123, "Modified"}};
  // Clamping keeps the index inside the table: -1 gives the first label and 7 the last.
  const Label& l = labels[std::clamp(state, 0, 2)];
  return an_text(an_set_reports, l.number, l.text);
}

// Makes the segment when the lookup found none, then records its place in the sample. A false
// result counts as damaged data and ends the walk.
bool Page_data::build_segment(Segment* seg, const PageMap& m, std::uint64_t end,
                              const char* name, Sample* s) {
  Experiment& e = *experiment;
  const std::uint64_t base = m.vaddr;
  const std::uint64_t length = m.page_count * static_cast<std::uint32_t>(e.pagesize);
  if (!seg) {
    seg = e.new_segment();
    seg->base_address = base;
    // A map that ends at the stack base is taken as the stack, and an experiment can have only one
    // such segment.
    if (end == e.stackbase) {
      if (e.stack_segment) return false;   // a second map ending at the stack base
      seg->kind = Segment::STACK;
      e.stack_segment = seg;
    } else {
      seg->kind = Segment::MAPPING;
    }
    seg->size = seg->size_max = seg->size_min = length;
    seg->name = name;
    seg->first_seen = seg->last_seen = s->number;
    seg->experiment = &e;
    seg->included = 1;
    e.get_text_space()->insert_segment(seg);
  }
  const std::uint64_t page = static_cast<std::uint32_t>(e.pagesize);
  auto& list = s->seg_instances;
  // A sample lists a segment once. The stack is recognised by its end, since its base moves as it
  // grows downwards; other segments by their base rounded down to a page, so with 4096-byte pages
  // an instance at 0x12340 matches a map at 0x12000.
  for (std::size_t i = list.size(); i-- > 0;) {
    const Seg_instance& inst = list[i];
    if (seg->kind == Segment::STACK ? inst.base + inst.size == end
                                    : inst.base - inst.base % page == base)
      return true;
  }
  // Inserting behind the last base that is not higher keeps the list in ascending order.
  std::size_t at = list.size();
  while (at > 0 && list[at - 1].base > base) at--;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at),
              Seg_instance{static_cast<std::uint32_t>(length), base, seg});
  return true;
}

// Combines flags with OR, so a page counts as referenced or modified if it was so in at least one
// selected sample.
void Page_data::merge(Segment* seg, const PageMap& m) {
  const std::size_t count = static_cast<std::size_t>(m.page_count);
  const bool stack = seg->kind == Segment::STACK;
  auto found = std::find_if(items_.rbegin(), items_.rend(),
                            [seg](const Pg_item& it) { return it.segment == seg; });
  Pg_item* item;
  if (found == items_.rend()) {
    Pg_item fresh;
    fresh.segment = seg;
    fresh.experiment = experiment;
    fresh.owner = this;
    fresh.page_count = static_cast<std::int32_t>(count);
    fresh.states.assign(m.pages, m.pages + count);
    fresh.base = m.vaddr;
    std::size_t at = items_.size();
    while (at > 0 && items_[at - 1].base > m.vaddr) at--;
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(fresh));
    return;
  }
  item = &*found;
  if (item->states.size() < count) {
    // A longer map adds zero states, in front for the stack and at the back otherwise. If a stack
    // item holds 3 states and 5 arrive, 2 zeros go in front and the old pages keep their distance
    // from the stack's end.
    std::size_t grow = count - item->states.size();
    item->states.insert(stack ? item->states.begin() : item->states.end(), grow, 0);
    item->base = m.vaddr;
    item->page_count = static_cast<std::int32_t>(count);
  }
  // A shorter stack map is aligned at the end as well: 5 states held and 3 arriving give offset 2.
  std::size_t offset = stack ? item->states.size() - count : 0;
  for (std::size_t k = 0; k < count; k++) item->states[offset + k] |= m.pages[k];
}

bool Page_data::pass(const Sample_sel& sel, bool building) {
  Experiment& e = *experiment;
  const Text_space* ts = e.get_text_space();
  if (!ts) return true;
  // Number of the sample handled before this one in the selection, or -1 for the first; the
  // segment lookup takes it into account.
  int previous = -1;
  for (Sample* s : sel.samples) {
    bool ok = for_each_page_map(e, *s, [&](const PageMap& m, std::uint32_t name_offset) {
      const std::uint64_t end = m.vaddr + m.page_count * static_cast<std::uint32_t>(e.pagesize);
      std::string name = "<unknown>";
      // Offset 0 marks a map without a name, which keeps the placeholder; a name that cannot be
      // read fails the walk.
      if (name_offset != 0 && !e.name_at(name_offset, &name)) return false;
      bool damaged = false;
      Segment* seg = ts->get_histable_obj(&e, m.vaddr, SEGMENT, end, s, previous, name.c_str(),
                                          &damaged);
      // Tells inconsistent data from a plain miss. A miss is normal while building, where it leads
      // to a new segment, but counts as damage when merging.
      if (damaged) return false;
      if (building) return build_segment(seg, m, end, name.c_str(), s);
      if (!seg) return false;
      merge(seg, m);
      return true;
    });
    if (!ok) return false;
    previous = s->number;
  }
  return true;
}

void Page_data::compute() {
  Experiment& e = *experiment;
  if (!e.ensure_open(Experiment::WORKING_SET)) {
    status = NO_FILE;
    return;
  }
  Working_set_window& w = e.working_set_window();
  if (w.damage) {
    status = DAMAGED;
    return;
  }
  bool ok;
  {
    Window_lock lock(w);
    if (!e.ws_segments_built) {
      // Segments are built from all samples, not just the selection, because this happens once and
      // later requests may select others.
      Sample_sel all(&e);
      Range r{0, e.size() - 1};
      if (e.size() > 0) all.include_range(&r);
      ok = pass(all, true);
      e.ws_segments_built = true;
    } else {
      ok = true;
    }
    if (ok) ok = pass(*sel_, false);
  }
  if (!ok) {
    // Drops whatever was merged before the failure, so no partial result remains.
    items_.clear();
    w.damage = 1;
    status = DAMAGED;
    return;
  }
  // Growing a stack item changes its base after insertion, so the final order is set here by
  // segment base.
  std::sort(items_.begin(), items_.end(), [](const Pg_item& a, const Pg_item& b) {
    return a.segment->base_address < b.segment->base_address;
  });
  status = VALID;
}

TValue Page_data::Pg_item::value(int page) const {
  switch (owner->type_) {
    case WORKING_SET: {
      std::uint8_t st = get_working_set_data(page);
      // Modified outranks referenced: a page with both flags gives 2, which get_label shows as
      // "Modified".
      return TValue::of_short(st & PAGE_MODIFIED ? 2 : (st & PAGE_REFERENCED ? 1 : 0));
    }
    case EFFICIENCY: return TValue::of_double(get_page_efficiency_data(page));
    case FREQUENCY: return TValue::of_int(get_page_fault_freq_data(page));
    case FAULT_TIME: return TValue::of_double(get_page_fault_time(page));
    default: return TValue::of_short(get_working_set_data(page));
  }
}

TValue Page_data::Pg_item::get_maximum() const {
  switch (owner->type_) {
    case WORKING_SET: return TValue::of_short(2);
    // The largest finite double, since no actual maximum is kept for efficiency.
    case EFFICIENCY: return TValue::of_double(1.7976931348623157e308);
    case FREQUENCY: return TValue::of_int(max_frequency);
    case FAULT_TIME: return TValue::of_double(max_time);
    default: return TValue::of_short(0);
  }
}

TValue Page_data::Pg_item::get_minimum() const {
  switch (owner->type_) {
    case EFFICIENCY: return TValue::of_double(0.0);
    case FREQUENCY: return TValue::of_int(min_frequency);
    case FAULT_TIME: return TValue::of_double(min_time);
    default: return TValue::of_short(0);
  }
}

std::uint8_t Page_data::Pg_item::get_working_set_data(int index) const {
  // merge keeps page_count equal to the number of states, so these two checks also bound the
  // access below.
  const int len = page_count;
  AN_ASSERT(index >= 0);
  AN_ASSERT(index < len);
  return states[static_cast<std::size_t>(index)];
}

/*
 * Builds a histogram by listing the included objects of one level and giving each a value: its
 * size, or a time summed over the profiles of the selected samples, which come from the
 * experiment's profile cache. For times, the items are first ordered by object address to match
 * them with profile buckets, then sorted for display and measured. The display order passes
 * through two static settings, so a newer request changes what sort_compare does for older
 * histograms too.
 */
#include "hist_data.h"

#include <algorithm>
#include <cstring>

#include "experiment.h"
#include "regexp.h"

int Hist_data::sort_by_value_setting = 0;
int Hist_data::descending_setting = 0;

namespace {

template <class T>
int three_way(const T& a, const T& b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

Hist_data::Hist_data(std::unique_ptr<Sample_sel> sel, std::unique_ptr<Program_coverage> cov,
                     Stack_coverage* stack, int level, const Hist_params& params, Width_fn width,
                     void* arg)
    : sel_(std::move(sel)), coverage_(std::move(cov)), stack_(stack), level_(level),
      params_(params), width_(width), width_arg_(arg) {
  experiment = sel_->experiment;
  sort_by_value_setting = params.sort_by_value;
  descending_setting = params.descending;
}

bool Hist_data::is_equal(const Cacheable& other) const {
  auto o = dynamic_cast<const Hist_data*>(&other);
  // A request without a width function accepts a result measured with any; a request with one
  // needs a result that used the same function.
  return o && level_ == o->level_ && params_.subtype == o->params_.subtype &&
         params_.sort_by_value == o->params_.sort_by_value &&
         params_.descending == o->params_.descending &&
         params_.data_type == o->params_.data_type && (!width_ || width_ == o->width_) &&
         sel_->is_equal(*o->sel_);
}

Profile_data* Hist_data::get_profile_data(Sample* s) {
  auto r = std::make_unique<Profile_data>(s, params_.data_type, level_, params_.subtype, this);
  // Set before the lookup because done reaches the cache through this pointer. If an equal profile
  // is held already, that one is returned and this request is discarded.
  r->cache = &experiment->caches[Experiment::PROFILE_CACHE];
  return static_cast<Profile_data*>(r->cache->lookup(std::move(r)));
}

// One suitable sample is enough: cumulative times need a sample of profile mode 4, other data a
// sample whose mode is not 1. An empty selection gives NEED_STACK for subtype ON and VALID
// otherwise.
int Hist_data::check_profile_modes() const {
  if (params_.subtype == ON) {
    for (const Sample* s : sel_->samples)
      if (s->params.profile_mode == 4) return VALID;
    return NEED_STACK;
  }
  bool unprofiled = false;
  for (const Sample* s : sel_->samples) {
    if (s->params.profile_mode != 1) return VALID;
    unprofiled = true;
  }
  return unprofiled ? NO_PROFILE : VALID;
}

bool Hist_data::build_items() {
  // compute returns early for an empty selection, so sample 0 exists. Its own text space goes
  // before the experiment's; with neither, the histogram is empty but valid.
  const Text_space* ts = sel_->fetch(0)->text_space;
  if (!ts) ts = experiment->get_text_space();
  if (!ts) return true;
  auto add = [this](Histable* h) {
    Hist_item item;
    item.value = TValue::of_double(0.0);
    item.obj = h;
    items_.push_back(item);
  };
  for (Segment* seg : ts->segments) {
    if (seg->kind != Segment::TEXT || !seg->included) continue;
    if (level_ == SEGMENT) {
      add(seg);
      continue;
    }
    if (level_ != FUNCTION && level_ != MODULE) continue;
    // Reached only for functions and modules, so a segment histogram works even when symbol tables
    // cannot be read.
    if (seg->read_symbols() != 0) {
      status = NO_SYMBOLS;
      return false;
    }
    if (level_ == FUNCTION) {
      for (Function* f : seg->functions)
        if (f->included) add(f);
    } else {
      for (Module* m : seg->modules)
        if (m->included) add(m);
    }
  }
  return true;
}

int Hist_data::sort_compare(const Hist_item& a, const Hist_item& b) {
  // Descending order swaps the operands; equal items still compare as 0.
  const Hist_item& x = descending_setting ? b : a;
  const Hist_item& y = descending_setting ? a : b;
  if (!sort_by_value_setting) return std::strcoll(x.obj->get_name(), y.obj->get_name());
  // The items of one histogram share a tag, so a's tag serves for both.
  switch (a.value.tag) {
    case TValue::SHORT: return three_way(x.value.s, y.value.s);
    case TValue::INT: return three_way(x.value.i, y.value.i);
    case TValue::FLOAT: return three_way(x.value.f, y.value.f);
    case TValue::DOUBLE: return three_way(x.value.d, y.value.d);
    case TValue::LABEL: return std::strcoll(x.value.l, y.value.l);
    default: return 0;
  }
}

void Hist_data::sort_items() {
  if (items_.empty()) return;
  int tag = items_[0].value.tag;
  if (params_.sort_by_value && tag != TValue::SHORT && tag != TValue::INT &&
      tag != TValue::DOUBLE && tag != TValue::LABEL)
    return;
  std::sort(items_.begin(), items_.end(),
            [](const Hist_item& a, const Hist_item& b) { return sort_compare(a, b) < 0; });
}

// Reads values as doubles, so it serves the time data only; compute finds the maximum of the
// integer sizes itself.
void Hist_data::measure() {
  std::size_t longest = std::strlen(maximum_.obj->get_name());
  for (const Hist_item& item : items_) {
    if (width_) {
      widest_name_ = std::max(widest_name_,
                              static_cast<int>(width_(TValue::of_label(item.obj->get_name()),
                                                      width_arg_)));
      widest_value_ = std::max(widest_value_, static_cast<int>(width_(item.value, width_arg_)));
    }
    // The largest value and the longest name are tracked separately and may come from different
    // items: with "ab" at 5.0 and "abcd" at 2.0, maximum_ holds 5.0 and the object "abcd".
    if (item.value.d > maximum_.value.d) maximum_.value.d = item.value.d;
    std::size_t n = std::strlen(item.obj->get_name());
    if (n > longest) {
      longest = n;
      maximum_.obj = item.obj;
    }
  }
}

void Hist_data::compute() {
  status = VALID;
  // Set again because another histogram may have been constructed since this one and changed the
  // shared settings.
  sort_by_value_setting = params_.sort_by_value;
  descending_setting = params_.descending;
  maximum_.value = TValue::of_double(0.0);
  // A stand-alone object, so that obj is not null even when the histogram ends up without items.
  maximum_.obj = &maximum_object_;
  if (params_.data_type != SIZES) {
    status = check_profile_modes();
    if (status != VALID) return;
  }
  if (sel_->size() == 0) return;
  if (!build_items()) return;
  widest_value_ = width_ && params_.data_type != SIZES ? width_(TValue::of_double(0.0), width_arg_)
                                                        : 0;
  if (params_.data_type == SIZES) {
    maximum_.value = TValue::of_int(0);
    for (Hist_item& item : items_) {
      item.value = TValue::of_int(item.obj->get_size());
      maximum_.value.i = std::max(maximum_.value.i, item.value.i);
      if (width_) widest_value_ = std::max(widest_value_, static_cast<int>(width_(item.value, width_arg_)));
    }
    // Sizes are listed largest first, whatever the sort settings say.
    std::sort(items_.begin(), items_.end(),
              [](const Hist_item& a, const Hist_item& b) { return a.value.i > b.value.i; });
    return;
  }
  if (params_.data_type < UCPUT || params_.data_type > PFAULT) return;   // no ticks to count
  auto by_identity = [](const Hist_item& a, const Hist_item& b) {
    return std::less<const Histable*>()(a.obj, b.obj);
  };
  // Address order allows a binary search for each bucket below; sort_items establishes the display
  // order afterwards.
  std::sort(items_.begin(), items_.end(), by_identity);
  for (Sample* s : sel_->samples) {
    Profile_data* p = get_profile_data(s);
    if (p->get_status() != VALID) {
      status = p->get_status();
      // The items stay partly summed and in address order here, so the status must be checked
      // before they are used.
      return;
    }
    for (const auto& b : p->buckets) {
      Hist_item key;
      key.obj = b->object;
      auto it = std::lower_bound(items_.begin(), items_.end(), key, by_identity);
      // A bucket whose object is not among the items, such as an excluded function, adds nothing.
      if (it != items_.end() && it->obj == b->object)
        it->value.d += params_.subtype == ON ? b->cumulative_time : b->exclusive_time;
    }
  }
  sort_items();
  measure();
}

int Hist_data::search(const char* pattern, int start, int direction) const {
  Regexp re;
  re.compile(pattern);
  Vector<const Hist_item> order;
  // The pointers follow the order of items_, so the index found is also the one to pass to fetch.
  for (const Hist_item& item : items_) order.append(&item);
  return order.gsearch(start, re, direction, [](const Hist_item* item, const Regexp& r) {
    return r.step(item->obj->get_name());
  });
}

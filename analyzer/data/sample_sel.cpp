/*
 * Keeps a set of samples in ascending order of number without duplicates, and answers questions
 * about the set as a whole. include maintains that order, and the comparison and the text pattern
 * depend on it.
 */
#include "sample_sel.h"

#include "experiment.h"

std::unique_ptr<Sample_sel> Sample_sel::copy() const {
  auto s = std::make_unique<Sample_sel>(experiment);
  s->owner = owner;
  s->label = label;
  s->samples = samples.copy();
  return s;
}

// Handles both ends first, so the search only sees numbers between the first and the last. It
// looks for the neighbours that enclose n: adding 6 to 1, 4, 9 stops at mid 1, since 6 lies
// between 4 and 9, and inserts at index 2.
void Sample_sel::include(int n) {
  Sample* s = experiment->get_sample(n);
  int count = samples.size();
  if (count == 0 || n > samples[count - 1]->number) {
    samples.append(s);
    return;
  }
  if (n < samples[0]->number) {
    samples.insert(0, s);
    return;
  }
  int lo = 0, hi = count - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int a = samples[mid]->number;
    if (n == a) return;
    if (mid + 1 >= count) return;   // n is the last number (tested above)
    int b = samples[mid + 1]->number;
    if (n == b) return;
    if (n < a) {
      hi = mid - 1;
    } else if (n > b) {
      lo = mid + 1;
    } else {
      samples.insert(mid + 1, s);
      return;
    }
  }
}

void Sample_sel::include_range(const Range* r) {
  for (int n = r->first; n <= r->last; n++) include(n);
}

bool Sample_sel::is_equal(const Sample_sel& other) const {
  if (experiment != other.experiment || owner != other.owner || size() != other.size())
    return false;
  // Comparing position by position is enough because both sets are sorted.
  for (int i = 0; i < size(); i++)
    if (samples[i] != other.samples[i]) return false;
  return true;
}

// An empty set gives zero, not none.
std::optional<Timespec> Sample_sel::selected_time() const {
  Timespec sum;
  for (const Sample* s : samples) {
    std::optional<Timespec> d = s->duration();
    if (!d) return std::nullopt;
    tsadd(sum, *d);
  }
  return sum;
}

Coll_params Sample_sel::get_params() const {
  Coll_params p;
  bool first = true;
  for (const Sample* s : samples) {
    const Coll_params& q = s->params;
    if (first) {
      p = q;
      first = false;
      continue;
    }
    // Modes are combined bit by bit, so samples with profile modes 2 and 4 give 6.
    p.word0 |= q.word0;
    p.profile_mode |= q.profile_mode;
    p.working_set_mode |= q.working_set_mode;
    p.word3 |= q.word3;
    p.sample_mode |= q.sample_mode;
    // -1.0 marks a timer or interval that differs between the samples.
    if (p.profile_timer != q.profile_timer) p.profile_timer = -1.0;
    if (p.sample_interval != q.sample_interval) p.sample_interval = -1.0;
  }
  return p;
}

std::string Sample_sel::get_pattern() const {
  std::string text;
  int i = 0, n = size();
  while (i < n) {
    int j = i;
    while (j + 1 < n && samples[j + 1]->number == samples[j]->number + 1) j++;
    // Each run is written with a leading comma, which the return drops: samples 0, 1, 2 and 4
    // build ",1-3,5".
    text += "," + std::to_string(samples[i]->number + 1);
    if (j > i) text += "-" + std::to_string(samples[j]->number + 1);
    i = j + 1;
  }
  return text.empty() ? text : text.substr(1);
}

Sample_sel_catalog::Sample_sel_catalog(Experiment* exp) : prototype_sel_(exp) {
  experiment = exp;
  prototype_sel_.set_label("<No name>");
  prototype_sel_.owner = this;
  prototype = &prototype_sel_;
}

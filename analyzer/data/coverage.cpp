/*
 * Queues include and exclude choices, then applies them in order to the flags of segments, modules
 * and functions. Copies share those objects, so an applied choice shows through every copy.
 */
#include "coverage.h"

#include "experiment.h"

std::unique_ptr<Program_coverage> Program_coverage::copy() const {
  auto c = std::make_unique<Program_coverage>(experiment);
  c->segments = segments.copy();
  c->pending = pending;
  return c;
}

void Program_coverage::select_entry(int include, int s, int m, int x) {
  // Excluding (0, 2, 5) and then including it again before applying leaves nothing pending, and
  // its flags stay untouched.
  for (auto it = pending.begin(); it != pending.end(); ++it)
    if (it->segment == s && it->module == m && it->function == x && it->include != include) {
      pending.erase(it);
      return;
    }
  pending.push_back(Pending{include, s, m, x});
}

void Program_coverage::apply_selection() {
  if (pending.empty()) return;
  for (const Pending& p : pending) set_included(p.segment, p.module, p.function, p.include);
  // The histogram's equality test does not compare coverages, so a result kept from before the
  // change would be returned as current.
  experiment->discard_cache(Experiment::HIST_CACHE);
  experiment->discard_cache(Experiment::PROFILE_CACHE);
  changed = 1;
  pending.clear();
}

void Program_coverage::set_included(int s, int m, int x, int v) {
  auto whole_module = [v](Module* mod) {
    mod->included = v;
    for (Function* f : mod->functions) f->included = v;
  };
  auto whole_segment = [&](Segment* seg) {
    seg->included = v;
    for (Module* mod : seg->modules) whole_module(mod);
  };
  // An index of -1 makes the deeper ones irrelevant: (2, -1, 7) sets everything in segment 2.
  if (s == -1) {
    for (Segment* seg : segments) whole_segment(seg);
    return;
  }
  Segment* seg = segments[s];
  if (m == -1) {
    whole_segment(seg);
    return;
  }
  seg->included = v;
  Module* mod = seg->modules[m];
  if (x == -1) {
    whole_module(mod);
    return;
  }
  mod->included = v;
  mod->functions[x]->included = v;
}

/*
 * Keeps the segments sorted by base address and finds what holds an address in a given sample.
 * Functions and modules are looked up through the sample's own segment instances. Segment look-ups
 * depend on the key and on ws_segments_built: until that flag is set they search the whole segment
 * list for page maps, afterwards only the sample's instances. The overload that takes a name
 * builds on the plain one and, before the flag is set, also records sizes and presence in the
 * segment, so these const methods do change the objects they return.
 */
#include "text_space.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>

#include "experiment.h"

void Text_space::insert_segment(Segment* s) {
  int at = segments.size();
  while (at > 0 && segments[at - 1]->base_address > s->base_address) at--;
  // Taken before the insertion, because afterwards the list is never empty; the first segment
  // leaves position alone. With position 1, inserting at 1 moves it to 2, while inserting at 2
  // leaves it.
  bool was_empty = segments.size() == 0;
  segments.insert(at, s);
  // The segment inserted after stands at at - 1; none, or one before the position, moves it.
  if (!was_empty && (at == 0 || at - 1 < position)) position++;
}

Histable* Text_space::code_object(std::uint64_t a, Histable_type type,
                                  const Sample* sample) const {
  for (const Seg_instance& inst : sample->seg_instances) {
    const Segment* seg = inst.segment;
    // Subtracting after the first test cannot wrap, whereas base + size could for an instance at
    // the top of the address space.
    if (a < inst.base || a - inst.base >= inst.size) continue;
    const Vector<Function>& fns = seg->functions;
    if (fns.size() == 0 || !seg->included) continue;
    // The function with the greatest address not above a.
    auto it = std::upper_bound(fns.begin(), fns.end(), a,
                               [](std::uint64_t v, const Function* f) { return v < f->address; });
    if (it == fns.begin()) {
      if (fns.size() == 1) return nullptr;
      continue;
    }
    Function* f = *(it - 1);
    // The address lies in a gap behind the nearest function, so it has no owner and later
    // instances are not tried.
    if (a - f->address > f->size) return nullptr;
    return type == FUNCTION ? static_cast<Histable*>(f) : f->module;
  }
  return nullptr;
}

Segment* Text_space::segment_of(Experiment* exp, std::uint64_t a, std::uint64_t key,
                                const Sample* sample) const {
  // The map that ends at the stack base is the stack. Its start differs between samples, so the
  // segment keeps the lowest address met.
  if (key == exp->stackbase && exp->stack_segment) {
    if (a < exp->stack_segment->base_address) exp->stack_segment->base_address = a;
    return exp->stack_segment;
  }
  const std::uint64_t page = static_cast<std::uint32_t>(exp->pagesize);
  // Rounds down to a page start: with 0x1000-byte pages 0x10234 becomes 0x10000. A page size of
  // zero leaves the address as it is instead of dividing by it.
  auto down = [page](std::uint64_t v) { return page ? v - v % page : v; };
  if (exp->ws_segments_built || key == 0) {
    for (const Seg_instance& inst : sample->seg_instances) {
      // A page map needs only to start on the same page as the instance. A plain address must lie
      // inside it, counted from its page start: base 0x10100 with size 0x200 takes 0x10000 to
      // 0x102ff.
      if (key != 0 ? down(inst.base) == down(a)
                   : a >= down(inst.base) && a < inst.base + inst.size)
        return inst.segment;
    }
    return nullptr;
  }
  // Searching from the end lets the later segment win when several start on the same page.
  for (int i = segments.size() - 1; i >= 0; i--)
    if (down(segments[i]->base_address) == down(a)) return segments[i];
  return nullptr;
}

Histable* Text_space::get_histable_obj(Experiment* exp, std::uint64_t a, Histable_type type,
                                       std::uint64_t key, const Sample* sample) const {
  switch (type) {
    case FUNCTION:
    case MODULE:
      return code_object(a, type, sample);
    case SEGMENT:
      return segment_of(exp, a, key, sample);
    default:
      return nullptr;
  }
}

Segment* Text_space::get_histable_obj(Experiment* exp, std::uint64_t a, Histable_type type,
                                      std::uint64_t key, const Sample* sample, int index,
                                      const char* name, bool* damaged) const {
  *damaged = false;
  // The cast holds only for type SEGMENT; callers must not ask for a function or module here.
  auto s = static_cast<Segment*>(get_histable_obj(exp, a, type, key, sample));
  if (!s) return nullptr;
  const int n = sample->number;
  if (exp->ws_segments_built) {
    if (n < s->first_seen || n > s->last_seen) *damaged = true;
    return *damaged ? nullptr : s;
  }
  // Segments of the journal are met as they are; the page data's own must follow on.
  if (s->kind == Segment::TEXT) return s;
  if (s->name != name) return nullptr;
  // The map continues this segment only if the previous sample falls within its presence. A
  // segment seen in samples 0 to 1 is continued with index 1; with index 2 there is a gap and the
  // result is null without damage.
  if (index != s->last_seen && (index < s->first_seen || index > s->last_seen)) return nullptr;
  if (index > n) {
    *damaged = true;
    return nullptr;
  }
  // The map's length widens the recorded range of sizes: a map of 0x3000 bytes after one of 0x2000
  // raises size_max and leaves size_min.
  std::uint64_t d = key - a;
  ullong_max(&s->size_max, d);
  if (d < s->size_min) s->size_min = d;
  if (n > s->last_seen) s->last_seen = n;
  return s;
}

void Text_space::dump(std::FILE* f) const {
  std::fprintf(f, "Text Space Dump\n");
  for (const Segment* s : segments) {
    std::fprintf(f, "Segment: %s Base address: %" PRIx64 " size:(%d) bytes\n", s->get_name(),
                 s->base_address, s->get_size());
    for (const Function* fn : s->functions)
      std::fprintf(f, "\tFunction: %s, address:%" PRIx64 ", size:%d, Module:%s\n", fn->get_name(),
                   fn->address, fn->get_size(), fn->module ? fn->module->get_name() : "");
  }
}

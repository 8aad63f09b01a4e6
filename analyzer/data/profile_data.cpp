/*
 * Walks the profile packets of one sample, maps the program counters in each to objects, and adds
 * the packet's ticks for the chosen metric to one bucket per object. The bucket is found through a
 * pointer kept in the object itself, which counts only while the object's generation equals the
 * static generation_. compute raises that number first, which makes the pointers left by earlier
 * results stale, so two computations must not interleave.
 */
#include "profile_data.h"

#include <algorithm>

#include "experiment.h"

std::int32_t Profile_data::generation_ = 0;

Profile_data::Profile_data(Sample* s, int type, int lvl, int sub, Hist_data* h)
    : start_time(s->start_time), end_time(s->end_time), sample(s), data_type(type), level(lvl),
      subtype(sub), hist(h) {
  AN_ASSERT(type >= UCPUT && type <= PFAULT);
  experiment = s->experiment;
}

bool Profile_data::is_equal(const Cacheable& other) const {
  auto o = dynamic_cast<const Profile_data*>(&other);
  return o && sample == o->sample && subtype == o->subtype && data_type == o->data_type &&
         level == o->level;
}

std::uint32_t Profile_data::ticks_of(const ProfilePacket& p) const {
  const auto& t = p.ticks;
  switch (data_type) {
    case UCPUT: return t[ProfilePacket::USER];
    case SCPUT: return t[ProfilePacket::SYSTEM];
    case IO: return t[ProfilePacket::KERNEL_FAULT] + t[ProfilePacket::SLEEP];
    case DTPF: return t[ProfilePacket::DATA_FAULT];
    case TXPF: return t[ProfilePacket::TEXT_FAULT];
    // PFAULT, the one type left that the constructor admits, is the sum of both fault kinds.
    default: return t[ProfilePacket::TEXT_FAULT] + t[ProfilePacket::DATA_FAULT];
  }
}

void Profile_data::increment_ticks(const ProfilePacket& packet, Histable* obj, bool cumulative) {
  AN_ASSERT(obj != 0);
  Pbucket* b;
  // After destroy an object's generation can still match although its bucket is gone, so an empty
  // list forces a new bucket.
  if (!buckets.empty() && obj->generation == generation_) {
    b = static_cast<Pbucket*>(obj->bucket);
  } else {
    buckets.push_back(std::make_unique<Pbucket>());
    b = buckets.back().get();
    b->object = obj;
    obj->generation = generation_;
    obj->bucket = b;
  }
  (cumulative ? b->cumulative_ticks : b->exclusive_ticks) += ticks_of(packet);
}

void Profile_data::compute() {
  generation_++;
  status = VALID;
  const int mode = sample->params.profile_mode;
  // Stack figures need mode 4. Without suitable data the result is valid but has no buckets.
  if ((subtype == ON && mode != 4) || mode == 1) return;
  Experiment& e = *experiment;
  if (!e.ensure_open(Experiment::PROFILE)) {
    status = NO_FILE;
    return;
  }
  Data_window& w = e.window(Experiment::PROFILE);
  const Text_space* ts = sample->text_space ? sample->text_space : e.get_text_space();
  const Histable_type type = static_cast<Histable_type>(level);
  ProfilePacket& layout = *e.profile_layout;
  std::vector<Histable*> credited;
  {
    Window_lock lock(w);
    Span span = sample->extents[Sample::PROFILE];
    while (span.length != 0) {
      const ProfilePacket* p = layout.bind(w.bind(span), span.length);
      // A packet longer than the rest of the span would wrap the unsigned span.length below.
      if (!p || p->length > span.length) {
        status = DAMAGED;
        return;
      }
      span.offset += p->length;
      span.length -= p->length;
      // Tested before the stack, so a packet without ticks for this metric may have an empty
      // stack.
      if (ticks_of(*p) == 0) continue;
      if (p->stack_count == 0 || p->getFromStack(0) == 0) {
        status = DAMAGED;
        return;
      }
      const std::uint32_t n = subtype == ON ? p->stack_count : 1;
      credited.clear();
      for (std::uint32_t k = 0; k < n; k++) {
        std::uint64_t pc;
        // The entry after a leaf mark holds the pc; the test uses stack_count because n is 1 for
        // OFF. With ON, a pc in no known function or beyond a non-zero version3_word skips one
        // more entry: a mark at 0 takes the pc at 1 and the loop goes on at 3 instead of 2.
        if (e.version > 2 && p->isLeafMark(k) && k + 1 < p->stack_count) {
          pc = p->getFromStack(++k);
          if (subtype == ON) {
            auto f = static_cast<Function*>(ts->get_histable_obj(&e, pc, FUNCTION, 0, sample));
            if (!f || (f->version3_word != 0 && pc > f->version3_word)) k++;
          }
        } else {
          pc = p->getFromStack(k);
        }
        Histable* obj = type <= SEGMENT ? ts->get_histable_obj(&e, pc, type, 0, sample) : nullptr;
        if (!obj || !obj->included) continue;
        if (subtype == OFF) {
          increment_ticks(*p, obj, false);
          break;
        }
        // Recursion is credited once per packet: a stack resolving to A, B, A with 3 ticks gives A
        // and B 3 each.
        if (std::find(credited.begin(), credited.end(), obj) != credited.end()) continue;
        credited.push_back(obj);
        increment_ticks(*p, obj, true);
      }
    }
  }
  const double t = sample->params.profile_timer;
  for (auto& b : buckets) {
    b->exclusive_time = b->exclusive_ticks * t;
    b->cumulative_time = b->cumulative_ticks * t;
  }
}

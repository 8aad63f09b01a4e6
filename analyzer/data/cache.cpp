/*
 * Keeps computed results in an in-use list and an idle list and moves them between the two as
 * their reference counts leave or reach zero. A lookup tries both lists before it computes the
 * request. Giving back the last reference makes a result idle, and an idle list that grows past
 * the limit loses its oldest entry.
 */
#include "cache.h"

#include <algorithm>

#include "an_assert.h"

void Cacheable::done() { cache->done(this); }

Cacheable* Cache::lookup(std::unique_ptr<Cacheable> request) {
  Cacheable& r = *request;
  r.refcount = 1;
  for (auto& e : in_use_)
    if (r.is_equal(*e)) {
      e->refcount++;
      return e.get();
    }
  for (auto it = idle_.begin(); it != idle_.end(); ++it)
    if (r.is_equal(**it)) {
      std::unique_ptr<Cacheable> e = std::move(*it);
      idle_.erase(it);
      e->refcount++;
      in_use_.push_back(std::move(e));
      return in_use_.back().get();
    }
  // A result that is not similar even to itself does not support sharing, so the search is
  // skipped.
  if (r.is_similar(r)) {
    Cacheable* partner = nullptr;
    for (auto* list : {&in_use_, &idle_})
      for (auto& e : *list)
        if (!partner && r.is_similar(*e)) partner = e.get();
    if (partner) r.share(*partner);
  }
  // Only the owning pointer moves; the object stays where it is, so r remains valid below.
  in_use_.push_back(std::move(request));
  r.compute();
  return &r;
}

void Cache::done(Cacheable* c) {
  AN_ASSERT(c->refcount > 0);
  if (--c->refcount > 0) return;
  auto it = std::find_if(in_use_.begin(), in_use_.end(),
                         [c](const std::unique_ptr<Cacheable>& e) { return e.get() == c; });
  AN_ASSERT(it != in_use_.end());
  idle_.push_back(std::move(*it));
  in_use_.erase(it);
  if (static_cast<int>(idle_.size()) > limit_) {
    std::unique_ptr<Cacheable> v = std::move(idle_.front());
    idle_.erase(idle_.begin());
    drop(std::move(v));
  }
}

void Cache::drop(std::unique_ptr<Cacheable> v) {
  bool shared = false;
  // v has already left both lists, so a match here is another result that may still use the data.
  if (v->is_similar(*v))
    for (auto* list : {&in_use_, &idle_})
      for (auto& e : *list) shared = shared || v->is_similar(*e);
  if (shared)
    v->release();
  else
    v->destroy();
}

void Cache::purge() {
  while (!idle_.empty()) {
    std::unique_ptr<Cacheable> v = std::move(idle_.back());
    idle_.pop_back();
    drop(std::move(v));
  }
}

std::unique_ptr<Cache> Cache::retire() {
  auto old = std::make_unique<Cache>(std::move(*this));
  in_use_.clear();
  idle_.clear();
  // Without the new back pointer, done would search the emptied cache and fail its assertion.
  for (auto* list : {&old->in_use_, &old->idle_})
    for (auto& e : *list) e->cache = old.get();
  return old;
}

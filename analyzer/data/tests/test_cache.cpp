// The cache of computed results, with a result that counts what is done to it.
#include <gtest/gtest.h>

#include <string>

#include "cache.h"

namespace {

struct Log {
  int computed = 0;
  std::string dropped;   // "d<key>" destroyed, "r<key>" released, in order
};

class Counting : public Cacheable {
 public:
  Counting(Log& log, int key, int group = -1, int result = VALID)
      : log_(log), key_(key), group_(group), result_(result) {}
  // The cast is unchecked, which holds because these caches are given Counting objects only.
  bool is_equal(const Cacheable& o) const override {
    return static_cast<const Counting&>(o).key_ == key_;
  }
  void compute() override {
    log_.computed++;
    status = result_;
  }
  void destroy() override { log_.dropped += "d" + std::to_string(key_); }
  // The default group -1 is similar to nothing, not even to another -1, so only tests that name a
  // group get sharing.
  bool is_similar(const Cacheable& o) const override {
    return group_ >= 0 && static_cast<const Counting&>(o).group_ == group_;
  }
  void share(Cacheable& o) override { partner = &o; }
  void release() override { log_.dropped += "r" + std::to_string(key_); }

  Cacheable* partner = nullptr;

 private:
  Log& log_;
  int key_, group_, result_;
};

Cacheable* ask(Cache& c, Log& log, int key, int group = -1, int result = Cacheable::VALID) {
  auto r = std::make_unique<Counting>(log, key, group, result);
  // Set before lookup, because done() takes no argument and the result has to know which cache it
  // belongs to.
  r->cache = &c;
  return c.lookup(std::move(r));
}

TEST(Cache, EqualRequestsShareOneResultUntilBothGiveItBack) {
  Cache c(5);
  Log log;
  Cacheable* a = ask(c, log, 1);
  EXPECT_EQ(ask(c, log, 1), a);
  EXPECT_EQ(a->references(), 2);
  EXPECT_EQ(log.computed, 1);
  a->done();
  EXPECT_EQ(c.in_use_count(), 1);
  a->done();
  EXPECT_EQ(c.in_use_count(), 0);
  EXPECT_EQ(c.idle_count(), 1);
  EXPECT_EQ(ask(c, log, 1), a);   // found idle, not computed again
  EXPECT_EQ(log.computed, 1);
  EXPECT_EQ(a->references(), 1);
  EXPECT_EQ(c.idle_count(), 0);
}

TEST(Cache, SixthIdleResultEvictsTheFirstToGoIdle) {
  Cache c(5);
  Log log;
  Cacheable* r[6];
  for (int k = 0; k < 6; k++) r[k] = ask(c, log, k);
  // The order differs from the order of creation, so dropping key 3 shows that the time of going
  // idle decides.
  for (int k : {3, 0, 1, 2, 4}) r[k]->done();
  EXPECT_EQ(log.dropped, "");
  r[5]->done();
  EXPECT_EQ(log.dropped, "d3");
  EXPECT_EQ(c.idle_count(), 5);
  // Key 3 was evicted, so this is the seventh computation after the first six.
  ask(c, log, 3);
  EXPECT_EQ(log.computed, 7);
}

TEST(Cache, EvictedResultWhoseDataAnotherSharesIsReleased) {
  Cache c(1);
  Log log;
  Cacheable* first = ask(c, log, 1, 7);
  auto* second = static_cast<Counting*>(ask(c, log, 2, 7));
  EXPECT_EQ(second->partner, first);
  first->done();
  second->done();
  // The second result still uses the shared data, so the first is released, not destroyed. Once
  // the second is evicted with no partner left, it is destroyed.
  EXPECT_EQ(log.dropped, "r1");
  ask(c, log, 3)->done();
  EXPECT_EQ(log.dropped, "r1d2");
}

TEST(Cache, DamagedResultComesBackUnchanged) {
  Cache c(5);
  Log log;
  Cacheable* a = ask(c, log, 1, -1, Cacheable::DAMAGED);
  a->done();
  // This request would compute to VALID, but the key is found, so its own result setting has no
  // effect.
  Cacheable* b = ask(c, log, 1);
  EXPECT_EQ(b, a);
  EXPECT_EQ(b->get_status(), Cacheable::DAMAGED);
  EXPECT_EQ(log.computed, 1);
}

TEST(Cache, RetiredResultsStayValidAndAreNotFoundAgain) {
  Cache c(5);
  Log log;
  Cacheable* a = ask(c, log, 1);
  std::unique_ptr<Cache> old = c.retire();
  EXPECT_EQ(a->cache, old.get());
  EXPECT_NE(ask(c, log, 1), a);
  a->done();
  EXPECT_EQ(old->idle_count(), 1);
}

TEST(CacheDeathTest, GivingBackAResultNotInUseAsserts) {
  Cache c(5);
  Log log;
  Cacheable* a = ask(c, log, 1);
  a->done();
  EXPECT_DEATH(a->done(), "Assertion failed: c->refcount > 0, file cache.cpp");
}

}  // namespace

// Vector, the page-address set and time arithmetic.
#include <gtest/gtest.h>

#include <climits>

#include "hash_table.h"
#include "timespec.h"
#include "vector.h"

namespace {

// Checks three small building blocks on their own: a vector of pointers, a set of addresses
// grouped by page, and seconds-and-nanoseconds arithmetic. Most expected values sit at an edge,
// such as growth of the array, wrapping searches, keys in one bucket and borrows between
// nanoseconds and seconds.
TEST(Vector, GrowsByDoublingFromOne) {
  int items[5] = {0, 1, 2, 3, 4};
  Vector<int> v;
  std::vector<int> capacities;
  for (int& i : items) {
    v.append(&i);
    capacities.push_back(v.capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int>{1, 2, 4, 4, 8}));
  int extra = 9;
  // An insert at size() is allowed and acts as an append: the five items keep indexes 0 to 4.
  v.insert(v.size(), &extra);
  EXPECT_EQ(v[5], &extra);
  v.insert(0, &extra);
  EXPECT_EQ(v[0], &extra);
  EXPECT_EQ(v[1], &items[0]);
  EXPECT_EQ(v.remove(0), &extra);
  EXPECT_EQ(v.find(&items[3]), 3);
  EXPECT_EQ(v.copy().capacity(), v.capacity());
}

TEST(Vector, DestroyDeletesTheElementsAndKeepsTheArray) {
  // Static because a local class cannot use the automatic variables of the function around it.
  static int alive = 0;
  struct Counted {
    Counted() { alive++; }
    ~Counted() { alive--; }
  };
  Vector<Counted> v;
  for (int i = 0; i < 3; i++) v.append(new Counted);
  EXPECT_EQ(alive, 3);
  v.destroy();
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(v.size(), 0);
  // Three appends grew the array 1, 2, 4. It survives destroy, so the next append needs no growth.
  EXPECT_EQ(v.capacity(), 4);
  v.destroy();   // empty: nothing to delete
  v.append(new Counted);
  EXPECT_EQ(v.capacity(), 4);
  v.destroy();
  EXPECT_EQ(alive, 0);
}

TEST(Vector, GsearchWrapsBothWays) {
  int items[4] = {10, 20, 30, 40};
  Vector<int> v;
  for (int& i : items) v.append(&i);
  std::vector<int> seen;
  auto record = [&seen](int* e, int key) {
    seen.push_back(*e);
    return *e == key;
  };
  // The start index is tried first: 3, then round to 0 and 1. Backward from 0 the order is 0, 3,
  // 2. A full round without a match gives -1.
  EXPECT_EQ(v.gsearch(3, 20, Vector<int>::FORWARD, record), 1);
  EXPECT_EQ(seen, (std::vector<int>{40, 10, 20}));
  seen.clear();
  EXPECT_EQ(v.gsearch(0, 30, Vector<int>::BACKWARD, record), 2);
  EXPECT_EQ(seen, (std::vector<int>{10, 40, 30}));
  EXPECT_EQ(v.gsearch(1, 99, Vector<int>::FORWARD, record), -1);
  auto cmp = [](const void*, const void*) -> int {
    ADD_FAILURE() << "compared";
    return 0;
  };
  int* key = &items[0];
  // Starting at size() leaves nothing to search, so the comparison must not be called at all.
  EXPECT_EQ(v.bisearch(v.size(), &key, cmp), -1);
}

TEST(Vector, BadIndexStopsTheProgram) {
  Vector<int> v;
  EXPECT_DEATH(v.remove(0), "index < count");
}

TEST(HashTable, PagesShareABucketButKeepFullKeys) {
  HashTable h(4096);
  // 4096 is 2 to the 12th. Shifting by 12 bits gives 0x1000 and 0x1fff the same bucket.
  EXPECT_EQ(h.shift(), 12);
  EXPECT_EQ(HashTable(1).shift(), 0);
  EXPECT_EQ(h.hash(0x1000), h.hash(0x1fff));
  // insert returns 0 for a new key and 1 for one already present. The full address is compared, so
  // 0x1fff is new although it shares a bucket.
  EXPECT_EQ(h.insert(0x1000), 0);
  EXPECT_EQ(h.insert(0x1fff), 0);
  EXPECT_EQ(h.insert(0x1000), 1);
  for (std::uint64_t k = 0; k < 20; k++) EXPECT_EQ(h.insert(0x5000 + k), 0);   // a bucket grows
  EXPECT_EQ(h.insert(0x5013), 1);
}

TEST(Timespec, Arithmetic) {
  Timespec r;
  // The nanoseconds borrow a second: 5.000000000 less 4.000000001 is 0.999999999.
  tssub(r, Timespec{5, 0}, Timespec{4, 1});
  EXPECT_EQ(r.tv_sec, 0);
  EXPECT_EQ(r.tv_nsec, 999999999);
  tssub(r, Timespec{4, 0}, Timespec{5, 0});
  EXPECT_EQ(r.tv_sec, -1);
  EXPECT_EQ(r.tv_nsec, 0);
  Timespec a{1, 999999999};
  tsadd(a, Timespec{0, 1});
  EXPECT_EQ(a.tv_sec, 2);
  EXPECT_EQ(a.tv_nsec, 0);
  // Values from damaged files compare without overflowing.
  EXPECT_LT(tscmp(Timespec{INT_MIN, 0}, Timespec{INT_MAX, 0}), 0);
  EXPECT_GT(tscmp(Timespec{0, INT_MAX}, Timespec{0, INT_MIN}), 0);
  tssub(r, Timespec{INT_MAX, 0}, Timespec{INT_MIN, 0});
  Timespec m{0, 0};
  EXPECT_EQ(ts_max(m, Timespec{0, 5}), 1);
  EXPECT_EQ(m.tv_nsec, 5);
  // In these calls 1 means that the second argument was the larger, not that m changed: here m
  // stays at 5 nanoseconds, and the next ts_min returns 0 as it takes the zero.
  EXPECT_EQ(ts_min(m, Timespec{3, 0}), 1);
  EXPECT_EQ(m.tv_nsec, 5);
  EXPECT_EQ(ts_min(m, Timespec{0, 0}), 0);
  EXPECT_TRUE(tsiszero(m));
}

}  // namespace

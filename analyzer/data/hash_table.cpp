/*
 * Spreads page addresses over buckets that store full keys, so a collision costs a longer scan but
 * gives no false match.
 */
#include "hash_table.h"

HashTable::HashTable(std::uint32_t n) {
  // For n = 4096 the loop runs 13 times and the shift becomes 12.
  int halvings = 0;
  for (std::uint32_t v = n; v != 0; v >>= 1) halvings++;
  shift_ = halvings > 0 ? halvings - 1 : 0;
}

unsigned HashTable::hash(std::uint64_t key) const {
  std::uint64_t x = key >> shift_;
  std::uint32_t y = static_cast<std::uint32_t>(x) ^ static_cast<std::uint32_t>(x >> 32);
  y = __builtin_bswap32(y) ^ 0xaaaaaaaau;
  return y % bucket_count;
}

int HashTable::insert(std::uint64_t key) {
  auto& b = buckets_[hash(key)];
  for (std::uint64_t k : b)
    if (k == key) return 1;
  if (b.size() == b.capacity()) b.reserve(b.empty() ? 8 : b.capacity() * 2);
  b.push_back(key);
  return 0;
}

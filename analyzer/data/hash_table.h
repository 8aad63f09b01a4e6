// A set of 64-bit page addresses, for counting distinct pages: 2137 buckets of full keys,
// chosen by the page number (the key shifted right by log2 of the page size).
#ifndef FORGEBAY_AN_HASH_TABLE_H
#define FORGEBAY_AN_HASH_TABLE_H

#include <array>
#include <cstdint>
#include <vector>

class HashTable {
 public:
  static constexpr unsigned bucket_count = 2137;

  explicit HashTable(std::uint32_t n);
  // 1 when the key is in the set already, else 0 after adding it.
  int insert(std::uint64_t key);
  unsigned hash(std::uint64_t key) const;
  int shift() const { return shift_; }

 private:
  std::array<std::vector<std::uint64_t>, bucket_count> buckets_;
  int shift_ = 0;
};

#endif

// The growable array of pointers behind every list of the analyzer. It does not own its
// elements; the capacity starts at one slot and doubles.
#ifndef FORGEBAY_AN_VECTOR_H
#define FORGEBAY_AN_VECTOR_H

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "an_assert.h"

template <class T>
class Vector {
 public:
  enum Direction { FORWARD = 0, BACKWARD = 1 };

  int size() const { return static_cast<int>(items_.size()); }
  int capacity() const { return static_cast<int>(items_.capacity()); }
  T* fetch(int index) const {
    AN_ASSERT(index >= 0 && index < size());
    return items_[static_cast<std::size_t>(index)];
  }
  T* operator[](int index) const { return fetch(index); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  void append(T* p) {
    if (items_.size() == items_.capacity())
      items_.reserve(items_.empty() ? 1 : items_.capacity() * 2);
    items_.push_back(p);
  }

  void insert(int index, T* p) {
    const int count = size();
    AN_ASSERT(index >= 0);
    AN_ASSERT(index <= count);
    append(p);
    for (int i = size() - 1; i > index; i--)
      items_[static_cast<std::size_t>(i)] = items_[static_cast<std::size_t>(i - 1)];
    items_[static_cast<std::size_t>(index)] = p;
  }

  T* remove(int index) {
    const int count = size();
    AN_ASSERT(index >= 0);
    AN_ASSERT(index < count);
    T* p = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    return p;
  }

  // Deletes every element; the count becomes 0, the capacity stays.
  void destroy() {
    for (T* p : items_) delete p;
    items_.clear();
  }

  // Elements shared, same count and capacity.
  Vector copy() const {
    Vector v;
    v.items_.reserve(items_.capacity());
    v.items_ = items_;
    return v;
  }

  // Binary search of the elements from start on, sorted for cmp (two pointers to elements).
  int bisearch(int start, T* const* key, int (*cmp)(const void*, const void*)) const {
    if (start < 0 || start >= size()) return -1;
    auto base = items_.data() + start;
    auto found = static_cast<T* const*>(
        std::bsearch(key, base, items_.size() - static_cast<std::size_t>(start), sizeof(T*), cmp));
    return found ? static_cast<int>(found - items_.data()) : -1;
  }

  // The first element from start for which test(element, key) holds, wrapping around.
  template <class Key, class Test>
  int gsearch(int start, const Key& key, int direction, Test test) const {
    int n = size();
    if (n == 0 || start < 0 || start >= n) return -1;
    for (int k = 0; k < n; k++) {
      int i = direction == FORWARD ? (start + k) % n : (start - k + n) % n;
      if (test(items_[static_cast<std::size_t>(i)], key)) return i;
    }
    return -1;
  }

  int find(const T* p) const {
    for (std::size_t i = 0; i < items_.size(); i++)
      if (items_[i] == p) return static_cast<int>(i);
    return -1;
  }

  template <class Less>
  void sort(Less less) {
    std::stable_sort(items_.begin(), items_.end(), less);
  }

 private:
  std::vector<T*> items_;
};

#endif

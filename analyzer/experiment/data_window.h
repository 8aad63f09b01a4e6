// Windows on an experiment's files: the whole file mapped read-only and shared, mapped anew
// when a request reaches past the newest mapping; pointers stay valid until the release.
#ifndef FORGEBAY_AN_DATA_WINDOW_H
#define FORGEBAY_AN_DATA_WINDOW_H

#include <cstdint>
#include <string>
#include <vector>

#include "span.h"

class Data_window {
 public:
  Data_window() = default;
  Data_window(const Data_window&) = delete;
  Data_window& operator=(const Data_window&) = delete;
  virtual ~Data_window();

  // 0, or 1 when the file cannot be opened (the window stays closed).
  int open(const std::string& path);
  bool is_open() const { return fd >= 0; }
  void acquire();
  // The span's first byte, or null when the span cannot be served.
  const unsigned char* bind(const Span& span);
  void release();
  std::size_t mapping_count() const { return mappings_.size(); }
  // The file's current size, or -1.
  std::int64_t file_size() const;

 private:
  struct Mapping {
    void* address;
    std::uint32_t offset;
    std::uint32_t length;   // the file's size when it was mapped
    std::size_t mapped;     // the length of the mapping itself
  };
  void unmap(const Mapping& m);

  int fd = -1;
  int lock = 0;
  std::vector<Mapping> mappings_;   // oldest first
};

class Journal : public Data_window {
 public:
  const char* bind(const Span& span) {
    return reinterpret_cast<const char*>(Data_window::bind(span));
  }
};

class Stringfile : public Data_window {
 public:
  const char* bind(const Span& span) {
    return reinterpret_cast<const char*>(Data_window::bind(span));
  }
};

// The working-set file's window carries a damage mark for the page data.
class Working_set_window : public Data_window {
 public:
  std::int32_t damage = 0;
};

// Holds a window acquired for one scope.
class Window_lock {
 public:
  explicit Window_lock(Data_window& w) : w_(w) { w_.acquire(); }
  ~Window_lock() { w_.release(); }
  Window_lock(const Window_lock&) = delete;
  Window_lock& operator=(const Window_lock&) = delete;

 private:
  Data_window& w_;
};

#endif

/*
 * Serves spans of a file as pointers into read-only mappings that start at the file's beginning. A
 * caller opens the window once, then brackets its bind calls with acquire and release; lock
 * records that bracket and does not nest. When the file has grown past what is mapped, bind adds a
 * mapping beside the old ones, and release later drops the superseded ones.
 */
#include "data_window.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "an_assert.h"

namespace {

std::uint64_t page_mask() {
  static const std::uint64_t mask = static_cast<std::uint64_t>(getpagesize()) - 1;
  return mask;
}

}  // namespace

Data_window::~Data_window() {
  AN_ASSERT(lock == 0);
  for (const Mapping& m : mappings_) unmap(m);
  if (fd >= 0) {
    int i = ::close(fd);
    AN_ASSERT(i == 0);
  }
}

int Data_window::open(const std::string& path) {
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd >= 0 ? 0 : 1;
}

std::int64_t Data_window::file_size() const {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

void Data_window::acquire() {
  AN_ASSERT((lock == 0) && (fd >= 0));
  lock = 1;
}

const unsigned char* Data_window::bind(const Span& span) {
  AN_ASSERT((lock == 1) && (fd >= 0));
  std::uint64_t mask = page_mask();
  // The sum is taken in 64 bits because offset plus length may exceed 32 bits.
  std::uint64_t end = std::uint64_t(span.offset) + span.length;
  for (const Mapping& m : mappings_)
    if (m.offset <= span.offset && end <= std::uint64_t(m.offset) + m.length)
      return static_cast<const unsigned char*>(m.address) + (span.offset - m.offset);

  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < 0) return nullptr;
  std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  if (size > 0xffffffffu || span.length == 0 || end > 0xffffffffu || end > size) return nullptr;
  // Rounds up to whole pages: with 4096-byte pages a size of 5000 gives (5000 | 4095) + 1 = 8192.
  // An exact multiple gains one more page, so the true size is kept separately for range checks.
  std::size_t mapped = static_cast<std::size_t>((size | mask) + 1);
  void* a = mmap(nullptr, mapped, PROT_READ, MAP_SHARED, fd, 0);
  if (a == MAP_FAILED) return nullptr;
  mappings_.push_back(Mapping{a, 0, static_cast<std::uint32_t>(size), mapped});
  return static_cast<const unsigned char*>(a) + span.offset;
}

void Data_window::release() {
  AN_ASSERT((lock == 1) && (fd >= 0));
  lock = 0;
  // The newest mapping survives so that the next bind can reuse it without another mmap.
  while (mappings_.size() > 1) {
    unmap(mappings_.front());
    mappings_.erase(mappings_.begin());
  }
}

void Data_window::unmap(const Mapping& m) {
  int i = munmap(m.address, m.mapped);
  AN_ASSERT(i == 0);
}

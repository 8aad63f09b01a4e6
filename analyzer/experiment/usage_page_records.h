// Record layouts of the overview file (usage records) and the working_set file (page
// headers and page maps), chosen by experiment version.
#ifndef FORGEBAY_AN_USAGE_PAGE_RECORDS_H
#define FORGEBAY_AN_USAGE_PAGE_RECORDS_H

#include <array>
#include <cstdint>
#include <memory>

#include "bindable.h"
#include "timespec.h"

// One cumulative resource-usage record of the recorded process.
class PrUsage : public Bindable {
 public:
  // The order is part of the file format, since each value is the index from which fields()
  // computes an offset. Inserting or moving a name would shift the times behind it.
  enum Time {
    TIMESTAMP, CREATION, TERMINATION, REAL, USER, SYSTEM, TRAP, TEXT_FAULT, DATA_FAULT,
    KERNEL_FAULT, USER_LOCK, SLEEP, CPU_WAIT, STOPPED, TIME_COUNT
  };
  // Also in file order, with the same care needed; COUNTER_COUNT sizes the array.
  enum Counter {
    MINOR_FAULTS, MAJOR_FAULTS, SWAPS, INPUT_BLOCKS, OUTPUT_BLOCKS, MESSAGES_SENT,
    MESSAGES_RECEIVED, SIGNALS, VOLUNTARY_SWITCHES, INVOLUNTARY_SWITCHES, SYSTEM_CALLS,
    CHARACTERS, COUNTER_COUNT
  };

  static std::unique_ptr<PrUsage> choose(int version);
  virtual std::unique_ptr<PrUsage> newInstance() const = 0;
  virtual PrUsage* bind(const void* p, std::uint64_t avail) = 0;

  std::array<Timespec, TIME_COUNT> times{};
  std::array<std::uint64_t, COUNTER_COUNT> counters{};
};

// The 14 times fill bytes 8 to 119 and the 12 counters bytes 168 to 215. The rest of the 256 bytes
// has no field here.
class PrUsage_32 : public Fixed_layout<PrUsage_32, PrUsage, 256> {
 public:
  // One list of offset, width and member describes the layout; io decides what is done with each
  // entry.
  template <class IO, class S>
  static void fields(const IO& io, S& s) {
    for (std::size_t i = 0; i < TIME_COUNT; i++) {
      // REAL, number 3, has its seconds at 8 + 8 * 3 = 32 and its nanoseconds at 36.
      io.field(8 + 8 * i, 4, s.times[i].tv_sec);
      io.field(12 + 8 * i, 4, s.times[i].tv_nsec);
    }
    for (std::size_t i = 0; i < COUNTER_COUNT; i++) io.field(168 + 4 * i, 4, s.counters[i]);
  }
  void before_write(unsigned char* raw) const;
};

// Same order with 8-byte values: times in bytes 8 to 231, counters in 328 to 423.
class PrUsage_64 : public Fixed_layout<PrUsage_64, PrUsage, 504> {
 public:
  template <class IO, class S>
  static void fields(const IO& io, S& s) {
    for (std::size_t i = 0; i < TIME_COUNT; i++) {
      io.field(8 + 16 * i, 8, s.times[i].tv_sec);
      io.field(16 + 16 * i, 8, s.times[i].tv_nsec);
    }
    for (std::size_t i = 0; i < COUNTER_COUNT; i++) io.field(328 + 8 * i, 8, s.counters[i]);
  }
  void before_write(unsigned char* raw) const;
};

// Members are wide enough for both layouts, so users need not know which one was bound.
class PageHdr : public Bindable {
 public:
  static std::unique_ptr<PageHdr> choose(int version);
  virtual std::unique_ptr<PageHdr> newInstance() const = 0;
  virtual PageHdr* bind(const void* p, std::uint64_t avail) = 0;

  Timespec timestamp;
  std::int64_t map_count = 0;
  std::int64_t page_count = 0;
};

class PageHdr_32 : public Fixed_layout<PageHdr_32, PageHdr, 16> {
 public:
  template <class IO, class S>
  static void fields(const IO& io, S& s) {
    io.field(0, 4, s.timestamp.tv_sec);
    io.field(4, 4, s.timestamp.tv_nsec);
    io.field(8, 4, s.map_count);
    io.field(12, 4, s.page_count);
  }
};

class PageHdr_64 : public Fixed_layout<PageHdr_64, PageHdr, 32> {
 public:
  template <class IO, class S>
  static void fields(const IO& io, S& s) {
    io.field(0, 8, s.timestamp.tv_sec);
    io.field(8, 8, s.timestamp.tv_nsec);
    io.field(16, 8, s.map_count);
    io.field(24, 8, s.page_count);
  }
};

// One mapping of the process: its record is followed by one state byte per page, padded to
// pageDataAlign.
class PageMap : public Bindable {
 public:
  static std::unique_ptr<PageMap> choose(int version);
  virtual std::unique_ptr<PageMap> newInstance() const = 0;
  virtual PageMap* bind(const void* p, std::uint64_t avail) = 0;
  // The state bytes are padded to a multiple of this: 3 pages take 4 bytes with an alignment of 4,
  // but 8 with an alignment of 8.
  virtual std::uint32_t pageDataAlign() const = 0;

  std::uint64_t vaddr = 0;
  std::uint64_t page_count = 0;
  std::uint32_t page_size = 0;
  // Borrowed, not copied, so it holds only as long as the bytes given to bind stay in place. It is
  // null until a bind sets it.
  const unsigned char* pages = nullptr;   // in the mapped file, right after the record
};

// Gives a page map its record length and padding; D is the concrete layout class, which supplies
// fields().
template <class D, std::uint32_t Len, std::uint32_t Align>
class PageMap_layout : public Fixed_layout<D, PageMap, Len> {
 public:
  std::uint32_t pageDataAlign() const override { return Align; }
  // The state bytes start directly behind the record, at Len, without a gap.
  void after_bind(const unsigned char* raw) { this->pages = raw + Len; }
};

// Maps with a 32-bit address and page count; the page size lies at PageSizeAt.
template <class D, std::uint32_t Len, std::uint32_t Align, std::size_t PageSizeAt>
class Narrow_page_map : public PageMap_layout<D, Len, Align> {
 public:
  template <class IO, class S>
  static void fields(const IO& io, S& s) {
    io.field(0, 4, s.vaddr);
    io.field(4, 4, s.page_count);
    io.field(PageSizeAt, 4, s.page_size);
  }
};

class PageMap_5_5 : public Narrow_page_map<PageMap_5_5, 32, 4, 16> {};
// Version 5 keeps the 32-bit address and count, but its record is 96 bytes, its padding 8, and its
// page size lies at 84.
class PageMap_5_6 : public Narrow_page_map<PageMap_5_6, 96, 8, 84> {};

// Address and page count widen to 8 bytes, while the page size stays at 4 bytes, at offset 92.
class PageMap_5_7 : public PageMap_layout<PageMap_5_7, 104, 8> {
 public:
  template <class IO, class S>
  static void fields(const IO& io, S& s) {
    io.field(0, 8, s.vaddr);
    io.field(8, 8, s.page_count);
    io.field(92, 4, s.page_size);
  }
};

#endif

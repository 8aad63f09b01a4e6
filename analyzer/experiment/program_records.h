// Record layouts of the profile, segments, modules and functions files.
#ifndef FORGEBAY_AN_PROGRAM_RECORDS_H
#define FORGEBAY_AN_PROGRAM_RECORDS_H

#include <array>
#include <cstdint>
#include <memory>

#include "bindable.h"

// One profile tick or event: tick counts per process state and the stack of program
// counters, which stays in the mapped file.
class ProfilePacket : public Bindable {
 public:
  // The order is that of the tick words in the file: both layouts place ticks[i] at a fixed offset
  // plus 4 * i, so moving or inserting a name changes which word it reads.
  enum Tick {
    USER, SYSTEM, TRAP, TEXT_FAULT, DATA_FAULT, KERNEL_FAULT, USER_LOCK, SLEEP, CPU_WAIT,
    STOPPED, TICK_COUNT
  };

  static std::unique_ptr<ProfilePacket> choose(int version);
  // Gives a fresh, unbound packet of the same layout, so a caller that holds one packet can make
  // another without knowing the version.
  virtual std::unique_ptr<ProfilePacket> newInstance() const = 0;
  // Decodes a packet whose header and whole stack, up to its terminating zero word, lie in
  // the avail bytes at p.
  virtual ProfilePacket* bind(const void* p, std::uint64_t avail) = 0;
  // Valid after a successful bind, for i below stack_count; index stack_count is the terminating
  // zero.
  virtual std::uint64_t getFromStack(std::uint32_t i) const = 0;
  virtual bool isLeafMark(std::uint32_t i) const = 0;
  // A packet is written by writeTo, writeAddresses and writeZero in that order: the first writes
  // the header alone, and the second adds no terminator.
  virtual ssize_t writeZero(int fd) const = 0;
  virtual ssize_t writeAddresses(int fd, const std::uint64_t* addresses, std::uint32_t n) const = 0;

  std::uint64_t word_a = 0;
  std::int32_t word_b = 0, word_c = 0;
  std::uint16_t word_d = 0;
  std::uint8_t byte_e = 0, byte_f = 0;
  std::array<std::uint64_t, 8> words{};
  std::array<std::uint32_t, TICK_COUNT> ticks{};
  // Words before the terminating zero; a leaf mark counts together with the two words after it.
  std::uint32_t stack_count = 0;
  // Points into the bytes given to bind, which must stay mapped for as long as the stack is read.
  const unsigned char* stack = nullptr;
};

// A packet layout of header length Header whose stack words are of the type Word.
template <class D, std::uint32_t Header, class Word>
class Packet_layout : public ProfilePacket {
 public:
  static constexpr std::uint32_t header_length = Header;

  // The header's length only; bind replaces it with that of the whole packet.
  Packet_layout() { length = Header; }
  std::unique_ptr<ProfilePacket> newInstance() const override { return std::make_unique<D>(); }

  // Decodes the header through D::fields, then walks the stack to its zero word, the only way to
  // learn the packet's length. On failure it returns null and leaves bound at 0, though the fields
  // may already hold the new header's values.
  ProfilePacket* bind(const void* p, std::uint64_t avail) override {
    // Cleared first, so that a failed bind does not leave the packet marked as bound to its
    // previous record.
    bound = 0;
    if (!usable(p, avail, Header)) return nullptr;
    auto raw = static_cast<const unsigned char*>(p);
    D::fields(Raw_reader{raw}, static_cast<D&>(*this));
    stack = raw + Header;
    // The division drops a partial word at the end of the span, so word_at never reads past avail.
    std::uint64_t words_there = (avail - Header) / sizeof(Word);
    std::uint64_t i = 0;
    for (;;) {
      if (i >= words_there) return nullptr;   // no terminating zero within the span
      Word w = word_at(i);
      if (w == 0) break;
      // The two words after a leaf mark are skipped unexamined, so a zero among them does not end
      // the stack. For the words mark, 0, 0, 5, 0 the index goes 0, 3, 4 and stack_count becomes
      // 4. A skip beyond the span is caught by the check at the top of the loop.
      i += D::counts_as_leaf_mark(w) ? 3 : 1;
    }
    stack_count = static_cast<std::uint32_t>(i);
    // The i + 1 takes in the terminating zero, so p + length is the first byte after the packet:
    // with 32-bit words and i = 4 that is 128 + 4 * 5 = 148.
    length = static_cast<std::uint32_t>(Header + sizeof(Word) * (i + 1));
    bound = 1;
    return this;
  }

  std::uint64_t getFromStack(std::uint32_t i) const override { return word_at(i); }
  bool isLeafMark(std::uint32_t i) const override { return word_at(i) == Word(~Word(0)); }

  ssize_t writeTo(int fd) const override {
    // Zeroed because the fields do not cover the whole header; the bytes between them go out as 0.
    unsigned char buffer[Header] = {};
    D::fields(Raw_writer{buffer}, static_cast<const D&>(*this));
    return write_buffer(fd, buffer, Header);
  }
  ssize_t writeZero(int fd) const override {
    Word zero = 0;
    return write_buffer(fd, &zero, sizeof zero);
  }
  ssize_t writeAddresses(int fd, const std::uint64_t* addresses, std::uint32_t n) const override {
    std::unique_ptr<Word[]> out(new Word[n]);
    // Addresses are cut to the width of the stack word: in a 32-bit packet 0x100001000 is written
    // as 0x1000.
    for (std::uint32_t i = 0; i < n; i++) out[i] = static_cast<Word>(addresses[i]);
    return write_buffer(fd, out.get(), sizeof(Word) * n);
  }

 private:
  Word word_at(std::uint64_t i) const {
    Word w;
    // Copied rather than read through a Word pointer, since the mapped bytes need not be aligned
    // for Word.
    std::memcpy(&w, stack + sizeof(Word) * i, sizeof w);
    return w;
  }
};

class ProfilePacket_32 : public Packet_layout<ProfilePacket_32, 128, std::uint32_t> {
 public:
  // One list of offset, width and member serves both directions: bind passes a reader with the
  // packet, writeTo a writer with the const packet. A change here therefore alters what is read
  // and what is written together.
  template <class IO, class S>
  static void fields(const IO& io, S& s) {
    io.field(12, 4, s.word_a);
    io.field(16, 4, s.word_b);
    io.field(20, 4, s.word_c);
    io.field(24, 2, s.word_d);
    io.field(26, 1, s.byte_e);
    io.field(27, 1, s.byte_f);
    // The eight words end at 28 + 32 = 60, where the ticks begin; the ten ticks end at 100. Bytes
    // 0 to 11 and 100 to 127 are not decoded.
    for (std::size_t i = 0; i < 8; i++) io.field(28 + 4 * i, 4, s.words[i]);
    for (std::size_t i = 0; i < TICK_COUNT; i++) io.field(60 + 4 * i, 4, s.ticks[i]);
  }
  static bool counts_as_leaf_mark(std::uint32_t w) { return w == 0xffffffffu; }
};

class ProfilePacket_64 : public Packet_layout<ProfilePacket_64, 256, std::uint64_t> {
 public:
  template <class IO, class S>
  static void fields(const IO& io, S& s) {
    io.field(16, 8, s.word_a);
    // word_b and word_c take eight bytes each in this record but have 32 bits in memory.
    io.field(24, 8, s.word_b);
    io.field(32, 8, s.word_c);
    io.field(40, 2, s.word_d);
    io.field(42, 1, s.byte_e);
    io.field(43, 1, s.byte_f);
    for (std::size_t i = 0; i < 8; i++) io.field(48 + 8 * i, 8, s.words[i]);
    // Ticks stay four bytes wide in this layout too; they start at 48 + 64 = 112 and end at 152 of
    // the 256 header bytes.
    for (std::size_t i = 0; i < TICK_COUNT; i++) io.field(112 + 4 * i, 4, s.ticks[i]);
  }
  // Collectors of either width wrote the mark: all 64 bits, or the low 32 bits set.
  static bool counts_as_leaf_mark(std::uint64_t w) {
    return w == ~std::uint64_t(0) || w == 0x00000000ffffffffull;
  }
};

// A load object of the recorded program.
class SegmentPacket : public Bindable {
 public:
  static std::unique_ptr<SegmentPacket> choose(int version);
  virtual std::unique_ptr<SegmentPacket> newInstance() const = 0;
  virtual SegmentPacket* bind(const void* p, std::uint64_t avail) = 0;

  // Wide enough for both layouts, so users of the base class need not care which one was read.
  std::uint64_t base = 0;
  std::uint64_t size = 0;
  std::uint32_t name_offset = 0;
};

// The last argument is the record's length and must agree with the field list: three fields of
// four bytes make 12.
class SegmentPacket_32 : public Fixed_layout<SegmentPacket_32, SegmentPacket, 12> {
 public:
  template <class IO, class S>
  static void fields(const IO& io, S& s) {
    io.field(0, 4, s.base);
    io.field(4, 4, s.size);
    io.field(8, 4, s.name_offset);
  }
};

// Two 8-byte fields and one of 4 bytes, with no padding, make 20.
class SegmentPacket_64 : public Fixed_layout<SegmentPacket_64, SegmentPacket, 20> {
 public:
  template <class IO, class S>
  static void fields(const IO& io, S& s) {
    io.field(0, 8, s.base);
    io.field(8, 8, s.size);
    io.field(16, 4, s.name_offset);
  }
};

// A source file: bit 0 of the flag byte marks functions in sections of their own.
class ModulePacket : public Bindable {
 public:
  static std::unique_ptr<ModulePacket> choose(int version);
  virtual std::unique_ptr<ModulePacket> newInstance() const = 0;
  virtual ModulePacket* bind(const void* p, std::uint64_t avail) = 0;
  bool reorderable() const { return (flags & 1) != 0; }

  std::uint32_t name_offset = 0;
  std::uint32_t file_name_offset = 0;   // 0 for none
  std::uint32_t segment_id = 0;
  std::uint8_t language = 0;
  std::uint8_t flags = 0;
};

// Both widths share this layout, as a module record holds no addresses. D is passed on so that
// Fixed_layout knows the final class, where ModulePacket_32 supplies its own after_bind. The
// fields end at byte 14 of 16.
template <class D>
class Module_layout : public Fixed_layout<D, ModulePacket, 16> {
 public:
  template <class IO, class S>
  static void fields(const IO& io, S& s) {
    io.field(0, 4, s.name_offset);
    io.field(4, 4, s.file_name_offset);
    io.field(8, 4, s.segment_id);
    io.field(12, 1, s.language);
    io.field(13, 1, s.flags);
  }
};

class ModulePacket_32 : public Module_layout<ModulePacket_32> {
 public:
  // Leaves bit 0 alone, so reorderable() still works while the other flag bits read as 0 in this
  // layout.
  void after_bind(const unsigned char*) { flags &= 1; }
};

class ModulePacket_64 : public Module_layout<ModulePacket_64> {};

// A function: its address range, mangled name and owners (ids of their records).
class FunctionPacket : public Bindable {
 public:
  static std::unique_ptr<FunctionPacket> choose(int version);
  virtual std::unique_ptr<FunctionPacket> newInstance() const = 0;
  virtual FunctionPacket* bind(const void* p, std::uint64_t avail) = 0;

  std::uint32_t word0 = 0, word1 = 0;
  std::uint64_t address = 0;
  std::uint64_t size = 0;
  std::uint32_t name_offset = 0;
  std::uint32_t segment_id = 0;
  std::uint32_t module_id = 0;   // 0 for none
  std::uint32_t word7 = 0, word8 = 0;
  // Four bytes in the 32-bit record, eight in the 64-bit one, and absent before version 3.
  std::uint64_t version3_word = 0;
};

// The first 32 bytes of the 32-bit function records.
template <class IO, class S>
void narrow_function_fields(const IO& io, S& s) {
  io.field(0, 4, s.word0);
  io.field(4, 4, s.word1);
  io.field(8, 4, s.address);
  io.field(12, 4, s.size);
  io.field(16, 4, s.name_offset);
  io.field(20, 4, s.segment_id);
  io.field(24, 4, s.module_id);
  io.field(28, 4, s.word7);
}

// The 32 shared bytes and two more words of four bytes make 40.
class FunctionPacket_32 : public Fixed_layout<FunctionPacket_32, FunctionPacket, 40> {
 public:
  template <class IO, class S>
  static void fields(const IO& io, S& s) {
    narrow_function_fields(io, s);
    io.field(32, 4, s.word8);
    io.field(36, 4, s.version3_word);
  }
};

// Records before version 3: 32 bytes, without word 8 and the version-3 word; written back in
// the 40-byte form with an all-ones version-3 word.
class FunctionPacket_prior3 : public Fixed_layout<FunctionPacket_prior3, FunctionPacket, 32> {
 public:
  template <class IO, class S>
  static void fields(const IO& io, S& s) {
    narrow_function_fields(io, s);
  }
  void after_bind(const unsigned char*) {
    // The field list does not touch these two members, so values set since the last bind would
    // otherwise survive into the next record.
    word8 = 0;
    version3_word = 0;
  }
  ssize_t writeTo(int fd) const override;
};

class FunctionPacket_64 : public Fixed_layout<FunctionPacket_64, FunctionPacket, 52> {
 public:
  template <class IO, class S>
  static void fields(const IO& io, S& s) {
    io.field(0, 4, s.word0);
    io.field(4, 4, s.word1);
    io.field(8, 8, s.address);
    io.field(16, 8, s.size);
    io.field(24, 4, s.name_offset);
    io.field(28, 4, s.segment_id);
    io.field(32, 4, s.module_id);
    io.field(36, 4, s.word7);
    io.field(40, 4, s.word8);
    // Starts at 44, which is no multiple of 8, so a plain struct laid over the record would
    // misplace it; the length is 44 + 8 = 52.
    io.field(44, 8, s.version3_word);
  }
};

#endif

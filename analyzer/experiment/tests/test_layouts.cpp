// Record layouts by version, and decoding records at their limits.
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "exp_test_util.h"
#include "program_records.h"
#include "usage_page_records.h"

namespace {

// Expected record lengths for one experiment version; wide_module says whether the 64-bit module
// layout should be chosen.
struct Choose_case {
  int version;
  std::uint32_t usage, page_hdr, page_map, packet_header, segment, function;
  bool wide_module;
};

TEST(Layouts, ChosenByVersion) {
  // The rows sit on both sides of each change: functions grow at version 3, page maps at 5, nearly
  // everything at 6. The packet header is 256 bytes in version 6 alone and returns to 128 in 7.
  const Choose_case cases[] = {
      {-1, 256, 16, 32, 128, 12, 32, false}, {0, 256, 16, 32, 128, 12, 32, false},
      {2, 256, 16, 32, 128, 12, 32, false},  {3, 256, 16, 32, 128, 12, 40, false},
      {4, 256, 16, 32, 128, 12, 40, false},  {5, 256, 16, 96, 128, 12, 40, false},
      {6, 504, 32, 104, 256, 20, 52, true},  {7, 504, 32, 104, 128, 20, 52, true},
  };
  for (const Choose_case& c : cases) {
    SCOPED_TRACE(c.version);
    EXPECT_EQ(PrUsage::choose(c.version)->length, c.usage);
    EXPECT_EQ(PageHdr::choose(c.version)->length, c.page_hdr);
    EXPECT_EQ(PageMap::choose(c.version)->length, c.page_map);
    EXPECT_EQ(PageMap::choose(c.version)->pageDataAlign(), c.page_map == 32 ? 4u : 8u);
    EXPECT_EQ(ProfilePacket::choose(c.version)->length, c.packet_header);
    EXPECT_EQ(SegmentPacket::choose(c.version)->length, c.segment);
    EXPECT_EQ(FunctionPacket::choose(c.version)->length, c.function);
    // Both module layouts bind the same 16-byte record, so this checks the chosen type instead of
    // a length.
    EXPECT_EQ(dynamic_cast<ModulePacket_64*>(ModulePacket::choose(c.version).get()) != nullptr,
              c.wide_module);
  }
}

// Raw bytes at an aligned address, with room for an unaligned view.
struct Raw {
  // Rounds up to whole words and leaves at least 8 zero bytes spare: 12 bytes give (12 + 11) / 4 =
  // 5 words, or 20 bytes.
  explicit Raw(const std::string& bytes) : words((bytes.size() + 11) / 4) {
    std::memcpy(words.data(), bytes.data(), bytes.size());
    size = bytes.size();
  }
  // The pointer aims into words, so it is valid only while this Raw lives.
  const unsigned char* at(std::size_t off = 0) const {
    return reinterpret_cast<const unsigned char*>(words.data()) + off;
  }
  std::vector<std::uint32_t> words;
  std::size_t size;
};

// The zero after the 0xffffffff mark is an entry, not the end of the stack. Five entries and the
// terminator make 128 + 4 * 6 = 152 bytes.
TEST(Layouts, StackOfA32BitPacket) {
  Raw raw(fixture::profile_packet(4, 1, {0x1000, 0x2000, 0xffffffff, 0, 0x3000}));
  ProfilePacket_32 p;
  ASSERT_NE(p.bind(raw.at(), raw.size), nullptr);
  EXPECT_EQ(p.stack_count, 5u);
  EXPECT_EQ(p.length, 152u);
  EXPECT_TRUE(p.isLeafMark(2));
  EXPECT_EQ(p.getFromStack(4), 0x3000u);
  EXPECT_EQ(p.bind(raw.at(), raw.size - 1), nullptr);   // terminator outside the span
  // A refused bind also clears the state left by the earlier successful one.
  EXPECT_EQ(p.bound, 0);
}

// A mark in the low half alone still lets the count run past the two zeros behind it, giving six
// entries, although isLeafMark does not report it.
TEST(Layouts, LowHalfMarkCountsAsLeafIn64BitPackets) {
  Raw raw(fixture::profile_packet(6, 1, {0x1000, 0x2000, 0x00000000ffffffffull, 0, 0, 0x3000}));
  ProfilePacket_64 p;
  ASSERT_NE(p.bind(raw.at(), raw.size), nullptr);
  EXPECT_EQ(p.stack_count, 6u);
  EXPECT_EQ(p.length, 256u + 8 * 7);
  EXPECT_FALSE(p.isLeafMark(2));
}

TEST(Layouts, BindRefusesUnalignedShortAndAbsentRecords) {
  // The four extra bytes keep the 12-byte view at offset 2 inside the buffer, so alignment is the
  // only reason to refuse it.
  Raw raw(fixture::segment_record(4, 0x10000, 0x3000, 1) + std::string(4, '\0'));
  SegmentPacket_32 s;
  EXPECT_EQ(s.bind(raw.at(2), 12), nullptr);
  EXPECT_EQ(s.bound, 0);
  EXPECT_EQ(s.bind(raw.at(), 11), nullptr);
  EXPECT_EQ(s.bind(nullptr, 12), nullptr);
  ASSERT_NE(s.bind(raw.at(), 12), nullptr);
  EXPECT_EQ(s.bound, 1);
  EXPECT_EQ(s.base, 0x10000u);
  EXPECT_EQ(s.size, 0x3000u);
  EXPECT_EQ(s.name_offset, 1u);
}

TEST(Layouts, ReorderableFlagIsBitZero) {
  // Flags 3 and 2 differ only in bit 0, so a test for any nonzero flag would fail here.
  for (auto [flags, reorderable] : {std::pair<int, bool>{3, true}, {2, false}, {1, true}}) {
    Raw raw(fixture::module_record(1, 0, 0, 4, static_cast<std::uint8_t>(flags)));
    ModulePacket_32 m32;
    ModulePacket_64 m64;
    ASSERT_NE(m32.bind(raw.at(), 16), nullptr);
    ASSERT_NE(m64.bind(raw.at(), 16), nullptr);
    EXPECT_EQ(m32.reorderable(), reorderable);
    EXPECT_EQ(m64.reorderable(), reorderable);
    EXPECT_EQ(m64.flags, flags);
    EXPECT_EQ(m32.language, 4);
  }
}

TEST(Layouts, Wide64BitFunctionRecordAtOffset44) {
  std::string bytes = fixture::function_record(6, 0x123456789aull, 0x80, 7, 8, 9);
  // The 8-byte word fills bytes 44 to 51, the end of the 52-byte record, at an offset that is not
  // a multiple of 8.
  bytes.replace(44, 8, fixture::u64(0x1122334455667788ull));
  Raw raw(bytes);
  FunctionPacket_64 f;
  ASSERT_NE(f.bind(raw.at(), 52), nullptr);
  EXPECT_EQ(f.address, 0x123456789aull);
  EXPECT_EQ(f.module_id, 9u);
  EXPECT_EQ(f.version3_word, 0x1122334455667788ull);
}

std::string written(const Bindable& b) {
  char path[] = "/tmp/an_layout.XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  ssize_t n = b.writeTo(fd);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  // The write leaves the file position at the end, hence pread from offset 0. After a failed write
  // n is -1 and the empty read returns 0, so the mismatch fails the test.
  EXPECT_EQ(pread(fd, &out[0], out.size(), 0), n);
  close(fd);
  unlink(path);
  return out;
}

// Version 2 records are 32 bytes long when read, but this layout is written as 40, with word8 at
// 32 and all one bits at 36.
TEST(Layouts, Prior3FunctionWritesTheFortyByteForm) {
  FunctionPacket_prior3 f;
  f.address = 0x10100;
  f.word8 = 0x55;
  std::string out = written(f);
  ASSERT_EQ(out.size(), 40u);
  EXPECT_EQ(out.substr(8, 4), fixture::u32(0x10100));
  EXPECT_EQ(out.substr(32, 4), fixture::u32(0x55));
  EXPECT_EQ(out.substr(36, 4), fixture::u32(0xffffffffu));
}

TEST(Layouts, UsageRecordsWriteLowCounterBitsAndTheirMark) {
  PrUsage_32 u;
  // The counter needs 33 bits; the 32-bit record keeps the low half, 5.
  u.counters[PrUsage::MINOR_FAULTS] = 0x100000005ull;
  u.times[PrUsage::REAL] = Timespec{2, 5};
  std::string out = written(u);
  ASSERT_EQ(out.size(), 256u);
  EXPECT_EQ(out.substr(4, 4), fixture::u32(1));
  EXPECT_EQ(out.substr(168, 4), fixture::u32(5));
  PrUsage_64 w;
  w.times[PrUsage::REAL] = Timespec{-1, 0};
  out = written(w);
  ASSERT_EQ(out.size(), 504u);
  // REAL is time number 3, so its seconds start at 8 + 16 * 3 = 56.
  EXPECT_EQ(out.substr(56, 8), fixture::u64(~0ull));   // seconds sign-extended
}

TEST(Layouts, FullDeviceWriteIsReported) {
  // On Linux each write to this device fails for lack of space.
  int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  SegmentPacket_32 s;
  EXPECT_EQ(s.writeTo(fd), -1);
  close(fd);
}

}  // namespace

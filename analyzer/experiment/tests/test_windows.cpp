// Mapped windows on growing files, and the lock protocol.
#include <unistd.h>

#include "data_window.h"
#include "exp_test_util.h"

namespace {

TEST(Windows, SpansAtTheEndOfTheFile) {
  Wsk_test_dir dir("an_window");
  std::ofstream(dir.path("f")) << "0123456789";
  Data_window w;
  ASSERT_EQ(w.open(dir.path("f")), 0);
  w.acquire();
  EXPECT_EQ(w.bind(Span{0, 0}), nullptr);   // nothing mapped yet
  // Bytes 4 to 9 end exactly at the end of the 10-byte file; a length of 7 is one too many.
  const unsigned char* p = w.bind(Span{4, 6});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], '4');
  EXPECT_NE(w.bind(Span{0, 0}), nullptr);   // served by the mapping
  EXPECT_EQ(w.bind(Span{4, 7}), nullptr);
  // Offset plus length exceeds 32 bits, so the span must be refused instead of wrapping round to a
  // small end.
  EXPECT_EQ(w.bind(Span{0xfffffff0u, 0x20}), nullptr);
  w.release();
  EXPECT_EQ(w.open(dir.path("missing")), 1);
}

// The first mapping covers 4 bytes and keeps serving spans inside them after the file has grown.
// Only a span that reaches further makes a second mapping.
TEST(Windows, GrownFileIsMappedAnew) {
  Wsk_test_dir dir("an_grow");
  std::ofstream(dir.path("f")) << "abcd";
  Data_window w;
  ASSERT_EQ(w.open(dir.path("f")), 0);
  w.acquire();
  const unsigned char* old = w.bind(Span{0, 4});
  ASSERT_NE(old, nullptr);
  w.release();
  std::ofstream(dir.path("f"), std::ios::app) << "efgh";
  w.acquire();
  EXPECT_EQ(w.bind(Span{0, 4}), old);   // from the kept mapping
  EXPECT_EQ(w.mapping_count(), 1u);
  // Needs bytes 2 to 7, beyond the 4 that are mapped.
  const unsigned char* grown = w.bind(Span{2, 6});
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(grown), 6), "cdefgh");
  EXPECT_EQ(w.mapping_count(), 2u);
  EXPECT_EQ(old[3], 'd');   // still valid within the acquisition
  w.release();
  // Release drops the outgrown mapping and keeps the new one, so pointers into the old one end
  // here.
  EXPECT_EQ(w.mapping_count(), 1u);
}

// Each block runs in a child process and must die with a message matching the pattern, whose
// brackets are escaped because it is a regular expression.
TEST(WindowsDeathTest, LockBreachesStopTheProgram) {
  Wsk_test_dir dir("an_lock");
  std::ofstream(dir.path("f")) << "x";
  EXPECT_DEATH(
      {
        Data_window w;
        w.acquire();
      },
      "\\(lock == 0\\) && \\(fd >= 0\\)");
  EXPECT_DEATH(
      {
        Data_window w;
        w.open(dir.path("f"));
        w.bind(Span{0, 1});
      },
      "\\(lock == 1\\) && \\(fd >= 0\\)");
  EXPECT_DEATH(
      {
        Data_window w;
        w.open(dir.path("f"));
        w.release();
      },
      "\\(lock == 1\\) && \\(fd >= 0\\)");
  // The lock does not nest: a second acquire by the same holder is a breach.
  EXPECT_DEATH(
      {
        Data_window w;
        w.open(dir.path("f"));
        w.acquire();
        w.acquire();
      },
      "data_window");
  // The window goes out of scope while still acquired, so its destructor stops the program.
  EXPECT_DEATH(
      {
        Data_window w;
        w.open(dir.path("f"));
        w.acquire();
      },
      "lock == 0");
}

}  // namespace

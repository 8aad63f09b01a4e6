// Opening: the pointer file's fields and the experiment directory they name.
#include <sys/stat.h>
#include <unistd.h>

#include "exp_test_util.h"
#include "pointer_file.h"

namespace {

// One pointer file with its surroundings, and the code that open must return.
struct Open_case {
  const char* what;
  std::string pointer;   // "" for no pointer file
  bool make_dir;
  bool make_journal;
  int expected;
};

TEST(Open, ResultCodes) {
  using fixture::pointer_file;
  // Versions -1, 0 and 7 open while 8 is refused, which pins the upper limit. The three-byte file
  // starts like a valid one on a little-endian host, so it fails by its length alone.
  const Open_case cases[] = {
      {"missing file", "", true, true, Experiment::OPEN_NO_FILE},
      {"three bytes", std::string("\x2d\x3c\x6e", 3), true, true, Experiment::OPEN_NOT_EXPERIMENT},
      {"bad magic", pointer_file(4, "h", "exp", 0x12345678), true, true,
       Experiment::OPEN_NOT_EXPERIMENT},
      {"other byte order", std::string("\x4a\x6e\x3c\x2d", 4) + " 4 h exp\n", true, true,
       Experiment::OPEN_REVERSE_BYTE_ORDER},
      {"version 8", pointer_file(8, "h", "exp"), true, true, Experiment::OPEN_BAD_VERSION},
      {"no version", fixture::u32(0x4a6e3c2d) + " x h exp\n", true, true,
       Experiment::OPEN_BAD_VERSION},
      {"version 7", pointer_file(7, "h", "exp"), true, true, Experiment::OPEN_OK},
      {"version 0", pointer_file(0, "h", "exp"), true, true, Experiment::OPEN_OK},
      {"version -1", pointer_file(-1, "h", "exp"), true, true, Experiment::OPEN_OK},
      {"no directory word", fixture::u32(0x4a6e3c2d) + " 4 h\n", true, true,
       Experiment::OPEN_INCOMPLETE},
      {"directory missing", pointer_file(4, "h", "exp"), false, false,
       Experiment::OPEN_NO_DIRECTORY},
      {"no journal", pointer_file(4, "h", "exp"), true, false, Experiment::OPEN_NO_JOURNAL},
  };
  for (const Open_case& c : cases) {
    SCOPED_TRACE(c.what);
    Wsk_test_dir dir("an_open");
    if (!c.pointer.empty()) std::ofstream(dir.path("p.er"), std::ios::binary) << c.pointer;
    // The directory has to exist before the journal, because the stream would otherwise fail
    // silently and create nothing.
    if (c.make_dir) mkdir(dir.path("exp").c_str(), 0755);
    if (c.make_journal) std::ofstream(dir.path("exp/journal")) << "kerpack\n";
    Experiment e;
    EXPECT_EQ(e.open(dir.path("p.er")), c.expected);
  }
}

TEST(Open, DirectoryJoinsThePointerFilesDirectory) {
  Wsk_test_dir dir("an_join");
  // A relative pointer path is completed with the working directory, so the test moves to a known
  // one.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::string out;
  ASSERT_TRUE(experiment_directory("/p.er", "exp", &out));
  // A pointer file in the root must not give a doubled slash.
  EXPECT_EQ(out, "/exp");
  ASSERT_TRUE(experiment_directory("p.er", "exp", &out));
  EXPECT_EQ(out, dir.path("exp"));
  ASSERT_TRUE(experiment_directory("a/p.er", "exp", &out));
  EXPECT_EQ(out, dir.path("a/exp"));
  ASSERT_TRUE(experiment_directory("/x/y/p.er", "/abs/exp", &out));
  // An absolute directory word is taken as it stands.
  EXPECT_EQ(out, "/abs/exp");
  ASSERT_TRUE(experiment_directory("/x/y/p.er", "exp", &out));
  EXPECT_EQ(out, "/x/y/exp");
  // Moves out again so that later tests do not start inside this temporary directory.
  ASSERT_EQ(chdir("/"), 0);
}

TEST(Open, OverlongHostNameLeavesItsRestAsTheDirectoryWord) {
  Wsk_test_dir dir("an_host");
  std::string rest(44, 'd');
  // No blank separates the 256 host characters from the 44 that follow. The host field stops at
  // 256, and the next word read is the remainder, which therefore names the directory.
  std::ofstream(dir.path("p.er"), std::ios::binary)
      << fixture::u32(0x4a6e3c2d) << " 4 " << std::string(256, 'h') << rest << "\n";
  mkdir(dir.path(rest).c_str(), 0755);
  std::ofstream(dir.path(rest + "/journal")) << "kerpack\n";
  Experiment e;
  EXPECT_EQ(e.open(dir.path("p.er")), 0);
  EXPECT_EQ(e.get_exp_filename(), dir.path(rest));
  EXPECT_EQ(e.version, 4);
  EXPECT_EQ(e.hex_field_width, 8);
}

}  // namespace

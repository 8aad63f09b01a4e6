// The linker mapfile (`reorder`) and the page-access name list (`pacman`) of t1.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine_test_util.h"

namespace {

// Returns the whole file as bytes. A file that cannot be opened gives an empty string, just like
// an empty file, so the tests ask exists() when absence matters.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(Reorder, T1MapfileAndResults) {
  struct Case {
    const char* what;
    bool reorderable;
    std::vector<int> samples;
    int result;
  };
  // Expected results: 0 with a mapfile, 3 when no module can be reordered, 2 when the selected
  // sample has no packets. In both failing cases no mapfile may be left behind.
  for (const Case& c : {Case{"t1", true, {0, 1}, 0}, Case{"main.c not reorderable", false, {0, 1}, 3},
                        Case{"no packets", true, {1}, 2}}) {
    fixture::Experiment_files f = fixture::t1();
    if (!c.reorderable)
      f.files["modules"] = std::string(16, '\0') + fixture::module_record(fixture::MAIN_C, 0, 0, 0, 0) +
                           fixture::module_record(fixture::UTIL_C, 0, 0, 0, 0);
    Wsk_test_dir dir("an_reorder");
    Loaded l = load_ok(dir, f);
    std::string map = dir.path("mapfile");
    EXPECT_EQ(l.exp->reorder(selection(*l.exp, c.samples), nullptr, map), c.result) << c.what;
    // The order is not that of the addresses: foo comes first although main lies below it.
    if (c.result == 0)
      EXPECT_EQ(slurp(map), "text = LOAD ?RXO;\ntext: .text%foo: main.c;\ntext: .text%main: main.c;\n");
    else
      EXPECT_FALSE(exists(map)) << c.what;
  }
}

TEST(Reorder, FunctionsWithoutSizeAndUnwritableFiles) {
  fixture::Experiment_files f = fixture::t1();
  // Here foo has size 0 and therefore drops out of the mapfile, which otherwise would name it
  // beside main.
  f.files["functions"] = fixture::function_record(4, 0x10100, 0x100, fixture::MAIN, 0, 16) +
                         fixture::function_record(4, 0x10200, 0, fixture::FOO, 0, 16) +
                         fixture::function_record(4, 0x11000, 0x40, fixture::BAR, 0, 32);
  Wsk_test_dir dir("an_reorder");
  Loaded l = load_ok(dir, f);
  Experiment& e = *l.exp;
  Sample_sel all = selection(e, {0, 1});
  ASSERT_EQ(e.reorder(all, nullptr, dir.path("mapfile")), 0);
  EXPECT_EQ(slurp(dir.path("mapfile")), "text = LOAD ?RXO;\ntext: .text%main: main.c;\n");
  // Two ways to fail with the same result: this path cannot be opened, while /dev/full opens and
  // then refuses the data, which buffered output may notice only when it is flushed or closed.
  EXPECT_EQ(e.reorder(all, nullptr, dir.path("no/such/dir")), 4);
  EXPECT_EQ(e.reorder(all, nullptr, "/dev/full"), 4);
}

// An experiment whose outputs after the first n go to a full device.
class Full_after : public Experiment {
 public:
  explicit Full_after(int n) : left_(n) {}

 protected:
  std::FILE* create_output(const std::string& path) override {
    // The count is tested before it is lowered: with n = 1 the first call gets its real path and
    // the second the full device, with n = 0 even the first call fails. Below zero it stays on the
    // device.
    return Experiment::create_output(left_-- > 0 ? path : "/dev/full");
  }

 private:
  // Outputs that may still go to their real path; zero or less means none.
  int left_;
};

TEST(Pacman, T1NameListAndSampleFiles) {
  Wsk_test_dir dir("an_pacman");
  Loaded l = load_ok(dir, fixture::t1());
  Experiment& e = *l.exp;
  std::string out = dir.path("pac");
  ASSERT_EQ(e.pacman(selection(e, {0, 1}), nullptr, out), 0);
  EXPECT_EQ(slurp(out + "/pacman_namelist"), "10100 main main.c\n10200 foo main.c\n11000 bar util.c\n");
  // Sample files are numbered from one, so sample1 belongs to sample 0. Sample 1 has no packets
  // and gets no file.
  EXPECT_EQ(slurp(out + "/sample1"), "5 main\n3 foo\n");
  EXPECT_FALSE(exists(out + "/sample2"));
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  // The mask removes the file-type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0744u);

  // With the file removed first, a second run that wrote anything into the existing directory
  // would show by bringing it back.
  std::filesystem::remove(out + "/sample1");
  EXPECT_EQ(e.pacman(selection(e, {0, 1}), nullptr, out), 1);   // exists: nothing written
  EXPECT_FALSE(exists(out + "/sample1"));
}

TEST(Pacman, FailedWritesFail) {
  Wsk_test_dir dir("an_pacman");
  fixture::write_experiment(dir.str(), fixture::t1(), "p", "exp");
  // With 0 the first output fails, with 1 the second. Each round needs a directory name of its
  // own, because an existing directory also returns 1 and would hide whether the write failed.
  for (int good : {0, 1}) {
    Full_after e(good);
    ASSERT_EQ(e.open(dir.path("p.er")), 0);
    ASSERT_EQ(e.process(-1), 0);
    EXPECT_EQ(e.pacman(selection(e, {0, 1}), nullptr, dir.path("pac" + std::to_string(good))), 1)
        << good;
  }
}

}  // namespace

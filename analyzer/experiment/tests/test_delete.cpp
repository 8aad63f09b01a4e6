// Deleting experiments: only what the pointer file names, and never the loaded one.
#include <sys/stat.h>
#include <unistd.h>

#include "delete_experiment.h"
#include "exp_test_util.h"

namespace {

// Uses lstat, so a symbolic link counts by itself, even when its target is gone.
bool exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

TEST(Delete, RemovesTheDataFilesDirectoryAndPointerFile) {
  Wsk_test_dir dir("an_del");
  fixture::write_experiment(dir.str(), fixture::t1(), "p", "exp");
  // The second argument is the loaded experiment; null means that none is loaded.
  Delete_message m = delete_experiment(dir.path("p.er"), nullptr);
  EXPECT_TRUE(m.deleted) << m.text;
  EXPECT_FALSE(exists(dir.path("exp")));
  EXPECT_FALSE(exists(dir.path("p.er")));
}

// Without a journal the strings file must be left alone, so removing the directory fails and the
// system's "not empty" text is reported. The pointer file has to stay as well, as it is what names
// the directory.
TEST(Delete, DirectoryWithoutJournalKeepsItsFiles) {
  Wsk_test_dir dir("an_del_nojournal");
  fixture::Experiment_files e;
  e.pointer = fixture::pointer_file(4, "h", "proj");
  e.files["strings"] = "precious";
  fixture::write_experiment(dir.str(), e, "p", "proj");
  Delete_message m = delete_experiment(dir.path("p.er"), nullptr);
  EXPECT_FALSE(m.deleted);
  EXPECT_EQ(m.set, Delete_message::SYSTEM_ERROR);
  EXPECT_NE(m.text.find("not empty"), std::string::npos) << m.text;
  EXPECT_TRUE(exists(dir.path("proj/strings")));
  EXPECT_TRUE(exists(dir.path("p.er")));
}

// Only the pointer file is written here: a directory that does not exist is no error, and the
// pointer file is still removed.
TEST(Delete, ExperimentWhoseFilesAreGoneStillDisappears) {
  Wsk_test_dir dir("an_del_gone");
  std::ofstream(dir.path("p.er"), std::ios::binary) << fixture::pointer_file(4, "h", "exp");
  EXPECT_TRUE(delete_experiment(dir.path("p.er"), nullptr).deleted);
  EXPECT_FALSE(exists(dir.path("p.er")));
}

// The link has another path but leads to the same file, so comparing names alone would let the
// second round of the loop through.
TEST(Delete, LoadedExperimentIsRefusedHoweverNamed) {
  Wsk_test_dir dir("an_del_loaded");
  Loaded l = load(dir, fixture::t1());
  ASSERT_EQ(l.process_result, 0);
  ASSERT_EQ(symlink(dir.path("p.er").c_str(), dir.path("link.er").c_str()), 0);
  for (const std::string& name : {dir.path("p.er"), dir.path("link.er")}) {
    Delete_message m = delete_experiment(name, l.exp.get());
    EXPECT_FALSE(m.deleted);
    EXPECT_EQ(m.set, Delete_message::ACTION_SET);
    EXPECT_EQ(m.number, Delete_message::CANNOT_DELETE_LOADED);
    EXPECT_EQ(m.text, "Cannot delete currently loaded experiment.");
  }
  EXPECT_TRUE(exists(dir.path("exp/journal")));
}

struct Refusal {
  const char* what;
  std::string pointer;
  std::string journal;   // "" for none
  // Both are checked, since a message is identified by its set and its number together.
  int set, number;
};

// The first four pointer files each end one field later than the one before, in the order the
// fields are stored, so each must yield its own message. The last two are complete and fail by
// their content: a different magic word, or a journal that does not start as one.
TEST(Delete, PointerFilesThatNameNoExperiment) {
  const Refusal cases[] = {
      {"empty", "", "", 2, Delete_message::NO_MAGIC},
      {"no version", fixture::u32(0x4a6e3c2d), "", 2, Delete_message::NO_VERSION},
      {"ends after the version", fixture::u32(0x4a6e3c2d) + " 4\n", "", 2, Delete_message::NO_HOST},
      {"no directory", fixture::u32(0x4a6e3c2d) + " 4 h\n", "", 2, Delete_message::NO_DIRECTORY},
      {"bad magic", fixture::pointer_file(4, "h", "exp", 0x11223344), "kerpack\n", 7,
       Delete_message::NOT_AN_EXPERIMENT},
      {"journal of something else", fixture::pointer_file(4, "h", "exp"), "int main;\n", 7,
       Delete_message::NOT_AN_EXPERIMENT},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    Wsk_test_dir dir("an_del_refuse");
    fixture::Experiment_files e = fixture::t1();
    e.pointer = c.pointer;
    // An empty journal text keeps the journal of t1, so those cases can fail only by their pointer
    // file.
    if (!c.journal.empty()) e.files["journal"] = c.journal;
    fixture::write_experiment(dir.str(), e, "p", "exp");
    Delete_message m = delete_experiment(dir.path("p.er"), nullptr);
    EXPECT_FALSE(m.deleted);
    EXPECT_EQ(m.set, c.set);
    EXPECT_EQ(m.number, c.number);
    // A refusal must come before anything is removed, so a data file and the pointer file are both
    // looked for.
    EXPECT_TRUE(exists(dir.path("exp/strings")));
    EXPECT_TRUE(exists(dir.path("p.er")));
  }
  Wsk_test_dir dir("an_del_missing");
  // The directory is fresh and holds no none.er, so opening the pointer file is what fails.
  EXPECT_EQ(delete_experiment(dir.path("none.er"), nullptr).number, Delete_message::CANNOT_OPEN);
}

}  // namespace

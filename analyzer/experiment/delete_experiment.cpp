/*
 * Removes an experiment from disk, starting from its pointer file. The pointer file is read and
 * checked first, then the directory it names is resolved, and the journal found there must start
 * with the expected word before anything is unlinked. Removal then goes from the data files to the
 * directory to the pointer file. Each failure returns at once with a message, so whatever comes
 * later in that order is left in place.
 */
#include "delete_experiment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "experiment.h"
#include "pointer_file.h"

namespace {

// The journal goes last: until then the directory is still recognisable as an experiment.
const char* const data_files[] = {"functions", "lines",    "modules",     "overview", "profile",
                                  "segments",  "strings", "working_set", "journal"};

Delete_message message(int set, int number, const char* text) {
  Delete_message m;
  m.set = set;
  m.number = number;
  m.text = text;
  return m;
}

Delete_message system_error(const std::string& path) {
  return message(Delete_message::SYSTEM_ERROR, errno,
                 (path + ": " + std::strerror(errno)).c_str());
}

// Compares device and inode after following symbolic links, so two spellings or hard links of one
// file match. If either path cannot be examined, the answer is false.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// A journal shorter than seven bytes fails the read and counts as no match.
bool begins_with_kerpack(const std::string& journal) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(journal.c_str(), "r"), std::fclose);
  char head[7];
  if (!f || std::fread(head, 1, sizeof head, f.get()) != sizeof head) return false;
  return std::memcmp(head, "kerpack", 7) == 0 || std::memcmp(head, "Kerpack", 7) == 0;
}

}  // namespace

Delete_message delete_experiment(const std::string& path, const Experiment* loaded) {
  using M = Delete_message;
  // The plain comparison comes first because it still matches when stat fails on the path.
  if (loaded && (path == loaded->get_pointer_filename() ||
                 same_file(path, loaded->get_pointer_filename())))
    return message(M::ACTION_SET, M::CANNOT_DELETE_LOADED,
                   "Cannot delete currently loaded experiment.");

  Pointer_file pf;
  Pointer_file::Stage stage;
  {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "r"), std::fclose);
    if (!f) return message(M::ACTION_SET, M::CANNOT_OPEN, "Unable to open experiment");
    stage = read_pointer_file(f.get(), pf);
  }
  switch (stage) {
    case Pointer_file::NO_MAGIC:
      return message(M::ACTION_SET, M::NO_MAGIC, "Unable to read magic number");
    case Pointer_file::NO_VERSION:
      return message(M::ACTION_SET, M::NO_VERSION, "Unable to read version number");
    case Pointer_file::NO_HOST:
      return message(M::ACTION_SET, M::NO_HOST, "Unable to read hostname");
    case Pointer_file::NO_DIRECTORY:
      return message(M::ACTION_SET, M::NO_DIRECTORY, "Unable to read experiment directory name");
    case Pointer_file::COMPLETE:
      break;
  }
  // Either byte order is accepted, since deletion decodes no binary records.
  if (pf.magic != Experiment::magic && pf.magic != Experiment::reversed_magic)
    return message(M::STATUS_SET, M::NOT_AN_EXPERIMENT, "Not an experiment");
  std::string dir;
  if (!experiment_directory(path, pf.directory, &dir))
    return message(M::ACTION_SET, M::CANNOT_OPEN, "Unable to open experiment");

  // Data files are removed only from a directory whose journal says it is an experiment.
  std::string journal = dir + "/journal";
  struct stat st;
  // lstat does not follow a symbolic link, so a journal that is a link fails the regular-file
  // test. Without a journal no data file is touched, and rmdir then succeeds only on an empty
  // directory.
  if (lstat(journal.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) || !begins_with_kerpack(journal))
      return message(M::STATUS_SET, M::NOT_AN_EXPERIMENT, "Not an experiment");
    for (const char* name : data_files) {
      std::string file = dir + "/" + name;
      // A file that is already absent is no error, because an experiment need not have all nine.
      if (unlink(file.c_str()) != 0 && errno != ENOENT) return system_error(file);
    }
  }
  // rmdir refuses a directory that still holds other files; returning here keeps the pointer file
  // that names it.
  if (rmdir(dir.c_str()) != 0 && errno != ENOENT) return system_error(dir);
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return system_error(path);
  Delete_message done = message(M::STATUS_SET, M::CLEAR, "");
  done.deleted = true;
  return done;
}

// Where a report goes: files, failing writes and the print spooler (a recording `lp` first on
// PATH).
#include "report_test_util.h"

#include <sys/stat.h>

#include <cstdlib>

namespace {

// Sets an environment variable for the scope.
class Env_scope {
 public:
  // Keeps the pointer NAME, not a copy, so it must outlive the scope; the callers pass literals.
  // An unset variable leaves old_ empty, which the destructor takes as the sign to unset it again.
  Env_scope(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~Env_scope() {
    if (old_.empty())
      unsetenv(name_);
    else
      setenv(name_, old_.c_str(), 1);
  }

 private:
  const char* name_;
  std::string old_;
};

struct Spooled {
  int result;             // of pf_print
  std::string log;        // the spooler's arguments, one a line, then the file's mode
  std::string temp_dir;   // where the temporary file was
};

// Prints t1 through a shell script named lp that logs its arguments, then the mode of the last
// one, which is the file to print. It also writes noise to both output streams and exits with
// LP_STATUS, so one call covers both the command line and the handling of the status.
Spooled spool(const std::string& printer, int copies, int lp_status) {
  Wsk_test_dir dir("an_rpt_spool");
  const std::string bin = dir.path("bin"), tmp = dir.path("tmp"), log = dir.path("lp.log");
  mkdir(bin.c_str(), 0755);
  mkdir(tmp.c_str(), 0755);
  std::ofstream(bin + "/lp") << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >"
                             << log << "\nfor last; do :; done\nstat -c %a \"$last\" >>" << log
                             << "\necho noise; echo noise >&2\nexit " << lp_status << "\n";
  chmod((bin + "/lp").c_str(), 0755);
  // The fake lp comes first, but the old PATH stays behind it because the script itself needs
  // stat.
  Env_scope path("PATH", bin + ":" + std::getenv("PATH"));
  Env_scope tmpdir("TMPDIR", tmp);
  Loaded l = load_ok(dir, fixture::t1());
  Sample_sel sel = selection(*l.exp, {0, 1});
  pf_print_statistics r(l.exp.get(), &sel, nullptr);
  Print_params p;
  p.to_file = 0;
  p.name = printer;
  p.copies = copies;
  // Braced initialisers are evaluated from left to right, so the print has ended before the log is
  // read. The rmdir below succeeds on an empty directory alone and so detects a file left in tmp.
  Spooled s{pf_print(r, p, true), slurp(log), tmp};
  // The temporary file is gone whatever the spooler's status.
  EXPECT_EQ(std::system(("rmdir " + tmp).c_str()), 0);
  return s;
}

// An empty printer name must drop the -d option altogether. The name with a semicolon and spaces
// must arrive as one argument, which shows that no shell splits or runs it. A spooler status of 1
// must become the result of the print.
TEST(Spooling, ArgumentsStatusAndTemporaryFile) {
  const struct {
    std::string printer;
    int copies, status, result;
    std::string arguments;
  } cases[] = {
      {"P", 2, 0, 0, "-c\n-d\nP\n-n\n2\n"},
      {"", 1, 0, 0, "-c\n-n\n1\n"},
      {"lab printer; rm -rf x", 3, 0, 0, "-c\n-d\nlab printer; rm -rf x\n-n\n3\n"},
      {"P", 1, 1, 1, "-c\n-d\nP\n-n\n1\n"},
  };
  for (const auto& c : cases) {
    Spooled s = spool(c.printer, c.copies, c.status);
    EXPECT_EQ(s.result, c.result) << c.printer;
    const std::string file_line = s.temp_dir + "/print.";
    ASSERT_EQ(s.log.rfind(c.arguments + file_line, 0), 0u) << s.log;
    // The log ends with the mode from stat: 600 means that the owner alone can read and write the
    // spooled file.
    EXPECT_EQ(s.log.substr(s.log.size() - 4), "600\n") << s.log;
  }
}

TEST(Spooling, NoSpoolerFails) {
  Wsk_test_dir dir("an_rpt_spool");
  // PATH holds a single directory that was never created, so no lp can be found, not even one
  // installed on the machine.
  Env_scope path("PATH", dir.path("nothing"));
  Env_scope tmpdir("TMPDIR", dir.str());
  Loaded l = load_ok(dir, fixture::t1());
  Sample_sel sel = selection(*l.exp, {0});
  pf_print_statistics r(l.exp.get(), &sel, nullptr);
  Print_params p;
  p.to_file = 0;
  EXPECT_EQ(pf_print(r, p, true), 1);
}

TEST(Files, WriteFailuresFailThePrint) {
  Wsk_test_dir dir("an_rpt_files");
  Loaded l = load_ok(dir, fixture::t1());
  Sample_sel sel = selection(*l.exp, {0, 1});
  const Hist_data::Hist_params hp;
  // The two targets fail at different points: /dev/full opens and then rejects the data, while the
  // path in a missing directory cannot be opened at all. The print after the loop shows that the
  // same report succeeds with a good target.
  for (const std::string& target : {std::string("/dev/full"), dir.path("no/such/dir/file")}) {
    pf_print_summary r(l.exp.get(), &sel, nullptr, &hp);
    Print_params p;
    p.name = target;
    EXPECT_EQ(pf_print(r, p, true), 1) << target;
  }
  pf_print_summary r(l.exp.get(), &sel, nullptr, &hp);
  EXPECT_NE(written(dir, r), "<failed>");
}

}  // namespace

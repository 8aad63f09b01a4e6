// The test driver on t1: reports as the later Print Summary tests run them.
#include "report_test_util.h"

#include <cstdlib>

namespace {

// The shell splits ARGS, so a test can add redirections to them. WEXITSTATUS holds a meaningful
// value just when the child exited normally, hence -1 for a run ended by a signal.
int run(const std::string& args) {
  int rc = std::system((std::string(PF_REPORT_DRIVER) + " " + args).c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST(Driver, WritesTheSummaryOfT1) {
  Wsk_test_dir dir("an_rpt_driver");
  fixture::write_experiment(dir.str(), fixture::t1(), "p", "exp");
  const std::string out = dir.path("summary.txt");
  ASSERT_EQ(run(dir.path("p.er") + " summary -s 1-2 -f " + out), 0);
  const std::string text = slurp(out);
  EXPECT_EQ(text.rfind("Experiment: " + dir.path("p.er") + "\nSample selection: 1-2 (100%)\n", 0),
            0u);
  EXPECT_NE(text.find("\nWorking set summary:\n====================\n\n\n"
                      "Number of segments = 2 (text + non-text)\n"),
            std::string::npos);
  // Opening /dev/full works but writing to it fails, which reaches the print and gives 1; a
  // missing pointer stops the driver before any report is built and gives 2.
  EXPECT_EQ(run(dir.path("p.er") + " summary -f /dev/full"), 1);
  EXPECT_EQ(run(dir.path("missing.er") + " summary -f " + out), 2);
}

TEST(Driver, SampleNumbersOutsideTheExperimentAreUsageErrors) {
  Wsk_test_dir dir("an_rpt_driver_samples");
  fixture::write_experiment(dir.str(), fixture::t1(), "p", "exp");
  const std::string out = dir.path("summary.txt");
  // With two samples, 3 and 1-3 pass the end, 0 and -1 lie below 1, 2-1 runs backwards, and 1,9
  // fails on its second item after the first was accepted.
  for (const char* samples : {"3", "1-3", "0", "2-1", "1,9", "-1"})
    EXPECT_EQ(run(dir.path("p.er") + " summary -s " + samples + " -f " + out + " 2>/dev/null"), 2) << samples;
  EXPECT_EQ(run(dir.path("p.er") + " summary -s 2 -f " + out), 0);
}

}  // namespace

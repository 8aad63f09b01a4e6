// Stopwatches: state warnings, counts, the printed line and the module stopwatches.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include <unistd.h>

#include "wsk_hash.h"
#include "wsk_test_dir.h"
#include "wsk_timing.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

TEST(Timing, StartStopCountsRuns)
{
    Wsk_timing t("label");
    for (int i = 0; i < 3; ++i) {
        t.start();
        t.stop();
    }
    EXPECT_EQ(t.count(), 3);
    EXPECT_FALSE(t.running());
    // Only a loose upper bound, since real times vary: three empty runs must add up to less than
    // one second.
    EXPECT_LT(t.total_usec(), 1000000);

    // A stop with no run open warns and must not raise the count.
    CaptureStderr();
    t.stop();
    EXPECT_EQ(GetCapturedStderr(), "Warning: stopping a stopped timer: label\n");
    EXPECT_EQ(t.count(), 3);
}

// Each letter of ops is one call, decoded by the switch below, and only the last call of a string
// may warn. "sps" starts, suspends and starts again, which is refused as suspended, not as
// running. "spce" is the full legal cycle and stays silent.
TEST(Timing, StateWarnings)
{
    struct Case {
        const char *ops, *warning;
    } cases[] = {
        {"ss", "Warning: starting a running timer: w\n"},
        {"sps", "Warning: starting a suspended timer: w\n"},
        {"sc", "Warning: continuing a running timer: w\n"},
        {"c", "Warning: continuing a non-suspended timer: w\n"},
        {"p", "Warning: suspending a non-running timer: w\n"},
        {"spp", "Warning: suspending a suspended timer: w\n"},
        {"e", "Warning: stopping a stopped timer: w\n"},
        {"spe", "Warning: stopping a suspended timer: w\n"},
        {"sr", "Warning: printing a running timer: w\n"},
        {"spce", ""},
    };
    for (const auto &c : cases) {
        // A new stopwatch for each case, so that every string begins in the stopped state.
        Wsk_timing t("w");
        CaptureStdout();
        CaptureStderr();
        for (const char *op = c.ops; *op; ++op) {
            switch (*op) {
            case 's': t.start(); break;
            case 'c': t.cont(); break;
            case 'p': t.suspend(); break;
            case 'e': t.stop(); break;
            case 'r': t.print(); break;
            }
        }
        EXPECT_EQ(GetCapturedStderr(), c.warning) << c.ops;
        // For "sr" this also shows that printing a running stopwatch gives the warning in place of
        // the timing line.
        EXPECT_EQ(GetCapturedStdout(), "") << c.ops;
    }
}

// A suspended stopwatch is not running, yet its run is still open: continuing and stopping it
// closes that same run, so the count is 1 and not 2.
TEST(Timing, SuspendAndContinueMakeOneRun)
{
    Wsk_timing t("x");
    t.start();
    t.suspend();
    EXPECT_TRUE(t.suspended());
    EXPECT_FALSE(t.running());
    t.cont();
    EXPECT_TRUE(t.running());
    t.stop();
    EXPECT_EQ(t.count(), 1);
}

TEST(Timing, PrintLine)
{
    Wsk_timing t("    To copy files:");
    t.start();
    t.stop();
    CaptureStdout();
    t.print();
    std::string line = GetCapturedStdout();
    EXPECT_TRUE(std::regex_match(line, std::regex("    To copy files:                       +[ 0-9]{4} sec [0-9]{6} usec, count =     1\n")))
        << line;
    // The parts are the label padded to 40, a blank, 4 places for seconds, " sec " (5), 6 digits
    // of microseconds, " usec, count = " (15), 5 places for the count and the newline: 77
    // characters.
    EXPECT_EQ(line.size(), 40 + 1 + 4 + 5 + 6 + 15 + 5 + 1u);
}

// Must run before anything in this process creates the module stopwatches, because it first
// expects null pointers and empty output. DirectoryTablesAreTimed creates one, so it has to stay
// below.
TEST(Timing, ModuleStopwatches)
{
    EXPECT_EQ(wsk_rddir_timing(), nullptr);
    EXPECT_EQ(wsk_exec_timing(), nullptr);
    CaptureStdout();
    wsk_rddir_print_timing();
    wsk_exec_print_timing();
    wsk_malloc_print_timing();
    EXPECT_EQ(GetCapturedStdout(), "");  // nothing exists yet

    wsk_rddir_init_timing();
    wsk_exec_init_timing();
    // One call makes two stopwatches, one for mallocs and one for frees, hence the two lines
    // printed below.
    wsk_malloc_init_timing();
    wsk_timing_start(wsk_exec_timing());
    wsk_timing_stop(wsk_exec_timing());
    wsk_timing_start(nullptr);  // no stopwatch: nothing happens
    // Only stopwatches that never ran are printed here, so the zeros are exact. The exec one has
    // run for an unknown time and is checked by its count and label.
    CaptureStdout();
    wsk_rddir_print_timing();
    wsk_malloc_print_timing();
    EXPECT_EQ(GetCapturedStdout(),
              "    To readir dirs:                         0 sec 000000 usec, count =     0\n"
              "To do mallocs                               0 sec 000000 usec, count =     0\n"
              "To do free                                  0 sec 000000 usec, count =     0\n");
    EXPECT_EQ(wsk_exec_timing()->count(), 1);
    EXPECT_STREQ(wsk_exec_timing()->label(), "    To exec commands:");
}

TEST(Timing, DirectoryTablesAreTimed)
{
    Wsk_test_dir dir("wsk_rddir");
    wsk_rddir_init_timing();
    {
        // Two tables on the same directory must give two runs, one each.
        Wsk_dir_hash a(dir.c_str()), b(dir.c_str());
    }
    EXPECT_EQ(wsk_rddir_timing()->count(), 2);
    EXPECT_FALSE(wsk_rddir_timing()->running());
}

// The chart binding over the logging test plug-in (which file is loaded, what a missing
// library or name prints, binding again after the last chart) and job tracking of one build
// (resources, starts, reassignment, results, other classes) as the chart sees it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "ChartWrapper.h"
#include "JobTracking.h"
#include "build_test_support.h"
#include "rundir.h"
#include "wsk_hivebuild_command.h"
#include "wsk_job.h"
#include "wsk_job_result.h"
#include "wsk_rsrc_info.h"

namespace {

// The directory is created on the first call, which main makes, and the same one is handed out
// until the process ends. The log, the unreadable file and the run directory therefore keep their
// paths from test to test.
ScratchDir &scratch()
{
    static ScratchDir dir;
    return dir;
}

// Reads the whole log anew on each call, so a test can compare it before and after a step. A log
// that does not exist gives an empty vector, because the first getline fails.
std::vector<std::string> logLines()
{
    std::ifstream in(scratch().path + "/calls.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class ChartTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Start without the lines of an earlier test; the result is ignored because there may be
        // no log yet.
        unlink((scratch().path + "/calls.log").c_str());
        setenv("TEST_JOBLOOM_LOG", (scratch().path + "/calls.log").c_str(), 1);
        setenv("FB_JOBCHART_LIBFILE", TEST_JOBLOOM, 1);
    }
    // The variable for the log stays set, as the next SetUp overwrites it.
    void TearDown() override { unsetenv("FB_JOBCHART_LIBFILE"); }
};

// The wrapper takes its labels as char *, so literals need the cast. They must not be written to
// through it.
char *word(const char *s) { return const_cast<char *>(s); }

TEST_F(ChartTest, NamedPluginIsBoundAndCalled)
{
    char *labels[] = {word("h1"), word("h2")};
    {
        // The inner scope destroys the chart before the log is read; without it the
        // chartDestructor line would be absent.
        Bs_chart_wrapper chart(nullptr, labels, 2);
        ASSERT_TRUE(chart.hasChart());
        chart.setTimeUnits(1);
        chart.setViewableTime(60);
        // The row returned is the label's index: h2 is the second label, so 1. The plug-in logs
        // the same number at the end of its startJobTracking line.
        EXPECT_EQ(chart.startJobTracking("h2", 2.5f, nullptr), 1);
        chart.stopJobTracking(1, 256);
        chart.setElapsedTime(7);
        EXPECT_EQ(chart.getElapsedTime(), 7.0f);
    }
    // The whole log is compared, so a call that is added, lost or moved fails the test too.
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "chartConstructor 2 h1,h2", "setTimeUnits chart 1", "setViewableTime chart 60",
                              "startJobTracking chart h2 2.5 1", "stopJobTracking chart 1 256",
                              "setElapsedTime chart 7", "getElapsedTime chart", "chartDestructor chart"}));
}

// One way for the binding to fail. err is the text expected after the library's path on standard
// error; empty means that nothing is printed there.
struct BindingCase {
    const char *name;
    std::string library;  // "": an unreadable file, and none in the run directory
    std::string err;
};

class BindingFailure : public ChartTest, public testing::WithParamInterface<BindingCase> {};

TEST_P(BindingFailure, NoChartAndEveryCallSaysSo)
{
    const BindingCase &c = GetParam();
    const std::string unreadable = scratch().file("unreadable.so", "x");
    chmod(unreadable.c_str(), 0);
    // Root may read a file of mode 0, so for root the path goes below /dev/null, which is no
    // directory and cannot be passed through.
    setenv("FB_JOBCHART_LIBFILE",
           !c.library.empty() ? c.library.c_str() : getuid() == 0 ? "/dev/null/none.so" : unreadable.c_str(), 1);
    // Capturing has to begin before the chart exists, because the constructor does the binding and
    // prints its failure.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        Bs_chart_wrapper chart(nullptr, nullptr, 0);
        EXPECT_FALSE(chart.hasChart());
        EXPECT_TRUE(chart.failed());
        chart.scrollToTime(1);
        chart.setViewableTime(1);
        chart.setElapsedTime(1);
        // Without a chart the two calls that return something give fixed values: 0 for the elapsed
        // time and -1, no row, for a started job.
        EXPECT_EQ(chart.getElapsedTime(), 0.0f);
        EXPECT_EQ(chart.startJobTracking("h", 0, nullptr), -1);
        chart.stopJobTracking(0, 0);
        chart.updateActiveJobs(1);
        chart.setUserCallback(nullptr);
        chart.callUserCallback(nullptr);
        chart.setTimeUnits(0);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // Two lines come from the binding, then one from each of the ten calls in the order made: 240
    // is scrollToTime, 350 is setTimeUnits. The numbers are part of the expected text, so a change
    // to what the wrapper prints must be repeated here. hasChart, failed and the destructor print
    // nothing.
    EXPECT_EQ(out, "Error encountered while querying symbols\nCan't load function pointers\n"
                   "not_initialized @ line# 240\nnot_initialized @ line# 253\nnot_initialized @ line# 264\n"
                   "not_initialized @ line# 277\nnot_initialized @ line# 292\nnot_initialized @ line# 305\n"
                   "not_initialized @ line# 316\nnot_initialized @ line# 327\nnot_initialized @ line# 339\n"
                   "not_initialized @ line# 350\n");
    // The run directory's library was tried instead: dlopen's text names it.
    const std::string expected = c.err.empty() ? ""
                                               : "\n" + scratch().path + "/run/bin/../../lib/libJobloom.so.1" + c.err +
                                                     "\n";
    // With the partial plug-in the file itself loads and only a name is missing, so standard error
    // stays empty while standard output reads the same.
    EXPECT_EQ(err, expected);
    // The next chart binds again.
    setenv("FB_JOBCHART_LIBFILE", TEST_JOBLOOM, 1);
    Bs_chart_wrapper again(nullptr, nullptr, 0);
    EXPECT_TRUE(again.hasChart());
}

// The case names become the ends of the test names, such as NoChartAndEveryCallSaysSo/no_library,
// so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Binding, BindingFailure,
                         testing::Values(BindingCase{"no_library", "", ": cannot open shared object file: No such file or directory"},
                                         BindingCase{"missing_name", TEST_JOBLOOM_PARTIAL, ""}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ChartTest, LastChartReleasesTheBinding)
{
    // Both charts share one binding, made for the first of them.
    auto first = std::make_unique<Bs_chart_wrapper>(nullptr, nullptr, 0);
    auto second = std::make_unique<Bs_chart_wrapper>(nullptr, nullptr, 0);
    first.reset();
    // Still bound for the second chart, even with the variable gone.
    setenv("FB_JOBCHART_LIBFILE", TEST_JOBLOOM_PARTIAL, 1);
    second->setTimeUnits(2);
    second.reset();
    // Unbound now: the partial plug-in is tried and fails.
    testing::internal::CaptureStdout();
    // This chart must be made after second.reset(); with another chart still alive it would share
    // the working binding and print nothing.
    Bs_chart_wrapper third(nullptr, nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error encountered while querying symbols\nCan't load function pointers\n");
    EXPECT_FALSE(third.hasChart());
    const std::vector<std::string> calls = logLines();
    // Finding the call in the log proves that it reached the full plug-in after the first chart
    // had gone.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "setTimeUnits chart 2"), 1);
}

// Job tracking against the test plug-in's chart, with a clock of its own.
struct Display : JobsDisplay {
    // Null until resourcesChanged has run, so chart() returns null for a build that has had no
    // resource message.
    std::unique_ptr<Bs_chart_wrapper> chartWrapper;
    std::vector<std::shared_ptr<Bs_job>> kept;
    int reloads = 0;
    // Moved by hand in the tests. The chart gets times relative to the build's start: with a start
    // at 1000, a clock of 1004 is logged as 4.
    time_t clock = 1000;
    bool hivebuildPresent() override { return true; }
    Bs_chart_wrapper *chart() override { return chartWrapper.get(); }
    void keepShown(std::shared_ptr<Bs_job> job) override { kept.push_back(std::move(job)); }
    void resourcesChanged() override
    {
        ++reloads;
        std::vector<std::string> labels = chartLabels();
        std::vector<char *> words;
        // The pointers lead into the strings of labels, which must stay unchanged until the
        // constructor has returned.
        for (std::string &l : labels)
            words.push_back(l.data());
        // Destroy the old chart before the new one is built. With the assignment alone the new
        // chart would be constructed first, and the log would end in chartDestructor instead of
        // the chartConstructor line that the tests look for.
        chartWrapper.reset();
        chartWrapper = std::make_unique<Bs_chart_wrapper>(nullptr, words.data(), static_cast<int>(words.size()));
    }
    time_t now() override { return clock; }
};

// Each entry is a host name and its number of slots, as in "h1 2".
std::unique_ptr<RWCollectable> resources(const std::vector<std::string> &servers)
{
    auto msg = std::make_unique<Wsk_BsToolRsrcInfoMsg>();
    for (const std::string &s : servers)
        msg->getServers().append(new RWCollectableString(s));
    return msg;
}

// The command is made from the target: a.o gives "cc -c a.o" with the number 4, the pair later
// found in the job's commands.
std::unique_ptr<RWCollectable> start(int id, const char *target, const char *host)
{
    auto msg = std::make_unique<Wsk_BsToolJobStartMsg>(id, target, host, "user");
    msg->appendCmd(new Wsk_HivebuildCommand((std::string("cc -c ") + target).c_str(), 4));
    return msg;
}

// The status is a raw wait status, so exit code 1 is passed as 256. The lines carry no newline;
// the job's output has one at the end of each.
std::unique_ptr<RWCollectable> result(int id, int status, const std::vector<std::string> &lines)
{
    auto msg = std::make_unique<Wsk_BsToolJobResultMsg>();
    msg->setResult(id, status, 0);
    for (const std::string &l : lines)
        msg->appendOutput(l.c_str());
    return msg;
}

class JobTracking : public ChartTest {
protected:
    // Must stay declared before build, which is constructed from it; members are destroyed in
    // reverse order, so the display also outlives the build.
    Display display;
    Bs_build build{display};
};

TEST_F(JobTracking, ResourcesGiveOneRowPerSlot)
{
    // Two slots for h1 and three for h2 give five labels, with the host name repeated for each
    // slot.
    build.get_msgs(resources({"h1 2", "h2 3"}));
    EXPECT_TRUE(build.hasResources());
    EXPECT_EQ(display.reloads, 1);
    EXPECT_EQ(logLines(), std::vector<std::string>{"chartConstructor 5 h1,h1,h2,h2,h2"});
    // A second message rebuilds the chart; 250 slots give 200 rows.
    build.get_msgs(resources({"a 100", "b 150"}));
    EXPECT_EQ(display.reloads, 2);
    const std::vector<std::string> labels = chartLabels();
    // The limit of 200 rows cuts 250 slots: a, listed first, keeps its 100 and the cut falls on
    // b's 150.
    ASSERT_EQ(labels.size(), 200u);
    EXPECT_EQ(std::count(labels.begin(), labels.end(), "a"), 100);
    // The first 20 characters are the call's name, a blank and the count; the 200 labels after
    // them are left out.
    EXPECT_EQ(logLines().back().substr(0, 20), "chartConstructor 200");
}

TEST_F(JobTracking, StartsResultsAndReassignment)
{
    // Rows 0 and 1 belong to h and row 2 to g.
    build.get_msgs(resources({"h 2", "g 1"}));
    build.get_msgs(start(3, "a.o", "h"));
    EXPECT_EQ(build.startTime(), 1000);
    display.clock = 1004;
    build.get_msgs(start(4, "b.o", "g"));
    // h/3 again before its result: the first one is finished as reassigned.
    display.clock = 1006;
    build.get_msgs(start(3, "a.o", "h"));
    ASSERT_EQ(build.finished().size(), 1u);
    EXPECT_TRUE(build.finished()[0]->reassigned);
    // The finished job keeps row 0 and no stopJobTracking is logged for it, so its successor gets
    // h's second row, 1.
    EXPECT_EQ(build.finished()[0]->chartRow, 0);
    ASSERT_EQ(build.running().size(), 2u);
    EXPECT_EQ(build.running()[1]->chartRow, 1);
    // The restarted job went to the end of the running list, so b.o is now first.
    EXPECT_EQ(build.running()[0]->commands, (std::vector<std::pair<std::string, int>>{{"cc -c b.o", 4}}));

    display.clock = 1010;
    build.get_msgs(result(4, 256, {"b.c:1: error: x", "second"}));
    const Bs_job &b = *build.finished().back();
    // The job holds the decoded exit code, 256 / 256 = 1, while the chart is given the raw 256.
    EXPECT_EQ(b.exitStatus, 1);
    EXPECT_EQ(b.endTime, 1010);
    EXPECT_EQ(*b.output, (std::vector<std::string>{"b.c:1: error: x\n", "second\n"}));
    // Stopping the job gave its row back, and -1 stands for no row.
    EXPECT_EQ(b.chartRow, -1);
    // Unknown ids and other classes change nothing.
    const auto before = logLines();
    build.get_msgs(result(99, 0, {}));
    build.get_msgs(std::make_unique<Wsk_JobDoneMsg>(1, 2, 3));
    EXPECT_EQ(logLines(), before);
    EXPECT_EQ(build.running().size(), 1u);
    // The first line, chartConstructor, is skipped. Times count from the first start at 1000, so
    // the clocks 1004, 1006 and 1010 appear as 4, 6 and 10. The result sets the time and updates
    // the running jobs before it stops row 2.
    EXPECT_EQ(std::vector<std::string>(before.begin() + 1, before.end()),
              (std::vector<std::string>{"startJobTracking chart h 0 0", "startJobTracking chart g 4 2",
                                        "startJobTracking chart h 6 1", "setElapsedTime chart 10",
                                        "updateActiveJobs chart 10", "stopJobTracking chart 2 256"}));
    // Three starts make three jobs, as the reassigned one and its successor are separate.
    EXPECT_EQ(display.kept.size(), 3u);
}

}  // namespace

// A main of its own is needed because the run directory must be known before a chart falls back to
// the library beneath it.
int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The parent comes first, since mkdir makes one level only.
    mkdir((scratch().path + "/run").c_str(), 0755);
    mkdir((scratch().path + "/run/bin").c_str(), 0755);
    // The directory of this file becomes the run directory, which is why BindingFailure expects a
    // path starting with run/bin.
    const std::string self = scratch().file("run/bin/test");
    chmod(self.c_str(), 0755);
    initFindRunDirectory(self.c_str());
    return RUN_ALL_TESTS();
}

// Standing after main does no harm: TEST registers itself during static initialisation, before
// main runs.
TEST(BsJob, KeysCopiesAndPrint)
{
    Bs_job a;
    a.host = "h1";
    a.jobNumber = 3;
    a.target = "all";
    a.commands = {{"cc -c a.c", 4}};
    a.output = std::vector<std::string>{"line\n"};
    a.startTime = 10;
    a.endTime = 12;
    a.chartRow = 5;
    a.exitStatus = 2;
    a.reassigned = true;
    Bs_job sameKey;
    sameKey.host = "h1";
    sameKey.jobNumber = 3;
    Bs_job other = sameKey;
    other.jobNumber = 4;
    EXPECT_TRUE(a.key_equal(sameKey));
    EXPECT_FALSE(a.key_equal(other));
    // A copy keeps the key, the exit status and its own commands; the rest is a new job's.
    std::unique_ptr<Bs_job> copy = a.copy();
    // Clearing the original's commands shows that the copy does not share them.
    a.commands.clear();
    EXPECT_TRUE(copy->key_equal(a));
    EXPECT_EQ(copy->exitStatus, 2);
    EXPECT_EQ(copy->commands, (std::vector<std::pair<std::string, int>>{{"cc -c a.c", 4}}));
    EXPECT_EQ(copy->target, "");
    EXPECT_FALSE(copy->output);
    EXPECT_EQ((std::vector<long>{copy->startTime, copy->endTime, copy->chartRow}), (std::vector<long>{0, 0, -1}));
    EXPECT_FALSE(copy->reassigned);
    testing::internal::CaptureStdout();
    a.print();
    // Only the key is printed; the target and the output line set above do not appear.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hostname=h1, jobno =3\n \n");
}

TEST_F(JobTracking, ReassignmentNeedsTheSameHostAndJobNumber)
{
    // No resources were sent, so chart() is null here and tracking has to work without a chart.
    build.get_msgs(start(3, "a.o", "h"));
    Bs_job other;
    // Each pair differs from the running h/3 in just one half of the key, and neither may finish
    // it.
    for (auto [host, number] : {std::pair<const char *, int>{"g", 3}, {"h", 4}}) {
        other.host = host;
        other.jobNumber = number;
        build.check_job_reassignment(other);
        EXPECT_TRUE(build.finished().empty()) << host << number;
    }
    other.host = "h";
    other.jobNumber = 3;
    build.check_job_reassignment(other);
    ASSERT_EQ(build.finished().size(), 1u);
    EXPECT_TRUE(build.finished()[0]->reassigned);
    // The matching job is moved to the finished list; the job passed in serves as a key and is not
    // added to the running ones.
    EXPECT_TRUE(build.running().empty());
}

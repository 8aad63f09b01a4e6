// The build executors with real children: environment, process group, output and errors in
// order, a shell that cannot be run, hivebuild's message pipe and chart timer, a stop that is
// handled once, and no start without all pipes.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <set>
#include <sys/resource.h>
#include <unistd.h>

#include "BuildExecutors.h"
#include "BuildRequest.h"
#include "ChildNotifiers.h"
#include "build_test_support.h"
#include "child_test_support.h"
#include "rwpersist.h"
#include "child_calls.h"
#include "wsk_job.h"
#include "wsk_job_result.h"
#include "wsk_rsrc_info.h"
#include "wsk_startup.h"

namespace {
// Runs build commands as real child processes and records what an executor reports to its
// surroundings. FakeWindow collects the process group, the output and the exit statuses, and
// RecordingDriver stands in for the chart and keeps the decoded messages and timer requests. A
// typical test makes a Bs_build_target, registers the window with its executor, calls spawnShell
// and runs the event loop until the end is reported. The fixture installs the process-wide chart
// driver before each test and takes it away afterwards. Other tests lower limits or replace system
// calls to make a start fail.
struct FakeWindow : IOWindow {
    std::vector<std::pair<int, int>> groups;
    std::string output;
    std::vector<int> exits;
    void registerProcessGroup(int processGroup, int inputFd) override { groups.emplace_back(processGroup, inputFd); }
    bool processOutput(int fd) override
    {
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        // End of file and a read error both return false, which tells the caller that no more
        // output will come.
        if (n <= 0)
            return false;
        output.append(buf, n);
        return true;
    }
    void childExit(int status) override { exits.push_back(status); }
};

// Records the messages (with the number of ends shown when each came), the ticks, the timer
// calls and the releases.
struct RecordingDriver : BuildChartDriver {
    // Keeps a reference, so the window has to outlive the driver.
    explicit RecordingDriver(const FakeWindow &w) : window(w) {}
    const FakeWindow &window;
    // In seconds; it is the source of the 5000 ms in the timer checks.
    int interval = 5;
    std::vector<std::unique_ptr<RWCollectable>> messages;
    std::vector<size_t> endsShown;
    std::vector<unsigned long> armed;
    XtTimerCallbackProc timerProc = nullptr;
    XtPointer timerData = nullptr;
    int ticks = 0;
    int removed = 0;
    bool hivebuildPresent() override { return true; }
    int updateIntervalSeconds() override { return interval; }
    void handleMessage(std::unique_ptr<RWCollectable> message) override
    {
        messages.push_back(std::move(message));
        // A 0 here means that the message came before the end of the build was reported.
        endsShown.push_back(window.exits.size());
    }
    std::vector<RWClassID> classes() const
    {
        std::vector<RWClassID> ids;
        for (const auto &m : messages)
            ids.push_back(m->isA());
        return ids;
    }
    void chartTick() override { ++ticks; }
    // Starts no real timer. The callback is kept so that a test can make it tick by hand, whenever
    // it wants.
    XtIntervalId addTimeOut(unsigned long ms, XtTimerCallbackProc proc, XtPointer data) override
    {
        armed.push_back(ms);
        timerProc = proc;
        timerData = data;
        // A fixed id, so that removeTimeOut can check that it gets the same one back.
        return 77;
    }
    void removeTimeOut(XtIntervalId id) override
    {
        EXPECT_EQ(id, 77u);
        ++removed;
    }
};

class BuildExecutors : public testing::Test {
protected:
    void SetUp() override
    {
        MyXtInitChildNotifiers(testAppContext());
        Bs_exec_hivebuild_cmd::setChartDriver(&driver);
    }
    // The driver is a member of the fixture, so the executor class must not keep its address
    // beyond the test.
    void TearDown() override { Bs_exec_hivebuild_cmd::setChartDriver(nullptr); }
    bool runToEnd() { return runLoopUntil([&] { return !window.exits.empty(); }); }
    // Starts the stand-in writing SCRIPT on the message pipe: the pid.
    int startScript(Bs_build_target &request, const std::string &script)
    {
        work.file("script", script);
        // The child inherits the variable when it is started. It can be unset right after the
        // spawn, since the child then has its own copy.
        setenv("HIVEBUILD_SCRIPT", (work.path + "/script").c_str(), 1);
        request.executor().registerIOWindow(&window, 0);
        int pid = request.executor().spawnShell(request.commandLine());
        unsetenv("HIVEBUILD_SCRIPT");
        return pid;
    }
    Bs_build_target scriptRequest()
    {
        return Bs_build_target(work.path, "<Default>", "<Default>", {}, {}, std::nullopt,
                               std::string(HIVEBUILD_STAND_IN));
    }

    ScratchDir work;
    FakeWindow window;
    // Members are initialized in the order they are declared, so window has to stand above the
    // driver that refers to it.
    RecordingDriver driver{window};
};

// Output and error lines alternate to show whether their order is kept. The E line prints a
// variable that the executor is expected to set. The G line prints the fifth field of the shell's
// stat file, its process group; make turns the four dollar signs into $$, the shell's own pid.
const char *const report_makefile = "all:\n\t@echo out1\n\t@echo err1 >&2\n\t@echo out2\n"
                                    "\t@echo E=$$QDEV_EXPAND_ERRORS\n\t@echo G=$$(cut -d' ' -f5 /proc/$$$$/stat)\n";

std::set<std::string> descriptorsOpen()
{
    std::set<std::string> fds;
    DIR *dir = opendir("/proc/self/fd");
    // opendir takes a descriptor itself. It is left out so that two snapshots differ only by what
    // the code between them left open.
    int own = dirfd(dir);
    while (dirent *e = readdir(dir))
        if (e->d_name[0] != '.' && std::atoi(e->d_name) != own)
            fds.insert(e->d_name);
    closedir(dir);
    return fds;
}
}

TEST_F(BuildExecutors, PlainMakeAndHivebuildChildren)
{
    work.file("Mk", report_makefile);
    // Both kinds of executor have to show the same behaviour for the same makefile.
    for (std::optional<std::string> command : {std::optional<std::string>("make"), std::optional<std::string>(HIVEBUILD_STAND_IN)}) {
        FakeWindow w;
        Bs_build_target request(work.path, "Mk", "all", {}, {}, std::nullopt, command);
        request.executor().registerIOWindow(&w, 0);
        int pid = request.executor().spawnShell(request.commandLine());
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(runLoopUntil([&] { return !w.exits.empty(); }));
        // The group printed by the recipe equals the pid that was returned, so the child leads a
        // group of its own. The stop tests rely on this when they signal -pid.
        EXPECT_EQ(w.output, "out1\nerr1\nout2\nE=HTML\nG=" + std::to_string(pid) + "\n") << *command;
        ASSERT_EQ(w.groups.size(), 1u);
        EXPECT_EQ(w.groups[0].first, pid);
        EXPECT_EQ(w.exits, std::vector<int>{0});
    }
}

TEST_F(BuildExecutors, ShellThatCannotBeRun)
{
    Bs_exec_other_cmd executor;
    executor.registerIOWindow(&window, 0);
    std::string path = getenv("PATH");
    // With only the empty scratch directory on PATH, sh cannot be found.
    setenv("PATH", work.path.c_str(), 1);
    int pid = executor.spawnShell("true");
    setenv("PATH", path.c_str(), 1);
    // The start still yields a pid, because the failure happens in the child after the fork. It
    // shows up as output and as exit status 1.
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(window.output, "Couldn't execute command 'sh': No such file or directory\n");
    ASSERT_EQ(window.exits.size(), 1u);
    EXPECT_TRUE(WIFEXITED(window.exits[0]) && WEXITSTATUS(window.exits[0]) == 1);
}

TEST_F(BuildExecutors, HivebuildMessagePipeAndTimer)
{
    work.file("Mk", "all:\n\t@echo built\n");
    std::string log = work.path + "/args";
    setenv("HIVEBUILD_LOG", log.c_str(), 1);
    // The two spaces in the options are deliberate: they have to come through unchanged in the
    // command line checked below.
    Bs_build_target request(work.path, "Mk", "all", {"A=1"}, {}, std::string(" -j  3"), std::string(HIVEBUILD_STAND_IN));
    request.executor().registerIOWindow(&window, 0);
    ASSERT_GT(request.executor().spawnShell(request.commandLine()), 0);
    ASSERT_TRUE(runToEnd());
    unsetenv("HIVEBUILD_LOG");
    EXPECT_EQ(window.output, "built\n");
    // A hivebuild child gives the window no descriptor to write input to.
    EXPECT_EQ(window.groups.at(0).second, -1);
    // The descriptor named with -O is where the stand-in wrote the message that was read.
    std::ifstream args(log);
    std::string first, second;
    std::getline(args, first);
    std::getline(args, second);
    EXPECT_EQ(first, "-O");
    EXPECT_NE(request.commandLine().find(" -O " + second + " -f Mk 'A=1' -j  3 all"), std::string::npos)
        << request.commandLine();
    // The resources, then the recipe's command as a job, all before the end.
    EXPECT_EQ(driver.classes(), (std::vector<RWClassID>{WSK_BSTOOL_RSRC_INFO_MSG_ID, WSK_BSTOOL_JOB_START_MSG_ID,
                                                         WSK_BSTOOL_JOB_RESULT_MSG_ID}));
    EXPECT_EQ(driver.endsShown, (std::vector<size_t>{0, 0, 0}));
    auto *rsrc = dynamic_cast<Wsk_BsToolRsrcInfoMsg *>(driver.messages[0].get());
    ASSERT_TRUE(rsrc);
    auto entry = rsrc->next();
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->host, "localhost");
    // The limit of three jobs comes from the -j option.
    EXPECT_EQ(entry->max, 3);
    auto *started = dynamic_cast<Wsk_BsToolJobStartMsg *>(driver.messages[1].get());
    ASSERT_TRUE(started);
    EXPECT_STREQ(started->getTarget(), "all");
    EXPECT_STREQ(started->getHost(), "localhost");
    // The @ that silences the recipe line is not part of the reported command.
    EXPECT_STREQ(started->nextCmd(), "echo built");
    auto *result = dynamic_cast<Wsk_BsToolJobResultMsg *>(driver.messages[2].get());
    // A result is matched to its start by the job id.
    EXPECT_EQ(result->getId(), started->getJobId());
    EXPECT_STREQ(result->nextOutput(), "built");
    // Armed once at the start with 5 s as 5000 ms. The recorded timer never fires by itself, so no
    // second entry appears.
    EXPECT_EQ(driver.armed, std::vector<unsigned long>{5000});
    EXPECT_EQ(driver.removed, 1);
}

// Each tick arms the next with the interval the options hold at that moment.
TEST_F(BuildExecutors, TimerFollowsTheUpdateInterval)
{
    Bs_build_target request = scriptRequest();
    BuildExecutor &executor = request.executor();
    int pid = startScript(request, "pause 30\n");  // a child that runs until it is stopped
    ASSERT_GT(pid, 0);
    driver.interval = 2;
    XtIntervalId id = 77;
    // Calls the executor's timer callback just as Xt would, with the id that addTimeOut returned.
    driver.timerProc(driver.timerData, &id);
    driver.interval = 7;
    driver.timerProc(driver.timerData, &id);
    EXPECT_EQ(driver.ticks, 2);
    // The first value comes from the start with an interval of 5, the next two from the ticks made
    // with 2 and 7.
    EXPECT_EQ(driver.armed, (std::vector<unsigned long>{5000, 2000, 7000}));
    // A negative pid signals the whole process group, so processes started by the child end too.
    kill(-pid, SIGKILL);
    executor.showStopped();
    // The timer is gone as soon as the stop is shown, before the loop has handled the child's end.
    EXPECT_EQ(driver.removed, 1);
    ASSERT_TRUE(runLoopUntil([&] { return !executor.running(); }));
}

// What another program writes on the pipe: messages back to back, cut ones, results just
// before the end, bytes that are no message.
struct ScriptCase {
    const char *name;
    const char *script;
    // The messages expected to reach the driver, in order.
    std::vector<RWClassID> classes;
    const char *output;
    // The plain exit code, not the wait status.
    int status;
};

class MessageScripts : public BuildExecutors, public testing::WithParamInterface<ScriptCase> {};

TEST_P(MessageScripts, HandledInOrderBeforeTheEnd)
{
    const ScriptCase &c = GetParam();
    Bs_build_target request = scriptRequest();
    ASSERT_GT(startScript(request, c.script), 0);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(driver.classes(), c.classes);
    // One zero per message: none may come after the end was reported, even when it was written
    // just before the exit.
    EXPECT_EQ(driver.endsShown, std::vector<size_t>(c.classes.size(), 0));
    EXPECT_EQ(window.output, c.output);
    // A normal exit keeps its code in the high byte of the wait status, so code 1 is reported as
    // 256.
    EXPECT_EQ(window.exits, std::vector<int>{c.status << 8});
}

constexpr RWClassID rsrc = WSK_BSTOOL_RSRC_INFO_MSG_ID, started = WSK_BSTOOL_JOB_START_MSG_ID,
                    result = WSK_BSTOOL_JOB_RESULT_MSG_ID, done = WSK_JOB_DONE_MSG_ID;

// A message whose rest comes after a pause is delivered once it is whole; one that is never
// completed is dropped. After bytes that make no valid message, later messages are not delivered
// either: bad_reference loses even the good resource message that follows. In each case the
// build's output and exit status still arrive.
INSTANTIATE_TEST_SUITE_P(
    Pipe, MessageScripts,
    testing::Values(
        ScriptCase{"back_to_back", "rsrc h 2\nstart 1 a.o h cc -c a.c\nresult 1 0 ok\nother\nstart 2 b.o h\n"
                                   "result 2 256 x|y\nexit 0\n",
                   {rsrc, started, result, done, started, result}, "", 0},
        ScriptCase{"cut_with_pause", "rsrc h 2\nstart 1 a.o h\nsplit 70\npause 0.3\nresult 1 0\n",
                   {rsrc, started, result}, "", 0},
        ScriptCase{"cut_at_the_end", "rsrc h 2\nstart 1 a.o h\ncut 70\necho out\nexit 1\n", {rsrc}, "out\n", 1},
        ScriptCase{"garbage", "rsrc h 2\nwrite\nraw 0102030405060708\nstart 1 a.o h\necho still\nexit 1\n",
                   {rsrc}, "still\n", 1},
        ScriptCase{"unknown_class", "rsrc h 2\nraw 0000003a000003110000007b\nstart 1 a.o h\nexit 0\n", {rsrc}, "",
                   0},
        ScriptCase{"bad_reference", "raw 0000004000000001\nrsrc h 2\nexit 0\n", {}, "", 0}),
    [](const auto &info) { return std::string(info.param.name); });

// While the rest of a cut message is awaited, the loop goes on.
TEST_F(BuildExecutors, CutMessageDoesNotStopTheLoop)
{
    Bs_build_target request = scriptRequest();
    ASSERT_GT(startScript(request, "rsrc h 2\nstart 1 a.o h\nsplit 70\npause 1\n"), 0);
    // Once the first message is in, the second is the one being waited for.
    ASSERT_TRUE(runLoopUntil([&] { return driver.messages.size() == 1; }));
    bool ticked = false;
    // The timer is due after 200 ms, well inside the pause of one second. It can fire in time only
    // if the executor does not block on the rest of the message.
    XtAppAddTimeOut(testAppContext(), 200, [](XtPointer flag, XtIntervalId *) { *static_cast<bool *>(flag) = true; },
                    &ticked);
    // The end of the child also ends the wait, so a blocked loop shows up as a failed check.
    ASSERT_TRUE(runLoopUntil([&] { return ticked || !window.exits.empty(); }));
    EXPECT_TRUE(ticked);
    EXPECT_TRUE(window.exits.empty());
    // The cut message must not be handed over in part; it counts only after the rest has come.
    EXPECT_EQ(driver.messages.size(), 1u);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(driver.classes(), (std::vector<RWClassID>{rsrc, started}));
}

TEST_F(BuildExecutors, StopIsHandledOnce)
{
    work.file("Mk", "all:\n\t@echo started\n\t@sleep 30\n");
    setenv("HIVEBUILD_HOSTS", "h1 2,h2 3", 1);
    Bs_build_target request(work.path, "Mk", "all", {}, {}, std::nullopt, std::string(HIVEBUILD_STAND_IN));
    BuildExecutor &executor = request.executor();
    executor.registerIOWindow(&window, 0);
    int pid = executor.spawnShell(request.commandLine());
    unsetenv("HIVEBUILD_HOSTS");
    ASSERT_GT(pid, 0);
    // Waits for both a message and some output, so that the stop hits a build in full progress.
    ASSERT_TRUE(runLoopUntil([&] { return !driver.messages.empty() && !window.output.empty(); }));
    auto *rsrc = dynamic_cast<Wsk_BsToolRsrcInfoMsg *>(driver.messages[0].get());
    ASSERT_TRUE(rsrc);
    // Each call of next moves on by one entry, so the two checks look at different hosts.
    EXPECT_EQ(rsrc->next()->host, "h1");
    EXPECT_EQ(rsrc->next()->max, 3);

    kill(-pid, SIGKILL);
    executor.showStopped();
    // showStopped reports the end itself, at once, without waiting for the child.
    EXPECT_EQ(window.exits, std::vector<int>{16});
    EXPECT_EQ(driver.removed, 1);
    ASSERT_TRUE(runLoopUntil([&] { return !executor.running(); }));
    // A child killed by SIGKILL has the wait status 9. That the list still holds only the 16 shows
    // that the real end was not reported a second time.
    EXPECT_EQ(window.exits, std::vector<int>{16});
    EXPECT_EQ(driver.removed, 1);
    // The sleep started by the recipe must be gone as well, not just the shell.
    EXPECT_EQ(liveProcessesInGroup(pid), 0);
}

// No child without all of its pipes, and nothing left open by the attempt.
TEST_F(BuildExecutors, NoStartWithoutAllPipes)
{
    Bs_build_target hive(work.path, "<Default>", "<Default>", {}, {}, std::nullopt, std::string(HIVEBUILD_STAND_IN));
    Bs_build_target plain(work.path, "<Default>", "<Default>", {}, {}, std::nullopt, std::string("make"));
    for (Bs_build_target *request : {&hive, &plain}) {
        request->executor().registerIOWindow(&window, 0);
        std::set<std::string> before = descriptorsOpen();
        rlimit saved;
        getrlimit(RLIMIT_NOFILE, &saved);
        // A limit that leaves two free descriptors: one pipe, not two.
        rlim_t limit = 0;
        // The limit is one above the highest descriptor number allowed, so it stops just past the
        // second free number. With 0, 1, 2, 3 and 5 open, the free ones are 4 and 6 and the limit
        // becomes 7.
        for (int free = 0; free < 2; ++limit)
            if (!before.count(std::to_string(limit)))
                ++free;
        rlimit lowered = saved;
        // Only the soft limit goes down, because a lowered hard limit could not be raised again
        // without privileges.
        lowered.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
        int pid = request->executor().spawnShell("echo never");
        // Saved at once, since the calls that follow may change errno.
        int error = errno;
        // Restored before any check, as the event loop and the descriptor listing need descriptors
        // too.
        setrlimit(RLIMIT_NOFILE, &saved);
        if (request == &hive) {
            // The hivebuild executor needs a second pipe for its messages, and the limit leaves no
            // room for it.
            EXPECT_EQ(pid, -1);
            EXPECT_EQ(error, EMFILE);
        } else {
            ASSERT_GT(pid, 0);  // one pipe is all that plain make needs
            ASSERT_TRUE(runLoopUntil([&] { return !request->executor().running(); }));
        }
        EXPECT_EQ(descriptorsOpen(), before);
    }
}

// The stand-in of the distributed make: its target listing and its exit statuses.
TEST_F(BuildExecutors, HivebuildStandIn)
{
    // The listing should name only ordinary targets that have a rule: the assignments, .PHONY, the
    // pattern rule and the name with a leading dot are there to be left out. The rule with two
    // targets has to give both names.
    work.file("Mk", "CC = gcc\nX := 1\n.PHONY: all\nall: prog\nprog: a.o\n\ttrue\n%.o: %.c\n\ttrue\n"
                    "install clean:\n\ttrue\n.hidden:\n\ttrue\n");
    work.file("Fail", "all:\n\t@false\n");
    // The recipe leaves the pid of its sleep in one file and then creates another, so the case
    // below knows when to send the signal and which process to clean up.
    work.file("Slow", "all:\n\t@sleep 30 & echo $$! > sleeper; touch started; wait\n");
    // Each line runs in the scratch directory, so the makefiles and marker files can be named
    // without a path.
    const std::string hb = HIVEBUILD_STAND_IN, in = "cd " + work.path + "; ";
    const struct {
        std::string line, output;
    } cases[] = {
        {hb + " -T -f Mk | sort", "all\nclean\ninstall\nprog\n"},
        {hb + " -f Fail >/dev/null 2>&1; echo $?", "1\n"},
        {hb + " -f Mk -n -k install; echo $?", "true\n0\n"},
        // Make leaves the sleep behind when the stand-in hands it the stop.
        {hb + " -f Slow >/dev/null 2>&1 & until [ -e started ]; do sleep 0.05; done; kill -TERM $!; wait $!; "
              "echo $?; kill $(cat sleeper)",
         "2\n"},
    };
    for (const auto &c : cases) {
        // Only fills the parameter; the statuses that matter are printed by the commands with
        // echo.
        int status;
        EXPECT_EQ(runShell(in + c.line + " 2>/dev/null", status), c.output) << c.line;
    }
}

// A failed fork leaves no pipe open, for either executor.
TEST_F(BuildExecutors, FailedForkClosesThePipes)
{
    Bs_build_target hive(work.path, "<Default>", "<Default>", {}, {}, std::nullopt, std::string(HIVEBUILD_STAND_IN));
    Bs_build_target plain(work.path, "<Default>", "<Default>", {}, {}, std::nullopt, std::string("make"));
    for (Bs_build_target *request : {&hive, &plain}) {
        std::set<std::string> before = descriptorsOpen();
        // Replaces the fork call with one that fails as it does when the process limit is reached.
        childCalls().fork = [] {
            errno = EAGAIN;
            return pid_t(-1);
        };
        int pid = request->executor().spawnShell("echo never");
        // Read before the calls are reset, which could change errno.
        int error = errno;
        resetChildCalls();
        EXPECT_EQ(pid, -1);
        EXPECT_EQ(error, EAGAIN);
        EXPECT_EQ(descriptorsOpen(), before);
        // A failed start must not leave the executor believing that it has a child.
        EXPECT_FALSE(request->executor().running());
    }
}

// A pipe that cannot be made: the hivebuild executor says so on standard error (its first and
// its second pipe), the start fails and nothing stays open.
TEST_F(BuildExecutors, FailedPipeIsReported)
{
    Bs_build_target hive(work.path, "<Default>", "<Default>", {}, {}, std::nullopt, std::string(HIVEBUILD_STAND_IN));
    // Static, so that the function below can use them without a capture.
    static int made, failAt;
    // With 0 the first pipe fails. With 1 the first is really made and the second fails, so the
    // first has to be closed again.
    for (int at : {0, 1}) {
        std::set<std::string> before = descriptorsOpen();
        made = 0;
        failAt = at;
        childCalls().makePipe = [](int fds[2]) {
            if (made++ == failAt) {
                errno = EMFILE;
                return -1;
            }
            // The real call, with close-on-exec so that a started program does not inherit the
            // pipe by accident.
            return pipe2(fds, O_CLOEXEC);
        };
        testing::internal::CaptureStderr();
        int pid = hive.executor().spawnShell("echo never");
        int error = errno;
        // The capture ends before the checks, so that their own messages are not swallowed.
        const std::string said = testing::internal::GetCapturedStderr();
        resetChildCalls();
        EXPECT_EQ(pid, -1) << at;
        EXPECT_EQ(error, EMFILE) << at;
        EXPECT_EQ(said, "popen failed\n") << at;
        EXPECT_EQ(descriptorsOpen(), before) << at;
    }
}

// A hivebuild that cannot be found is a start that fails, not a build of an empty line.
TEST_F(BuildExecutors, HivebuildNotFound)
{
    wsk_find_run_dir_init(program_invocation_name);
    // A bare name has to be searched for, unlike the full path that the other tests give.
    Bs_build_target request(work.path, "<Default>", "<Default>", {}, {}, std::nullopt, std::string("hivebuild"));
    std::set<std::string> before = descriptorsOpen();
    std::string path = getenv("PATH");
    setenv("PATH", work.path.c_str(), 1);
    // The command line is built here as well, while PATH still holds only the scratch directory.
    int pid = request.executor().spawnShell(request.commandLine());
    int error = errno;
    setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(pid, -1);
    // The caller learns the reason through errno, as with a failed pipe or fork.
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(descriptorsOpen(), before);
}

// The default request: the current directory, hivebuild when it is found, else make.
TEST_F(BuildExecutors, DefaultRequest)
{
    wsk_find_run_dir_init(program_invocation_name);
    std::string path = getenv("PATH");
    std::string standIns = std::string(HIVEBUILD_STAND_IN).substr(0, std::string(HIVEBUILD_STAND_IN).rfind('/'));
    char cwd[1024];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(work.path.c_str()), 0);
    setenv("PATH", ("/usr/bin:/bin"), 1);
    // Directory and command are settled when the object is made, so both requests are constructed
    // while the changed directory and their own PATH are in force.
    Bs_build_target plain;
    setenv("PATH", (standIns + ":/usr/bin:/bin").c_str(), 1);
    Bs_build_target hive;
    setenv("PATH", path.c_str(), 1);
    // The old directory is back before the checks, so work.path in the expected texts shows that
    // the request kept the one it was made in.
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_FALSE(plain.runsHivebuild());
    EXPECT_EQ(plain.commandLine(), "cd " + work.path + " &&\nmake");
    EXPECT_EQ(plain.label(), "<Default> target in " + work.path + ":<Default> makefile");
    EXPECT_TRUE(hive.runsHivebuild());
    EXPECT_EQ(hive.command(), "hivebuild");
    EXPECT_EQ(hive.commandLine(), "");
}

// Children of the build GUI: the spawn hooks, one child per object, and end reports from an
// application context without a display.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "ChildNotifiers.h"
#include "ExecuteCommand.h"
#include "child_calls.h"
#include "child_test_support.h"

namespace {
// Records the hooks; the child's hooks write into a pipe of the test.
class HookRecorder : public ExecuteCommand {
public:
    // The notifiers are tied to the test's application context before anything is spawned;
    // childExit is later reached by running that context's loop. The pipe exists before the fork,
    // so the child inherits its write end.
    HookRecorder()
    {
        MyXtInitChildNotifiers(testAppContext());
        if (pipe(fromChild_) != 0)
            ADD_FAILURE() << "pipe";
    }
    ~HookRecorder() override
    {
        // After childSaid the write end is already -1, and closing -1 merely fails with EBADF.
        close(fromChild_[0]);
        close(fromChild_[1]);
    }
    std::vector<std::string> events;
    std::vector<int> statuses;

    // What the child wrote before it exec'd or exited.
    std::string childSaid()
    {
        // The parent's own write end has to go first: as long as it is open, read never reports
        // the end of the data and the loop would hang. A later child could no longer write its
        // hooks, so this call belongs after the last spawn of a test.
        close(fromChild_[1]);
        fromChild_[1] = -1;
        std::string text;
        char buf[256];
        ssize_t n;
        while ((n = read(fromChild_[0], buf, sizeof buf)) > 0)
            text.append(buf, n);
        return text;
    }

protected:
    bool beforeFork() override
    {
        events.push_back("beforeFork");
        return true;
    }
    void afterForkParent(int pid) override { events.push_back("afterForkParent " + std::to_string(pid)); }
    // Runs in the child, whose memory is a copy: an entry pushed to events there would never reach
    // the test. Hence the pipe.
    void afterForkChild() override { tell("afterForkChild\n"); }
    void failedExec(const char *path, char *const[]) override { tell(std::string("failedExec ") + path + "\n"); }
    void childExit(int status) override { statuses.push_back(status); }

private:
    void tell(const std::string &text)
    {
        // Only write and _exit are used here. A plain exit in the forked child would run the exit
        // handlers of the test program and flush its copied stdio buffers a second time.
        if (write(fromChild_[1], text.data(), text.size()) < 0)
            _exit(2);
    }
    int fromChild_[2];
};

char *const sleepLong[] = {const_cast<char *>("sleep"), const_cast<char *>("100"), nullptr};
char *const exitAtOnce[] = {const_cast<char *>("true"), nullptr};
}

TEST(ExecuteCommand, HooksRunAroundTheForkAndTheEndIsReported)
{
    HookRecorder command;
    int pid = command.spawnv("/bin/true", exitAtOnce);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(command.running());
    // Both entries are there as soon as spawnv returns, since these hooks run in the parent. The
    // end is different: it is recorded only when the loop runs.
    EXPECT_EQ(command.events, (std::vector<std::string>{"beforeFork", "afterForkParent " + std::to_string(pid)}));
    EXPECT_EQ(command.childSaid(), "afterForkChild\n");
    ASSERT_TRUE(runLoopUntil([&] { return !command.statuses.empty(); }));
    EXPECT_EQ(command.statuses, std::vector<int>{0});
    EXPECT_FALSE(command.running());
    EXPECT_TRUE(processGone(pid));
}

TEST(ExecuteCommand, SecondSpawnWhileOneRunsIsBusy)
{
    HookRecorder command;
    int pid = command.spawnvp("sleep", sleepLong);
    ASSERT_GT(pid, 0);
    errno = 0;
    // The cast matters, as a variable argument list needs a null of pointer type to mark its end.
    EXPECT_EQ(command.spawnl("/bin/true", "true", static_cast<char *>(nullptr)), -1);
    EXPECT_EQ(errno, EBUSY);
    // Still the two entries of the first spawn: the refused one did not even reach beforeFork.
    EXPECT_EQ(command.events.size(), 2u);
    kill(pid, SIGKILL);
    ASSERT_TRUE(runLoopUntil([&] { return !command.statuses.empty(); }));
    ASSERT_TRUE(WIFSIGNALED(command.statuses.at(0)));
    EXPECT_EQ(WTERMSIG(command.statuses[0]), SIGKILL);
    // Idle again: the next spawn runs.
    EXPECT_GT(command.spawnlp("true", "true", static_cast<char *>(nullptr)), 0);
    ASSERT_TRUE(runLoopUntil([&] { return command.statuses.size() == 2; }));
}

TEST(ExecuteCommand, ExecFailureRunsFailedExecAndEndsWithOne)
{
    HookRecorder command;
    char *const argv[] = {const_cast<char *>("missing"), nullptr};
    // The spawn itself succeeds because the fork did. The missing program shows only in the child,
    // which runs failedExec and then ends with status 1.
    ASSERT_GT(command.spawnv("/nonexistent/missing", argv), 0);
    EXPECT_EQ(command.childSaid(), "afterForkChild\nfailedExec /nonexistent/missing\n");
    ASSERT_TRUE(runLoopUntil([&] { return !command.statuses.empty(); }));
    ASSERT_TRUE(WIFEXITED(command.statuses.at(0)));
    EXPECT_EQ(WEXITSTATUS(command.statuses[0]), 1);
}

TEST(ExecuteCommand, EnvironmentOfSpawnle)
{
    HookRecorder command;
    char *const envp[] = {const_cast<char *>("BUILD_MARK=7"), nullptr};
    // The environment follows the null that ends the arguments. The shell can exit with 7 only if
    // BUILD_MARK reached it.
    ASSERT_GT(command.spawnle("/bin/sh", "sh", "-c", "exit $BUILD_MARK", static_cast<char *>(nullptr), envp), 0);
    ASSERT_TRUE(runLoopUntil([&] { return !command.statuses.empty(); }));
    EXPECT_EQ(WEXITSTATUS(command.statuses.at(0)), 7);
}

TEST(ExecuteCommand, TwoChildrenEndingTogetherAreReportedByOneRun)
{
    HookRecorder first, second;
    int a = first.spawnv("/bin/true", exitAtOnce);
    int b = second.spawnv("/bin/true", exitAtOnce);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // Both have ended (not yet reaped) before the loop runs.
    siginfo_t info;
    // waitid blocks until the child has ended, and WNOWAIT leaves it waitable, so the notifier can
    // still reap it and read its status.
    ASSERT_EQ(waitid(P_PID, a, &info, WEXITED | WNOWAIT), 0);
    ASSERT_EQ(waitid(P_PID, b, &info, WEXITED | WNOWAIT), 0);
    // A single event is processed, so both ends have to be reported from the same pass.
    XtAppProcessEvent(testAppContext(), XtIMAlternateInput);
    EXPECT_EQ(first.statuses, std::vector<int>{0});
    EXPECT_EQ(second.statuses, std::vector<int>{0});
}

TEST(ExecuteCommand, FailedForkRunsNoParentHook)
{
    HookRecorder command;
    // The comma expression sets errno and then yields -1, as a failing fork does. errno is saved
    // before resetChildCalls, which might change it.
    childCalls().fork = [] { return errno = EAGAIN, pid_t(-1); };
    int rc = command.spawnv("/bin/true", exitAtOnce);
    int error = errno;
    resetChildCalls();
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(error, EAGAIN);
    EXPECT_EQ(command.events, std::vector<std::string>{"beforeFork"});
    EXPECT_FALSE(command.running());
}

TEST(ExecuteCommand, DestroyedWhileItsChildRunsLeavesNoZombie)
{
    // The inner block destroys the command while its child is still sleeping. Nobody is left to
    // receive childExit, yet running the loop must still reap the process.
    int pid;
    {
        HookRecorder command;
        pid = command.spawnvp("sleep", sleepLong);
        ASSERT_GT(pid, 0);
    }
    kill(pid, SIGKILL);
    ASSERT_TRUE(runLoopUntil([&] { return processGone(pid); }));
}

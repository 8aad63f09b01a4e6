// Interactive commands: the process group, the output pipe read through the window, the end
// after the rest of the output, and a stop that is reported once.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <unistd.h>
#include <vector>

#include "ChildNotifiers.h"
#include "ExecuteInteractiveCommand.h"
#include "child_calls.h"
#include "child_test_support.h"

namespace {
// Reads CHUNK bytes per call, so that output is still waiting when the child has ended.
struct FakeWindow : IOWindow {
    // A small chunk makes the output take many calls, 20006 or so for the first test, where the
    // default would need only a few.
    explicit FakeWindow(std::size_t chunk = 4096) : chunk(chunk) {}
    std::size_t chunk;
    std::vector<std::pair<int, int>> groups;
    std::string output;
    std::vector<int> exits;
    std::string outputAtExit;

    void registerProcessGroup(int processGroup, int inputFd) override { groups.emplace_back(processGroup, inputFd); }
    bool processOutput(int fd) override
    {
        std::string buf(chunk, '\0');
        ssize_t n = read(fd, buf.data(), buf.size());
        // False tells the caller that nothing more can be read, be it the end of the pipe or an
        // error.
        if (n <= 0)
            return false;
        output.append(buf.data(), n);
        return true;
    }
    void childExit(int status) override
    {
        exits.push_back(status);
        // A copy taken at the moment of the exit. Output that arrived later would be missing from
        // it, which is how the tests check the order.
        outputAtExit = output;
    }
};

// A shell command line in an interactive command, stopped the way the build window does it.
class ShellCommand : public ExecuteInteractiveCommand {
public:
    // The window is registered before run, as the spawn hands it the process group and input
    // descriptor.
    ShellCommand(IOWindow &window, int interactive = 0)
    {
        MyXtInitChildNotifiers(testAppContext());
        registerIOWindow(&window, interactive);
    }
    int run(const char *line)
    {
        char *const argv[] = {const_cast<char *>("sh"), const_cast<char *>("-c"), const_cast<char *>(line), nullptr};
        return pid_ = spawnvp("sh", argv);
    }
    // The user's stop: the group is killed and the end shown at once, not again at the reap.
    void stop()
    {
        // A negative pid addresses the whole group, so programs started by the shell end with it.
        // The signal is set to 0 before childExit, because the override below marks the end as
        // handled only then; otherwise the reap would show it again.
        kill(-pid_, SIGTERM);
        setSignal(0);
        childExit(16);
    }

protected:
    void childExit(int status) override
    {
        ExecuteInteractiveCommand::childExit(status);
        if (signal_ == 0)
            exitHandled_ = true;
    }

private:
    int pid_ = 0;
};
}

TEST(InteractiveCommand, OwnGroupOutputAndTheEndAfterTheRest)
{
    FakeWindow window(1);
    ShellCommand command(window);
    // The fifth field of /proc/$$/stat is the process group. The x's go to standard error, so both
    // streams have to arrive through the pipe. With the usual Linux pipe capacity of 64 KiB, all
    // 20000 fit and the shell can end while most of them are still unread.
    int pid = command.run("read -r _ _ _ _ group _ < /proc/$$/stat; echo $group; head -c 20000 /dev/zero | tr '\\0' x >&2; exit 3");
    ASSERT_GT(pid, 0);
    // The child leads its own group, so group and pid are equal; without the interactive flag
    // there is no input pipe, hence -1.
    EXPECT_EQ(window.groups, (std::vector<std::pair<int, int>>{{pid, -1}}));
    ASSERT_TRUE(runLoopUntil([&] { return !window.exits.empty(); }));
    ASSERT_EQ(window.exits.size(), 1u);
    EXPECT_EQ(WEXITSTATUS(window.exits[0]), 3);
    std::string expected = std::to_string(pid) + "\n" + std::string(20000, 'x');
    EXPECT_EQ(window.outputAtExit.size(), expected.size());
    EXPECT_TRUE(window.outputAtExit == expected);
    EXPECT_TRUE(processGone(pid));
}

TEST(InteractiveCommand, InputPipeReachesTheChild)
{
    FakeWindow window;
    ShellCommand command(window, 1);
    int pid = command.run("head -n 1");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(window.groups.size(), 1u);
    int input = window.groups[0].second;
    ASSERT_GE(input, 0);
    // Six bytes for "typed" and five for "more", each with its newline. head stops after the first
    // line, so the input need not be closed for the child to end.
    ASSERT_EQ(write(input, "typed\nmore\n", 11), 11);
    ASSERT_TRUE(runLoopUntil([&] { return !window.exits.empty(); }));
    EXPECT_EQ(window.outputAtExit, "typed\n");
}

TEST(InteractiveCommand, StopIsReportedOnceAndTheChildStillReaped)
{
    FakeWindow window;
    ShellCommand command(window);
    int pid = command.run("echo started; sleep 100");
    // Waiting for the first output makes sure the shell is up before it is stopped.
    ASSERT_TRUE(runLoopUntil([&] { return !window.output.empty(); }));
    command.stop();
    EXPECT_EQ(window.exits, std::vector<int>{16});
    // Running the loop reaps the child; the list of exits must not grow by that.
    ASSERT_TRUE(runLoopUntil([&] { return !command.running(); }));
    EXPECT_EQ(window.exits, std::vector<int>{16});
    EXPECT_TRUE(processGone(pid));
}

TEST(InteractiveCommand, FailingPipeOrForkLeavesNothingOpen)
{
    // Static, so the replaced calls can count without capturing anything. A failing pipe must
    // prevent the fork, so the count stays 0 there, while the other case counts one attempt.
    static int forks;
    struct Case {
        const char *name;
        ChildCalls calls;
        int error;
    };
    const Case cases[] = {
        {"pipe", {[](int *) { return errno = EMFILE, -1; }, [] { return ++forks, ::fork(); }}, EMFILE},
        {"fork", {childCalls().makePipe, [] { return ++forks, errno = EAGAIN, pid_t(-1); }}, EAGAIN},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow window;
        ShellCommand command(window, 1);
        // Counted after the window and command exist, so any difference comes from run alone. In
        // the fork case the pipes are really made, and all their ends must be closed again.
        int descriptors = openDescriptors();
        forks = 0;
        childCalls() = c.calls;
        int rc = command.run("true");
        int error = errno;
        resetChildCalls();
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(forks, c.error == EMFILE ? 0 : 1);
        EXPECT_EQ(openDescriptors(), descriptors);
        EXPECT_TRUE(window.groups.empty());
        EXPECT_FALSE(command.running());
    }
}

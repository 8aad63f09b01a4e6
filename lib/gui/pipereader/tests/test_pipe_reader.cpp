// The plain pipe reader: lines, the one report of a run, failures to start or read, commands
// given as argument vectors.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "PipeReader.h"
#include "child_calls.h"
#include "child_test_support.h"
#include "child_watch.h"
#include "wsk_exec.h"

namespace {
// Keeps what the reader hands over; onLine runs after each line, failRead makes reads fail.
class Recorder : public PipeReader {
public:
    using PipeReader::PipeReader;
    std::vector<std::string> lines;
    std::vector<PipeReaderStatus> reports;
    std::vector<std::string> messages;
    // Runs in the middle of exec, so a test can kill or delete the reader while its child is still
    // active. Empty means that nothing is called.
    std::function<void(Recorder &)> onLine;
    bool failRead = false;
    int reads = 0;

protected:
    void processLine(char *text, int length) override
    {
        lines.emplace_back(text, length);
        if (onLine)
            onLine(*this);
    }
    void errorHandler(PipeReaderStatus status) override
    {
        // This status arises in the forked child, where recording it would be lost to the parent.
        // The base handler has to act instead; its text comes back through the pipe as a line.
        if (status == PIPE_READER_EXEC_FAILED)
            PipeReader::errorHandler(status);
        reports.push_back(status);
        messages.push_back(statusMessage(status));
    }
    int readBuffer() override
    {
        ++reads;
        if (failRead) {
            errno = EIO;
            return -1;
        }
        return PipeReader::readBuffer();
    }
};

std::string repeated(char c, int n) { return std::string(n, c); }
}

// The expected lines keep their line ends; a last line without a newline is expected without one.
struct LineCase {
    const char *command;
    std::vector<std::string> lines;
};

TEST(PipeReaderLines, ArriveWholeWithTheirNewlines)
{
    // printf pads an empty string with spaces: '%1023s\n' makes a line of 1024 bytes and
    // '%1024s\n' one of 1025. The case with the sleeps writes 1000 + 1000 + 999 spaces in separate
    // pieces, which must be joined into one line of 3000 bytes with its newline.
    const LineCase cases[] = {
        {"printf 'a\\r\\nb\\n'", {"a\r\n", "b\n"}},
        {"printf '%1023s\\n' ''", {repeated(' ', 1023) + "\n"}},
        {"printf '%1024s\\n' ''", {repeated(' ', 1024) + "\n"}},
        {"printf '%1000s' ''; sleep 0.01; printf '%1000s' ''; sleep 0.01; printf '%999s\\n' ''",
         {repeated(' ', 2999) + "\n"}},
        {"printf 'a\\nlast'", {"a\n", "last"}},
        {"true", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        Recorder reader(c.command);
        // The plain reader's exec returns after the run is over, so the results can be checked at
        // once.
        ASSERT_EQ(reader.exec(), 0);
        EXPECT_EQ(reader.lines, c.lines);
        EXPECT_EQ(reader.reports, std::vector<PipeReaderStatus>{PIPE_READER_EXITED_NORMALLY});
    }
}

struct EndCase {
    const char *command;
    PipeReaderStatus status;
    // A child killed by a signal has no exit code and is expected to leave 0.
    int exitCode;
    const char *message;  // %d: the child's pid
};

TEST(PipeReaderEnd, OneReportPerRunAndTheChildReaped)
{
    // In the third case the outputs are closed a second before the exit, so the end of the pipe
    // alone must not be taken for the end of the child. In the fourth the shell kills itself after
    // writing a line.
    const EndCase cases[] = {
        {"exit 0", PIPE_READER_EXITED_NORMALLY, 0, "pipeReader:Child process %d exited normally\n"},
        {"exit 3", PIPE_READER_EXITED_ABNORMALLY, 3,
         "pipeReader:Child process %d exited abnormally with exit code 3\n"},
        {"exec >&- 2>&-; sleep 1; exit 3", PIPE_READER_EXITED_ABNORMALLY, 3,
         "pipeReader:Child process %d exited abnormally with exit code 3\n"},
        {"echo going; kill -9 $$", PIPE_READER_KILLED, 0, "pipeReader:Child process %d killed by signal 9\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        Recorder reader(c.command);
        ASSERT_EQ(reader.exec(), 0);
        char expected[200];
        // The pid is known only after exec, so the table holds a format with %d.
        snprintf(expected, sizeof expected, c.message, reader.pid());
        EXPECT_EQ(reader.reports, std::vector<PipeReaderStatus>{c.status});
        EXPECT_EQ(reader.messages, std::vector<std::string>{expected});
        EXPECT_EQ(reader.exitCode(), c.exitCode);
        EXPECT_TRUE(processGone(reader.pid()));
    }
    EXPECT_EQ(childWatchCount(), 0u);
}

TEST(PipeReaderEnd, KillChildEndsTheGroupAsAborted)
{
    Recorder reader("echo started; sleep 100");
    // The kill comes from inside the line callback, while exec is still busy; without it the run
    // would last 100 seconds.
    reader.onLine = [](Recorder &r) { r.killChild(); };
    ASSERT_EQ(reader.exec(), 0);
    EXPECT_EQ(reader.reports, std::vector<PipeReaderStatus>{PIPE_READER_ABORTED});
    EXPECT_EQ(reader.messages.at(0),
              "pipeReader:Child process " + std::to_string(reader.pid()) + " aborted by user\n");
    EXPECT_EQ(liveProcessesInGroup(reader.pid()), 0);
    EXPECT_TRUE(processGone(reader.pid()));
}

TEST(PipeReaderEnd, KillChildAfterTheReapSendsNothing)
{
    Recorder reader("exit 2");
    ASSERT_EQ(reader.exec(), 0);
    // The child was reaped inside exec, so its pid may already belong to another process. The
    // earlier report must stand and not turn into an abort.
    reader.killChild();
    EXPECT_EQ(reader.reports, std::vector<PipeReaderStatus>{PIPE_READER_EXITED_ABNORMALLY});
}

TEST(PipeReaderEnd, ShellNotFoundIsReportedByTheChild)
{
    // Copied, because setenv may invalidate the text that getenv points to.
    std::string path = getenv("PATH");
    setenv("PATH", "/nonexistent", 1);
    Recorder reader("true");
    int rc = reader.exec();
    // Put back before the first assertion: a failing ASSERT returns from the test and would leave
    // later tests without a usable PATH.
    setenv("PATH", path.c_str(), 1);
    ASSERT_EQ(rc, 0);
    // The start itself succeeded, so exec gives 0 and the failure shows up as output and as exit
    // code 1. The text has no newline and arrives as an unfinished last line.
    EXPECT_EQ(reader.lines, std::vector<std::string>{"pipeReader:Could not execute \"true\""});
    EXPECT_EQ(reader.reports, std::vector<PipeReaderStatus>{PIPE_READER_EXITED_ABNORMALLY});
    EXPECT_EQ(reader.exitCode(), 1);
    EXPECT_TRUE(processGone(reader.pid()));
}

TEST(PipeReaderVector, RunsTheProgramWithoutAShell)
{
    // A shell would run $(id) and strip the quotes; here both words must reach printf unchanged.
    // The backslash and n are passed as two characters, which printf itself turns into a newline.
    Recorder reader({"printf", "%s|%s\\n", "a b$(id)", "'c'"}, "printf the words");
    ASSERT_EQ(reader.exec(), 0);
    EXPECT_EQ(reader.lines, std::vector<std::string>{"a b$(id)|'c'\n"});
    EXPECT_EQ(reader.command(), "printf the words");
}

TEST(PipeReaderVector, MissingProgramNamesTheShownCommand)
{
    Recorder reader({"/nonexistent/prog", "x"}, "prog x");
    ASSERT_EQ(reader.exec(), 0);
    // The message carries the text given for display, not the path that was tried.
    EXPECT_EQ(reader.lines, std::vector<std::string>{"pipeReader:Could not execute \"prog x\""});
    EXPECT_EQ(reader.reports, std::vector<PipeReaderStatus>{PIPE_READER_EXITED_ABNORMALLY});
}

TEST(PipeReaderStart, FailingPipeOrForkIsReportedAndLeavesNothingBehind)
{
    struct StartCase {
        ChildCalls calls;
        int rc;
        PipeReaderStatus status;
        const char *message;
    };
    // Each case replaces one call by a function that sets errno and returns -1, and keeps the real
    // other one. A failing pipe makes exec return 1, a failing fork 2.
    const StartCase cases[] = {
        {{[](int *) { return errno = EMFILE, -1; }, ::fork}, 1, PIPE_READER_PIPE_FAILED,
         "pipeReader:pipe() failed\n"},
        {{childCalls().makePipe, [] { return errno = EAGAIN, pid_t(-1); }}, 2, PIPE_READER_FORK_FAILED,
         "pipeReader:fork() failed\n"},
    };
    void *before = childSignalHandler();
    // openDescriptors also counts "." and ".." and its own directory stream. These are the same in
    // both counts, so equal numbers mean that no pipe end was left open.
    int descriptors = openDescriptors();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        childCalls() = c.calls;
        Recorder reader("echo never");
        int rc = reader.exec();
        // Put back right after the run, so that later readers get the real calls.
        resetChildCalls();
        EXPECT_EQ(rc, c.rc);
        EXPECT_EQ(reader.reports, std::vector<PipeReaderStatus>{c.status});
        EXPECT_EQ(reader.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(reader.pid(), 0);
        EXPECT_EQ(childWatchCount(), 0u);
        EXPECT_EQ(childSignalHandler(), before);
        EXPECT_EQ(openDescriptors(), descriptors);
    }
}

TEST(PipeReaderRegistry, NullAndUnregisteredReadersAreRefused)
{
    EXPECT_EQ(addPipeReader(nullptr), nullptr);
    EXPECT_EQ(deletePipeReader(nullptr), nullptr);
    // A reader that was never run is not registered; the finished one below has already left the
    // registry when exec returns.
    Recorder never("echo never");
    EXPECT_EQ(deletePipeReader(&never), nullptr);
    Recorder finished("true");
    ASSERT_EQ(finished.exec(), 0);
    EXPECT_EQ(deletePipeReader(&finished), nullptr);
}

TEST(PipeReaderRegistry, ADeletedReaderHearsNothingOfTheEndButTheChildIsReaped)
{
    Recorder reader("echo one; exit 4");
    std::vector<PipeReader *> deleted;
    // The first deletion, made during the first line, returns the reader; the second finds it gone
    // and returns null.
    reader.onLine = [&deleted](Recorder &r) {
        deleted.push_back(deletePipeReader(&r));
        deleted.push_back(deletePipeReader(&r));
    };
    ASSERT_EQ(reader.exec(), 0);
    EXPECT_EQ(deleted, (std::vector<PipeReader *>{&reader, nullptr}));
    // Exit code 4 would otherwise have given a report of an abnormal end.
    EXPECT_TRUE(reader.reports.empty());
    EXPECT_TRUE(processGone(reader.pid()));
    EXPECT_EQ(childWatchCount(), 0u);
}

TEST(PipeReaderRead, FailingReadIsReportedOnceAndTheChildReaped)
{
    Recorder reader("echo one; echo two");
    reader.failRead = true;
    ASSERT_EQ(reader.exec(), 0);
    // One read shows that the reader gives up at the error and does not try again.
    EXPECT_EQ(reader.reads, 1);
    EXPECT_EQ(reader.reports, std::vector<PipeReaderStatus>{PIPE_READER_READ_FAILED});
    EXPECT_EQ(reader.messages, std::vector<std::string>{"pipeReader:read() of pipe failed\n"});
    EXPECT_TRUE(reader.lines.empty());
    EXPECT_TRUE(processGone(reader.pid()));
}

TEST(PipeReaderSignal, DispositionIsBackAfterTheRunAndStillRuns)
{
    OtherChildHandler other;
    Recorder reader("exit 0");
    ASSERT_EQ(reader.exec(), 0);
    EXPECT_EQ(childSignalHandler(), other.handler());
    // The handler installed for the run calls the one it found, so the other code still hears of
    // the child's end.
    EXPECT_GT(OtherChildHandler::calls(), 0);
}

TEST(PipeReaderChild, RunsUnderTheUsersMaskInItsOwnGroup)
{
    // umask can only be read by setting it, so the mask is put back at once.
    mode_t processMask = umask(0);
    umask(processMask);
    wsk_set_child_umask(027);
    // The fifth field of /proc/PID/stat is the process group. When it equals $$, the shell leads a
    // group of its own, which is what lets killChild signal the group without hitting the test.
    Recorder reader("umask; read -r _ _ _ _ group _ < /proc/$$/stat; echo $group; echo $$");
    ASSERT_EQ(reader.exec(), 0);
    wsk_set_child_umask(processMask);
    ASSERT_EQ(reader.lines.size(), 3u);
    EXPECT_EQ(reader.lines[0], "0027\n");
    EXPECT_EQ(std::stoi(reader.lines[1]), std::stoi(reader.lines[2]));
}

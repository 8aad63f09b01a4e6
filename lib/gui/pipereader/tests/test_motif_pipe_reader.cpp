// The window variant of the pipe reader, driven by an application context without a display:
// lines and reports arrive from XtAppProcessEvent.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "MotifPipeReader.h"
#include "child_test_support.h"
#include "child_watch.h"
#include "wsk_test_dir.h"

namespace {
// A reader without a text widget that keeps its lines, reports and inserted texts.
class WindowRecorder : public MotifPipeReader {
public:
    explicit WindowRecorder(const char *command) : MotifPipeReader(command, nullptr, testAppContext()) {}
    std::vector<std::string> lines;
    std::vector<PipeReaderStatus> reports;
    std::vector<std::string> inserted;
    bool failRead = false;
    int reads = 0;
    using MotifPipeReader::prefix_;

protected:
    // Keeps a copy and lets the base class go on; the text it inserts ends up in insertText, so
    // the tests expect each line in both lists.
    void processLine(char *text, int length) override
    {
        lines.emplace_back(text, length);
        MotifPipeReader::processLine(text, length);
    }
    void errorHandler(PipeReaderStatus status) override
    {
        reports.push_back(status);
        MotifPipeReader::errorHandler(status);
    }
    void insertText(const char *text) override { inserted.emplace_back(text); }
    // With failRead set, the read fails with EIO and leaves the pipe alone; reads counts the call
    // either way.
    int readBuffer() override
    {
        ++reads;
        if (failRead) {
            errno = EIO;
            return -1;
        }
        return MotifPipeReader::readBuffer();
    }
};

bool reported(const WindowRecorder &r) { return !r.reports.empty(); }
}

TEST(MotifPipeReader, LinesAndTheReportComeFromTheLoop)
{
    // The second printf writes no newline, so "two" has to arrive as an unfinished last line,
    // ahead of the report.
    WindowRecorder reader("echo one; printf 'two'; exit 4");
    EXPECT_STREQ(reader.prefix_, "motifPipeReader: ");
    ASSERT_EQ(reader.exec(), 0);
    // exec has just started the child here; lines are delivered once the loop runs.
    EXPECT_TRUE(reader.lines.empty());
    ASSERT_TRUE(runLoopUntil([&] { return reported(reader); }));
    std::string end = "motifPipeReader: Child process " + std::to_string(reader.pid()) +
                      " exited abnormally with exit code 4\n";
    EXPECT_EQ(reader.lines, (std::vector<std::string>{"one\n", "two"}));
    EXPECT_EQ(reader.reports, std::vector<PipeReaderStatus>{PIPE_READER_EXITED_ABNORMALLY});
    EXPECT_EQ(reader.inserted, (std::vector<std::string>{"one\n", "two", end}));
    EXPECT_TRUE(processGone(reader.pid()));
}

TEST(MotifPipeReader, OutputEndingFirstWaitsForTheExitCode)
{
    // The shell closes both its outputs at once, so the pipe ends about a second before the child
    // does. The report has to wait for the wait status, here signal 9, which the shell sends to
    // itself through $$.
    WindowRecorder reader("exec >&- 2>&-; sleep 1; kill -9 $$");
    ASSERT_EQ(reader.exec(), 0);
    ASSERT_TRUE(runLoopUntil([&] { return reported(reader); }));
    EXPECT_EQ(reader.reports, std::vector<PipeReaderStatus>{PIPE_READER_KILLED});
    // Nothing more comes when the loop runs on.
    XtAppAddTimeOut(testAppContext(), 10, [](XtPointer, XtIntervalId *) {}, nullptr);
    // XtAppProcessEvent blocks until there is something to do; the 10 ms timer makes sure that it
    // returns.
    XtAppProcessEvent(testAppContext(), XtIMAll);
    EXPECT_EQ(reader.reports.size(), 1u);
}

TEST(MotifPipeReader, TwoReadersAtOnceThenTheOldDisposition)
{
    OtherChildHandler other;
    // The second child ends while the first still sleeps, so reaping it must not take the handler
    // away from the first.
    WindowRecorder first("sleep 0.2; exit 0");
    WindowRecorder second("exit 1");
    ASSERT_EQ(first.exec(), 0);
    ASSERT_EQ(second.exec(), 0);
    ASSERT_TRUE(runLoopUntil([&] { return reported(first) && reported(second); }));
    EXPECT_EQ(first.reports, std::vector<PipeReaderStatus>{PIPE_READER_EXITED_NORMALLY});
    EXPECT_EQ(second.reports, std::vector<PipeReaderStatus>{PIPE_READER_EXITED_ABNORMALLY});
    EXPECT_EQ(childSignalHandler(), other.handler());
    EXPECT_EQ(childWatchCount(), 0u);
}

TEST(MotifPipeReader, DestroyedWhileItsChildRunsLeavesNoZombie)
{
    // The echoed line proves that the shell is running before the reader is destroyed; the sleep
    // keeps it running afterwards.
    auto reader = std::make_unique<WindowRecorder>("echo started; sleep 100");
    ASSERT_EQ(reader->exec(), 0);
    pid_t pid = reader->pid();
    ASSERT_TRUE(runLoopUntil([&] { return !reader->lines.empty(); }));
    reader.reset();
    // The negative pid addresses the whole process group, so the sleep ends together with its
    // shell.
    kill(-pid, SIGKILL);
    // The loop must run for the orphan to be reaped: until then its pid names a zombie, for which
    // processGone is false.
    ASSERT_TRUE(runLoopUntil([&] { return processGone(pid); }));
    EXPECT_EQ(childWatchCount(), 0u);
}

TEST(MotifPipeReader, FailedReadRemovesTheInputAndStillReaps)
{
    WindowRecorder reader("echo lost");
    reader.failRead = true;
    ASSERT_EQ(reader.exec(), 0);
    ASSERT_TRUE(runLoopUntil([&] { return reported(reader); }));
    // A second read would mean that the input source was still in place after the failure.
    EXPECT_EQ(reader.reads, 1);
    // The child's own normal end must not add a second report.
    EXPECT_EQ(reader.reports, std::vector<PipeReaderStatus>{PIPE_READER_READ_FAILED});
    EXPECT_EQ(reader.inserted, std::vector<std::string>{"motifPipeReader: read() of pipe failed\n"});
    EXPECT_TRUE(processGone(reader.pid()));
}

TEST(MotifPipeReader, KillChildEndsEveryProcessOfTheGroupAsAborted)
{
    Wsk_test_dir dir("motif_pipe_reader");
    // The subshell creates this file when the first SIGTERM reaches it, and the shell's trap waits
    // for the file. That fixes the order: the subshell has survived the first signal before the
    // shell exits.
    std::string flag = dir.str() + "/survived";
    struct Case {
        std::string command;
        // Waits for "ready" before killing, which shows that the traps are set; without it SIGTERM
        // could arrive while its default action still holds.
        bool afterFirstLine;
    };
    // The first case is killed right after exec and relies on the default action of SIGTERM. In
    // the second the shell catches the signal and exits with 5, yet the report must say aborted
    // and not abnormal exit.
    const Case cases[] = {
        {"sleep 100 & sleep 100", false},
        {"trap 'exit 5' TERM; echo ready; while :; do sleep 0.05; done", true},
        // The subshell outlives the first SIGTERM, as a process that the shell was forking when
        // the group was signalled does; the shell ends after that, and the SIGTERM sent at its
        // end ends the subshell.
        {"trap 'while [ ! -e " + flag + " ]; do sleep 0.01; done; exit 1' TERM; (trap 'trap - TERM; : > " +
             flag + "' TERM; echo ready; while :; do sleep 0.01; done) & wait",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        WindowRecorder reader(c.command.c_str());
        ASSERT_EQ(reader.exec(), 0);
        if (c.afterFirstLine) {
            ASSERT_TRUE(runLoopUntil([&] { return !reader.lines.empty(); }));
        }
        reader.killChild();
        ASSERT_TRUE(runLoopUntil([&] { return reported(reader); }));
        EXPECT_EQ(reader.reports, std::vector<PipeReaderStatus>{PIPE_READER_ABORTED});
        // Zombies are left out of this count, so a group member that has ended but waits to be
        // reaped by its new parent does not fail the test.
        EXPECT_EQ(liveProcessesInGroup(reader.pid()), 0);
        EXPECT_TRUE(processGone(reader.pid()));
    }
}

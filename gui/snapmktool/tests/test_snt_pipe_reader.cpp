// The snapmk reader's footers, output text and error dialog, reported to a recording stand-in
// for snapmktool's windows.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "SntPipeReader.h"
#include "child_calls.h"
#include "child_test_support.h"

namespace {
// Records the reader's calls in order, so that the tests can compare whole sequences of footers
// and busy changes.
struct RecordingWindows : SntWindows {
    std::vector<std::string> footers;
    std::vector<bool> busy;
    std::vector<std::string> errors;
    // Answers outputWindowOpen; the wording of the final footer depends on it.
    bool outputOpen = true;

    void display_footer_label(const std::string &text) override { footers.push_back(text); }
    void setBusy(bool on) override { busy.push_back(on); }
    bool outputWindowOpen() const override { return outputOpen; }
    void showError(const std::string &message) override { errors.push_back(message); }
};

// Keeps what goes into the output text and whether the run has been reported.
class RecordingReader : public SntPipeReader {
public:
    RecordingReader(const char *command, int operation, SntWindows &windows)
        : SntPipeReader(command, nullptr, testAppContext(), operation, windows)
    {
    }
    std::string text;
    bool ended = false;
    using SntPipeReader::killChild;

protected:
    void insertText(const char *t) override { text += t; }
    // The base handler runs first, so its last footer, busy change and error are already recorded
    // when ended lets the loop stop.
    void errorHandler(PipeReaderStatus status) override
    {
        SntPipeReader::errorHandler(status);
        ended = true;
    }
};

// A failed ASSERT here leaves this helper only; the calling test goes on to its own checks.
void runToEnd(RecordingReader &reader)
{
    ASSERT_EQ(reader.exec(), 0);
    ASSERT_TRUE(runLoopUntil([&] { return reader.ended; }));
}

// Three lines carry the counted prefix. The last, "3 files", does not, so it must appear in the
// text without raising the count.
const char *threeFiles = "echo 'snapmark: f 1.1'; echo 'snapmark: g 1.1'; echo 'snapmark: h 1.1'; echo '3 files'";
}

TEST(SntPipeReader, SnapshotCountsFilesAndEndsDone)
{
    struct Case {
        bool outputOpen;
        const char *done;
    };
    // The same command runs with the output window open and closed; only the last footer may
    // differ.
    for (const Case &c : {Case{true, "Done - 3 File(s) Processed"},
                          Case{false, "Done 3 File(s) Processed - Use View->Snapmark output..."}}) {
        SCOPED_TRACE(c.done);
        RecordingWindows windows;
        windows.outputOpen = c.outputOpen;
        RecordingReader reader(threeFiles, SNT_SNAPSHOT, windows);
        runToEnd(reader);
        EXPECT_EQ(windows.footers, (std::vector<std::string>{"snapmarking...", "1 file(s) snapmarked",
                                                             "2 file(s) snapmarked", "3 file(s) snapmarked",
                                                             c.done}));
        // Busy is switched on once and off once, however many lines arrive.
        EXPECT_EQ(windows.busy, (std::vector<bool>{true, false}));
        EXPECT_TRUE(windows.errors.empty());
        EXPECT_EQ(reader.text, "snapmark: f 1.1\nsnapmark: g 1.1\nsnapmark: h 1.1\n3 files\n");
    }
}

// A line counts when it begins with the exact prefix and is complete.
TEST(SntPipeReader, WhichLinesCount)
{
    struct Case {
        const char *command;
        int operation;
        std::vector<std::string> footers;
    };
    // In the second case "snapmark:" counts with nothing after it, while a missing colon, a
    // capital letter or a leading blank rules a line out, which leaves 1. The third case prints
    // its prefix without a newline and stays at 0. Operation 7 matches neither known operation: it
    // starts with "unknown...", yet counts the line and words the count as extraction.
    const Case cases[] = {
        {"echo 'extract: f'; echo 'extract: g'", SNT_EXTRACT,
         {"extracting...", "1 file(s) extracted", "2 file(s) extracted", "Done - 2 File(s) Processed"}},
        {"echo 'snapmark:'; echo extract; echo 'Snapmark: x'; echo ' snapmark: y'", SNT_SNAPSHOT,
         {"snapmarking...", "1 file(s) snapmarked", "Done - 1 File(s) Processed"}},
        {"printf 'extract:'", SNT_EXTRACT, {"extracting...", "Done - 0 File(s) Processed"}},
        {"echo 'snapmark: f'", 7, {"unknown...", "1 file(s) extracted", "Done - 1 File(s) Processed"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        RecordingWindows windows;
        RecordingReader reader(c.command, c.operation, windows);
        runToEnd(reader);
        EXPECT_EQ(windows.footers, c.footers);
    }
}

// Compares three ways to end badly: an exit code, an abort through killChild, and a signal the
// shell sends itself by way of $$.
TEST(SntPipeReader, FailureAbortAndSignal)
{
    struct Case {
        const char *command;
        bool kill;
        const char *footer;
        // Used as the format of the snprintf below, so each entry needs exactly one %d.
        const char *message;  // %d: the child's pid
        // False for the exit code case, where the message goes to the error dialog but is not
        // appended to the output text.
        bool messageInText;
    };
    const Case cases[] = {
        {"echo 'snapmark: f 1.1'; echo 'snapmk: bad file' >&2; exit 1", false, "Failed",
         "snapmktool: Child process %d exited abnormally with exit code 1.\n"
         "View the output window for the error message.\n",
         false},
        {"echo running; sleep 100", true, "Aborted", "snapmktool: Child process %d aborted by user\n", true},
        {"echo 'snapmark: f 1.1'; kill -9 $$", false, "Failed", "snapmktool: Child process %d killed by signal 9\n",
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        RecordingWindows windows;
        RecordingReader reader(c.command, SNT_SNAPSHOT, windows);
        ASSERT_EQ(reader.exec(), 0);
        if (c.kill) {
            // Waiting for the first output makes sure the command is running before it is killed.
            ASSERT_TRUE(runLoopUntil([&] { return !reader.text.empty(); }));
            reader.killChild();
        }
        ASSERT_TRUE(runLoopUntil([&] { return reader.ended; }));
        char message[300];
        snprintf(message, sizeof message, c.message, reader.pid());
        EXPECT_EQ(windows.footers.back(), c.footer);
        EXPECT_EQ(windows.errors, std::vector<std::string>{message});
        EXPECT_EQ(windows.busy, (std::vector<bool>{true, false}));
        // The text ends with a blank and a newline, followed by the message in the cases that
        // repeat it there.
        std::string tail = c.messageInText ? std::string(" \n") + message : " \n";
        // Without this check a text shorter than tail would make the subtraction below wrap
        // around.
        ASSERT_GE(reader.text.size(), tail.size());
        EXPECT_EQ(reader.text.substr(reader.text.size() - tail.size()), tail);
    }
}

TEST(SntPipeReader, FailuresToStartEndFailed)
{
    {
        SCOPED_TRACE("pipe fails");
        RecordingWindows windows;
        RecordingReader reader("true", SNT_SNAPSHOT, windows);
        // Replaces the pipe call with one that fails with ENFILE, so exec stops before any child
        // exists. That is why the footers hold "Failed" without a "snapmarking..." in front.
        childCalls().makePipe = [](int *) { return errno = ENFILE, -1; };
        int rc = reader.exec();
        // Restored before the checks, so that a failing one can't leave the replacement in force
        // for later tests.
        resetChildCalls();
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(windows.footers, std::vector<std::string>{"Failed"});
        EXPECT_EQ(windows.errors, std::vector<std::string>{"snapmktool: pipe() failed\n"});
        EXPECT_EQ(reader.text, " \nsnapmktool: pipe() failed\n");
    }
    {
        SCOPED_TRACE("no shell");
        RecordingWindows windows;
        RecordingReader reader("true", SNT_SNAPSHOT, windows);
        // Copied into a string because the following setenv may invalidate the pointer getenv
        // returned.
        std::string path = getenv("PATH");
        setenv("PATH", "/nonexistent", 1);
        int rc = reader.exec();
        setenv("PATH", path.c_str(), 1);
        // exec still reports success here: the missing shell shows up later, as output text and a
        // "Failed" footer from the running loop.
        ASSERT_EQ(rc, 0);
        ASSERT_TRUE(runLoopUntil([&] { return reader.ended; }));
        EXPECT_EQ(reader.text, "snapmktool: Could not execute \"true\" \n");
        EXPECT_EQ(windows.footers.back(), "Failed");
    }
}

/*
 * Drives the error and warning objects through their formatting, printing and copying, then the
 * checked stdio calls that return such objects. The text is built when a message is formatted,
 * from the command name set at that moment, the caller's text, the code and an optional system
 * error; printing comes later. The command name is process-wide, so the fixture sets it before a
 * test and clears it afterwards. Several tests redirect descriptors or capture streams, and these
 * must be restored before results are compared.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "cmdname.h"
#include "libutil_cat.h"
#include "wsk_err.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

class ErrTest : public testing::Test {
protected:
    void SetUp() override { wsk_set_full_cmdname("/usr/bin/prog"); }
    void TearDown() override { wsk_set_full_cmdname(nullptr); }
};

struct TextCase {
    int code;
    int syserr;
    const char *expected;
};

TEST_F(ErrTest, ErrorTexts)
{
    // Errno 0 leaves the system part out. A number the system does not know, here 4000 or -3, is
    // named in words and gets no "(System error ...)" tail.
    const TextCase cases[] = {
        {WSK_E_OPEN_READ, ENOENT,
         "prog: Open of \"x\" for reading failed  (Error 1001) - No such file or directory  (System error 2)\n"},
        {WSK_E_LINE_TOO_LONG, 0, "prog: Open of \"x\" for reading failed  (Error 2000)\n"},
        {WSK_E_OPEN_READ, 4000, "prog: Open of \"x\" for reading failed  (Error 1001) - Errno 4000 not recognized\n"},
        {WSK_E_OPEN_READ, -3, "prog: Open of \"x\" for reading failed  (Error 1001) - Errno -3 not recognized\n"},
    };
    for (const auto &c : cases) {
        auto e = wsk_make_err(c.code, c.syserr, "Open of \"%s\" for reading failed", "x");
        EXPECT_STREQ(e->message(), c.expected);
        EXPECT_EQ(e->code(), c.code);
        EXPECT_EQ(e->system_error(), c.syserr);
    }
}

TEST_F(ErrTest, PrintGoesToStderrOnceAfterFlushingStdout)
{
    auto e = wsk_make_err(WSK_E_OPEN_READ, ENOENT, "Open of \"%s\" for reading failed", "x");
    CaptureStderr();
    e->print();
    // The second call must add nothing: the expected text holds one copy.
    e->print();
    EXPECT_EQ(GetCapturedStderr(),
              "prog: Open of \"x\" for reading failed  (Error 1001) - No such file or directory  (System error 2)\n");
    EXPECT_TRUE(e->printed());
}

TEST_F(ErrTest, StdoutIsFlushedBeforeTheError)
{
    // Standard output and error share one pipe: the earlier output must come first.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Empties the buffers while 1 and 2 still lead to the old places, so no earlier text ends up
    // in the pipe.
    std::fflush(stdout);
    std::fflush(stderr);
    int saved_out = dup(1), saved_err = dup(2);
    dup2(fds[1], 1);
    dup2(fds[1], 2);
    // With line buffering the newline alone would push "before" out, and the test would pass even
    // if print() did not flush.
    std::setvbuf(stdout, nullptr, _IOFBF, 4096);
    std::fputs("before\n", stdout);
    wsk_make_err(WSK_E_LINE_TOO_LONG, 0, "after")->print();
    std::fflush(stdout);
    dup2(saved_out, 1);
    dup2(saved_err, 2);
    // With 1 and 2 restored this is the last write end, so an empty pipe gives end of file instead
    // of blocking read().
    close(fds[1]);
    char buf[256] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    ASSERT_GT(n, 0);
    EXPECT_STREQ(buf, "before\nprog: after  (Error 2000)\n");
}

TEST_F(ErrTest, WarningGoesToStdoutWithoutSystemText)
{
    CaptureStdout();
    // ENOENT is passed but must not show in the text.
    wsk_issue_warning(WSK_E_DASHP_NOT_WORKSPACE, ENOENT, "Directory \"%s\" is odd", "d");
    EXPECT_EQ(GetCapturedStdout(), "prog: Directory \"d\" is odd  (Warning 2610)\n");
}

TEST_F(ErrTest, CopyOfWarningPrintsOnStderr)
{
    Wsk_warning w;
    w.format_msg(WSK_E_WARNING, 0, "w");
    auto c = w.copy();
    EXPECT_FALSE(c->printed());
    CaptureStdout();
    CaptureStderr();
    c->print();
    EXPECT_EQ(GetCapturedStderr(), "prog: w  (Warning 2600)\n");
    EXPECT_EQ(GetCapturedStdout(), "");
}

TEST(ErrNoName, NoPrefixWithoutCommandName)
{
    wsk_set_full_cmdname(nullptr);
    auto e =
        wsk_make_err(WSK_E_TOO_MANY_DOTDOTS, 0, "Filename \"%s\" has too many \"..\" path components in it", "../..");
    EXPECT_STREQ(e->message(), "Filename \"../..\" has too many \"..\" path components in it  (Error 2006)\n");
}

TEST_F(ErrTest, NullFormatDoesNothing)
{
    Wsk_err e;
    e.format_msg(WSK_E_LINE_TOO_LONG, 0, nullptr);
    EXPECT_EQ(e.code(), WSK_E_NONE);
    EXPECT_STREQ(e.message(), "");
}

TEST_F(ErrTest, OverlongTextIsCutToCapacity)
{
    // That makes 116 bytes with the final zero, so 115 characters: 6 of "prog: ", 15 of code text
    // and newline, and 94 of the 500 letters.
    Wsk_err e(10);  // 10 + strlen("prog") + 102
    std::string big(500, 'a');
    e.format_msg(WSK_E_LINE_TOO_LONG, 0, "%s", big.c_str());
    std::string m = e.message();
    EXPECT_EQ(m.size(), 10u + 4 + 102 - 1);
    EXPECT_EQ(m.rfind("prog: aaa", 0), 0u);
    EXPECT_EQ(m.substr(m.size() - 16), "a  (Error 2000)\n");  // the codes survive the cut
}

TEST_F(ErrTest, WriteToFullDeviceIsError1001)
{
    FILE *f = std::fopen("/dev/full", "w");
    ASSERT_NE(f, nullptr);
    // Unbuffered, so the device's refusal comes back from the print call itself and not from a
    // later flush.
    std::setvbuf(f, nullptr, _IONBF, 0);
    auto e = fprintf_N_check(f, "/dev/full", "%s", "data");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), WSK_E_OPEN_READ);
    EXPECT_STREQ(e->message(),
                 "prog: Writing to \"/dev/full\" failed  (Error 1001) - No space left on device  (System error 28)\n");
    std::fclose(f);
}

TEST_F(ErrTest, FcloseOfFullDeviceIsError1001)
{
    FILE *f = std::fopen("/dev/full", "w");
    ASSERT_NE(f, nullptr);
    ASSERT_FALSE(fputs_N_check("data", f, "/dev/full"));  // still buffered
    // The four buffered bytes are first written here, so the failure appears only at closing. The
    // stream is gone even then and must not be closed again.
    auto e = fclose_N_check(f, "/dev/full");
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->message(),
                 "prog: Closing of the \"/dev/full\" failed  (Error 1001) - No space left on device  (System error 28)\n");
}

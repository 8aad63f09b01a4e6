// Reading a comment from a pipe and from a terminal; quoting it for the shell.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "wsk_comment.h"
#include "wsk_list.h"

namespace {
// Runs wsk_read_comment in a child whose standard input is IN_FD and standard output OUT_FD;
// gives the stored lines joined by "|".
std::string read_comment_in_child(int in_fd, int out_fd, int close_fd)
{
    // The lines come back over a pipe of their own, because the child's descriptors 0 and 1 belong
    // to the function under test.
    int result[2];
    if (pipe(result) != 0)
        return "<pipe>";
    pid_t pid = fork();
    if (pid == 0) {
        close(result[0]);
        // The caller's end of the output, which the child inherits through fork; a negative value
        // means there is none to close.
        if (close_fd >= 0)
            close(close_fd);
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        std::string joined;
        {
            Wsk_strlist lines;
            wsk_read_comment(&lines);
            for (Wsk_listelem *e = lines.first(); e != lines.end(); e = e->next)
                joined += (joined.empty() ? "" : "|") + std::string(Wsk_strlist::text(e));
            lines.clear();
        }
        // _exit does not flush stdio, so prompts still in the buffer would be lost.
        std::fflush(stdout);
        if (write(result[1], joined.data(), joined.size()) < 0)
            _exit(2);
        _exit(0);
    }
    // While the parent held this writing end, the loop below would never see end of file.
    close(result[1]);
    std::string joined;
    char buf[512];
    ssize_t n;
    // Read to the end before waiting: a child blocked on a full pipe would never exit.
    while ((n = read(result[0], buf, sizeof buf)) > 0)
        joined.append(buf, n);
    close(result[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? joined : "<child failed>";
}

// Reads until end of file or an error, so on a pipe every writing end must be closed first.
std::string drain(int fd)
{
    std::string out;
    char buf[512];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, n);
    return out;
}
}

TEST(ReadComment, FromAPipe)
{
    // Reading stops at a line that is just ".", at an empty line or at the end of the input; ".."
    // is ordinary text, and a last line without a newline still counts.
    struct Case {
        const char *input, *lines;
    } cases[] = {
        {"first line\nsecond\n.\nafter\n", "first line|second"},
        {"one\n\ntwo\n", "one"},
        {"  \nx\n", "  |x"},  // white space is not an empty line
        {"last without newline", "last without newline"},
        {"", ""},
        {".\n", ""},
        {"..\n.\n", ".."},
    };
    for (const auto &c : cases) {
        int in[2], out[2];
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        // Nobody reads yet, so the input has to fit the pipe's buffer. Closing the writing end
        // afterwards gives the child its end of file.
        ASSERT_EQ(write(in[1], c.input, std::strlen(c.input)), static_cast<ssize_t>(std::strlen(c.input)));
        close(in[1]);
        EXPECT_EQ(read_comment_in_child(in[0], out[1], out[0]), c.lines) << c.input;
        close(in[0]);
        // The child has exited, so this is the last writing end; drain would block with it open.
        close(out[1]);
        EXPECT_EQ(drain(out[0]), "") << "no prompts without a terminal";
        close(out[0]);
    }
}

TEST(ReadComment, OnATerminalPrompts)
{
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct termios t;
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    // Without echo the typed input does not come back on the master among the prompts, and without
    // OPOST a "\n" is not turned into "\r\n", so the output can be compared exactly.
    t.c_lflag &= ~(ECHO | ECHONL);
    t.c_oflag &= ~OPOST;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    const char input[] = "fix the build\nsecond line\n.\nnot read\n";
    ASSERT_EQ(write(master, input, sizeof input - 1), static_cast<ssize_t>(sizeof input - 1));
    EXPECT_EQ(read_comment_in_child(slave, slave, master), "fix the build|second line");
    close(slave);
    std::string shown;
    char buf[512];
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0) {  // EIO once the slave side is gone
        shown.append(buf, n);
        // "<" closes the dialogue, so there is no need to read on until an error.
        if (shown.find("<\n") != std::string::npos)
            break;
    }
    close(master);
    // One "> " for each line read, the "." included, makes three; "not read" gets none.
    EXPECT_EQ(shown, "Comment?\n> > > <\n");
}

TEST(QuoteComment, Cases)
{
    // A single quote grows from one byte to four: it closes the quoted string, adds an escaped
    // quote and opens the string again. Two quotes thus give eight bytes.
    struct Case {
        const char *in;
        int size;
        const char *out;
    } cases[] = {
        {"it's done", 100, "it'\\''s done"},
        {"plain", 100, "plain"},
        {"''", 100, "'\\'''\\''"},
        {"abcdef", 5, "abc"},      // at most size - 2 characters
        {"ab'cd", 7, "ab"},        // 4 bytes of room left: the quote is not expanded
        {"ab'cd", 8, "ab'\\''"},   // 6 bytes of room: expanded, then the output is full
        {"", 10, ""},
        {"x", 1, ""},
    };
    for (const auto &c : cases) {
        char out[128];
        // The fill leaves no stray zero byte that could make an unterminated result look like a
        // short one.
        std::memset(out, '#', sizeof out);
        EXPECT_STREQ(wsk_quote_comment(c.in, out, c.size), c.out) << c.in << " / " << c.size;
        // Strictly less, as the terminating null must fit in size as well.
        EXPECT_LT(std::strlen(out), static_cast<std::size_t>(c.size)) << c.in;
    }
}

TEST(EmptyLine, Cases)
{
    EXPECT_EQ(wsk_empty_line(""), 1);
    // White space alone is empty here, whereas wsk_read_comment keeps a line of blanks and reads
    // on.
    EXPECT_EQ(wsk_empty_line(" \t\n\v\f\r"), 1);
    EXPECT_EQ(wsk_empty_line("  x "), 0);
    EXPECT_EQ(wsk_empty_line("."), 0);
}

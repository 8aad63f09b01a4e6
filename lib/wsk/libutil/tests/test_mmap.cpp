// The mapped-file reader: lines, chunks and windows that slide over the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cmdname.h"
#include "wsk_mmap.h"
#include "wsk_test_dir.h"

namespace {
class MmapTest : public testing::Test {
protected:
    // LineLengthLimit and OpenErrorsNameTheFullName compare messages from the first character, so
    // the command name is set to null before each test.
    void SetUp() override { wsk_set_full_cmdname(nullptr); }
    void write_file(const std::string &text) { std::ofstream(file_, std::ios::binary) << text; }

    // Every line gets()'s hands out, and the error that ended the reading.
    static std::vector<std::string> all_lines(Wsk_mmap &m, int bufsize, Wsk_errp *err)
    {
        std::vector<std::string> lines;
        std::vector<char> buf(bufsize);
        // A null from gets() ends the loop both at the end of the file and on an error; the caller
        // tells them apart by looking at err.
        while (m.gets(buf.data(), bufsize, err))
            lines.push_back(buf.data());
        return lines;
    }

    Wsk_test_dir dir_{"wsk_mmap"};
    // Built from dir_, so it must stay declared after it: members are initialised in declaration
    // order.
    std::string file_ = dir_.path("f");
};
}

TEST_F(MmapTest, WindowSizeIsWholePages)
{
    // A requested size is rounded down to whole pages and then raised to at least two. With
    // 4096-byte pages, ps + 5 = 4101 rounds down to one page and becomes 8192, while 3 * ps + 5 =
    // 12293 becomes 12288.
    long ps = Wsk_mmap::page_size();
    EXPECT_EQ(ps, sysconf(_SC_PAGESIZE));
    EXPECT_EQ(Wsk_mmap("x", nullptr).window_size(), 2 * ps);
    EXPECT_EQ(Wsk_mmap("x", nullptr, 100).window_size(), 2 * ps);
    EXPECT_EQ(Wsk_mmap("x", nullptr, ps + 5).window_size(), 2 * ps);
    EXPECT_EQ(Wsk_mmap("x", nullptr, 3 * ps + 5).window_size(), 3 * ps);
    EXPECT_EQ(Wsk_mmap("x", nullptr, 1 << 20).window_size(), (1 << 20) / ps * ps);
}

TEST_F(MmapTest, LineLengthLimit)
{
    // The buffer must hold the text, its newline and the terminating null. 1022 + 1 + 1 fills the
    // 1024 bytes exactly, and 1023 characters would need 1025.
    std::string ok(1022, 'x'), too_long(1023, 'y');
    write_file("a\n" + ok + "\n" + too_long + "\nafter\n");
    Wsk_mmap m(file_.c_str(), nullptr);
    ASSERT_EQ(m.open(), nullptr);
    Wsk_errp err;
    std::vector<std::string> lines = all_lines(m, 1024, &err);
    // Only "a" and the 1022-character line come back. The error ends the loop, so "after" is not
    // reached.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], ok + "\n");
    EXPECT_EQ(lines[1].size(), 1023u);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(err->code(), WSK_E_LINE_TOO_LONG);
    EXPECT_STREQ(err->message(), ("Line too long or unexpected end of file in \"" + file_ + "\"  (Error 2000)\n").c_str());
    EXPECT_EQ(m.close(), nullptr);
}

TEST_F(MmapTest, LastLineWithoutNewlineIsNotReturned)
{
    write_file("one\ntwo\nthree");
    Wsk_mmap m(file_.c_str(), nullptr);
    ASSERT_EQ(m.open(), nullptr);
    Wsk_errp err;
    EXPECT_EQ(all_lines(m, 1024, &err), (std::vector<std::string>{"one\n", "two\n"}));
    // An unfinished last line gives null without an error, and eof() stays false. That combination
    // is what distinguishes it from a file read to its end, as in LinesAcrossWindowBoundaries.
    EXPECT_EQ(err, nullptr);
    EXPECT_FALSE(m.eof());
}

TEST_F(MmapTest, LinesAcrossWindowBoundaries)
{
    long ps = Wsk_mmap::page_size();
    std::vector<std::string> expect;
    std::string text;
    // The text is at least twenty pages against a window of two, so the window has to move many
    // times. The filler length runs through i * 37 % 900, such as 0, 37, 74, which puts line ends
    // at shifting offsets from the page boundaries. No line has more than 899 filler characters,
    // so each fits the 1024-byte buffer with its number.
    for (int i = 0; text.size() < static_cast<std::size_t>(20 * ps); ++i) {
        std::string line = std::to_string(i) + ":" + std::string((i * 37) % 900, 'a' + i % 26) + "\n";
        expect.push_back(line);
        text += line;
    }
    write_file(text);
    Wsk_mmap m(file_.c_str(), nullptr, 2 * ps);
    ASSERT_EQ(m.open(), nullptr);
    Wsk_errp err;
    EXPECT_EQ(all_lines(m, 1024, &err), expect);
    EXPECT_EQ(err, nullptr);
    EXPECT_TRUE(m.eof());

    // rewind starts again at the first line.
    ASSERT_EQ(m.rewind(), nullptr);
    char buf[1024];
    ASSERT_NE(m.gets(buf, sizeof buf, &err), nullptr);
    EXPECT_EQ(std::string(buf), expect[0]);
    EXPECT_EQ(m.close(), nullptr);
}

TEST_F(MmapTest, ReadHandsOutTheWholeFileInChunks)
{
    long ps = Wsk_mmap::page_size();
    std::string text;
    // The pattern repeats every 53 bytes, which does not divide a page size that is a power of
    // two. A chunk taken from the wrong page therefore shows up as different text: with 4096-byte
    // pages, one page shifts the pattern by 15.
    for (int i = 0; i < 5 * ps + 123; ++i)
        text += static_cast<char>('A' + i % 53);
    write_file(text);
    Wsk_mmap m(file_.c_str(), nullptr, 2 * ps);
    ASSERT_EQ(m.open(), nullptr);
    std::string got;
    const char *chunk;
    long len;
    Wsk_errp err;
    std::vector<long> sizes;
    while (m.read(&chunk, &len, &err)) {
        got.append(chunk, len);
        sizes.push_back(len);
    }
    EXPECT_EQ(err, nullptr);
    // The read that returned null also set len to 0.
    EXPECT_EQ(len, 0);
    EXPECT_EQ(got, text);
    // Full windows come first and the remainder last. With 4096-byte pages the 20603 bytes arrive
    // as 8192, 8192 and 4219.
    EXPECT_EQ(sizes, (std::vector<long>{2 * ps, 2 * ps, ps + 123}));
    EXPECT_TRUE(m.eof());

    // After a line, read gives the rest of the window.
    ASSERT_EQ(m.rewind(), nullptr);
    ASSERT_EQ(m.read(&chunk, &len, &err), chunk);
    EXPECT_EQ(std::string(chunk, len), text.substr(0, 2 * ps));
}

TEST_F(MmapTest, EmptyFile)
{
    write_file("");
    Wsk_mmap m(file_.c_str(), nullptr);
    ASSERT_EQ(m.open(), nullptr);
    // The buffer starts with text in it, so the empty string below shows that gets() terminates
    // the buffer even when it returns null.
    char buf[16] = "junk";
    Wsk_errp err;
    EXPECT_EQ(m.gets(buf, sizeof buf, &err), nullptr);
    EXPECT_STREQ(buf, "");
    // Both start with values that read must replace; len has to come back as 0.
    const char *chunk = "x";
    long len = 5;
    EXPECT_EQ(m.read(&chunk, &len, &err), nullptr);
    EXPECT_EQ(len, 0);
    EXPECT_TRUE(m.eof());
    // mmap itself refuses a length of zero, so an empty file is a case of its own: open, rewind
    // and close must all still succeed.
    EXPECT_EQ(m.rewind(), nullptr);
    EXPECT_EQ(m.close(), nullptr);
}

TEST_F(MmapTest, OpenErrorsNameTheFullName)
{
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // The second constructor argument serves the reported name, while the file is opened relative
    // to the current directory. The test therefore moves to where "f" will be.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    {
        Wsk_mmap m("missing", "/the/workspace");
        Wsk_errp err = m.open();
        ASSERT_NE(err, nullptr);
        EXPECT_EQ(err->code(), WSK_E_OPEN_READ);
        // rfind with position 0 is a starts-with test, which leaves whatever follows the error
        // number unchecked.
        EXPECT_EQ(std::string(err->message()).rfind("Open of \"/the/workspace/missing\" for reading failed  (Error 1001)", 0), 0u);
        EXPECT_STREQ(m.get_fullname(), "/the/workspace/missing");
    }
    write_file("line\n");
    {
        Wsk_mmap m("f", "/shown/dir");  // relative to the current directory
        ASSERT_EQ(m.open(), nullptr);
        char buf[16];
        Wsk_errp err;
        EXPECT_STREQ(m.gets(buf, sizeof buf, &err), "line\n");
        // An absolute name is reported as it is, without the directory in front.
        EXPECT_STREQ(Wsk_mmap("/abs/f", "/shown/dir").get_fullname(), "/abs/f");
    }  // the destructor closes
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    ASSERT_EQ(chdir(cwd), 0);
}

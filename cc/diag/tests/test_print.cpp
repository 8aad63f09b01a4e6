// The diagnostic printer: plain, silent and HTML forms, the help directory and escaping.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <string>

#include "err_print.h"
#include "wsk_test_dir.h"

namespace {
// Returns what one error_print2 call writes to stderr. The text goes through "%s", so a percent
// sign in it is plain data.
std::string printed(const char *file, int line, int column, const char *help, const char *label,
                    const char *text)
{
    testing::internal::CaptureStderr();
    error_print2(file, line, column, help, label, "%s", text);
    return testing::internal::GetCapturedStderr();
}

// Creates an empty file and its parent directories. The path needs a slash, and it must not hold a
// single quote because the shell command puts it in quotes.
void touch(const std::string &path)
{
    std::string dir = path.substr(0, path.rfind('/'));
    std::string cmd = "mkdir -p '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ofstream(path) << "";
}
}

// Arguments of one plain-mode call and the whole line expected from it.
struct PlainCase {
    const char *file;
    int line;
    const char *help;
    const char *label;
    const char *text;
    const char *expected;
};

class PlainPrint : public testing::TestWithParam<PlainCase> {};

TEST_P(PlainPrint, Pieces)
{
    error_init2(0, "line %d", nullptr, nullptr, "???");
    const PlainCase &c = GetParam();
    EXPECT_EQ(printed(c.file, c.line, 0, c.help, c.label, c.text), c.expected);
}

// Each part brings its own separator, so a missing file, line or label leaves no stray colon. A
// null and an empty file name are treated alike, the help tag is ignored, and HTML characters stay
// as they are.
INSTANTIATE_TEST_SUITE_P(Diag, PlainPrint, testing::Values(
    PlainCase{"t.c", 3, nullptr, "warning", "text\n", "\"t.c\", line 3: warning: text\n"},
    PlainCase{"t.c", 3, "E-X", nullptr, "an error\n", "\"t.c\", line 3: an error\n"},
    PlainCase{"t.c", 7, nullptr, "internal compiler error", "boom\n",
              "\"t.c\", line 7: internal compiler error: boom\n"},
    PlainCase{"", 3, nullptr, "warning", "no file\n", "line 3: warning: no file\n"},
    PlainCase{nullptr, 0, nullptr, "warning", "nothing\n", "warning: nothing\n"},
    PlainCase{"t.c", 0, nullptr, "", "no line\n", "\"t.c\", no line\n"},
    PlainCase{"t.c", 1, nullptr, nullptr, "50% & <b>\n", "\"t.c\", line 1: 50% & <b>\n"}));

TEST(Print, ModeOneIsPlainAndModeTwoSilent)
{
    error_init2(1, "line %d", nullptr, nullptr, nullptr);
    EXPECT_EQ(printed("t.c", 2, 0, nullptr, "warning", "x\n"), "\"t.c\", line 2: warning: x\n");
    error_init2(2, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(printed("t.c", 2, 0, "E-X", "warning", "x\n"), "");
    // The mode check must refuse 7 without falling back to 0.
    error_init2(7, nullptr, nullptr, nullptr, nullptr);  // out of range: mode stays 2
    EXPECT_EQ(error_mode(), 2);
    // The mode is global, so plain printing is restored for the tests that follow.
    error_init2(0, nullptr, nullptr, nullptr, nullptr);
}

TEST(Print, LineFormatTakesTheColumn)
{
    // The format receives the line and then the column; a format with a single %d just leaves the
    // column out.
    error_init2(0, "line %d [%d]", nullptr, nullptr, nullptr);
    EXPECT_EQ(printed("t.c", 4, 9, nullptr, nullptr, "x\n"), "\"t.c\", line 4 [9]: x\n");
    error_init2(0, "line %d", nullptr, nullptr, nullptr);
}

// The older calls take a word for the line instead of a format, "line" when it is null. A column
// is added in brackets unless it is 0.
TEST(Print, OlderEntrySet)
{
    error_init(0, nullptr);
    testing::internal::CaptureStderr();
    error_print("t.c", 4, 0, "warning", "%s\n", "x");
    error_print("t.c", 4, 2, nullptr, "%d\n", 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\"t.c\", line 4: warning: x\n\"t.c\", line 4 [2]: 5\n");
    error_init(0, "Zeile");
    testing::internal::CaptureStderr();
    error_print("", 4, 0, nullptr, "x\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Zeile 4: x\n");
    error_init(0, "line");
}

// The help directory depends on the message locale, so it is fixed to C before each test, and
// plain mode is put back after it.
class HtmlPrint : public testing::Test {
protected:
    void SetUp() override { std::setlocale(LC_MESSAGES, "C"); }
    void TearDown() override { error_init2(0, "line %d", nullptr, nullptr, "???"); }
};

TEST_F(HtmlPrint, FileWithoutHelpTag)
{
    error_init2(3, "line %d", nullptr, nullptr, "???");
    EXPECT_EQ(printed("t.c", 0, 0, nullptr, "internal compiler error", "cannot open /x\n"),
              "<HTML>\n<PRE>\n<A HREF=\"editor:t.c:0:0:error:internal compiler error: cannot open /x\">"
              "\"t.c\", </A>: internal compiler error: cannot open /x\n</PRE>\n</HTML>\n");
    // The editor link carries the first line of the text only, while the body has both lines; the
    // < is escaped in both places.
    EXPECT_EQ(printed("t.c", 5, 2, nullptr, nullptr, "a < b\nmore\n"),
              "<HTML>\n<PRE>\n<A HREF=\"editor:t.c:5:2:error:a &lt; b\">\"t.c\", line 5: </A>: "
              "a &lt; b\nmore\n</PRE>\n</HTML>\n");
}

// With neither link to write, the HTML and PRE tags are left out and the & stays unescaped.
TEST_F(HtmlPrint, NoFileNoHelpHasNoEnvelope)
{
    error_init2(3, "line %d", nullptr, nullptr, "???");
    EXPECT_EQ(printed("", 0, 0, nullptr, "warning", "a&b\n"), ": warning: a&b\n");
}

// A raw quote in the file name would end the HREF value early, so the name is escaped in the link
// and in the visible text.
TEST_F(HtmlPrint, FileNamesAreEscaped)
{
    error_init2(3, "line %d", nullptr, nullptr, "???");
    EXPECT_EQ(printed("a&b\".c", 2, 0, nullptr, nullptr, "x\n"),
              "<HTML>\n<PRE>\n<A HREF=\"editor:a&amp;b&quot;.c:2:0:error:x\">\"a&amp;b&quot;.c\", line 2: </A>: "
              "x\n</PRE>\n</HTML>\n");
}

TEST_F(HtmlPrint, HelpDirectoryLocaleThenCThenNone)
{
    Wsk_test_dir tmp("diag_print");
    const std::string &root = tmp.str();
    std::string rundir = root + "/bin";
    // The search path goes through "bin/..", which resolves only if bin exists.
    mkdir(rundir.c_str(), 0755);
    const char *volume = "V.sdl";

    error_init2(3, "line %d", rundir.c_str(), volume, "???");
    // Nothing has been staged yet, so the directory is null and the help tag E-X must leave no
    // link.
    EXPECT_EQ(error_help_dir(), nullptr);
    EXPECT_EQ(printed("t.c", 1, 0, "E-X", "warning", "w\n"),
              "<HTML>\n<PRE>\n<A HREF=\"editor:t.c:1:0:error:warning: w\">\"t.c\", line 1: </A>: warning: "
              "w\n</PRE>\n</HTML>\n");

    std::string cdir = rundir + "/../lib/locale/C/LC_MESSAGES/V.sdl";
    touch(cdir);
    // Called again after the file appears so that the directory is looked up anew; "[?]" must then
    // show up as the ALT text.
    error_init2(3, "line %d", rundir.c_str(), volume, "[?]");
    ASSERT_NE(error_help_dir(), nullptr);
    EXPECT_EQ(std::string(error_help_dir()), cdir);
    // Both links are present. The help link repeats the label without a colon and keeps the
    // newline of the text, unlike the editor link.
    EXPECT_EQ(printed("t.c", 1, 0, "E-X", "warning", "w<\n"),
              "<HTML>\n<PRE>\n<A HREF=\"editor:t.c:1:0:error:warning: w&lt;\">\"t.c\", line 1: </A>: warning: "
              "<A HREF=\"help:" + cdir + ":E-X:warning w&lt;\n\"><IMG SRC=\"KTRX-internal-info-sign\" "
              "ALT=\"[?]\"></A> w&lt;\n</PRE>\n</HTML>\n");
    // Without a file the help link stands alone and the text is not escaped.
    EXPECT_EQ(printed("", 0, 0, "E-X", nullptr, "a&b\n"),
              "<HTML>\n<PRE>\n: <A HREF=\"help:" + cdir + ":E-X:a&amp;b\n\"><IMG SRC=\"KTRX-internal-info-sign\" "
              "ALT=\"[?]\"></A> a&b\n</PRE>\n</HTML>\n");

    // Runs only where the C.UTF-8 locale can be set. The C volume still exists, so getting ldir
    // proves that the locale's own directory is tried first.
    if (std::setlocale(LC_MESSAGES, "C.UTF-8")) {
        std::string ldir = rundir + "/../lib/locale/C.UTF-8/LC_MESSAGES/V.sdl";
        touch(ldir);
        error_init2(3, "line %d", rundir.c_str(), volume, "???");
        ASSERT_NE(error_help_dir(), nullptr);
        EXPECT_EQ(std::string(error_help_dir()), ldir);
        std::setlocale(LC_MESSAGES, "C");
    }
    // Only HTML mode has a help directory.
    error_init2(0, "line %d", rundir.c_str(), volume, "???");
    EXPECT_EQ(error_help_dir(), nullptr);
}

// 5000 characters must arrive uncut in plain mode, and the HTML part checks growth through
// escaping.
TEST(Print, LongTextsAreWhole)
{
    error_init2(0, "line %d", nullptr, nullptr, nullptr);
    std::string big(5000, 'x');
    big += "\n";
    EXPECT_EQ(printed("t.c", 1, 0, nullptr, nullptr, big.c_str()), "\"t.c\", line 1: " + big);
    error_init2(3, nullptr, nullptr, nullptr, nullptr);
    std::string amp(3000, '&');
    // Each & becomes five characters, and the text appears in both the link and the body: 2 * 3000
    // * 5 = 30000 on top of the fixed markup.
    EXPECT_EQ(printed("t.c", 0, 0, nullptr, nullptr, amp.c_str()).size(),
              std::string("<HTML>\n<PRE>\n<A HREF=\"editor:t.c:0:0:error:\">\"t.c\", </A>: </PRE>\n</HTML>\n").size() +
                  2 * 3000 * 5);
    error_init2(0, nullptr, nullptr, nullptr, nullptr);
}

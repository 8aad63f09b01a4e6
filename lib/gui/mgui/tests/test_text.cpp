// Texts and command lines: line breaking of dialog messages, the Save writer, the kept X
// options and the shell lines of the Help menu.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "mgui_children.h"
#include "mgui_dialogs.h"
#include "mgui_save.h"
#include "mgui_util.h"
#include "mgui_xargs.h"
#include "wsk_test_dir.h"

TEST(FormatString, Breaks)
{
    struct Case {
        const char *text;
        int width;
        const char *out;
    } cases[] = {
        {"abc def ghi", 5, "abc\ndef\nghi"},
        {"abcdefgh ij", 5, "abcde\nfgh\nij"},
        {"abcde", 5, "abcde\n"},
        {"abc", 5, "abc"},
        {"", 3, ""},
        {"ab\tcd ef", 4, "ab\ncd\nef"},
    };
    // With width 5, "abc def" would need 7 characters, so the blank becomes the break. A word
    // longer than the width is cut: abcdefgh gives abcde and fgh. Text that fills the width
    // exactly gets a newline after it, and a tab breaks like a blank.
    for (const Case &c : cases)
        EXPECT_EQ(format_string(c.text, c.width), c.out) << c.text;
    char out[64] = "unchanged";
    // A null text leaves the caller's buffer as it was, without even emptying it.
    format_string(nullptr, 5, out);
    EXPECT_STREQ(out, "unchanged");
    format_string("abc def ghi", 5, out);
    EXPECT_STREQ(out, "abc\ndef\nghi");
}

namespace {
std::string contents(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    // Copying the stream buffer keeps every newline, which reading line by line would hide; the
    // newlines are what the test compares.
    s << in.rdbuf();
    return s.str();
}
}

TEST(SaveWriter, EndsInExactlyOneNewline)
{
    Wsk_test_dir t("mgui_save");
    const std::pair<const char *, const char *> cases[] = {
        {"line\n", "line\n"}, {"line", "line\n"}, {"a\nb", "a\nb\n"}, {"", ""}, {"a\n\n", "a\n\n"}};
    // A newline is added only when the last character is not one. Empty text stays empty, and two
    // final newlines are not reduced to one.
    for (const auto &[text, written] : cases) {
        const std::string file = t.path("out");
        EXPECT_EQ(save_text(file.c_str(), text), Save_status::written);
        EXPECT_EQ(contents(file), written) << text;
    }
    EXPECT_EQ(save_text(t.path("no/such/dir").c_str(), "x"), Save_status::open_failed);
    // On Linux /dev/full opens normally and fails on writing with ENOSPC, which separates this
    // status from open_failed. With buffered output such an error may surface only at the flush.
    EXPECT_EQ(save_text("/dev/full", "x"), Save_status::short_write);
}

TEST(SaveWriter, CountsCharactersNotBytes)
{
    // In UTF-8 the three leading characters take 2 + 1 + 2 = 5 bytes. The count depends on the
    // process-wide LC_CTYPE, so it is set first and put back to "C" at the end.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_EQ(leading_characters("\xc3\xa9t\xc3\xa9 x", 3), "\xc3\xa9t\xc3\xa9");
    EXPECT_EQ(leading_characters("abc", 10), "abc");
    std::setlocale(LC_CTYPE, "C");
}

namespace {
// The vectors are taken by value to give the char pointers writable storage. That storage ends
// with this call, and the argument list before the toolkit's parsing must be registered ahead of
// the one after it.
void keep(std::vector<std::string> before, std::vector<std::string> after)
{
    std::vector<char *> b, a;
    for (auto &w : before)
        b.push_back(w.data());
    for (auto &w : after)
        a.push_back(w.data());
    init_Xargs(static_cast<int>(b.size()), b.data());
    set_Xargs(static_cast<int>(a.size()), a.data());
}

// The words /bin/sh makes of LINE.
std::vector<std::string> shell_words(const std::string &line)
{
    // printf repeats its format for each argument, so every word the shell makes comes out on a
    // line of its own. A word must therefore hold no newline and must fit the buffer together with
    // its newline and NUL.
    FILE *p = popen(("printf '%s\\n' " + line).c_str(), "r");
    std::vector<std::string> words;
    std::array<char, 4096> buf;
    while (fgets(buf.data(), buf.size(), p)) {
        std::string w(buf.data());
        w.pop_back();
        words.push_back(w);
    }
    pclose(p);
    return words;
}
}

TEST(Xargs, KeepsTheWordsTheToolkitTook)
{
    // Each word left to the program cancels the first equal word of the original line: file goes,
    // then the earlier -fg, and "red -fg red" remains after the program name. Matching in order
    // would have cancelled the later -fg instead.
    keep({"prog", "-fg", "red", "file", "-fg", "red"}, {"prog", "file", "-fg"});
    EXPECT_EQ(gui_xargs().words, (std::vector<std::string>{"prog", "red", "-fg", "red"}));
    keep({"prog", "-xrm", "*a: b", "x"}, {"prog", "x"});
    EXPECT_EQ(gui_xargs().words, (std::vector<std::string>{"prog", "-xrm", "*a: b"}));
}

TEST(Xargs, AliasLinesAreShellWords)
{
    // The blank, the star and the semicolon would each be acted on by a shell if left unquoted,
    // and the blank in the run directory tests the quoting of the paths too.
    keep({"prog", "-xrm", "*font: a b;c", "arg"}, {"prog", "arg"});
    const std::string run = "/opt/my tools/forgebay/bin";
    auto resources = cw_alias_resources("App", run, "C");
    // A wrong count ends the test here, since indexes 0 to 4 are read below.
    ASSERT_EQ(resources.size(), 5u);
    EXPECT_EQ(resources[0].first, "App.executionAlias.startPagewell");
    EXPECT_EQ(shell_words(resources[0].second),
              (std::vector<std::string>{run + "/../../bin/show-forgebay-pagewells", "-xrm", "*font: a b;c"}));
    const char *videos[] = {"FBoverView", "FBbuild", "FBdebug"};
    const char *files[] = {"FBoverview.avx", "FBbuild.avx", "FBdebug.avx"};
    for (int i = 0; i < 3; ++i) {
        // Index 0 holds the pagewell line, so the videos start at 1.
        EXPECT_EQ(resources[i + 1].first, std::string("App.executionAlias.") + videos[i]);
        EXPECT_EQ(shell_words(resources[i + 1].second),
                  (std::vector<std::string>{run + "/../../bin/reelview", "-xrm", "*font: a b;c",
                                            run + "/../lib/locale/C/LC_MESSAGES/" + files[i]}));
    }
    EXPECT_EQ(resources[4], (std::pair<std::string, std::string>{"App*helpVolume", "help"}));
    EXPECT_EQ(shell_words(cw_video_command(run, "C")),
              (std::vector<std::string>{run + "/../../bin/reelview", "-xrm", "*font: a b;c",
                                        run + "/../lib/locale/C/LC_MESSAGES/crewline.overview.avx"}));
}

TEST(Video, CommandPaths)
{
    // Program and document are returned as separate, unquoted strings with their ".." steps left
    // in place.
    Gui_video_command c = gui_video_command("/r/forgebay/bin", "C");
    EXPECT_EQ(c.program, "/r/forgebay/bin/../../bin/reelview");
    EXPECT_EQ(c.document, "/r/forgebay/bin/../lib/locale/C/LC_MESSAGES/crewline.overview.avx");
}

TEST(XpmMessages, EveryFailureStatus)
{
    const std::pair<int, const char *> cases[] = {
        {1, "problem creating pixmap : Xpm color error\n"},
        {-1, "could not create pixmap (/g/x.xpm): Xpm could not open file\n"},
        {-2, "could not create pixmap (/g/x.xpm): Xpm file invalid\n"},
        {-3, "could not create pixmap : not enough memory\n"},
        {-4, "could not create pixmap: Xpm color failed\n"},
        {-5, ""},
    };
    // Only statuses -1 and -2 mention the file name. A status outside the known ones, such as -5,
    // gives an empty text.
    for (const auto &[status, text] : cases)
        EXPECT_EQ(xpm_failure_message(status, "/g/x.xpm"), text) << status;
}

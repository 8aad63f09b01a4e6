/*
 * Runs the pattern engine through compiling, searching, register capture and replacing, mostly
 * from tables of small cases. A pattern is compiled, searched for in a text and then freed; the
 * search returns a length, or -1, and sets the start. The line end character Sr_eol and the
 * registers Sr_assign are globals, so a test that sets Sr_eol puts it back to 0, and registers are
 * read before the next search.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "sr.h"

namespace {

struct Case {
    const char *pattern;
    const char *text;
    char eol;
    int start;   // -1: no match
    int length;
    // Expected register contents by lower-case letter; registers not named here are not checked.
    std::map<char, std::string> registers;
};

std::string show(const Case &c) { return std::string("'") + c.pattern + "' on '" + c.text + "'"; }

}  // namespace

TEST(PatternEngine, Matches)
{
    // Several results are particular to this engine. x{2,4} stops at two, while x{,2} takes all
    // four. A register takes the element just before it, so ab$x holds b and (ab)$x holds ab; $X
    // fills the same register as $x. <2-5> matches the text between offsets 2 and 5, thus length
    // 3, and <~0> is the end of the text. <x> matches what register x holds, so "b-a a-a" first
    // matches at 4.
    const Case cases[] = {
        {"^ab", "abab", 0, 0, 2, {}},
        {"^ab", "xab", 0, -1, 0, {}},
        {"ab", "xxab", 0, 2, 2, {}},
        {"b", "a\nb", '\n', -1, 0, {}},
        {"a\nb", "a\nb", '\n', 0, 3, {}},
        {"[]a]", "x]", 0, 1, 1, {}},
        {"[]a]", "xa", 0, 1, 1, {}},
        {"[a-]", "x-", 0, 1, 1, {}},
        {"[a-]", "xa", 0, 1, 1, {}},
        {"[z-a]", "9q", 0, 1, 1, {}},
        {"[^x]", "x\ny", '\n', -1, 0, {}},
        {"[^x]", "xy", 0, 1, 1, {}},
        {"x{2,4}", "xxxx", 0, 0, 2, {}},
        {"x{4,2}", "xxxx", 0, 0, 4, {}},
        {"x{,2}", "xxxx", 0, 0, 4, {}},
        {"x{3}", "xxxx", 0, 0, 3, {}},
        {"x*", "xxxx", 0, 0, 4, {}},
        {"a.c", "a\nc", '\n', -1, 0, {}},
        {"([^,]*)$f, line ([0-9]+)$l", "main.c, line 12: xx", 0, 0, 15, {{'f', "main.c"}, {'l', "12"}}},
        {"(a|ab)$xc", "abc", 0, 0, 3, {{'x', "ab"}}},
        {"ab$x", "ab", 0, 0, 2, {{'x', "b"}}},
        {"(ab)$X", "ab", 0, 0, 2, {{'x', "ab"}}},
        {"(a)$x-<x>", "b-a a-a", 0, 4, 3, {{'x', "a"}}},
        {"<0>a", "aa", 0, 0, 1, {}},
        {"b<0>", "ab", 0, -1, 0, {}},
        {"b<~0>", "abb", 0, 2, 1, {}},
        {"<2-5>", "abcdefg", 0, 2, 3, {}},
        {"\t", "a\tb", 0, 1, 1, {}},
        {"\\101", "xA", 0, 1, 1, {}},
        {"a\\", "ba", 0, 1, 1, {}},
        {"(x*)*y", "xxy", 0, 0, 3, {}},  // an empty iteration ends the loop
        {"(ab)+", "ababx", 0, 0, 4, {}},
        {"(ab){1,}", "ababx", 0, 0, 2, {}},
    };
    for (const Case &c : cases) {
        // Set before compiling, so that the compiler and the search both see the case's value.
        Sr_eol = c.eol;
        sr_pattern *p = sr_compile(c.pattern);
        ASSERT_NE(p, nullptr) << show(c);
        const char *start = nullptr;
        int len = sr_search(p, c.text, &start);
        if (c.start < 0) {
            EXPECT_EQ(len, -1) << show(c);
        } else {
            EXPECT_EQ(start - c.text, c.start) << show(c);
            EXPECT_EQ(len, c.length) << show(c);
            for (const auto &[reg, text] : c.registers) {
                // The index is the letter's distance from 'a', so only lower-case letters may be
                // used in the table. A null entry is shown as <unset>.
                const char *r = Sr_assign[reg - 'a'];
                EXPECT_EQ(r ? std::string(r) : "<unset>", text) << show(c) << " register " << reg;
            }
        }
        sr_free_re(p);
    }
    Sr_eol = 0;
}

TEST(PatternEngine, CompileErrors)
{
    for (const char *bad : {"", "a|", "|a", "abc$", "*a", "a)", "(a", "[ab", "a{", "a{,}", "a{2", "<x", "<1-", "$1"})
        EXPECT_EQ(sr_compile(bad), nullptr) << "'" << bad << "'";
    EXPECT_EQ(sr_compile(nullptr), nullptr);
    const char *start = nullptr;
    EXPECT_EQ(sr_search(nullptr, "text", &start), -1);

    testing::internal::CaptureStdout();
    // Twenty nested groups are too deep for the parser's stack: it prints the message and returns
    // null but does not exit.
    EXPECT_EQ(sr_compile(std::string(20, '(').append("a").append(20, ')').c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "internal error: SEARCH and REPLACE error - stack overflow\n");
}

TEST(PatternEngine, MessagePatternsOfTheBuildOutputCompile)
{
    // A backslash makes < and ( literal here, since a bare < opens a position or register
    // reference.
    for (const char *p : {"^[ \t]*\\<HTML\\>[ \t]*\n", "^[ \t]*\\</HTML\\>[ \t]*\n",
                          "^\"[^\"]*$f\", line [0-9]+$l:", "^\\([^)]*$p\\)([^:]*:\n)$f", "^:\\([^)]*\\)[^\n]*\n",
                          "^[^:]+: Fatal error.+: [^,]*$f, line [0-9]+$l:",
                          "^[^,]+$f, line [0-9]+$l, char [0-9]+$c:error:",
                          "^[^,]+$f, line [0-9]+$l, char [0-9]+$c:syntax error:",
                          "^[^,]+$f, line [0-9]+$l, char [0-9]+$c:warning:"}) {
        sr_pattern *c = sr_compile(p);
        EXPECT_NE(c, nullptr) << p;
        sr_free_re(c);
    }
    Sr_eol = '\n';
    sr_pattern *p = sr_compile("^\"[^\"]*$f\", line [0-9]+$l:");
    const char *start = nullptr;
    EXPECT_GT(sr_search(p, "\"t.c\", line 7: syntax error\n", &start), 0);
    EXPECT_STREQ(Sr_assign['f' - 'a'], "t.c");
    EXPECT_STREQ(Sr_assign['l' - 'a'], "7");
    sr_free_re(p);
    Sr_eol = 0;
}

TEST(PatternEngine, Replacements)
{
    const char *line = "main.c, line 12: xx";
    sr_pattern *p = sr_compile("([^,]*)$f, line ([0-9]+)$l");
    const char *start = nullptr;
    int len = sr_search(p, line, &start);
    char out[1000];
    ASSERT_EQ(sr_replace(line, start, len, out, "<f>:<l>"), 1);
    EXPECT_STREQ(out, "main.c:12: xx");
    // A marker text: the three refused calls, with a bad register name, an unclosed one and the -1
    // of a failed search, must leave it alone.
    std::strcpy(out, "unchanged");
    EXPECT_EQ(sr_replace(line, start, len, out, "<1>"), 0);
    EXPECT_EQ(sr_replace(line, start, len, out, "<f"), 0);
    EXPECT_EQ(sr_replace(line, start, -1, out, "x"), 0);
    EXPECT_STREQ(out, "unchanged");
    sr_free_re(p);

    char buf[1000] = "xax";
    EXPECT_EQ(sr_srg(buf, "a", "aa"), 1);  // searched on after the text put in
    EXPECT_STREQ(buf, "xaax");
    std::strcpy(buf, "a-b-c");
    EXPECT_EQ(sr_srg(buf, "-", "+"), 2);
    EXPECT_STREQ(buf, "a+b+c");
    std::strcpy(buf, "a-b-c");
    EXPECT_EQ(sr_sr(buf, "-", "+"), 1);
    EXPECT_STREQ(buf, "a+b-c");
    EXPECT_EQ(sr_sr(buf, "q", "+"), 0);
    // A result past the 1000-byte buffer is refused and the text kept.
    std::string big(600, 'a');
    std::strcpy(buf, big.c_str());
    // 600 characters would double to 1200.
    EXPECT_EQ(sr_srg(buf, "a", "bb"), 0);
    EXPECT_EQ(std::string(buf), big);
    // The pointer returned is to the text after the match, not to its start.
    EXPECT_STREQ(sr_s("xaby", "ab"), "y");
    EXPECT_EQ(sr_s("xy", "ab"), nullptr);
    sr_free_assign();
}

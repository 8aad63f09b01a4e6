/*
 * Checks path expansion, the shared string type and the small string helpers against inputs with
 * known results. expanded() turns both outcomes of expand_path() into one string, so a single
 * table can hold successes and failures. The tests change the environment and locale of the whole
 * process: later steps rely on HOME and V as set earlier, and the locale is put back to "C" at the
 * end.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "dynstring.h"
#include "expand_path.h"
#include "strutil.h"

namespace {
std::string expanded(const std::string &path, int size = 1024)
{
    // The filler shows a missing terminator: the result would then end in # signs and fail the
    // comparison.
    std::string out(static_cast<std::size_t>(size), '#');
    if (expand_path(path.c_str(), out.data(), size) != 0)
        return "<fails>";
    return out.c_str();
}
}  // namespace

TEST(ExpandPath, Table)
{
    ::setenv("HOME", "/home/me", 1);
    ::setenv("V", "/val", 1);
    ::unsetenv("U");
    // Looked up, because root's home differs between systems.
    const std::string root_home = ::getpwnam("root")->pw_dir;
    const std::pair<std::string, std::string> cases[] = {
        {"  /a/b  ", "/a/b"},
        {"   ", ""},
        {"~", "/home/me"},
        {"~/", "/home/me/"},
        {"~root/x", root_home + "/x"},
        {"~nosuchuser/x", "/x"},
        {"a~", "a~"},
        {"$V", "/val/"},
        {"$V/x", "/val//x"},
        {"${V}x", "/val/x"},
        {"${V-x", "/val/x"},
        {"$U/x", "$U/x"},
        {"${U}", "$U"},
        {"$", "$"},
        {"${}", "$"},
        {"'$V'", "'$V'"},
        {"\"$V\"", "\"$V\""},
        {"'$V", "'/val/"},
        {"\\$V/x", "\\$V/x"},
    };
    for (const auto &[path, want] : cases)
        EXPECT_EQ(expanded(path), want) << path;

    // With HOME unset the password database gives the home directory.
    ::unsetenv("HOME");
    EXPECT_EQ(expanded("~"), ::getpwuid(::getuid())->pw_dir);
    ::setenv("HOME", "/home/me", 1);

    // Capacity: at most size - 2 bytes, the last byte never written.
    std::string fits(8, 'a'), too_long(9, 'a');
    // Eight bytes are the most that fit: 10 - 2 = 8.
    EXPECT_EQ(expanded(fits, 10), fits);
    char out[10];
    // A marker in the last byte; it must survive the refused call below.
    out[9] = 'Z';
    EXPECT_EQ(expand_path(too_long.c_str(), out, 10), -1);
    EXPECT_EQ(out[9], 'Z');
    std::string big(2000, 'b');
    EXPECT_EQ(expanded(big, 2048), big);
    // The text is "/val//x", seven characters, so the length counts one more.
    EXPECT_EQ(expand_path_length("$V/x"), 8);
    // Names longer than their buffer are refused.
    EXPECT_EQ(expanded("$" + std::string(1100, 'N')), "<fails>");
    EXPECT_EQ(expanded("~" + std::string(1100, 'n') + "/x"), "<fails>");
}

TEST(Dynstring, SharingIndexAndStreams)
{
    dynstring a("abc");
    dynstring b(a);
    // Changing the copy must leave the string it was made from alone.
    b += "d";
    EXPECT_STREQ(a.text(), "abc");
    EXPECT_STREQ(b.text(), "abcd");
    dynstring c = a + b;
    EXPECT_STREQ(c.text(), "abcabcd");
    // The index equal to the length reads the terminator; one further, or below zero, ends the
    // process.
    EXPECT_EQ(a[3], '\0');
    EXPECT_EQ(dynstring()[0], '\0');
    // The statement runs in a child process, so its exit does not stop the tests.
    EXPECT_EXIT(a[-1], testing::ExitedWithCode(1), "index out of range");
    EXPECT_EXIT(a[4], testing::ExitedWithCode(1), "index out of range");
    std::ostringstream os;
    os << a;
    EXPECT_EQ(os.str(), "abc [3]\n");
    std::istringstream is(std::string(3000, 'w') + " next");
    dynstring word;
    is >> word;
    EXPECT_EQ(word.length(), 3000);
    // The argument points into the string's own text, so releasing that text before copying would
    // break this.
    a = a.text();  // assignment of its own text
    EXPECT_STREQ(a.text(), "abc");
    char *part = sub(&c, 3, 4);
    EXPECT_STREQ(part, "abcd");
    std::free(part);
    EXPECT_EQ(static_cast<char *>(sub(&c, 0, 0)), nullptr);
}

TEST(StringFunctions, Table)
{
    struct Order {
        const char *path, *want;
    };
    for (const Order &o : {Order{"/a/b", "b in /a"}, Order{"/b", "b in /"}, Order{"/", "/"}, Order{"a/", nullptr},
                           Order{"a", nullptr}}) {
        char *r = basenameFirstOrder(o.path);
        EXPECT_EQ(r ? std::string(r) : "<null>", o.want ? o.want : "<null>") << o.path;
        std::free(r);
    }
    // Entities are decoded once: the "&lt;" that comes out of "&amp;lt;" is not decoded again.
    char *t = HTMLtoText("&amp;lt; &quot;x&quot; &gt;");
    EXPECT_STREQ(t, "&lt; \"x\" >");
    std::free(t);
    EXPECT_EQ(HTMLtoText(nullptr), nullptr);
    // Bytes are added up as signed values, so 0xff counts as -1.
    EXPECT_EQ(strhash("\xff"), -1);
    EXPECT_EQ(strhash("ab"), 97 + 98);
    char blanks[] = "   ";
    EXPECT_EQ(removeWhitespace(blanks), nullptr);
    char padded[] = "  x y \t";
    EXPECT_STREQ(removeWhitespace(padded), "x y");
    char quoted[32];
    quoteStringDblQuote("say \"hi\"", quoted);
    EXPECT_STREQ(quoted, "say \\\"hi\\\"");

    EXPECT_EQ(mbstrlen("h\xc3\xa9llo"), 6);  // C locale: bytes
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    EXPECT_EQ(mbstrlen("h\xc3\xa9llo"), 5);
    // Two characters, then three bytes: 2 + 3 = 5.
    EXPECT_EQ(mbstrlen("ab\xff\xc3\xa9"), 5);  // from the bad byte on, bytes count
    quoteStringDblQuote("\xc3\xa9\"", quoted);
    EXPECT_STREQ(quoted, "\xc3\xa9\\\"");
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(mbstrlen(nullptr), 0);
}

// The preprocessor in compile mode: the token lists lx_gettokens hands to the front end (one per
// logical line, whitespace and newlines included, with their lines), and the directive callback.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"
#include "mpass/mpass.h"
#include "mpass/token.h"

namespace {
// The comma operator drops the result of the setup call and yields true, so the setup runs while
// this constant is initialized and not inside a test.
const bool set_up = (cpass_diag_setup(), true);

struct Tok {
    unsigned short kind;
    std::string text;
    long line;
    bool operator==(const Tok &o) const { return kind == o.kind && text == o.text && line == o.line; }
};

std::ostream &operator<<(std::ostream &os, const Tok &t)
{
    return os << std::hex << "0x" << t.kind << std::dec << " '" << t.text << "' @" << t.line;
}

using List = std::vector<Tok>;

// Takes exactly length characters, without looking for a terminating zero, and owns the text, so
// the result does not depend on what later happens to the tokens. A null list gives an empty List.
List copy(const tk_token *t)
{
    List v;
    for (; t; t = t->next)
        v.push_back({t->kind, std::string(t->text, static_cast<std::size_t>(t->length)), t->line});
    return v;
}

struct Call {
    int code;
    bool null;
    List tokens;
};
std::vector<Call> calls;

int record(int code, tk_token *tokens)
{
    calls.push_back({code, tokens == nullptr, copy(tokens)});
    return 0;
}

struct Result {
    std::vector<List> lists;
    std::string err;
};

// SOURCE in a temporary file of its own, removed with the object.
struct Source_file {
    char path[32] = "/tmp/pp_compile_XXXXXX";
    // mkstemp replaces the six X in place, so path must be a writable array and holds the real
    // name afterwards.
    explicit Source_file(const std::string &source)
    {
        int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, source.data(), source.size()), static_cast<ssize_t>(source.size()));
        close(fd);
    }
    ~Source_file() { unlink(path); }
};

// Old callbacks are dropped first, then come initialization, options, source name and one list per
// call until null. capture is false for a run that is expected to exit, because EXPECT_EXIT has to
// see the message on stderr itself.
Result compile_file(const char *path, std::vector<const char *> opts, bool capture)
{
    calls.clear();
    if (capture)
        testing::internal::CaptureStderr();
    pp_init("cpass", record);
    // "-Xa" becomes option X with the argument "a"; "-B" has nothing after its letter and passes
    // null.
    for (const char *o : opts)
        pp_opt(o[1], o[2] ? o + 2 : nullptr);
    pp_opt(-1, path);
    pp_opt(-1, nullptr);
    Result r;
    while (tk_token *list = lx_gettokens())
        r.lists.push_back(copy(list));
    if (capture)
        r.err = testing::internal::GetCapturedStderr();
    return r;
}

Result compile(const std::string &source, std::vector<const char *> opts = {"-Xa"})
{
    Source_file file(source);
    return compile_file(file.path, opts, true);
}

const unsigned short W = tk_ws, I = tk_id;
}

TEST(Compile, OneListPerLogicalLine)
{
    ASSERT_TRUE(set_up);
    Result r = compile("int x;\n\n  y\n");
    ASSERT_EQ(r.lists.size(), 3u);
    EXPECT_EQ(r.lists[0], (List{{I, "int", 1}, {W, " ", 1}, {I, "x", 1}, {tk_semi, ";", 1}, {W, "\n", 1}}));
    EXPECT_EQ(r.lists[1], (List{{W, "\n", 2}}));
    EXPECT_EQ(r.lists[2], (List{{W, "  ", 3}, {I, "y", 3}, {W, "\n", 3}}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fl_numerrors(), 0);
}

TEST(Compile, ContinuedLinesKeepPhysicalLines)
{
    // Lines 1-9 are blank; line 10 ends in a backslash.
    Result r = compile(std::string(9, '\n') + "a = \\\nb;\nc\n");
    ASSERT_EQ(r.lists.size(), 11u);
    EXPECT_EQ(r.lists[9], (List{{I, "a", 10}, {W, " ", 10}, {tk_assign, "=", 10}, {W, " ", 10},
                                {I, "b", 11}, {tk_semi, ";", 11}, {W, "\n", 11}}));
    EXPECT_EQ(r.lists[10], (List{{I, "c", 12}, {W, "\n", 12}}));
}

TEST(Compile, SpliceInsideAToken)
{
    Result r = compile("ab\\\ncd ef\n");
    ASSERT_EQ(r.lists.size(), 1u);
    EXPECT_EQ(r.lists[0], (List{{I, "abcd", 2}, {W, " ", 2}, {I, "ef", 2}, {W, "\n", 2}}));
}

TEST(Compile, CommentOverSeveralLines)
{
    Result r = compile("x /* a\nb */ y\nz\n");
    ASSERT_EQ(r.lists.size(), 2u);
    // The newline inside the comment does not end the list. The comment is a single whitespace
    // token with its raw text, numbered by its last line.
    EXPECT_EQ(r.lists[0], (List{{I, "x", 1}, {W, " ", 1}, {W, "/* a\nb */", 2}, {W, " ", 2},
                                {I, "y", 2}, {W, "\n", 2}}));
    EXPECT_EQ(r.lists[1], (List{{I, "z", 3}, {W, "\n", 3}}));
}

TEST(Compile, LineCommentAndDirectiveAfterBlanks)
{
    Result r = compile("a // c\n  %: pragma p\n  b\n", {"-Xa", "-B"});
    ASSERT_EQ(r.lists.size(), 2u);
    EXPECT_EQ(r.lists[0], (List{{I, "a", 1}, {W, " ", 1}, {W, "// c\n", 1}}));
    EXPECT_EQ(r.lists[1], (List{{W, "  ", 3}, {I, "b", 3}, {W, "\n", 3}}));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, 3);
    EXPECT_EQ(calls[0].tokens, (List{{I, "p", 2}, {W, "\n", 2}}));
}

TEST(Compile, TrigraphsAndMissingNewline)
{
    Result r = compile("a?" "?(1?" "?)", {"-Xc"});
    ASSERT_EQ(r.lists.size(), 1u);
    EXPECT_EQ(r.lists[0], (List{{I, "a", 1}, {tk_lbrack, "[", 1}, {tk_int, "1", 1},
                                {tk_rbrack, "]", 1}, {W, "\n", 1}}));
    EXPECT_NE(r.err.find("line 1: warning: newline not last character in file"), std::string::npos);
}

TEST(Compile, DirectiveCallbacks)
{
    Result r = compile("#ident \"v\"\n#file \"n\"\n#pragma a  b\n#pragma\n# pragma ident \"w\"\nx\n");
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].code, 0);
    EXPECT_EQ(calls[0].tokens, (List{{tk_string, "\"v\"", 1}}));
    EXPECT_EQ(calls[1].code, 1);
    EXPECT_EQ(calls[1].tokens, (List{{tk_string, "\"n\"", 2}}));
    EXPECT_EQ(calls[2].code, 3);
    EXPECT_EQ(calls[2].tokens, (List{{I, "a", 3}, {W, "  ", 3}, {I, "b", 3}, {W, "\n", 3}}));
    EXPECT_EQ(calls[3].code, 3);
    EXPECT_TRUE(calls[3].null);
    EXPECT_EQ(calls[4].code, 0);
    EXPECT_EQ(calls[4].tokens, (List{{tk_string, "\"w\"", 5}}));
    // Directive lines give no list.
    ASSERT_EQ(r.lists.size(), 1u);
    EXPECT_EQ(r.lists[0], (List{{I, "x", 6}, {W, "\n", 6}}));
    EXPECT_EQ(r.err, "");
}

TEST(Compile, DirectiveErrorsGiveNoCallback)
{
    Result r = compile("#ident v\n#file\n#foo\n#\n");
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(r.lists.empty());
    // The lone # is a valid null directive, so four lines give three errors.
    EXPECT_EQ(fl_numerrors(), 3);
}

TEST(Compile, LongSourceThroughTheBuffer)
{
    // Far more than the buffer: data is moved down, lines stay whole and numbered.
    std::string src;
    // A line has 11 tokens, spaces and newline included: index 2 is the name, 6 the number and 9
    // the comment.
    for (int i = 1; i <= 20000; ++i)
        src += "int v" + std::to_string(i) + " = " + std::to_string(i) + "; /* c */\n";
    Result r = compile(src);
    ASSERT_EQ(r.lists.size(), 20000u);
    for (int i : {0, 4095, 12345, 19999}) {
        const List &l = r.lists[static_cast<std::size_t>(i)];
        ASSERT_EQ(l.size(), 11u);
        EXPECT_EQ(l[2].text, "v" + std::to_string(i + 1));
        EXPECT_EQ(l[6].text, std::to_string(i + 1));
        EXPECT_EQ(l[9].text, "/* c */");
        EXPECT_EQ(l[2].line, i + 1);
    }
}

TEST(Compile, ErrorEndsTheRun)
{
    // The file is made before EXPECT_EXIT, so the parent process removes it; the child exits
    // without running the destructors of locals.
    Source_file file("int a;\n#error Stop  here\n");
    EXPECT_EXIT(compile_file(file.path, {"-Xa"}, false), testing::ExitedWithCode(2),
                "\"/tmp/pp_compile_.*\", line 2: #error: Stop  here\n");
}

TEST(Compile, LineLongerThanTheBuffer)
{
    std::string line = "x";
    for (int i = 0; i < 30000; ++i)
        line += " + a" + std::to_string(i);
    Result r = compile("first\n" + line + "\nlast\n");
    ASSERT_EQ(r.lists.size(), 3u);
    // One token for x, four for each " + aN" (space, plus, space, name) and one for the newline:
    // 120002.
    EXPECT_EQ(r.lists[1].size(), 1u + 4u * 30000u + 1u);
    EXPECT_EQ(r.lists[1].back(), (Tok{W, "\n", 2}));
    EXPECT_EQ(r.lists[1][r.lists[1].size() - 2], (Tok{I, "a29999", 2}));
    EXPECT_EQ(r.lists[2], (List{{I, "last", 3}, {W, "\n", 3}}));
}

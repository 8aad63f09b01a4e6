// tk_tokenize: kinds of numbers, identifiers, punctuators, literals, comments and newlines under
// the -X modes; tk_bool; the pool's list operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "mpass/mpass.h"
#include "mpass/pp.h"
#include "mpass/token.h"

namespace {
// The comma expression runs cpass_diag_setup() during static initialisation, before main() starts
// a test, and leaves true for the tests to assert on.
const bool set_up = (cpass_diag_setup(), true);

struct Tok {
    unsigned short kind;
    std::string text;
    bool operator==(const Tok &o) const { return kind == o.kind && text == o.text; }
};

std::ostream &operator<<(std::ostream &os, const Tok &t)
{
    // The stream keeps std::hex once set, so std::dec puts it back before anything else is
    // printed. gtest uses this operator to show the tokens of a failed comparison.
    return os << std::hex << "0x" << t.kind << std::dec << " '" << t.text << "'";
}

// Sets up the preprocessor afresh with pp_init and then applies the options, so it has to run
// before the test tokenizes. A null MODE passes no -X option at all.
void start(const char *mode, bool slashslash = false)
{
    pp_init("cpass", nullptr);
    if (mode)
        pp_opt('X', mode);
    if (slashslash)
        pp_opt('B', nullptr);
}

// Copies kind and text out of the list before tk_rml gives the tokens back, so the result stays
// valid afterwards. A token's text is bounded by its length, not by a NUL, hence the two-argument
// string.
std::vector<Tok> tokens(const char *text)
{
    std::vector<Tok> v;
    tk_token *list = tk_tokenize(text);
    for (tk_token *t = list; t; t = t->next)
        v.push_back({t->kind, std::string(t->text, static_cast<std::size_t>(t->length))});
    tk_rml(list);
    return v;
}
}

struct TokCase {
    const char *mode;  // -X letter
    const char *text;
    std::vector<Tok> want;
};

class Tokenize : public testing::TestWithParam<TokCase> {};

TEST_P(Tokenize, Kinds)
{
    ASSERT_TRUE(set_up);
    const TokCase &c = GetParam();
    start(c.mode);
    EXPECT_EQ(tokens(c.text), c.want) << c.text << " under -X" << c.mode;
}

// A number is scanned whole and classed afterwards, so a bad one is a single tk_invalid and not a
// valid prefix plus a rest. In "0x1e+2" the sign after the e belongs to the token, while in "1-2"
// the minus follows a digit and splits it into three. The mode decides the doubtful cases: "08" is
// tk_int only under t, and "1LL" is tk_int under a but invalid under c.
INSTANTIATE_TEST_SUITE_P(Numbers, Tokenize, testing::Values(
    TokCase{"a", "08", {{tk_invalid, "08"}}},
    TokCase{"c", "09", {{tk_invalid, "09"}}},
    TokCase{"t", "08", {{tk_int, "08"}}},
    TokCase{"a", "010", {{tk_int, "010"}}},
    TokCase{"a", "1e", {{tk_invalid, "1e"}}},
    TokCase{"a", "1e+", {{tk_invalid, "1e+"}}},
    TokCase{"a", "1e+5", {{tk_float, "1e+5"}}},
    TokCase{"a", "1.5f", {{tk_float, "1.5f"}}},
    TokCase{"a", ".5L", {{tk_float, ".5L"}}},
    TokCase{"a", "1LL", {{tk_int, "1LL"}}},
    TokCase{"c", "1LL", {{tk_invalid, "1LL"}}},
    TokCase{"c", "1ull", {{tk_invalid, "1ull"}}},
    TokCase{"a", "10uL", {{tk_int, "10uL"}}},
    TokCase{"a", "10LU", {{tk_int, "10LU"}}},
    TokCase{"a", "10lul", {{tk_invalid, "10lul"}}},
    TokCase{"a", "0x1F", {{tk_int, "0x1F"}}},
    TokCase{"a", "0x", {{tk_invalid, "0x"}}},
    TokCase{"a", "0x1e+2", {{tk_invalid, "0x1e+2"}}},
    TokCase{"a", "1.2.3", {{tk_invalid, "1.2.3"}}},
    TokCase{"a", "123abc", {{tk_invalid, "123abc"}}},
    TokCase{"a", "1-2", {{tk_int, "1"}, {tk_minus, "-"}, {tk_int, "2"}}}));

// Under t and s the dollar is a letter of the name; under a and c it is a token of its own and the
// name starts after it.
INSTANTIATE_TEST_SUITE_P(Names, Tokenize, testing::Values(
    TokCase{"t", "$x", {{tk_id, "$x"}}},
    TokCase{"s", "$x", {{tk_id, "$x"}}},
    TokCase{"a", "$x", {{tk_dollar, "$"}, {tk_id, "x"}}},
    TokCase{"c", "$x", {{tk_dollar, "$"}, {tk_id, "x"}}},
    TokCase{"a", "_a1 b", {{tk_id, "_a1"}, {tk_ws, " "}, {tk_id, "b"}}},
    TokCase{"a", "@`\\", {{tk_other, "@"}, {tk_other, "`"}, {tk_other, "\\"}}}));

// A digraph takes the kind of the punctuator it stands for but keeps its own spelling, so "<%" is
// a tk_lbrace with the text "<%". The longest match wins, yet two dots fall short of an ellipsis
// and stay two tk_dot.
INSTANTIATE_TEST_SUITE_P(Punctuators, Tokenize, testing::Values(
    TokCase{"a", "%:%:", {{tk_sharps, "%:%:"}}},
    TokCase{"a", "<%", {{tk_lbrace, "<%"}}},
    TokCase{"a", "<: :> %> %:", {{tk_lbrack, "<:"}, {tk_ws, " "}, {tk_rbrack, ":>"}, {tk_ws, " "},
                                  {tk_rbrace, "%>"}, {tk_ws, " "}, {tk_sharp, "%:"}}},
    TokCase{"a", "a##b", {{tk_id, "a"}, {tk_sharps, "##"}, {tk_id, "b"}}},
    TokCase{"a", "<<=>>=...", {{tk_lshifteq, "<<="}, {tk_rshifteq, ">>="}, {tk_ellipsis, "..."}}},
    TokCase{"a", "a->b..", {{tk_id, "a"}, {tk_arrow, "->"}, {tk_id, "b"}, {tk_dot, "."}, {tk_dot, "."}}},
    TokCase{"a", "<x.h>", {{tk_lt, "<"}, {tk_id, "x"}, {tk_dot, "."}, {tk_id, "h"}, {tk_gt, ">"}}}));

// Comments and newlines count as tk_ws. A quote left open swallows the rest of the text, newline
// included, as one tk_invalid. Without the B option "//" is just two divisions.
INSTANTIATE_TEST_SUITE_P(Literals, Tokenize, testing::Values(
    TokCase{"a", "'a' L'b'", {{tk_char, "'a'"}, {tk_ws, " "}, {tk_char, "L'b'"}}},
    TokCase{"a", "\"s\\\"t\" L\"w\"", {{tk_string, "\"s\\\"t\""}, {tk_ws, " "}, {tk_wstring, "L\"w\""}}},
    TokCase{"a", "x 'ab c", {{tk_id, "x"}, {tk_ws, " "}, {tk_invalid, "'ab c"}}},
    TokCase{"a", "\"open\nmore", {{tk_invalid, "\"open\nmore"}}},
    TokCase{"a", "a\nb", {{tk_id, "a"}, {tk_ws, "\n"}, {tk_id, "b"}}},
    TokCase{"a", "a/* c */b", {{tk_id, "a"}, {tk_ws, "/* c */"}, {tk_id, "b"}}},
    TokCase{"a", "a//c", {{tk_id, "a"}, {tk_div, "/"}, {tk_div, "/"}, {tk_id, "c"}}},
    TokCase{"a", "", {}}));

// The comment ends before its newline, which stays a separate tk_ws.
TEST(Tokenize, SlashSlashUnderB)
{
    start("a", true);
    EXPECT_EQ(tokens("a // c\nb"), (std::vector<Tok>{{tk_id, "a"}, {tk_ws, " "}, {tk_ws, "// c"},
                                                     {tk_ws, "\n"}, {tk_id, "b"}}));
}

TEST(Tokenize, EmptyTextIsNull)
{
    start("a");
    EXPECT_EQ(tk_tokenize(""), nullptr);
}

TEST(Tokens, Bool)
{
    start("a");
    // Any nonzero value becomes "1", so 42 doesn't show up in the text.
    tk_token *f = tk_bool(0), *t = tk_bool(42);
    EXPECT_EQ(std::string(f->text, f->length), "0");
    EXPECT_EQ(std::string(t->text, t->length), "1");
    EXPECT_EQ(f->kind, tk_int);
    EXPECT_EQ(f->next, nullptr);
    EXPECT_EQ(f->line, 0);
    tk_rm(f);
    tk_rm(t);
}

TEST(Tokens, PoolReturnsEveryToken)
{
    start("a");
    // The counts below are relative to this one, so tokens already in use don't disturb them.
    long before = tk_inuse();
    tk_token *list = tk_tokenize("a b c d e f");
    // Six names and the five blanks between them make 11 tokens.
    EXPECT_EQ(tk_inuse(), before + 11);
    EXPECT_EQ(tk_lenl(list), 11);
    tk_token *copy = tk_cpl(list);
    // tk_rmto stops short of the token it is given, so "b" survives as the new head.
    tk_token *rest = tk_rmws(tk_rmto(copy, copy->next->next));  // drops "a" and " "
    EXPECT_TRUE(tk_is(rest, "b"));
    tk_rml(rest);
    // Folds all 11 tokens into the head; the others go back to the pool, which is why a single
    // tk_rm restores the count.
    tk_merge(list, tk_eol(list), tk_lenl(list));
    EXPECT_EQ(std::string(list->text, list->length), "a b c d e f");
    EXPECT_EQ(list->next, nullptr);
    tk_rm(list);
    EXPECT_EQ(tk_inuse(), before);
    // More than the first block: the pool grows.
    std::string many;
    for (int i = 0; i < 1500; ++i)
        many += "x ";
    tk_token *big = tk_tokenize(many.c_str());
    EXPECT_EQ(tk_inuse(), before + 3000);
    tk_rml(big);
    EXPECT_EQ(tk_inuse(), before);
}

TEST(Tokens, AdjustFollowsMovedText)
{
    start("a");
    char text[] = "ab cd";
    tk_token *list = tk_tokenize(text);
    for (tk_token *t = list; t; t = t->next)
        t->browser = 0;  // as if they lay in the input buffer
    char moved[] = "ab cd";
    // The length leaves out the closing NUL, and the last argument is the distance moved. "cd" is
    // the third token and starts at offset 3, so it must now point to moved + 3.
    adjust_tokens(text, sizeof text - 1, moved - text);
    EXPECT_EQ(list->next->next->text, moved + 3);
    tk_rml(list);
}

// The #if evaluator on token lists: values on 32-bit words, signedness, short-circuit, the
// syntax errors and the quotient of the most negative value by -1.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "driver.h"
#include "mpass/ifexpr.h"
#include "mpass/mpass.h"
#include "mpass/token.h"
#include "options.h"

namespace {
const bool set_up = (cpass_diag_setup(), true);

struct Eval {
    std::uint32_t value;
    std::string err;
};

// The list still belongs to the caller after xp_eval, so it is given back here. A new pp_init and
// mode for each call keep one expression from depending on the options of the one before.
Eval eval(const char *text, const char *mode = "a")
{
    pp_init("cpass", nullptr);
    pp_opt('X', mode);
    testing::internal::CaptureStderr();
    tk_token *list = tk_tokenize(text);
    std::uint32_t v = xp_eval(list);
    tk_rml(list);
    return {v, testing::internal::GetCapturedStderr()};
}

struct Case {
    const char *expr;
    // Signed results are listed as their 32-bit pattern: -7 / 2 is -3, written 0xFFFFFFFD, while
    // -7u is 4294967289 and halves to 0x7FFFFFFC.
    std::uint32_t value;
    const char *message;  // a part of standard error, "" for none
};

// Shift counts wrap at 32: 1 << 32 shifts by 0 and 1 << -1 by 31. A conditional is unsigned if
// either branch is, even the one not chosen, so (1 ? -1 : 0u) > 0 holds. Operands skipped by &&,
// || or ?: must not warn about division by 0.
const Case cases[] = {
    {"1 + 2 * 3", 7, ""},
    {"(1 + 2) * 3", 9, ""},
    {"10 - 4 - 3", 3, ""},
    {"100 / 10 / 5", 2, ""},
    {"-7 / 2", 0xFFFFFFFDu, ""},
    {"-7 % 2", 0xFFFFFFFFu, ""},
    {"-7u / 2", 0x7FFFFFFCu, ""},
    // Two's complement words: nothing overflows, nothing traps.
    {"(-2147483647 - 1) / -1", 0x80000000u, ""},
    {"(-2147483647 - 1) % -1", 0, ""},
    {"(-2147483647 - 1) / -1 < 0", 1, ""},
    {"-2147483648 / -1", 0, ""},  // 2147483648 is unsigned
    {"2147483647 + 1", 0x80000000u, ""},
    {"2147483647 + 1 < 0", 1, ""},
    {"65536 * 65536", 0, ""},
    {"-1 >> 28", 0xFFFFFFFFu, ""},
    {"-1u >> 28", 15, ""},
    {"1 << 32", 1, ""},
    {"1 << -1", 0x80000000u, ""},
    {"4294967295", 0xFFFFFFFFu, ""},
    {"99999999999", 0xFFFFFFFFu, ""},
    {"0xFFFFFFFFF", 0xFFFFFFFFu, ""},
    {"0777", 511, ""},
    {"10UL == 10", 1, ""},
    {"-1 < 0u", 0, ""},
    {"-1 < 0", 1, ""},
    {"1 ? -1 : 0u", 0xFFFFFFFFu, ""},
    {"(1 ? -1 : 0u) > 0", 1, ""},
    {"(0 ? 0u : -1) > 0", 1, ""},
    {"1 ? 2 : 3 ? 4 : 5", 2, ""},
    {"0 ? 2 : 0 ? 4 : 5", 5, ""},
    {"0 ? 2 : 1 ? 4 : 5", 4, ""},
    {"1 ? 0 ? 6 : 7 : 8", 7, ""},
    {"1 || 2 ? 3 : 4", 3, ""},
    {"5 && 6", 1, ""},
    {"0 || 0", 0, ""},
    {"!0 + !7", 1, ""},
    {"~0u", 0xFFFFFFFFu, ""},
    {"undefined_name + 2", 2, ""},
    {"'a'", 97, ""},
    {"'\\377'", 0xFFFFFFFFu, ""},
    {"'ab'", 0x6162, "more than one character honored in character constant: 'ab'"},
    {"'abcd'", 0x61626364, "more than one character"},
    {"'\\x7f'", 127, ""},
    {"'\\x41\\102'", 0x4142, "more than one character"},
    {"1 / 0", 0, "warning: division by 0"},
    {"1 % 0", 0, "warning: modulus by 0"},
    {"0 && 1 / 0", 0, ""},
    {"1 || 1 % 0", 1, ""},
    {"0 ? 1 / 0 : 2", 2, ""},
    {"1 ? 2 : 1 / 0", 2, ""},
    // Syntax errors: the value 1.
    {"(1", 1, "mismatched parentheses"},
    {"0)", 1, "mismatched parentheses"},
    {"0 0", 1, "missing operator"},
    {"0 ? 0", 1, "mismatched \"?\" and \":\""},
    {"0 : 0", 1, "mismatched \"?\" and \":\""},
    {")", 1, "unexpected \")\""},
    {"0 (", 1, "unexpected \"(\""},
    {"/ 0", 1, "missing operand"},
    {"0 ~", 1, "unexpected unary operation"},
    {"0 -", 1, "number expected"},
    {"\"s\"", 1, "token not allowed in directive: \"s\""},
    {"0 = 0", 1, "token not allowed in directive: ="},
};

class Values : public testing::TestWithParam<Case> {};
}

TEST_P(Values, Evaluate)
{
    ASSERT_TRUE(set_up);
    const Case &c = GetParam();
    Eval e = eval(c.expr);
    EXPECT_EQ(e.value, c.value) << c.expr;
    // A row without a message demands complete silence, which is what proves that a skipped 1 / 0
    // was not reported.
    if (*c.message)
        EXPECT_NE(e.err.find(c.message), std::string::npos) << c.expr << ": " << e.err;
    else
        EXPECT_EQ(e.err, "") << c.expr;
}

INSTANTIATE_TEST_SUITE_P(IfExpr, Values, testing::ValuesIn(cases));

TEST(IfExpr, PlainCharactersUnsigned)
{
    // The flag is global and goes back to 1 before the check, since the table expects '\377' to be
    // sign-extended to 0xFFFFFFFF. With unsigned characters the same constant is 255.
    char_is_signed = 0;
    Eval e = eval("'\\377'");
    char_is_signed = 1;
    EXPECT_EQ(e.value, 255u);
}

TEST(IfExpr, OctalDigitsUnderTransition)
{
    transition_flag = 1;
    // The digits 8 and 9 are reported yet still counted in base 8: 8 * 8 + 9 = 73. The flag and
    // the mode "t" are both set for this run.
    Eval e = eval("089", "t");
    transition_flag = 0;
    EXPECT_EQ(e.value, 73u);
    EXPECT_NE(e.err.find("bad octal digit: '8'"), std::string::npos);
    EXPECT_NE(e.err.find("bad octal digit: '9'"), std::string::npos);
}

TEST(IfExpr, DeepNesting)
{
    // All 5000 parentheses are open at once when the 1 is reached, so the evaluator must hold that
    // depth without failing.
    std::string text(5000, '(');
    text += "1";
    text += std::string(5000, ')');
    EXPECT_EQ(eval(text.c_str()).value, 1u);
}

// Constant chains: elements, containment, folding one operation and evaluating expressions.
#include <cmath>
#include <optional>
#include <vector>

#include "lint_test_env.h"
#include "lnchain.h"
#include "lsym.h"
#include "opst.h"
#include "sym.h"

namespace {
// The tests build constants, chains and reference records by hand, so they need no source file.
class Chains : public LintTest {
protected:
    // The bool in a Con tells which value counts: false for the integer, true for the floating
    // one.
    static Con i(std::int64_t v, Type t = TY_INT) { return Con{t, false, v, 0}; }
    static Con d(long double v) { return Con{TY_DOUBLE, true, 0, v}; }
    // Values go in through add_chain_con, which drops duplicates, so the chain can be shorter than
    // the list.
    static Chain chain(std::vector<Con> values)
    {
        Chain c;
        for (const Con &v : values)
            add_chain_con(c, v);
        return c;
    }
    // Containment both ways means the same set of constants, whatever their order.
    static bool same(const Chain &a, const Chain &b) { return check_chain_con(a, b) && check_chain_con(b, a); }
    static Ref rec(int kind, long operand, Type t = TY_INT)
    {
        Ref r;
        r.kind = kind;
        r.operand = operand;
        r.type = t;
        return r;
    }
};

TEST_F(Chains, Elements)
{
    Chain c = chain({i(1), i(1), i(1, TY_LONG)});
    EXPECT_EQ(c.size(), 2u) << "the same value under two types is two elements";
    Chain nan = chain({d(NAN), d(NAN)});
    EXPECT_EQ(nan.size(), 2u) << "a NaN is never equal";
    EXPECT_TRUE(check_chain_con(Chain{}, c)) << "the empty chain is contained in anything";
    EXPECT_TRUE(check_chain_con(chain({i(1)}), c));
    EXPECT_FALSE(check_chain_con(chain({i(2)}), c));
}

TEST_F(Chains, FoldingOneOperation)
{
    // An empty left operand marks a unary operation and reaches fold_exp as a null pointer. A
    // comparison of an int with a double folds to an int, while a sum of type double is not
    // folded.
    struct Case {
        const char *what;
        std::optional<Con> left;
        int op;
        Type type;
        Con right;
        std::optional<Con> result;  // none: not folded
    } cases[] = {
        {"1 + 2", i(1), PLUS, TY_INT, i(2), i(3)},
        {"overflowing sum", i(2147483647), PLUS, TY_INT, i(1), std::nullopt},
        {"1 < 2.5", i(1), LT, TY_INT, d(2.5L), i(1)},
        {"1 + 2.5", i(1), PLUS, TY_DOUBLE, d(2.5L), std::nullopt},
        {"1 / 0", i(1), DIV, TY_INT, i(0), std::nullopt},
        {"x++ as a sum", i(4), INCR, TY_INT, i(1), i(5)},
        {"(int)3.5", std::nullopt, CONV, TY_INT, d(3.5L), i(3)},
        {"-5", std::nullopt, UNARY_MINUS, TY_INT, i(5), i(-5)},
        {"not foldable", i(1), ASSIGN, TY_INT, i(2), std::nullopt},
    };
    for (const Case &c : cases) {
        Chain out;
        bool folded = fold_exp(out, c.left ? &*c.left : nullptr, c.op, c.type, c.right);
        ASSERT_EQ(folded, c.result.has_value()) << c.what;
        if (c.result)
            EXPECT_TRUE(same(out, Chain{*c.result})) << c.what;
        else
            EXPECT_TRUE(out.empty()) << c.what;
    }
}

TEST_F(Chains, Expressions)
{
    int a = new_sy(st_lookup("a")), b = new_sy(st_lookup("b"));
    std::optional<Chain> a_values, b_values;
    // The values are captured by reference, so the test can change them between calls and keep the
    // same reader.
    Var_chain vars = [&](int sym) { return sym == a ? a_values : sym == b ? b_values : std::nullopt; };
    // Records stand in postfix order, operands before their operator, so index 2 is the root of
    // the sum.
    std::vector<Ref> sum{rec(RFUSE, a), rec(RFUSE, b), rec(RFBOPER, PLUS)};
    a_values = chain({i(1), i(2)});
    b_values = chain({i(10)});
    std::optional<Chain> r = mk_exp_ass(sum, 2, vars);
    ASSERT_TRUE(r);
    // The single value of b is added to both values of a: 1 + 10 and 2 + 10.
    EXPECT_TRUE(same(*r, chain({i(11), i(12)})));
    b_values = chain({i(10), i(20)});
    EXPECT_FALSE(mk_exp_ass(sum, 2, vars)) << "two values on both sides";
    b_values.reset();
    EXPECT_FALSE(mk_exp_ass(sum, 2, vars)) << "a variable without value is unknown";

    // if (a): the condition is the record before the branch.
    std::vector<Ref> branch{rec(RFUSE, a), rec(RFCBRANCH, 1)};
    // The outcome is 1 if no value is zero, 0 if the value is zero, and -2 if the values disagree,
    // as 0 and 3 do.
    struct Case {
        std::vector<Con> values;
        int outcome;
    } cases[] = {{{i(0), i(3)}, -2}, {{i(2), i(3)}, 1}, {{i(0)}, 0}};
    for (const Case &c : cases) {
        a_values = chain(c.values);
        EXPECT_EQ(mk_exp_ifgo(branch, 1, vars), c.outcome);
    }
    // x = 5: the value of an assignment.
    std::vector<Ref> store{rec(RFUSE, b), rec(RFCONST, 5), rec(RFBOPER, ASSIGN)};
    // b has had no value since the reset above, which shows that the target of an assignment need
    // not be known.
    r = mk_exp_ass(store, 2, vars);
    ASSERT_TRUE(r);
    EXPECT_TRUE(same(*r, chain({i(5)})));
}
}  // namespace

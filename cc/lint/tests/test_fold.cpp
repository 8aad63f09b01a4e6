// The compiler's folder in lint's configuration, on the constant trees of the analysis.
#include <deque>

#include <cfloat>

#include "fold.h"
#include "lnchain.h"
#include "lint_test_env.h"
#include "opst.h"
#include "trees.h"
#include "types.h"

namespace {
// Small constant trees are built by hand and given to the folding routines, and the outcome is
// read from the returned node or from the message buffer. The tree tests link nodes made by icon,
// fcon and node. The warning test goes through fold_exp with a Chain and plain constants instead.
class Fold : public LintTest {
protected:
    // Nodes the caller owns, cleared.
    ND1 *node(int op, Type t, ND1 *left = nullptr, ND1 *right = nullptr)
    {
        nodes_.emplace_back();
        ND1 *n = &nodes_.back();
        *n = ND1{};
        n->op = op;
        n->type = t;
        n->left = left;
        n->right = right;
        return n;
    }
    ND1 *icon(std::int64_t v)
    {
        ND1 *n = node(ICON, TY_INT);
        n->value = v;
        return n;
    }
    ND1 *fcon(long double v)
    {
        ND1 *n = node(FCON, TY_DOUBLE);
        n->fvalue = v;
        return n;
    }
    // A deque leaves its elements in place when one is added at the end, so left and right
    // pointers taken earlier stay valid while a tree grows.
    std::deque<ND1> nodes_;
};

TEST_F(Fold, DivisionByZeroStaysUnfolded)
{
    ND1 *div = node(DIV, TY_INT, icon(1), icon(0));
    ND1 *r = op_iconfold(div);
    EXPECT_EQ(r, div);
    EXPECT_EQ(r->op, DIV);
    EXPECT_EQ(report(), "");
}

TEST_F(Fold, OverflowIsOnlyTested)
{
    // 2147483647 + 1 is one past the largest 32-bit int.
    ND1 *sum = node(PLUS, TY_INT, icon(2147483647), icon(1));
    EXPECT_EQ(op_int_oflow(sum), 1);
    EXPECT_EQ(sum->left->value, 2147483647) << "nothing changes";
    EXPECT_EQ(report(), "") << "no message";
    EXPECT_EQ(op_int_oflow(node(PLUS, TY_INT, icon(1), icon(2))), 0);
    ND1 *folded = op_iconfold(node(PLUS, TY_INT, icon(1), icon(2)));
    EXPECT_EQ(folded->op, ICON);
    EXPECT_EQ(folded->value, 3);
}

TEST_F(Fold, ConversionOfAFloatingConstant)
{
    // The fraction is cut off, so 3.5 becomes 3.
    ND1 *r = op_conv(node(CONV, TY_INT, fcon(3.5L)));
    EXPECT_EQ(r->op, ICON);
    EXPECT_EQ(r->value, 3);
}
// The folder's warnings reach the message buffer, placed at the folding node (no position).
TEST_F(Fold, WarningsArePostedAtTheNode)
{
    struct Case {
        const char *what;
        int op;
        Type type;
        Con right;
        const Con *left;
        int number;
    };
    // LDBL_MAX times itself overflows even the widest type, while 1e300 fits a double but neither
    // a float nor an int.
    const Con huge{TY_LDOUBLE, true, 0, LDBL_MAX};
    const Con big{TY_DOUBLE, true, 0, 1e300L};
    const Case cases[] = {
        {"a product out of range", MUL, TY_LDOUBLE, huge, &huge, E_FP_CONST_CALC_OUT_OF_RANGE},
        {"a conversion to float out of range", CONV, TY_FLOAT, big, nullptr, E_CONV_TO_FLOAT_OUT_OF_RANGE},
        {"a conversion to int out of range", CONV, TY_INT, big, nullptr, E_CONV_DOUBLE_INTEGRAL_OUT_RNGE},
    };
    for (const Case &c : cases) {
        // Emptying the buffer for each case lets the size check count that case's message alone.
        msg_reset();
        Chain chain;
        fold_exp(chain, c.left, c.op, c.type, c.right);
        ASSERT_EQ(msg_list().size(), 1u) << c.what;
        EXPECT_EQ(msg_list()[0].number, c.number) << c.what;
        EXPECT_EQ(msg_list()[0].primary.line, 0) << c.what;
    }
}
}  // namespace

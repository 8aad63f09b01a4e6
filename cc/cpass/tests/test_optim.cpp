// The optimiser's rewrites of operations with a constant right operand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "core/core_support.h"
#include "opst.h"
#include "sym.h"
#include "tables_support.h"
#include "tree_build.h"

namespace {
struct Rewrite {
    int op;
    const char *variable;  // "i" (int) or "u" (unsigned)
    std::int64_t constant;
    int result_op;         // the operator afterwards (NAME: the variable alone)
    std::int64_t result_constant;
};

TEST(Optimiser, ConstantRightOperand)
{
    init_tables();
    mkdope();
    make_symbol("i", SY_NORMAL, TY_INT, SC_EXTERN);
    make_symbol("u", SY_NORMAL, TY_UINT, SC_EXTERN);
    for (const Rewrite &r : {Rewrite{MUL, "i", 8, LS, 3}, Rewrite{MUL, "i", 1, NAME, 0},
                             Rewrite{MUL, "i", 6, MUL, 6}, Rewrite{DIV, "u", 8, RS, 3},
                             Rewrite{DIV, "i", 8, DIV, 8}, Rewrite{DIV, "i", 1, NAME, 0},
                             Rewrite{MOD, "u", 8, AND, 7}, Rewrite{MOD, "i", 8, MOD, 8}}) {
        ND1 *t = op_optim(tr_build(r.op, tr_name(st_lookup(r.variable), 0), tr_icon(r.constant)));
        EXPECT_EQ(t->op, r.result_op) << opst[r.op] << " " << r.variable << " " << r.constant;
        if (t->op != NAME) {
            EXPECT_EQ(t->right->value, r.result_constant) << opst[r.op] << " " << r.constant;
        }
        t1free(t);
    }
}

TEST(Optimiser, ShiftCountOutOfRange)
{
    init_tables();
    mkdope();
    make_symbol("j", SY_NORMAL, TY_INT, SC_EXTERN);
    ND1 *t = nullptr;
    std::string out = stderr_of([&] { t = op_optim(tr_build(LS, tr_name(st_lookup("j"), 0), tr_icon(40))); });
    EXPECT_THAT(out, testing::HasSubstr("shift count negative or too big: << 40"));
    EXPECT_EQ(t->op, LS);
    t1free(t);
}
}

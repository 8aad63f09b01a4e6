// The va_arg step: the list steps over an argument as it was passed (char and short as int,
// float as double).
#include <gtest/gtest.h>

#include "opst.h"
#include "tables_support.h"
#include "tree_build.h"

namespace {
TEST(VaArg, StepsByThePassedType)
{
    init_tables();
    mkdope();
    struct Row {
        Type arg, passed;
        std::int64_t step;
    };
    // Variadic arguments undergo the default promotions, so a char takes the 4 bytes of an int and
    // a float the 8 bytes of a double.
    for (const Row &r : {Row{TY_CHAR, TY_INT, 4}, Row{TY_UCHAR, TY_INT, 4}, Row{TY_SHORT, TY_INT, 4},
                         Row{TY_USHORT, TY_INT, 4}, Row{TY_FLOAT, TY_DOUBLE, 8}, Row{TY_INT, TY_INT, 4},
                         Row{TY_DOUBLE, TY_DOUBLE, 8}}) {
        ND1 *list = tr_newnode(NAME);
        list->type = ty_voidstar;
        Va_arg_record *rec = va_arg_alloc(tr_type(ty_mkptrto(r.arg)), list);
        ND1 *p = tr_va_arg_incr(tr_type(ty_mkptrto(r.arg)), rec);
        Type want = ty_mkptrto(r.passed);
        // The expected tree casts the stepped list to a pointer to the passed type: CAST over an
        // INCR whose left is the list node itself and whose right is the step. The list, built as
        // void *, is retyped to that pointer as well.
        ASSERT_EQ(p->op, CAST);
        EXPECT_TRUE(p->flags & NF_VAARG);
        EXPECT_EQ(p->type, want);
        EXPECT_EQ(p->left->type, want);
        ASSERT_EQ(p->right->op, INCR);
        EXPECT_EQ(p->right->left, list);
        EXPECT_EQ(list->type, want);
        EXPECT_EQ(p->right->right->value, r.step) << ty_print_s(r.arg);
        t1free(p);
    }
}
}

// Trees that the source reaches only through the optimiser's rewrites, mapped directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core_support.h"
#include "codegen/sd.h"
#include "driver.h"
#include "ir/ir.h"
#include "ir/ir_debug.h"
#include "ir/ir_leaves.h"
#include "options.h"
#include "opst.h"
#include "tables_support.h"
#include "tree_build.h"

namespace {
// Builds small expression trees by hand, passes them to ir_compile and inspects the triples it
// adds to the current block, or the internal error it stops with. This helper walks the ring of
// that block from its first triple to its last and returns the operator names in order. The tests
// open a procedure before mapping and free it afterwards. The closing tests look at the leaf dump
// and at the check for optimising across files.
std::vector<std::string> block_ops()
{
    std::vector<std::string> ops;
    const ir::Triple *last = ir::proc.cur_block->last, *t = last->next;
    do {
        ops.push_back(ir::op_descr[t->op].name);
        t = t->next;
    } while (t != last->next);
    return ops;
}

TEST(IrMap, StringCopyIsOneStructureStore)
{
    init_tables();
    mkdope();
    sdHandle = sdOpen(nullptr);  // the literal's data is queued, then dropped
    ir::ir_init("f", 1, ir::inttype, true, false, "t.c", 1);
    ND1 *dest = tr_icon(64);
    dest->type = ty_mkptrto(TY_CHAR);
    // The copy takes its operands nested: the byte count on the left, and on the right a comma
    // node holding the destination and the literal.
    ND1 *pair = tr_newnode(CM);
    pair->left = dest;
    pair->right = tr_string("abc", 4, false);
    ND1 *copy = tr_newnode(STRCPY);
    copy->type = TY_CHAR;
    copy->left = tr_icon(4);
    copy->right = pair;
    ir::ir_compile(copy);
    const ir::Triple *store = ir::proc.cur_block->last;
    ASSERT_EQ(std::string(ir::op_descr[store->op].name), "istore");
    // The four bytes of "abc" with its NUL move as one structure value of size 4, not as single
    // characters.
    EXPECT_EQ(store->type.tword, ir::B_STRTY);
    EXPECT_EQ(store->type.size, 4u);
    // The cast to a triple relies on the value stored being the result of a fetch, which the next
    // check confirms by name.
    const auto *fetch = static_cast<const ir::Triple *>(store->right);
    EXPECT_EQ(std::string(ir::op_descr[fetch->op].name), "ifetch");
    EXPECT_EQ(fetch->type.size, 4u);
    std::vector<std::string> ops = block_ops();
    EXPECT_EQ(ops.back(), "istore");
    ir::free_procedure();
    sdClose(sdHandle, 1);
}

TEST(IrMap, OperatorTheOptimiserNeverLeavesIsAnInternalError)
{
    init_tables();
    mkdope();
    ir::ir_init("f", 1, ir::inttype, true, false, "t.c", 1);
    ND1 *list = tr_newnode(CM);
    list->type = TY_INT;
    list->left = tr_icon(1);
    list->right = tr_icon(2);
    EXPECT_EXIT(ir::ir_compile(list), testing::ExitedWithCode(10),
                testing::HasSubstr("op ',' not implemented yet\n"));
    // Operator 34 is passed as a bare number, and the mapper rejects it by that number. The
    // failure above ended only its child process, so the same procedure can be used again.
    ND1 *unnamed = tr_newnode(34);
    unnamed->type = TY_INT;
    EXPECT_EXIT(ir::ir_compile(unnamed), testing::ExitedWithCode(10),
                testing::HasSubstr("ir_delay0: illegal operator type (34)\n"));
    ir::free_procedure();
}

TEST(IrMap, GoalsAndOperandsAnOperatorDoesNotTake)
{
    init_tables();
    mkdope();
    ir::ir_init("f", 1, ir::inttype, true, false, "t.c", 1);
    // a return as a value: the address of a volatile fetch
    ND1 *ret = tr_newnode(P1_RET);
    ret->type = ty_mkptrto(TY_INT);
    ND1 *fetch = tr_newnode(STAR);
    fetch->type = TY_INT;
    // The flag makes the fetch volatile, and its address operand is the return node, which cannot
    // deliver a value.
    fetch->flags |= NF_VOLATILE;
    fetch->left = ret;
    EXPECT_EXIT(ir::ir_compile(fetch), testing::ExitedWithCode(10),
                testing::HasSubstr("goal 0 not defined for op P1_RET\n"));
    // the value of an increment of a field whose word is neither a variable nor an indirection
    ND1 *word = tr_newnode(PLUS);
    word->type = TY_INT;
    word->left = tr_icon(1);
    word->right = tr_icon(2);
    ND1 *field = tr_newnode(FLD);
    field->type = TY_INT;
    field->left = word;
    field->value = 1;
    ND1 *inc = tr_newnode(INCR);
    inc->type = TY_INT;
    inc->left = field;
    inc->right = tr_icon(1);
    // The surrounding addition makes the result of the increment needed, so the mapper has to look
    // at the word holding the field. That word is a PLUS node, which it does not accept there.
    ND1 *use = tr_newnode(PLUS);
    use->type = TY_INT;
    use->left = inc;
    use->right = tr_icon(0);
    EXPECT_EXIT(ir::ir_compile(use), testing::ExitedWithCode(10), testing::HasSubstr("ir_incr: expected U*\n"));
    ir::free_procedure();
}
}

namespace {
TEST(IrDump, TextStopsAtItsFirstUnprintableCharacter)
{
    init_tables();
    mkdope();
    ir::ir_init("f", 1, ir::inttype, true, false, "t.c", 1);
    ir::ir_pass("line one\nline two\n");
    std::string out = stderr_of([] { ir::dump_leaves(); });
    // The newline is written as the octal escape \012 and the closing quote comes right after it,
    // so the second line does not appear.
    EXPECT_NE(out.find("'line one\\012'"), std::string::npos) << out;
    ir::free_procedure();
}
}

namespace {
TEST(IrMisc, CrossFileOptimisationNeedsLevelThree)
{
    init_tables();
    EXPECT_FALSE(ir::ok_to_optimize_across_files(0));
    optimization_level = 3;
    EXPECT_TRUE(ir::ok_to_optimize_across_files(1));
    optimization_level = 2;
    // Starting from true ensures that the false checked below comes from the call inside the
    // capture.
    bool allowed = true;
    std::string out = stderr_of([&] { allowed = ir::ok_to_optimize_across_files(1); });
    EXPECT_FALSE(allowed);
    // Level 2 is just below the limit, so the request is refused with a warning.
    EXPECT_NE(out.find("warning: -xO3 or higher not specified, -crossmodinline flag ignored."), std::string::npos)
        << out;
    // The level is a global, so it is set to 0 again for the tests that run later.
    optimization_level = 0;
}
}

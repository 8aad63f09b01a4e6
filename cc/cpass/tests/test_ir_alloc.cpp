// The record primitives of a procedure's IR: numbering, list placement, the string area and
// IR types.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/core_support.h"
#include "ir/ir.h"
#include "orrel.h"
#include "opst.h"
#include "tables_support.h"

namespace {
// Opens a procedure and a block of its own, which holds only its labeldef.
void open_procedure()
{
    // The tables must exist before ir_init opens the procedure, and new_block then makes the block
    // that later triples join. Each test calling this ends with free_procedure, so the next one
    // can open its own.
    init_tables();
    mkdope();
    ir::ir_init("f", 1, ir::inttype, true, false, "t.c", 1);
    ir::new_block(nullptr, 7, false, false);
}

int block_length()
{
    // The triples form a ring and the block points at the last one, so last->next is the first.
    // Counting stops on reaching last again; the block must hold at least one triple, which the
    // labeldef ensures.
    const ir::Triple *last = ir::proc.cur_block->last;
    int n = 0;
    for (const ir::Triple *t = last->next;; t = t->next) {
        ++n;
        if (t == last)
            return n;
    }
}

TEST(IrAlloc, TriplesOutsideBlocksAreNumberedButNotListed)
{
    open_procedure();
    ASSERT_EQ(block_length(), 1);
    EXPECT_TRUE(ir::was_labeldef());
    const struct {
        int op;
        bool listed;
    } rows[] = {
        {ir::OP_PLUS, true},   {ir::OP_LABELREF, false}, {ir::OP_PARAM, false},
        {ir::OP_IMPLICIT_USE, false}, {ir::OP_FOREFF, true},
    };
    // Numbers run on from the count of the procedure, for listed and unlisted triples alike, while
    // the length grows only for listed ones. Starting from the labeldef, the five rows end with a
    // length of 3.
    int length = 1, number = ir::proc.ntriples;
    for (const auto &row : rows) {
        ir::Triple *t = ir::new_triple(row.op, nullptr, nullptr, ir::inttype);
        EXPECT_EQ(t->number, number++) << ir::op_descr[row.op].name;
        EXPECT_EQ(t->count, 1);
        length += row.listed;
        EXPECT_EQ(block_length(), length) << ir::op_descr[row.op].name;
        // An unlisted triple is a ring of its own, linked to itself both ways; a listed one
        // becomes the new last triple of the block.
        if (!row.listed)
            EXPECT_TRUE(t->next == t && t->prev == t) << ir::op_descr[row.op].name;
        else
            EXPECT_EQ(ir::proc.cur_block->last, t);
    }
    // The answer depends on the latest triples: it was true with only the labeldef in the block
    // and is false once others follow.
    EXPECT_FALSE(ir::was_labeldef());
    ir::free_procedure();
}

TEST(IrAlloc, LeavesAreNumberedWithoutPointerOrAliasNumbers)
{
    open_procedure();
    ir::Leaf *a = ir::new_leaf(ir::VAR), *b = ir::new_leaf(ir::CONST);
    EXPECT_EQ(a->tag(), ir::TAG_LEAF);
    EXPECT_EQ(a->cls(), ir::VAR);
    EXPECT_EQ(b->cls(), ir::CONST);
    EXPECT_EQ(b->number, a->number + 1);
    EXPECT_EQ(a->next, b);
    // A new leaf carries -1 in both fields, meaning that no number has been given yet.
    EXPECT_EQ(a->ptrno, -1);
    EXPECT_EQ(a->varno, -1);
    ir::free_procedure();
}

TEST(IrAlloc, ShortTextsAreSharedAndLongOnesCopied)
{
    open_procedure();
    // The lengths sit on both sides of the limit: 62 characters and the NUL make 63 bytes and are
    // shared, while 63 and the NUL make 64 and are copied.
    const std::string texts[] = {"x", std::string(62, 'a'), std::string(63, 'b'), std::string(100, 'c')};
    for (const std::string &text : texts) {
        const char *one = ir::new_string(text.c_str()), *two = ir::new_string(text.c_str());
        EXPECT_STREQ(one, text.c_str());
        // 64 bytes or more with the NUL: a copy every time
        EXPECT_EQ(one == two, text.size() + 1 < 64) << text.size();
    }
    ir::free_procedure();
}

TEST(IrAlloc, TextsNeverStraddleBuffers)
{
    open_procedure();
    // This makes sure a buffer is in use before the count is taken, so the long text has one it
    // could wrongly continue in.
    ir::add_bytes("abc", 4);
    std::size_t before = ir::string_area().size();
    // longer than a buffer: one of its own length
    std::string big(1500, 'q');
    const char *copy = ir::add_bytes(big.c_str(), big.size() + 1);
    auto area = ir::string_area();
    // The 1501 bytes, NUL included, go into one new buffer that they fill from its start, so the
    // text stays in one piece.
    ASSERT_EQ(area.size(), before + 1);
    EXPECT_EQ(area.back().data, copy);
    EXPECT_EQ(area.back().used, big.size() + 1);
    // the next text does not fit it: a buffer of the usual size
    ir::add_bytes("d", 2);
    ir::add_bytes("e", 2);
    area = ir::string_area();
    ASSERT_EQ(area.size(), before + 2);
    // Both short texts take 2 bytes with their NUL. A total of 4 in the one added buffer shows
    // that the second text joined the first.
    EXPECT_EQ(area.back().used, 4u);
    ir::free_procedure();
}

TEST(IrAlloc, ListCellsGivenBackAreReused)
{
    open_procedure();
    ir::ListCell *c = ir::new_list(nullptr);
    // A cell made with no list to join points to itself.
    EXPECT_EQ(c->next, c);
    ir::recycle_list(c);
    // The same address coming back shows that the returned cell was used before a new one was
    // made.
    EXPECT_EQ(ir::new_list(nullptr), c);
    ir::free_procedure();
}

TEST(IrAlloc, PointerTypesAreTheSameWhateverTheyPointTo)
{
    using ir::IrType;
    const std::uint32_t int_ptr = ir::tw_add(ir::B_INT, ir::M_PTR), char_ptr = ir::tw_add(ir::B_CHAR, ir::M_PTR);
    EXPECT_TRUE(ir::same_irtype(IrType{int_ptr, 4, 4}, IrType{char_ptr, 4, 4}));
    // For pointers the remaining two fields are ignored too, so 4, 4 matches 1, 8. For structures
    // they count, as 8 against 12 shows below.
    EXPECT_TRUE(ir::same_irtype(IrType{int_ptr, 4, 4}, IrType{char_ptr, 1, 8}));
    EXPECT_TRUE(ir::same_irtype(ir::inttype, IrType{ir::B_INT, 4, 4}));
    EXPECT_FALSE(ir::same_irtype(ir::inttype, ir::longtype));
    EXPECT_FALSE(ir::same_irtype(IrType{ir::B_STRTY, 4, 8}, IrType{ir::B_STRTY, 4, 12}));
    // an array of pointers is not a pointer
    const std::uint32_t ptr_array = ir::tw_add(int_ptr, ir::M_ARY);
    // The outermost modifier here is the array, so the pointer rule does not apply and the
    // differing element types matter. Stripping one modifier gives back the pointer beneath it.
    EXPECT_FALSE(ir::same_irtype(IrType{ptr_array, 4, 8}, IrType{ir::tw_add(char_ptr, ir::M_ARY), 4, 8}));
    EXPECT_EQ(ir::tw_strip(ptr_array), int_ptr);
}

TEST(IrAlloc, BitFieldAttributesOnlyOnBitFieldOperators)
{
    open_procedure();
    ir::Triple *ext = ir::new_triple(ir::OP_BFEXT, nullptr, nullptr, ir::inttype);
    ir::ir_set_bf_attrs(ext, 5, 11);
    // The first value sits in the low six bits and the second above them: 5 + 11 * 64 = 709.
    EXPECT_EQ(ext->bits, 5 | 11 << 6);
    ir::Triple *plus = ir::new_triple(ir::OP_PLUS, nullptr, nullptr, ir::inttype);
    // The exit happens in a child process, so the procedure is still open here and must be freed.
    EXPECT_EXIT(ir::ir_set_bf_attrs(plus, 1, 2), testing::ExitedWithCode(10),
                testing::HasSubstr("ir_set_bf_attrs: expected bit field op\n"));
    ir::free_procedure();
}
}  // namespace

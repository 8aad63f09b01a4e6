// Storage of parameters, automatics and temporaries: argument offsets, frame space shared by
// sibling blocks when the code generator runs in-process, and the offset arithmetic.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "allo.h"
#include "core/core_support.h"
#include "tables_support.h"
#include "err.h"
#include "opst.h"
#include "options.h"
#include "regs.h"
#include "sym.h"
#include "types.h"

namespace {
// Hands symbols and temporaries to the storage allocator and compares the byte offsets it assigns.
// Parameters grow upwards from 8 once al_s_param has run, while automatics and temporaries grow
// downwards from 0 once al_begf has run. The allocator keeps its position between calls, so the
// order of the calls decides the offsets. The last test needs no frame and checks the offset
// helpers alone.
TEST(Storage, ArgumentOffsets)
{
    init_tables();
    Type twelve = ty_mktag(TY_STRUCT, 0);
    ty_e_sue(twelve, 96, 32, 0);
    int c = make_symbol("a_c", SY_NORMAL, TY_CHAR, SC_PARAM);
    int s = make_symbol("a_s", SY_NORMAL, twelve, SC_PARAM);
    int i = make_symbol("a_i", SY_NORMAL, TY_INT, SC_PARAM);
    al_s_param();
    for (int p : {c, s, i})
        al_param(p);
    // above the return address and the saved frame pointer
    EXPECT_EQ(sy_entry(c).value, 8);
    // The char at 8 fills a whole 4-byte slot, so the structure starts at 12. Its 96 bits are 12
    // bytes, which puts the int at 24 and the next free offset at 28.
    EXPECT_EQ(sy_entry(s).value, 12);
    EXPECT_EQ(sy_entry(i).value, 24);
    EXPECT_EQ(sy_entry(i).reg, -1);
    EXPECT_EQ(al_g_param(), 28);
    EXPECT_EQ(al_g_param(), 28);  // asked for, not taken
}

// The frame offsets of two 16-byte arrays in sibling blocks.
std::pair<int, int> sibling_blocks(int one_pass)
{
    // The mode is a global, so it is put back before returning and later tests see the old value.
    int saved = ir_one_pass;
    ir_one_pass = one_pass;
    Type array = ty_mkaryof(TY_INT, 4);
    al_begf();
    al_s_block();
    int a = make_symbol("b_a", SY_NORMAL, array, SC_AUTO);
    al_auto(a);
    al_e_block();
    al_s_block();
    int b = make_symbol("b_b", SY_NORMAL, array, SC_AUTO);
    al_auto(b);
    al_e_block();
    ir_one_pass = saved;
    return {sy_entry(a).value, sy_entry(b).value};
}

TEST(Storage, SiblingBlocksShareFrameSpaceInProcess)
{
    init_tables();
    EXPECT_EQ(sibling_blocks(2), std::make_pair(-16, -16));
    EXPECT_EQ(al_lowest(), -16);
    // With mode 0 the second array goes below the first, at -16 - 16 = -32, instead of taking over
    // the space of the closed block.
    EXPECT_EQ(sibling_blocks(0), std::make_pair(-16, -32));
    EXPECT_EQ(al_lowest(), -32);
}

TEST(Storage, ExpressionTemporariesAreReleased)
{
    init_tables();
    al_begf();
    int v = make_symbol("t_v", SY_NORMAL, TY_INT, SC_AUTO);
    al_auto(v);
    EXPECT_EQ(sy_entry(v).value, -4);
    // The 8-byte double needs only 32-bit alignment, so it goes straight below v at -4 - 8 = -12.
    // The char then takes the single byte at -13.
    EXPECT_EQ(next_temp(TY_DOUBLE, 64, 32), -12);
    EXPECT_EQ(next_temp(TY_CHAR, 8, 8), -13);
    al_e_expr();
    // Ending the expression frees both temporaries but not v, so the int lands at -4 - 4 = -8. The
    // lowest offset stays at -13 because the frame must still cover the deepest use.
    EXPECT_EQ(next_temp(TY_INT, 32, 32), -8);
    EXPECT_EQ(al_lowest(), -13);
}

TEST(Storage, OffsetArithmetic)
{
    init_tables();
    EXPECT_EQ(off_error(NAME), -1);
    EXPECT_EQ(off_error(ICON), -1);
    EXPECT_EQ(off_error(PARAM), -1);
    EXPECT_EQ(off_error(TEMP), 1);
    EXPECT_EQ(off_error(AUTO), 1);
    EXPECT_EQ(off_incr(AUTO, -8, 16), -6);
    // Increments are in bits: 16 bits move -8 to -6, but 3 bits are no whole number of bytes and
    // give the error value of PARAM, -1.
    EXPECT_EQ(off_incr(PARAM, 4, 3), -1);
    EXPECT_EQ(off_conv(AUTO, -8, TY_INT, TY_CHAR), -8);
    // Narrowing an int to a char keeps the offset, while widening gives the error value of AUTO,
    // 1.
    EXPECT_EQ(off_conv(AUTO, -8, TY_CHAR, TY_INT), 1);
    EXPECT_EXIT(off_error(PLUS), testing::ExitedWithCode(10),
                testing::HasSubstr("unknown memory space for off_error()"));
}
}

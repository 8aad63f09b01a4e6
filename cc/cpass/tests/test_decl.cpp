// Enumerators through the declaration module: values counted on 64 bits, stored as their low
// 32 bits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "cb_enter.h"
#include "decl.h"
#include "decl_browse.h"
#include "opst.h"
#include "sym.h"
#include "tables_support.h"
#include "trees.h"

namespace {
// Calls the declaration module directly, in the order a parser would, and reads the results back
// from the symbol table. The constants made here are 64-bit nodes, so that enumerator values can
// exceed 32 bits. Other tests provoke internal errors with mismatched states, and the last one
// changes the kinds of browser records in place.
ND1 *constant(std::int64_t v)
{
    ND1 *p = tr_newnode(ICON);
    p->type = TY_LLONG;
    p->value = v;
    return p;
}

TEST(Enumerators, CountOn64BitsKeepTheLow32)
{
    init_tables();
    mkdope();
    dcl_start();
    dcl_tycl(4);  // enum
    dcl_s_enu(nullptr, true);
    // The flag is true for the enumerators that get an expression through dcl_eexpr, E_A and E_C,
    // and false for those that count on from the one before.
    int a = dcl_menu(st_lookup("E_A"), true);
    dcl_eexpr(a, constant(2147483647));
    int list = dcl_elist(a, dcl_menu(st_lookup("E_B"), false));
    int c = dcl_menu(st_lookup("E_C"), true);
    // Of 0x100000005 only the low 32 bits, 5, are stored, and E_D follows with 6.
    dcl_eexpr(c, constant(0x100000005LL));
    list = dcl_elist(list, c);
    list = dcl_elist(list, dcl_menu(st_lookup("E_D"), false));
    dcl_e_enu(list);
    auto value = [](const char *name) { return sy_entry(sy_lookup(st_lookup(name), SY_NORMAL, 0)).value; };
    EXPECT_EQ(value("E_A"), 2147483647);
    // E_B is 2147483647 + 1 = 0x80000000, which has the sign bit of a 32-bit int set; the cast
    // compares the bit pattern.
    EXPECT_EQ(static_cast<std::uint32_t>(value("E_B")), 0x80000000u);
    EXPECT_EQ(value("E_C"), 5);
    EXPECT_EQ(value("E_D"), 6);
}
}

namespace {
// Declarations the parser never hands over are internal errors.
TEST(Declarations, StatesThatCannotArise)
{
    init_tables();
    mkdope();
    dcl_start();
    dcl_s_absdcl();
    EXPECT_EXIT(dcl_norm(0, DN_DECL), testing::ExitedWithCode(10), testing::HasSubstr("DS_ABS in DCL_TOP\n"));
    // Leaving the abstract declarator sets up the opposite mismatch: a type name is asked for with
    // no abstract state open.
    dcl_e_absdcl(0);
    EXPECT_EXIT(dcl_norm(0, DN_TYPENAME), testing::ExitedWithCode(10),
                testing::HasSubstr("non DS_ABS state for DCL_ABS context\n"));
    const char *x = st_lookup("x");
    EXPECT_EXIT(dcl_defid(x, ty_mkfunc(TY_INT), DN_DECL, SC_PARAM), testing::ExitedWithCode(10),
                testing::HasSubstr("confused class 37 in dcl_defid()\n"));
    // The raised level makes dcl_defid expect parameters to come through dcl_param. It must be
    // lowered again at the end because the symbol table is shared with the tests that follow.
    sy_inclev();  // the parameters' level
    EXPECT_EXIT(dcl_defid(x, TY_INT, DN_DECL, SC_NONE), testing::ExitedWithCode(10),
                testing::HasSubstr("expect dcl_param()\n"));
    EXPECT_EXIT(dcl_defid(x, TY_INT, DN_DECL, SC_REGISTER), testing::ExitedWithCode(10),
                testing::HasSubstr("saw SC_REGISTER in dcl_defid()\n"));
    sy_declev();
}
}

TEST(BrowserKinds, UpToThreeRecordsTakeOneKind)
{
    cb_enter_start2(0, &cb_lang_ansi_c);
    cb_enter_push_file2("/p/k.c", 0, 1, cb_aux_ansi_c[9], cb_aux_ansi_c[7], cb_aux_ansi_c[1], cb_aux_ansi_c[10],
                        cb_aux_ansi_c[6]);
    std::uint32_t *a = cb_enter_symbol("a", 2, 128), *b = cb_enter_symbol("b", 3, 129),
                  *c = cb_enter_symbol("c", 4, 132);
    ASSERT_TRUE(a && b && c);
    *c |= 0xf000;
    // A null record is skipped, so b keeps 129. The kind fills the low 12 bits, and c goes from
    // 0xf084 to 0xf0a5, as 132 is 0x84 and 165 is 0xa5.
    dcl::cb_bash_tags(165, a, nullptr, c);
    EXPECT_EQ(*a & 0xfff, 165u);
    EXPECT_EQ(*b & 0xfff, 129u) << "a record not named keeps its kind";
    EXPECT_EQ(*c & 0xffff, 0xf000u | 165u) << "the top bits stay";
    dcl::cb_bash_tags(170, b);
    EXPECT_EQ(*b & 0xfff, 170u);
}

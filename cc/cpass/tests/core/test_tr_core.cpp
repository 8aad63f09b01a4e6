// The conversion rules the core shares with lint: cutting a constant to a type, and pointer
// assignability.
#include "core_support.h"
#include "tr_core.h"

namespace {
// Checks two rules through direct calls: tr_truncate cuts a 64-bit value to the width of a type
// and extends it by that type's sign, and tr_ptr_assignable takes the target pointer type first
// and the source second. The truncation test also switches the global char_is_signed, and ends
// with it set to 1.
TEST(Truncate, ByKind)
{
    struct Row {
        Type t;
        std::int64_t in, out;
    };
    // 0x18000 cut to 16 bits is 0x8000, which reads as -32768 in a signed short. The 64-bit types
    // keep every bit, so -5 stays -5 even when unsigned.
    for (const Row &r : {Row{TY_UCHAR, 0x1ff, 0xff}, Row{TY_SCHAR, 0xff, -1}, Row{TY_SHORT, 0x18000, -32768},
                         Row{TY_USHORT, -1, 0xffff}, Row{TY_INT, 0xffffffffLL, -1}, Row{TY_SLONG, 0x80000000LL, -2147483648LL},
                         Row{TY_UINT, -1, 0xffffffffLL}, Row{TY_ULONG, -2, 0xfffffffeLL},
                         Row{TY_LLONG, -5, -5}, Row{TY_ULLONG, -5, -5}}) {
        EXPECT_EQ(tr_truncate(r.in, r.t), r.out) << ty_print_s(r.t);
    }
    char_is_signed = 0;
    EXPECT_EQ(tr_truncate(0xff, TY_CHAR), 0xff);
    char_is_signed = 1;
    EXPECT_EQ(tr_truncate(0xff, TY_CHAR), -1);
}

TEST(PtrAssignable, QualifiersAndVoid)
{
    Type ip = ty_mkptrto(TY_INT), cip = ty_mkptrto(ty_mkqual(TY_INT, TQ_CONST));
    Type vp = ty_mkptrto(TY_VOID), lp = ty_mkptrto(TY_LONG), fp = ty_mkptrto(ty_mkfunc(TY_INT));
    EXPECT_EQ(tr_ptr_assignable(ip, ip), 1);
    EXPECT_EQ(tr_ptr_assignable(cip, ip), 1);
    EXPECT_EQ(tr_ptr_assignable(ip, cip), 0);  // the const would be lost
    EXPECT_EQ(tr_ptr_assignable(vp, ip), 1);
    EXPECT_EQ(tr_ptr_assignable(ip, vp), 1);
    // A void pointer mixes with object pointers in both directions but does not accept a pointer
    // to a function.
    EXPECT_EQ(tr_ptr_assignable(vp, fp), 0);
    EXPECT_EQ(tr_ptr_assignable(ip, lp), 0);
}
}

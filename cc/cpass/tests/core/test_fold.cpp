// The folder as lint calls it: integer folding with the overflow test, the 64-bit division
// edge, and the range-checked conversions of extended values.
#include <cerrno>
#include <cstdint>
#include <limits>

#include "core_support.h"
#include "fold.h"
#include "opst.h"
#include "trees.h"

namespace {
// Builds small trees of two constant leaves by hand, passes them to op_iconfold, and compares the
// constant that comes back, together with the text printed on stderr, with the expected results.
// Each folding test calls mkdope before it makes a tree. The conversion test uses no trees: it
// watches errno, so it zeroes errno before a call whose outcome it checks, because a successful
// conversion is not expected to clear an old value.
constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();

ND1 *icon(std::int64_t v, Type t)
{
    ND1 *p = tr_newnode(ICON);
    p->value = v;
    p->type = t;
    return p;
}

ND1 *dyadic(int op, std::int64_t a, std::int64_t b, Type t)
{
    ND1 *p = tr_newnode(op);
    p->left = icon(a, t);
    p->right = icon(b, t);
    p->type = t;
    return p;
}

struct Folded {
    std::int64_t value;
    std::string messages;
};

// Value and messages come from one call, so a row can check both. The value is read before t1free,
// which hands the node back to the pool.
Folded fold(int op, std::int64_t a, std::int64_t b, Type t)
{
    Folded f{};
    f.messages = stderr_of([&] {
        ND1 *r = op_iconfold(dyadic(op, a, b, t));
        EXPECT_EQ(r->op, ICON);
        f.value = r->value;
        t1free(r);
    });
    return f;
}

TEST(IconFold, ValuesAndOverflow)
{
    mkdope();
    struct Row {
        int op;
        std::int64_t a, b;
        Type t;
        std::int64_t value;
        bool overflow;
    };
    // Sums are cut to the width of the type and only signed types report the loss: 2147483647 + 1
    // as int becomes -2147483648 with a message, while 0xffffffff + 1 as unsigned becomes 0
    // silently.
    for (const Row &r : {
             // min64 / -1 would be 2^63, which no signed 64-bit value holds, so it wraps to min64
             // and is reported, while its remainder is a plain 0. Division of -7 by 2 truncates to
             // -3, but the right shift of -7 by 1 rounds down to -4. Shifting 3 left by 62 gives
             // 2^63 + 2^62, which reaches the sign bit and counts as overflow; 1 shifted by 62
             // still fits.
             Row{PLUS, 2147483647, 1, TY_INT, -2147483648LL, true},
             Row{PLUS, 0xffffffffLL, 1, TY_UINT, 0, false},
             Row{MUL, 0x7fffffffffffffffLL, 2, TY_LLONG, -2, true},
             Row{MINUS, min64, 1, TY_LLONG, 0x7fffffffffffffffLL, true},
             Row{MINUS, -5, 7, TY_LLONG, -12, false},
             Row{DIV, min64, -1, TY_LLONG, min64, true},
             Row{MOD, min64, -1, TY_LLONG, 0, false},
             Row{DIV, -2147483648LL, -1, TY_INT, -2147483648LL, true},
             Row{DIV, -7, 2, TY_INT, -3, false},
             Row{MOD, -7, 2, TY_INT, -1, false},
             Row{RS, -7, 1, TY_INT, -4, false},
             Row{RS, 0xF0000000LL, 4, TY_UINT, 0x0F000000, false},
             Row{LS, 1, 62, TY_LLONG, 1LL << 62, false},
             Row{LS, 3, 62, TY_LLONG, min64 + (1LL << 62), true},
             Row{LT, -1, 0, TY_INT, 1, false},
             Row{ULT, -1, 0, TY_UINT, 0, false},
         }) {
        Folded f = fold(r.op, r.a, r.b, r.t);
        EXPECT_EQ(f.value, r.value) << opst[r.op] << " " << r.a << " " << r.b;
        EXPECT_EQ(f.messages.find("integer overflow detected") != std::string::npos, r.overflow)
            << opst[r.op] << " " << r.a << " " << r.b << ": " << f.messages;
    }
}

TEST(IconFold, ZeroDivisorFoldsOnlyInInitialisers)
{
    mkdope();
    // Outside an initialiser a zero divisor leaves the division as it is, so the node returned
    // still has the operator DIV.
    ND1 *p = op_iconfold(dyadic(DIV, 5, 0, TY_INT));
    EXPECT_EQ(p->op, DIV);
    t1free(p);
    // The flag is global, so it is cleared again directly after the one call that needs it.
    op_in_init = 1;
    p = op_iconfold(dyadic(MOD, 5, 0, TY_INT));
    op_in_init = 0;
    ASSERT_EQ(p->op, ICON);
    EXPECT_EQ(p->value, 0);
    t1free(p);
}

TEST(IconFold, AddressConstants)
{
    mkdope();
    ND1 *p = dyadic(MINUS, 16, 4, TY_INT);
    // Both operands are offsets from the same symbol, so the symbol cancels out: (7 + 16) - (7 +
    // 4) leaves the plain number 12 with sym 0.
    p->left->sym = p->right->sym = 7;
    p = op_iconfold(p);
    ASSERT_EQ(p->op, ICON);
    EXPECT_EQ(p->sym, 0);
    EXPECT_EQ(p->value, 12);
    t1free(p);
    p = dyadic(MUL, 16, 4, TY_INT);
    p->left->sym = 7;
    EXPECT_EQ(op_iconfold(p), p);  // only + and - move an address
    t1free(p);
}

TEST(Conversions, RangesSetErange)
{
    struct Row {
        long double in;
        bool ull_range, ll_range;
    };
    // The limits lie near 1.8e19 for unsigned and 9.22e18 for signed: 9.3e18 fits only the
    // unsigned type and -1 only the signed one. Losing the fraction of 42.9 is no range error.
    for (const Row &r : {Row{1e20L, true, true}, Row{-1.0L, true, false}, Row{-1e19L, true, true},
                         Row{9.3e18L, false, true}, Row{42.9L, false, false}}) {
        errno = 0;
        op_ldtoull(r.in);
        EXPECT_EQ(errno == ERANGE, r.ull_range) << static_cast<double>(r.in);
        errno = 0;
        op_ldtoll(r.in);
        EXPECT_EQ(errno == ERANGE, r.ll_range) << static_cast<double>(r.in);
    }
    errno = 0;
    // Values out of range are clamped to the nearest limit, and values in range are cut towards
    // zero.
    EXPECT_EQ(op_ldtoull(1e20L), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(op_ldtoll(-1e19L), min64);
    EXPECT_EQ(op_ldtoll(-7.9L), -7);
    errno = 0;
    // 1e40 is beyond float, whose largest value is about 3.4e38, but within double. 1e600 is
    // beyond double too and needs the extended range of long double.
    op_ldtofp(1e40L);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
    op_ldtodp(1e40L);
    EXPECT_EQ(errno, 0);
    op_ldtodp(1e600L);
    EXPECT_EQ(errno, ERANGE);
    errno = 0;
}
}

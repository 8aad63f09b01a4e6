// The x87 stack model in the first expansion: spills, calls, conversions and compares.
#include "icode_harness.h"

#include <algorithm>

#include "expand.h"
#include "objmodel.h"

namespace {
using X87 = IcodeTest;

// Counts lines by prefix. Callers end the mnemonic with a space, so "Ldd " does not also count
// longer mnemonics that begin with Ldd.
int count(const Lines &lines, const std::string &prefix)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const std::string &l) { return l.compare(0, prefix.size(), prefix) == 0; }));
}

// Unlike count(), this compares whole lines, operands included.
bool has(const Lines &lines, const std::string &line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The x87 has eight registers. All nine negated values are computed before the first addition, so
// loading the ninth forces one out to memory.
TEST_F(X87, NinthValueSpillsTheDeepest)
{
    std::vector<int> values;
    for (int i = 0; i < 9; ++i)
        values.push_back(yEmit(gr::Negd, yEmit(gr::Lddc, R_EBP, -8 * (i + 1))));
    int sum = values[0];
    // The first addition joins values[8] to values[0], the oldest value; the loop then works down
    // to values[1].
    for (int i = 1; i < 9; ++i)
        sum = yEmit(gr::Addd, values[9 - i], sum);
    yEmit(gr::Retd, sum);
    Lines out = translate();
    EXPECT_EQ(count(out, "Ldd "), 9);
    // An extended-precision store works only from %st0, so the deepest value must first be
    // exchanged to the top.
    ASSERT_TRUE(has(out, "Fxch %st7"));
    EXPECT_TRUE(has(out, "Stx %st0, -12(%ebp)")) << "the deepest value goes to a 12-byte frame slot";
    // The reload may be folded into the addition or stand as a separate load; either form is
    // accepted.
    EXPECT_TRUE(has(out, "Addd -12(%ebp), %st0") || has(out, "Ldx -12(%ebp), %st0"));
}

// Both values are computed before the call and used after it. The x87 registers do not survive a
// call, so they must wait in the frame.
TEST_F(X87, CallInsideAnExpressionSavesTheStack)
{
    int a = yEmit(gr::Negd, yEmit(gr::Lddc, R_EBP, -8));
    int b = yEmit(gr::Negd, yEmit(gr::Lddc, R_EBP, -16));
    yEmit(gr::Call, f);
    yEmit(gr::Retd, yEmit(gr::Addd, a, b));
    Lines out = translate();
    auto call = std::find(out.begin(), out.end(), "call f+0");
    ASSERT_NE(call, out.end());
    // The window runs from two lines before the call to two lines after it. The extended store
    // pops, so both stores name %st0, and the two slots lie 12 bytes apart.
    EXPECT_EQ(Lines(call - 2, call + 3), (Lines{"Stx %st0, -12(%ebp)", "Stx %st0, -24(%ebp)", "call f+0",
                                                "Ldx -12(%ebp), %st0", "Ldx -24(%ebp), %st0"}))
        << "the values come back in the order they were stored";
}

// The multiplication consumes a, yet the addition still needs it, so a copy has to be kept in a
// frame slot.
TEST_F(X87, ValueUsedTwiceIsSpilledAndReloaded)
{
    int a = yEmit(gr::Negd, yEmit(gr::Lddc, R_EBP, -8));
    int product = yEmit(gr::Muld, a, a);
    yEmit(gr::Retd, yEmit(gr::Addd, product, a));
    Lines out = translate();
    EXPECT_TRUE(has(out, "Stx %st0, -12(%ebp)"));
    EXPECT_GE(count(out, "Ldx -12(%ebp)"), 1);
}

// A float result comes back in %st0 and may carry extra precision; storing it as a float and
// loading it again rounds it. A double result is used as it is.
TEST_F(X87, FloatCallResultsAreRounded)
{
    yEmit(gr::Retf, yEmit(gr::Callf, f));
    Lines floats = translate();
    EXPECT_EQ(count(floats, "Stf "), 1);
    EXPECT_EQ(count(floats, "Ldf "), 1);
    // Calling SetUp() again starts a fresh routine within the same test, so the counts below cover
    // only the second one.
    SetUp();
    yEmit(gr::Retd, yEmit(gr::Calld, f));
    Lines doubles = translate();
    EXPECT_EQ(count(doubles, "Std "), 0);
    EXPECT_EQ(count(doubles, "Ldd "), 0);
}

// Conversions to integers go through runtime routines, while unsigned sources are converted
// inline. For Ucnvid the subtraction shifts the range into that of a signed int: 3000000000
// becomes 852516352 and 0 becomes -2147483648, so the bias must be added back after the load.
TEST_F(X87, Conversions)
{
    struct Case {
        unsigned op;
        bool wide_source;
        const char *expected;
    } cases[] = {
        {gr::Cnvdi, false, "call __xtol+0"},   {gr::Cnvdl, false, "call __xtoll+0"},
        {gr::Ucnvdi, false, "call __xtoul+0"}, {gr::Ucnvdl, false, "call __xtoull+0"},
        {gr::Ucnvid, false, "Subi $-2147483648, %i2"}, {gr::Ucnvld, true, "Fldl -8(%ebp), %st0"},
    };
    for (const Case &c : cases) {
        SetUp();
        bool to_float = c.op == gr::Ucnvid || c.op == gr::Ucnvld;
        int source = to_float ? yEmit(c.wide_source ? gr::Calll : gr::Calli, f) : yEmit(gr::Calld, f);
        int result = yEmit(c.op, source);
        // The return must match the result's class: floating, 64-bit integer or 32-bit integer.
        yEmit(to_float ? gr::Retd : c.op == gr::Cnvdl || c.op == gr::Ucnvdl ? gr::Retl : gr::Reti, result);
        Lines out = translate();
        EXPECT_TRUE(has(out, c.expected)) << c.expected << "\n" << testing::PrintToString(out);
    }
}

// A store is needed only where the target type cannot hold every source value. For example,
// 16777217 needs 25 significant bits and a float has 24, so it becomes 16777216. A double holds
// any 32-bit integer, and the extended format holds any 64-bit one.
TEST_F(X87, IntegerConversionsRoundToTheirType)
{
    struct Case {
        unsigned op;
        bool wide_source;
        unsigned ret;
        const char *store;  // the store that rounds, nullptr when the type holds every value
    } cases[] = {
        {gr::Cnvif, false, gr::Retf, "Stf "},  {gr::Cnvlf, true, gr::Retf, "Stf "},
        {gr::Cnvld, true, gr::Retd, "Std "},   {gr::Ucnvif, false, gr::Retf, "Stf "},
        {gr::Ucnvlf, true, gr::Retf, "Stf "},  {gr::Ucnvld, true, gr::Retd, "Std "},
        {gr::Cnvid, false, gr::Retd, nullptr}, {gr::Ucnvid, false, gr::Retd, nullptr},
        {gr::Cnvlx, true, gr::Retx, nullptr},
    };
    for (const Case &c : cases) {
        SetUp();
        yEmit(c.ret, yEmit(c.op, yEmit(c.wide_source ? gr::Calll : gr::Calli, f)));
        Lines out = translate();
        std::string what = testing::PrintToString(out);
        if (c.store) {
            EXPECT_EQ(count(out, c.store), 1) << c.op << what;
        } else {
            EXPECT_EQ(count(out, "Stf ") + count(out, "Std "), 0) << c.op << what;
        }
    }
}

// The two Ucnvid conversions must share one constant and Ucnvld needs another, which gives three
// additions but only two distinct operands.
TEST_F(X87, UnsignedConstantsArePooled)
{
    int a = yEmit(gr::Ucnvid, yEmit(gr::Calli, f));
    int b = yEmit(gr::Ucnvid, yEmit(gr::Calli, f));
    int c = yEmit(gr::Ucnvld, yEmit(gr::Calll, f));
    yEmit(gr::Retd, yEmit(gr::Addd, yEmit(gr::Addd, a, b), c));
    Lines out = translate();
    std::vector<std::string> constants;
    // Equal text means the same operand, so each different Addf line is kept once.
    for (const std::string &l : out)
        if (l.compare(0, 5, "Addf ") == 0 && std::find(constants.begin(), constants.end(), l) == constants.end())
            constants.push_back(l);
    EXPECT_EQ(constants.size(), 2u) << testing::PrintToString(out);
    EXPECT_EQ(count(out, "Addf "), 3);
}

// An unordered x87 compare sets the zero, parity and carry flags together. The tests for below,
// below-or-equal and equal would then hold, and not-equal would fail, which is wrong for a NaN;
// these need a parity jump. Above and above-or-equal already fail when carry is set, so they need
// none.
TEST_F(X87, UnorderedComparesTakeTheParityLabel)
{
    struct Case {
        unsigned op;
        const char *set;
        int unordered;  // the value of an unordered comparison, -1 when no parity test
    } cases[] = {
        {gr::Rltd, "rb %i2", 0}, {gr::Rled, "rbe %i2", 0}, {gr::Reqd, "re %i2", 0},
        {gr::Rned, "rne %i2", 1}, {gr::Rgtd, "ra %i2", -1}, {gr::Rged, "rae %i2", -1},
    };
    for (const Case &c : cases) {
        SetUp();
        int a = yEmit(gr::Calld, f), b = yEmit(gr::Calld, f);
        yEmit(gr::Reti, yEmit(c.op, a, b));
        Lines out = translate();
        auto set = std::find(out.begin(), out.end(), c.set);
        ASSERT_NE(set, out.end()) << c.set << testing::PrintToString(out);
        if (c.unordered < 0) {
            EXPECT_EQ(count(out, "Jp "), 0) << c.set;
            continue;
        }
        ASSERT_EQ(count(out, "Jp "), 1) << c.set;
        // The parity jump must come directly before the set, while the flags of the compare are
        // still intact.
        EXPECT_EQ(set[-1].compare(0, 3, "Jp "), 0) << c.set;
        // Two lines separate the set from the load that supplies the fixed answer for unordered
        // operands: 1 for not-equal, 0 for the others.
        EXPECT_EQ(set[3], "Ldi $" + std::to_string(c.unordered) + ", %i2") << c.set;
    }
}

// Each EXPECT_EXIT runs its statement in a child process, so the failed pop does not end the test
// and F_get() still meets an empty model. The message gives the register number relative to
// R_VIRT, here 2.
TEST_F(X87, PopFromAnEmptyModel)
{
    F_reset();
    EXPECT_EXIT(F_pop(), testing::ExitedWithCode(1), "^\\*\\*\\*\\*\\*\\* ERROR: attempt to pop from empty F_ stack !!!\n\n$");
    EXPECT_EXIT(F_get(R_VIRT + 2), testing::ExitedWithCode(1), "i-number 2 is not in F_ stack \\(stack is empty\\)");
}
}  // namespace

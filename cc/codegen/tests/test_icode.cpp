// Icode records: operand and instruction text, dumps, insertion into a block's array and the
// register places.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "icode.h"
#include "grist.h"
#include "quarn.h"
#include "ysupport.h"

namespace {
// What F prints on yDots.
template <typename F> std::string text_of(F f)
{
    // open_memstream fills in buf and size itself, growing the buffer as yDots is written to.
    char *buf = nullptr;
    std::size_t size = 0;
    FILE *out = open_memstream(&buf, &size);
    FILE *saved = yDots;
    yDots = out;
    f();
    // The global goes back before the stream is closed, so yDots doesn't point at a closed FILE
    // between calls.
    yDots = saved;
    // The buffer and its size are only settled by a flush or close, so the string has to be built
    // after this.
    std::fclose(out);
    std::string s(buf, size);
    std::free(buf);
    return s;
}

// The dump routines write to stderr rather than yDots, hence gtest's capture here. Captures don't
// nest, so F must not start one of its own.
template <typename F> std::string dump_of(F f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// Each test starts from refreshed tables with one routine and the symbol s, whose number the
// operands below carry.
class Icode : public testing::Test {
protected:
    void SetUp() override
    {
        yRefreshQuarn();
        yRtn.emplace_back();
        sym = ySeSymbol("s");
    }
    int sym = -1;
};

// iFillOpnd reads its arguments by tag: T_FULL takes base, index, shift, symbol and offset,
// T_INDEX takes index, shift, symbol and offset, T_BASED takes base, symbol and offset, and
// T_CONST takes symbol and offset. A symbol of -1 means none. The shift is a power of two: 2 is
// written as the scale 4 in the assembler text, while the dump shows the raw 2. A shift of 0 is
// left out of the text but kept in the dump.
TEST_F(Icode, OperandText)
{
    struct Case {
        Opnd o;
        const char *text, *dump;
    } cases[] = {
        {iFillOpnd(1, T_FULL, R_EAX, R_ESI, 0, sym, 8), "s+8(%eax,%esi)", "s+8(%eax,%esi,0)"},
        {iFillOpnd(1, T_FULL, R_EAX, R_ESI, 2, sym, 8), "s+8(%eax,%esi,4)", "s+8(%eax,%esi,2)"},
        {iFillOpnd(1, T_INDEX, R_ESI, 2, -1, 8), "8(,%esi,4)", "8(,%esi,2)"},
        {iFillOpnd(1, T_CONST, -1, 0), "0", "0"},
        {iFillOpnd(1, T_CONST, sym, 0), "s", "s+0"},
        {iFillOpnd(1, T_BASED, R_EBP, -1, -12), "-12(%ebp)", "-12(%ebp)"},
        {iFillOpnd(1, T_REG, R_ECX), "(%ecx)", "(%ecx)"},
        {iConstOpnd(4, sym), "$s+4", "$s+4"},
        {iConstOpnd(-3), "$-3", "$-3"},
        {iRegOpnd(R_EDI), "%edi", "%edi"},
        {iRegOpnd(R_VIRT + 1), "%i1", "%i1"},
        {Opnd(), "", ""},
    };
    // The expected text doubles as the failure label, since a dump alone may not tell which case
    // broke.
    for (const Case &c : cases) {
        EXPECT_EQ(text_of([&] { yGenOpnd(c.o); }), c.text);
        EXPECT_EQ(dump_of([&] { yDumpOpnd(c.o); }), c.dump) << c.text;
    }
}

// Operand order follows the direction of the data: Sti writes its register first because that is
// the source, while addi and movi write the operand first and the register last as destination.
// With an empty operand, negi leaves two blanks where the operand and comma would stand. Line,
// File and Label have dump forms of their own, so a File record shows just the symbol's name and
// not $s+0.
TEST_F(Icode, InstructionText)
{
    auto inst = [](std::uint32_t op, int reg, const Opnd &o) {
        IcodeInst in;
        in.op = op, in.reg = reg, in.opnd = o;
        return in;
    };
    struct Case {
        IcodeInst in;
        const char *text, *dump;
    } cases[] = {
        {inst(ic::Sti, R_EAX, iFillOpnd(1, T_BASED, R_EBP, -1, 8)), "\tmovl\t%eax, 8(%ebp)\n",
         "\t\tSti\t%eax, 8(%ebp)\n"},
        {inst(ic::addi, R_EAX, iConstOpnd(4)), "\taddl\t$4, %eax\n", "\t\taddi\t$4, %eax\n"},
        {inst(ic::negi, R_EDX, Opnd()), "\tnegl\t  %edx\n", "\t\tnegi\t  %edx\n"},
        {inst(ic::ret, R_NONE, Opnd()), "\tret\t\n", "\t\tret\t\n"},
        {inst(ic::movi, R_VIRT + 3, iRegOpnd(R_VIRT + 2)), "\tmovl\t%i2, %i3\n", "\t\tmovi\t%i2, %i3\n"},
        {inst(ic::Line, R_NONE, iConstOpnd(12)), "\tLine\t$12\n", "/ Line: 12\n"},
        {inst(ic::File, R_NONE, iConstOpnd(0, sym)), "\tFile\t$s+0\n", "/ File: s\n"},
        {inst(ic::Label, R_NONE, iFillOpnd(1, T_CONST, sym, 0)), "\tLabel\ts\n", "\ts:\n"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(text_of([&] { yGenIcodeInst(c.in); }), c.text);
        EXPECT_EQ(dump_of([&] { yDumpIcodeInst(c.in); }), c.dump) << c.text;
    }
}

// Numbers from R_VIRT up print as %i with the distance from R_VIRT, and those from R_ST0 as %st
// with the distance from R_ST0.
TEST_F(Icode, RegisterImages)
{
    EXPECT_STREQ(iRegImage(R_EAX), "%eax");
    EXPECT_STREQ(iRegImage(R_VIRT + 1), "%i1");
    EXPECT_STREQ(iRegImage(R_ST0 + 2), "%st2");
}

// Each of these calls prints its message and exits with status 1, so it runs in a child process
// and the tables of this one stay as they were.
TEST_F(Icode, Failures)
{
    // The operand is built with a legal tag and then overwritten, because iFillOpnd exits by
    // itself on a tag it doesn't know, as the case with 4 shows.
    Opnd bad = iFillOpnd(1, T_REG, R_EAX);
    bad.tag = 6;
    EXPECT_EXIT(yDumpOpnd(bad), testing::ExitedWithCode(1), "^\nUnexpected rmsib tag in yDumpOpnd\\(\\)\n$");
    EXPECT_EXIT(iFillOpnd(0, 4), testing::ExitedWithCode(1), "^Unexpected tag \\(4\\) in icodev\\(\\)\n$");
    IcodeInst in;
    EXPECT_EXIT(InsertRegister(in, 3, R_EAX), testing::ExitedWithCode(1),
                "^Unknown place 3 for register in InsertRegister in intel3.c\n$");
}

// printIopnd takes the operand and the register it stands for, printed as r and its distance from
// R_VIRT. An address is spelled out as a sum under *( ), with the shift kept as <<2, and a plain
// register stands alone.
TEST_F(Icode, MapAndChainDumps)
{
    EXPECT_EQ(dump_of([&] { printIopnd(iFillOpnd(1, T_FULL, R_VIRT, R_VIRT + 1, 2, sym, 8), R_VIRT + 4); }),
              "r4 <- \t*(s+8+%i0+%i1<<2)\n");
    EXPECT_EQ(dump_of([&] { printIopnd(iRegOpnd(R_VIRT + 2), R_VIRT + 2); }), "r2 <- \t%i2\n");
    // The chain runs 0, 2, 1 while the dump is asked for 0 to 2. Records come out in chain order
    // under their array index, and the dump stops after record 2, so record 1 is not printed
    // although it is linked.
    std::vector<IcodeInst> v(3);
    v[0].op = ic::ret, v[0].next = 2;
    v[2].op = ic::rets, v[2].next = 1;
    v[1].op = ic::IPh;
    EXPECT_EQ(dump_of([&] { yDumpIcodeCv(v, 0, 2); }), "\t[0]\t\tret\t\n\t[2]\t\trets\t\n");
}

// A block of COUNT chained records and no free ones.
void full_block(int count)
{
    // The array holds exactly COUNT records and all are chained, so the next insertion has to
    // enlarge it. COUNT must be at least 1 for first and last to name real records.
    yCurRtn().blocks.assign(1, yBlk());
    yIcode.assign(1, std::vector<IcodeInst>(count));
    for (int i = 0; i < count; ++i) {
        yIcode[0][i].op = ic::IPh;
        yIcode[0][i].next = i + 1 < count ? i + 1 : -1;
        yIcode[0][i].prev = i - 1;
    }
    yBlk &b = yCurRtn().blocks[0];
    b.first = 0, b.last = count - 1;
}

// Walks the block from its first record and returns the array indices in chain order, checking on
// the way that each successor points back and that the walk ends at the block's last.
std::vector<int> chain()
{
    std::vector<int> out;
    for (int i = yCurRtn().blocks[0].first; i != -1; i = yIcode[0][i].next) {
        if (yIcode[0][i].next != -1) {
            EXPECT_EQ(yIcode[0][yIcode[0][i].next].prev, i);
        }
        out.push_back(i);
    }
    EXPECT_EQ(out.back(), yCurRtn().blocks[0].last);
    return out;
}

// Growth adds a quarter of the old size, rounded up past it, and four more: 1 becomes 1+1+4 = 6, 4
// becomes 10 and 12 becomes 20. The record handed out first is the highest, so 5, 9 and 19.
TEST_F(Icode, InsertionGrowsAFullBlock)
{
    for (int old : {1, 4, 12}) {
        full_block(old);
        // The neighbour gets values unlike the defaults, so a new record that copied them would be
        // caught below.
        yIcode[0][old - 1].ehLabel = 5, yIcode[0][old - 1].marks = 9;
        int n = iInsertAfter(0, old - 1, ic::addi, R_EAX, iConstOpnd(1));
        EXPECT_EQ(yIcode[0].size(), static_cast<std::size_t>(old + ((old + 4) >> 2) + 4));
        EXPECT_EQ(n, static_cast<int>(yIcode[0].size()) - 1) << "the highest spare record comes first";
        const IcodeInst &in = yIcode[0][n];
        EXPECT_EQ(in.ehLabel, -1);
        EXPECT_EQ(in.ehSym, -1);
        EXPECT_EQ(in.marks, 0);
        EXPECT_EQ(in.op, ic::addi);
        EXPECT_EQ(yCurRtn().blocks[0].last, n);
        // Inserting before the first record must move the block's first, just as the insertion
        // after the last one moved its last.
        int m = iInsertBefore(0, 0, ic::ret, R_NONE, Opnd());
        EXPECT_EQ(yCurRtn().blocks[0].first, m);
        int k = iInsertBefore(0, old - 1, ic::movi, R_ECX, iRegOpnd(R_EAX));
        std::vector<int> order = chain();
        EXPECT_EQ(order.front(), m);
        // The chain is now m, the old records with k before the last of them, then n. Counting
        // from the end gives n, old - 1 and k, which also holds for old = 1, where the order is m,
        // k, 0, n.
        EXPECT_EQ(order[order.size() - 3], k);
        EXPECT_EQ(order[order.size() - 2], old - 1);
        EXPECT_EQ(order.size(), static_cast<std::size_t>(old + 3));
    }
}

// Place 0 is the instruction's own register, 1 the operand's index and 2 its base.
TEST_F(Icode, RegisterPlaces)
{
    IcodeInst in;
    in.op = ic::Sti, in.reg = R_VIRT, in.opnd = iFillOpnd(1, T_FULL, R_VIRT + 1, R_VIRT + 2, 0, -1, 0);
    EXPECT_EQ(iGetRegister(in, 0), R_VIRT);
    EXPECT_EQ(iGetRegister(in, 1), R_VIRT + 2);
    EXPECT_EQ(iGetRegister(in, 2), R_VIRT + 1);
    EXPECT_EQ(iPlaceType(in, 0), IT_I);
    InsertRegister(in, 1, R_ESI);
    InsertRegister(in, 2, R_EBX);
    EXPECT_EQ(in.opnd.index, R_ESI);
    EXPECT_EQ(in.opnd.base, R_EBX);
    IcodeInst mv;
    // A plain register operand sits in the base place. There it is the value being moved and takes
    // the type of movl, whereas the base of the memory operand further down is part of an address
    // and so is IT_I.
    mv.op = ic::movl, mv.reg = R_VIRT, mv.opnd = iRegOpnd(R_VIRT + 1);
    EXPECT_EQ(iPlaceType(mv, 0), IT_L);
    EXPECT_EQ(iPlaceType(mv, 1), IT_NONE);
    EXPECT_EQ(iPlaceType(mv, 2), IT_L);
    InsertRegister(mv, 1, R_EAX);
    EXPECT_EQ(mv.opnd.index, R_NONE) << "a place the tag lacks takes nothing";
    mv.opnd = iFillOpnd(0, T_BASED, R_VIRT + 1, -1, 4);
    EXPECT_EQ(iPlaceType(mv, 2), IT_I);
}
}  // namespace

// The grist list itself: the window, block forming, constant multiplication, edits and
// live-interval boundaries.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "grist.h"
#include "quarn.h"
#include "ysupport.h"

namespace {
using Lines = std::vector<std::string>;

// Grist is emitted into a current routine, so one must exist before the first yEmit. Instructions
// pass through a window and reach the blocks for certain only after yFlushGrist, which is why each
// test flushes before it looks.
class Grist : public testing::Test {
protected:
    void SetUp() override
    {
        yRefreshQuarn();
        yRtn.emplace_back();
        yRtn.back().name = "r";
        // Virtual registers start at 16, which the dump prints as r0.
        yNextRnbr = 16;
        for (const char *name : {".L1", ".L2", ".L3"})
            labels.push_back(yDefineLabel(ySeSymbol(name)));
    }
    // Each block as "Blk n:" and its instructions, one normalised line each.
    static Lines dump()
    {
        // The dump goes to the error stream, so it is captured there. Slot numbers in brackets,
        // spacing and the routine's heading are removed, so that a change of slot does not alter
        // the expected lines.
        testing::internal::CaptureStderr();
        yDumpBlks();
        std::istringstream in(testing::internal::GetCapturedStderr());
        Lines out;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line.compare(0, 2, "\t[") == 0 ? line.substr(line.find(']') + 1) : line);
            std::string w, joined;
            while (words >> w)
                joined += (joined.empty() ? "" : " ") + w;
            if (!joined.empty() && joined != "r:")
                out.push_back(joined);
        }
        return out;
    }
    std::vector<int> labels;
};

// A jump to the label right after it disappears. A conditional branch over a jump is inverted and
// takes the jump's target. For doubles the inverse of "less" is "not less" rather than "greater or
// equal", since an unordered pair is neither. The Ret after Reti goes as well.
TEST_F(Grist, WindowDropsRedundantBranches)
{
    const int a = 16, b = 17;
    yEmit(gr::Ei, 1);
    yEmit(gr::Jmp, labels[0]);
    yEmit(gr::Label, labels[0]);
    yEmit(gr::Cbreqi, a, b, labels[1]);
    yEmit(gr::Jmp, labels[2]);
    yEmit(gr::Label, labels[1]);
    yEmit(gr::Cbrltd, a, b, labels[1]);
    yEmit(gr::Jmp, labels[2]);
    yEmit(gr::Label, labels[1]);
    yEmit(gr::Reti, a);
    yEmit(gr::Ret);
    yFlushGrist();
    EXPECT_EQ(dump(), (Lines{"Blk 0:", "Ei r0 <- 1", "Blk 1:", ".L1:", "Cbrnei r0 r1 .L3", "Blk 2:", ".L2:",
                             "Cbrnltd r0 r1 .L3", "Blk 3:", ".L2:", "Reti r0"}));
}

// Labels that follow one another share a block, a label after other code starts one, and a
// conditional branch ends one. Ret does not end a block here: Ei 7 stays in block 2.
TEST_F(Grist, BlocksFormAtLabelsAndBranches)
{
    yEmit(gr::File, ySeSymbol("t.c"));
    yEmit(gr::Line, 3);
    yEmit(gr::Label, labels[0]);
    yEmit(gr::Label, labels[1]);
    yEmit(gr::Ei, 5);
    yEmit(gr::Label, labels[2]);
    yEmit(gr::Cbrneic, 16, 0, labels[0]);
    yEmit(gr::Ei, 6);
    yEmit(gr::Ret);
    yEmit(gr::Ei, 7);
    yFlushGrist();
    EXPECT_EQ(dump(), (Lines{"Blk 0:", "File t.c", "Line 3", ".L1:", ".L2:", "Ei r0 <- 5", "Blk 1:", ".L3:",
                             "Cbrneic r0 0 .L1", "Blk 2:", "Ei r1 <- 6", "Ret", "Ei r2 <- 7"}));
    EXPECT_EQ(yLab[labels[0]].block, 0);
    EXPECT_EQ(yLab[labels[2]].block, 1);
    testing::internal::CaptureStderr();
    yDumpNames(1);
    std::string names = testing::internal::GetCapturedStderr();
    EXPECT_NE(names.find("\nLabels:\n\t[0]\t.L1         blk0\n\t[1]\t.L2         blk0\n\t[2]\t.L3         blk1\n"),
              std::string::npos) << names;
    const auto &blocks = yCurRtn().blocks;
    // The checks below index all three blocks, so a wrong count has to stop the test.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].next, 1);
    EXPECT_EQ(blocks[2].next, -1);
    EXPECT_EQ(blocks[2].prev, 1);
    EXPECT_EQ(blocks[0].insts.size(), 5u);  // grown from 0 to 5, full
    EXPECT_EQ(blocks[0].free, -1);
    EXPECT_EQ(blocks[0].last, 4);
    EXPECT_EQ(blocks[2].insts.size(), 5u);
    // Unused slots form a list through their next fields: 4, then 3, then -1 for the end.
    EXPECT_EQ(blocks[2].free, 4);  // slots 3 and 4 unused, the highest first
    EXPECT_EQ(blocks[2].insts[4].next, 3);
    EXPECT_EQ(blocks[2].insts[3].next, -1);
}

// Both the forced result and the annotation serve one instruction only. The second instruction
// gets register 16, so the forced one used up no new number.
TEST_F(Grist, ForcedResultAndAnnotations)
{
    yForcedEmitResult = 3;
    yX1 = 1;
    EXPECT_EQ(yEmit(gr::Movi, 16), 3);
    EXPECT_EQ(yEmit(gr::Ei, 2), 16);
    yFlushGrist();
    EXPECT_EQ(dump(), (Lines{"Blk 0:", "Movi ebx <- r0 x1=1", "Ei r0 <- 2"}));
}

// Multiplication becomes shifts and one addition or subtraction where that is enough: 10x is 2x +
// 8x and 7x is 8x - x. For -3 the value is negated first, so x = 5 gives -5, -10 and then -15.
// 1431655765 has sixteen separate one bits and keeps its multiply.
TEST_F(Grist, ConstantMultiplication)
{
    const struct { int c; Lines code; } cases[] = {
        {10, {"Shlic r1 <- r0 1", "Shlic r2 <- r0 3", "Addi r3 <- r1 r2"}},
        {7, {"Shlic r1 <- r0 3", "Subi r2 <- r1 r0"}},
        {-3, {"Negi r1 <- r0", "Shlic r2 <- r1 1", "Addi r3 <- r1 r2"}},
        {8, {"Shlic r1 <- r0 3"}},
        {0, {"Ei r1 <- 0"}},
        {1, {}},
        {-2147483647 - 1, {"Mulic r1 <- r0 -2147483648"}},
        {1431655765, {"Mulic r1 <- r0 1431655765"}},
    };
    for (const auto &c : cases) {
        SetUp();
        // Register 16 is the source, so numbering must go on from 17 for the first result to be
        // r1.
        yNextRnbr = 17;
        int r = yEmitIc(gr::Muli, 16, c.c);
        yEmit(gr::Reti, r);
        yFlushGrist();
        Lines got = dump();
        // The block heading and the closing Reti are cut off, which leaves nothing for a factor of
        // 1.
        Lines code(got.begin() + 1, got.end() - 1);
        EXPECT_EQ(code, c.code) << c.c;
    }
    EXPECT_EQ(yOnes(0), 0);
    EXPECT_EQ(yOnesWidth, 0);
    // 0x55 is 1010101 in binary: four ones across seven bits. The width is left in a global by the
    // call, so it must be read before the next one.
    EXPECT_EQ(yOnes(0x55), 4);
    EXPECT_EQ(yOnesWidth, 7);
}

TEST_F(Grist, InsertDeleteSplit)
{
    yEmit(gr::Ei, 1);
    yEmit(gr::Ei, 2);
    yFlushGrist();
    // The reference is to the vector of blocks, so it stays valid when the split adds a block; a
    // reference to one block might not.
    auto &blocks = yCurRtn().blocks;
    int first = blocks[0].first, last = blocks[0].last;
    int before = yInsertBefore(0, first, gr::Ei, 20, 0, 0);
    EXPECT_EQ(blocks[0].first, before);
    int after = yInsertAfter(0, last, gr::Ei, 21, 3, 0);
    EXPECT_EQ(blocks[0].last, after);
    EXPECT_EQ(dump(), (Lines{"Blk 0:", "Ei r4 <- 0", "Ei r0 <- 1", "Ei r1 <- 2", "Ei r5 <- 3"}));
    // Splitting at the first instruction moves everything into the new block and leaves block 0
    // empty but still linked in front of it.
    int moved = ySplit(0, blocks[0].first);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(blocks[0].first, -1);
    EXPECT_EQ(blocks[0].last, -1);
    EXPECT_EQ(blocks[0].next, 1);
    EXPECT_EQ(dump(), (Lines{"Blk 0:", "Blk 1:", "Ei r4 <- 0", "Ei r0 <- 1", "Ei r1 <- 2", "Ei r5 <- 3"}));
}

TEST_F(Grist, DeletingTheOnlyInstruction)
{
    yEmit(gr::Ei, 1);
    yFlushGrist();
    auto &b = yCurRtn().blocks[0];
    yDelete(0, b.first);
    EXPECT_EQ(b.first, -1);
    EXPECT_EQ(b.last, -1);
    // The deleted instruction's slot, 0, becomes the head of the free list and can be used again.
    EXPECT_EQ(b.free, 0);
}

TEST_F(Grist, FixBlockMovesTrailingLabels)
{
    yEmit(gr::Ei, 1);
    yEmit(gr::Spoil);
    yEmit(gr::Label, labels[0]);
    yEmit(gr::Jmp, labels[0]);
    yEmit(gr::Ei, 2);
    yFlushGrist();
    // the label and the jump in block 1; make block 0 end with the label instead
    auto &blocks = yCurRtn().blocks;
    ASSERT_EQ(blocks.size(), 3u);
    yX1 = yX2 = -1;
    // The insertion leaves a label at the end of block 0, which breaks the rule that labels stand
    // at the start of a block. yFixBlock moves it in front of .L1, where control still arrives in
    // the same way, and updates the label's block number.
    yInsertAfter(0, blocks[0].last, gr::Label, labels[1], 0, 0);
    yFixBlock(0);
    EXPECT_EQ(yLab[labels[1]].block, 1);
    EXPECT_EQ(dump(), (Lines{"Blk 0:", "Ei r0 <- 1", "Spoil", "Blk 1:", ".L2:", ".L1:", "Jmp .L1", "Blk 2:",
                             "Ei r1 <- 2"}));
}

TEST_F(Grist, FixBlockSplitsAtInnerLabelsAndBranches)
{
    yEmit(gr::Ei, 1);
    yFlushGrist();
    auto &blocks = yCurRtn().blocks;
    int at = blocks[0].last;
    // Each insertion returns the new instruction's index, which is where the next one is attached,
    // so the order is kept.
    at = yInsertAfter(0, at, gr::Cbrneic, 16, 0, labels[0]);
    at = yInsertAfter(0, at, gr::Label, labels[1], 0, 0);
    yInsertAfter(0, at, gr::Ei, 17, 2, 0);
    yFixBlock(0);
    // The branch ends a block and the label begins one at the same point, so a single split serves
    // both.
    EXPECT_EQ(dump(), (Lines{"Blk 0:", "Ei r0 <- 1", "Cbrneic r0 0 .L1", "Blk 1:", ".L2:", "Ei r1 <- 2"}));
    EXPECT_EQ(yLab[labels[1]].block, 1);
}

// 0x10 marks a definition that starts a new interval, and the low bits mark a last read. Ei 2
// starts one because the old value had been read; Ei 3 does not, as nothing read the 2. Cnvif has
// both marks, 0x12, because it reads the old value and defines a new one.
TEST_F(Grist, IntervalBoundaries)
{
    yEmit(gr::Ei, 1);             // r0 defined
    yEmit(gr::Reti, 16);          // r0 read
    yForcedEmitResult = 16;
    yEmit(gr::Ei, 2);             // r0 redefined after a read
    yForcedEmitResult = 16;
    yEmit(gr::Ei, 3);             // and again
    yForcedEmitResult = 16;
    yEmit(gr::Cnvif, 16);         // read as an integer, defined as a float
    yEmit(gr::Passf, 16);
    yFlushGrist();
    // The count is one more than the highest register number, 16.
    yCurRtn().registers = 17;
    yMarkIntervalBoundaries();
    const auto &insts = yCurRtn().blocks[0].insts;
    std::vector<int> bounds;
    // The walk follows the links, because slot order need not be program order.
    for (int i = yCurRtn().blocks[0].first; i != -1; i = insts[i].next)
        bounds.push_back(insts[i].bounds);
    EXPECT_EQ(bounds, (std::vector<int>{0x10, 0x01, 0x10, 0x00, 0x12, 0x01}));
}

// Numbers below 16 have machine names, with st1 at 9, and virtual ones are counted from 16.
TEST_F(Grist, RegisterImages)
{
    EXPECT_STREQ(yRegImage(3), "ebx");
    EXPECT_STREQ(yRegImage(9), "st1");
    EXPECT_STREQ(yRegImage(16), "r0");
}
}  // namespace

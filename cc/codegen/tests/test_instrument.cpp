// The rewrites of finished grist: position-independent code, profiling and bracketing
// arrays and calls, and block coverage of both styles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blkcov.h"
#include "grist.h"
#include "icode.h"
#include "irbuild.h"
#include "objmodel.h"
#include "options.h"
#include "pig.h"
#include "quarn.h"
#include "symtab.h"
#include "temps.h"
#include "ysupport.h"

namespace {
using Lines = std::vector<std::string>;

// Sets up one routine with two entries, a data segment d of 16 bytes and three labels. Tests emit
// grist, call finish() and then run the rewrite they are about.
class Instrument : public testing::Test {
protected:
    void SetUp() override
    {
        yRefreshQuarn();
        yInitConstTable();
        yRtn.emplace_back();
        yRtn.back().name = "r";
        // Numbering starts at 16, and the dumps count from there: the first emitted result is r0.
        yNextRnbr = 16;
        // A frame in use makes a slot added by a rewrite visible: four bytes more take it to 12.
        yFrameSize = 8;
        f = yDefineEntry(ySeSymbol("f"));
        g = yDefineEntry(ySeSymbol("g"));
        data = yDeclareSegment(ySeSymbol("d"), 16, 2, SegDefined, SecUnknown, false);
        for (const char *name : {".L1", ".L2", ".L3"})
            labels.push_back(yDefineLabel(ySeSymbol(name)));
    }
    static void finish()
    {
        // Flushing comes first, so that the register count is taken once the grist is complete and
        // a rewrite can number its own registers after it.
        yFlushGrist();
        yCurRtn().registers = yNextRnbr;
    }
    // The instructions, one normalised line each, without block headers.
    static Lines dump() { return irb::Routine::grist_lines(); }
    int f = 0, g = 0, data = 0;
    std::vector<int> labels;
};

// Both entries reach the same body, so each must set up the base by itself: it stores the address
// of the base label in a new frame slot and computes ebx from the label and its Gotx value. A code
// address then becomes its distance from the base label plus the saved base, and data and entries
// are loaded through ebx.
TEST_F(Instrument, PositionIndependentGrist)
{
    yEmit(gr::Entry, f);
    yEmit(gr::Jmp, labels[0]);
    yEmit(gr::Entry, g);
    yEmit(gr::Label, labels[0]);
    // Each kind of address comes once with an offset and once without, because a zero offset must
    // not produce an Addic.
    int a = yEmit(gr::Eca, labels[1], -8);
    int b = yEmit(gr::Eca, labels[1], 0);
    int c = yEmit(gr::Eda, data, 12);
    int d = yEmit(gr::Eda, data, 0);
    int e = yEmit(gr::Era, g);
    yEmit(gr::Passi, a);
    yEmit(gr::Passi, b);
    yEmit(gr::Passi, c);
    yEmit(gr::Passi, d);
    yEmit(gr::Passi, e);
    // The table entries turn into distances from the base label, so the rewritten jump has to add
    // the saved base to its operand first.
    yEmit(gr::Tjmp, a);
    yEmit(gr::Targm, labels[1]);
    yEmit(gr::Targm, labels[2]);
    yEmit(gr::Label, labels[1]);
    yEmit(gr::Label, labels[2]);
    yEmit(gr::Ret);
    finish();
    // The count before the rewrite is kept, as only the increase matters: r5, r6 and r7 are reused
    // for every address, which makes three in all.
    const int registers = yCurRtn().registers;
    yGristToPIG();
    EXPECT_EQ(yCurRtn().registers, registers + 3);
    EXPECT_EQ(yFrameSize, 12u);
    // r5 to r7 are the routine's own; the base label is the first invented one
    EXPECT_EQ(dump(), (Lines{
        "f:", ".L_y0:", "Eca r5 <- .L_y0 0", "Stic r5 ebp -12", "Gotx r6 <- .L_y0", "Addi ebx <- r5 r6",
        "Jmp .L1",
        "g:", "Eca r5 <- .L_y0 0", "Stic r5 ebp -12", "Gotx r6 <- .L_y0", "Addi ebx <- r5 r6",
        ".L1:",
        "Ecd r5 <- .L2 .L_y0", "Ldic r6 <- ebp -12", "Addic r7 <- r5 -8", "Addi r0 <- r7 r6",
        "Ecd r5 <- .L2 .L_y0", "Ldic r6 <- ebp -12", "Addi r1 <- r5 r6",
        "Ldiv r5 <- ebx d", "Addic r2 <- r5 12",
        "Ldiv r3 <- ebx d",
        "Ldie r4 <- ebx g",
        "Passi r0", "Passi r1", "Passi r2", "Passi r3", "Passi r4",
        "Ldic r5 <- ebp -12", "Addi r6 <- r5 r0", "Tjmp r6",
        "Targd .L2 .L_y0", "Targd .L3 .L_y0",
        ".L2:", ".L3:", "Ret"}));
}

// The segment grows by four bytes for each Entry, so f and g together give 8.
TEST_F(Instrument, ProfilingArrayHasOneSlotPerEntry)
{
    yProfile = 1;
    yEmit(gr::Entry, f);
    yEmit(gr::Jmp, labels[0]);
    yEmit(gr::Entry, g);
    yEmit(gr::Label, labels[0]);
    yEmit(gr::Ret);
    finish();
    yProfInit();
    yProf();
    int seg = yProfArraySegment(0);
    // An assertion, not an expectation, because the index is used on ySeg right below.
    ASSERT_GE(seg, 0);
    EXPECT_STREQ(ysymbol_name(ySeg[seg].symbol), ".L_mcountArray.0");
    EXPECT_EQ(ySeg[seg].size, 8);
    EXPECT_TRUE(ySeg[seg].fixed);
    EXPECT_EQ(ySeg[seg].section, SecData);
    EXPECT_EQ(ySeg[seg].align, 2);
    EXPECT_EQ(ySym[ySeSymbol("_mcount")].kind, SymEntry);
    EXPECT_EQ(dump(), (Lines{"f:", "Jmp .L1", "g:", ".L1:", "Ret"})) << "the call is the prologue's";
}

// The routine has three returns, with and without a value, parted by conditional branches. Each
// gets its own call directly before it and after any label, so a jump to .L1 or .L2 still passes
// the call.
TEST_F(Instrument, BracketingCallsBeforeEveryReturn)
{
    int v = yEmit(gr::Ldic, R_EBP, 0);
    yEmit(gr::Cbreqic, v, 0, labels[0]);
    yEmit(gr::Reti, v);
    yEmit(gr::Label, labels[0]);
    yEmit(gr::Cbreqic, v, 1, labels[1]);
    yEmit(gr::Ret);
    yEmit(gr::Label, labels[1]);
    yEmit(gr::Ret);
    finish();
    // The initialisation declares the array and the two functions that yBrack refers to, so it
    // precedes the rewrite.
    yBrackInit();
    yBrack();
    EXPECT_EQ(dump(), (Lines{"Ldic r0 <- ebp 0", "Cbreqic r0 0 .L1", "Call __instr_func_end 0", "Reti r0", ".L1:",
                             "Cbreqic r0 1 .L2", "Call __instr_func_end 0", "Ret", ".L2:",
                             "Call __instr_func_end 0", "Ret"}));
    const ySymbol &array = ySym[ySeSymbol(".L_lbrackArray.0")];
    ASSERT_EQ(array.kind, SymSegment);
    EXPECT_EQ(ySeg[array.index].size, 0) << "no Entry in this routine";
    EXPECT_EQ(ySym[ySeSymbol("__instr_func_start")].kind, SymEntry);
}

TEST(BlkcovFiles, TheFileRule)
{
    struct Case {
        const char *file, *dotd;
        bool qualifies;
    } cases[] = {
        {"prog.c", "prog.d", true},        {"prog.c", "program.d", true}, {"\"dir/prog.c\"", "out/prog.d", true},
        {"prog.h", "prog.d", false},       {"prog.hpp", "prog.d", false}, {"other.c", "prog.d", false},
        {"prog", "prog.d", true},          {"program.c", "prog.d", false}, {"p.c", "q.d", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(yBlkcovFileMatches(c.file, c.dotd), c.qualifies) << c.file << " " << c.dotd;
}
}  // namespace

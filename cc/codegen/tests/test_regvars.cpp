// Register variables: the front end's register codes, the substitutes for withheld registers,
// and register variables in the grist and icode of a routine.
#include "icode_harness.h"
#include "irbuild.h"

#include <algorithm>

#include "firstexp.h"
#include "grist.h"
#include "icode.h"
#include "options.h"
#include "quarn.h"
#include "sasexec.h"
#include "regalloc.h"
#include "temps.h"

namespace {
using Lines = std::vector<std::string>;

class RegVars : public testing::Test {
protected:
    // yPic is set before the allocator is initialised because whether ebx can be given out depends
    // on it: after start(true), ebx is already marked used.
    void start(bool pic)
    {
        yRefreshQuarn();
        yPic = pic;
        yRAInit();
        yRtn.emplace_back();
        yRANewRoutine();
        yFrameSize = 0;
    }
    void TearDown() override { yPic = 0; }
};

TEST_F(RegVars, CodesName)
{
    start(false);
    // Codes 4 to 7 name eax just as code 0 does, so thirteen codes reach nine registers. The mask
    // gathers bits over the whole loop, which is why it is compared once at the end.
    const int expected[13] = {R_EAX, R_EDX, R_ECX, R_ST0, R_EAX, R_EAX, R_EAX, R_EAX, R_EBX, R_ESI, R_EDI,
                              R_ESP, R_EBP};
    for (int code = 0; code < 13; ++code) {
        EXPECT_EQ(yIntReg(code, 4), 1) << code;
        EXPECT_EQ(yIntRegFoo, expected[code]) << code;
    }
    EXPECT_EQ(yCurRtn().regvar_mask, yRegBit(R_EAX) | yRegBit(R_EDX) | yRegBit(R_ECX) | yRegBit(R_EBX) |
                               yRegBit(R_ESI) | yRegBit(R_EDI))
        << "ebp, esp and the x87 stack are not allocatable";
}

TEST_F(RegVars, PairsTakeTwoRegisters)
{
    start(false);
    // Code 9 is esi. Size 8 needs a second register, so edi joins the mask although no code for it
    // was passed.
    EXPECT_EQ(yIntReg(9, 8), 1);
    EXPECT_EQ(yCurRtn().regvar_mask, yRegBit(R_ESI) | yRegBit(R_EDI));
}

TEST_F(RegVars, WithheldEbxGetsOneSlotPerRoutine)
{
    start(true);
    EXPECT_TRUE(yUsedRegs[R_EBX]);
    // A result of 0 means no register was given; yIntRegFoo then holds an ebp offset instead of a
    // register number. Asking again for the same code returns the same offset and leaves the frame
    // at 8 bytes.
    EXPECT_EQ(yIntReg(8, 4), 0);
    int slot = yIntRegFoo;
    EXPECT_EQ(slot, -8);
    EXPECT_EQ(yCurRtn().regvar_mask, 0u);
    EXPECT_EQ(yIntReg(8, 4), 0);
    EXPECT_EQ(yIntRegFoo, slot);
    EXPECT_EQ(yFrameSize, 8u);
    yRtn.emplace_back();
    yFrameSize = 16;
    // The slot takes 8 bytes even for a 2-byte variable: a frame of 16 grows to 24, hence offset
    // -24.
    EXPECT_EQ(yIntReg(8, 2), 0);
    EXPECT_EQ(yIntRegFoo, -24) << "a new routine gets a slot in its own frame";
}

TEST_F(RegVars, BadCodesAndSizes)
{
    start(false);
    EXPECT_EXIT(yIntReg(0, 9), testing::ExitedWithCode(1), "^Assertion failed at line 2646 of ../src/intel3.c\n$");
    EXPECT_EXIT(yIntReg(0, 0), testing::ExitedWithCode(1), "line 2646");
    EXPECT_EXIT(yIntReg(32, 4), testing::ExitedWithCode(1), "^Assertion failed at line 2645 of ../src/intel3.c\n$");
}

// v = 5; a = v + 1; with v the register variable of CODE.
Lines register_variable_routine(int code)
{
    irb::Routine r;
    // For a leaf in this segment the offset is the register code, not a frame position.
    ir::Segment *dreg = r.segment(".DREG_SEG", ir::DREG_SEG);
    ir::Leaf *v = r.var("v", code, irb::Int, dreg), *a = r.var("a", -4, irb::Int);
    r.autos->offset = 0;
    r.root(ir::OP_ASSIGN, v, r.icon(5));
    r.root(ir::OP_ASSIGN, a, r.node(ir::OP_PLUS, v, r.icon(1)));
    return r.translate();
}

TEST_F(RegVars, GristNamesTheMachineRegister)
{
    start(false);
    ySasInit();
    Lines grist = register_variable_routine(9);
    EXPECT_EQ(grist, (Lines{"f:", "Ei r0 <- 5", "Movi esi <- r0", "Addic r0 <- esi 1", "Stic r0 ebp -4"}));
    EXPECT_EQ(yCurRtn().regvar_mask, yRegBit(R_ESI));
    // The register count has to be current before translation, which also allocates the registers.
    yCurRtn().registers = yNextRnbr;
    yTranslateRoutine();
    EXPECT_TRUE(yUsedRegs[R_ESI]) << "the prologue saves the register variable's register";
    testing::internal::CaptureStderr();
    for (int b = 0; b != -1; b = yCurRtn().blocks[b].next)
        yDumpIcodeCv(yIcode[b], yCurRtn().blocks[b].first, yCurRtn().blocks[b].last);
    std::string icode = testing::internal::GetCapturedStderr();
    EXPECT_NE(icode.find("%esi"), std::string::npos) << icode;
    // Registers not yet allocated print as %i and a number, so none may remain here.
    EXPECT_EQ(icode.find("%i"), std::string::npos) << icode;
}

TEST_F(RegVars, WithheldRegisterLivesInItsSlot)
{
    start(true);
    ySasInit();
    // Code 8 is ebx, which holds the GOT pointer here, so v is stored at ebp-8 and loaded again
    // for the addition.
    Lines grist = register_variable_routine(8);
    // After the entry's base set-up of -pic.
    EXPECT_EQ(grist, (Lines{"f:", ".L_y0:", "Eca r2 <- .L_y0 0", "Stic r2 ebp -12", "Gotx r3 <- .L_y0",
                            "Addi ebx <- r2 r3", "Ei r0 <- 5", "Stic r0 ebp -8", "Ldic r0 <- ebp -8",
                            "Addic r1 <- r0 1", "Stic r1 ebp -4"}));
    EXPECT_EQ(yCurRtn().regvar_mask, 0u);
}

class RegVarIcode : public IcodeTest {};

TEST_F(RegVarIcode, ValueOfTheRegisterIsTakenBeforeItIsAssigned)
{
    int old = yEmit(gr::Addic, R_ESI, 4);
    int seven = yEmit(gr::Ei, 7);
    // This sends the next result to esi, so the constant is loaded there directly. The sum esi+4
    // must be computed first: taken at the store, it would give 7+4=11 instead of the old value
    // plus 4.
    yForcedEmitResult = R_ESI;
    yEmit(gr::Movi, seven);
    yEmit(gr::Stic, old, R_EBP, -4);
    yEmit(gr::Ret);
    EXPECT_EQ(translate(), (Lines{"Lea 4(%esi), %i0", "Ldi $7, %esi", "Sti %i0, -4(%ebp)", "ret"}));
}
}  // namespace

// Register variables: the front end's register codes and the substitutes for withheld registers.
#include <gtest/gtest.h>

#include "grist.h"
#include "icode.h"
#include "options.h"
#include "quarn.h"
#include "regalloc.h"
#include "temps.h"

namespace {
class RegVars : public testing::Test {
protected:
    void start(bool pic)
    {
        yRefreshQuarn();
        yPic = pic;
        yRAInit();
        yRtn.emplace_back();
        yRANewRoutine();
        yRegVarMask = 0;
        yFrameSize = 0;
    }
    void TearDown() override { yPic = 0; }
};

TEST_F(RegVars, CodesName)
{
    start(false);
    const int expected[13] = {R_EAX, R_EDX, R_ECX, R_ST0, R_EAX, R_EAX, R_EAX, R_EAX, R_EBX, R_ESI, R_EDI,
                              R_ESP, R_EBP};
    for (int code = 0; code < 13; ++code) {
        EXPECT_EQ(yIntReg(code, 4), 1) << code;
        EXPECT_EQ(yIntRegFoo, expected[code]) << code;
    }
    EXPECT_EQ(yRegVarMask, yRegBit(R_EAX) | yRegBit(R_EDX) | yRegBit(R_ECX) | yRegBit(R_EBX) |
                               yRegBit(R_ESI) | yRegBit(R_EDI))
        << "ebp, esp and the x87 stack are not allocatable";
}

TEST_F(RegVars, PairsTakeTwoRegisters)
{
    start(false);
    EXPECT_EQ(yIntReg(9, 8), 1);
    EXPECT_EQ(yRegVarMask, yRegBit(R_ESI) | yRegBit(R_EDI));
}

TEST_F(RegVars, WithheldEbxGetsOneSlotPerRoutine)
{
    start(true);
    EXPECT_TRUE(yUsedRegs[R_EBX]);
    EXPECT_EQ(yIntReg(8, 4), 0);
    int slot = yIntRegFoo;
    EXPECT_EQ(slot, -8);
    EXPECT_EQ(yRegVarMask, 0u);
    EXPECT_EQ(yIntReg(8, 4), 0);
    EXPECT_EQ(yIntRegFoo, slot);
    EXPECT_EQ(yFrameSize, 8u);
    yRtn.emplace_back();
    yFrameSize = 16;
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
}  // namespace

// Register allocation of small routines: which registers values get, and the moves and spills
// that meet the instructions' demands.
#include "icode_harness.h"

#include <algorithm>

#include "options.h"
#include "regalloc.h"

namespace {
class RegAlloc : public IcodeTest {
protected:
    void SetUp() override
    {
        IcodeTest::SetUp();
        yRAInit();
    }
    void TearDown() override
    {
        yPic = 0;
        IcodeTest::TearDown();
    }
    // The allocated icode; with TRACE, the -dtr trace of the translation there.
    static Lines allocated(std::string *trace = nullptr)
    {
        yFlushGrist();
        yCurRtn().registers = yNextRnbr;
        if (trace) {
            yDEVTRACE = 1;
            testing::internal::CaptureStderr();
        }
        yTranslateRoutine();
        if (trace) {
            *trace = testing::internal::GetCapturedStderr();
            yDEVTRACE = 0;
        }
        testing::internal::CaptureStderr();
        const auto &blocks = yCurRtn().blocks;
        for (int b = 0; b != -1; b = blocks[b].next)
            yDumpIcodeCv(yIcode[b], blocks[b].first, blocks[b].last);
        return lines(testing::internal::GetCapturedStderr(), "");
    }
};

TEST_F(RegAlloc, ValueAcrossACallAvoidsTheCallersRegisters)
{
    int a = yEmit(gr::Calli, f);
    yEmit(gr::Call, f);
    yEmit(gr::Reti, a);
    Lines out = allocated();
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[1], "movi %eax, %ebx");
    EXPECT_TRUE(yUsedRegs[R_EBX]);
}

TEST_F(RegAlloc, ValueWithoutCallsGetsEax)
{
    int a = yEmit(gr::Ldic, R_EBP, -8);
    yEmit(gr::Stic, yEmit(gr::Andic, a, 7), R_EBP, -12);
    yEmit(gr::Ret);
    Lines out = allocated();
    EXPECT_EQ(out, (Lines{"Ldi -8(%ebp), %eax", "andi $7, %eax", "Sti %eax, -12(%ebp)", "ret"}));
}

TEST_F(RegAlloc, PicNeverGivesEbx)
{
    yPic = 1;
    yRAInit();
    int a = yEmit(gr::Calli, f);
    yEmit(gr::Call, f);
    yEmit(gr::Reti, a);
    Lines out = allocated();
    EXPECT_EQ(out[1], "movi %eax, %esi");
    EXPECT_TRUE(yUsedRegs[R_EBX]);
}

TEST_F(RegAlloc, ShiftCountGoesToEcx)
{
    int a = yEmit(gr::Calli, f), b = yEmit(gr::Calli, f);
    yEmit(gr::Reti, yEmit(gr::Shli, a, b));
    Lines out = allocated();
    auto shift = std::find_if(out.begin(), out.end(), [](const std::string &l) { return l.compare(0, 5, "shli ") == 0; });
    ASSERT_NE(shift, out.end());
    EXPECT_EQ(shift->compare(0, 10, "shli %ecx,"), 0) << *shift;
}

TEST_F(RegAlloc, DividendInEaxWithMoves)
{
    int a = yEmit(gr::Calli, f), b = yEmit(gr::Calli, f);
    yEmit(gr::Reti, yEmit(gr::Divi, a, b));
    std::string trace;
    Lines out = allocated(&trace);
    EXPECT_NE(trace.find("Doing shatter1:"), std::string::npos);
    auto div = std::find_if(out.begin(), out.end(), [](const std::string &l) { return l.compare(0, 5, "divi ") == 0; });
    ASSERT_NE(div, out.end());
    EXPECT_EQ(div->substr(div->size() - 4), "%eax");
    EXPECT_NE(div->find("%edx"), 0u);
}

TEST_F(RegAlloc, PressureSpillsToAnEightByteSlot)
{
    std::vector<int> values;
    for (int i = 0; i < 8; ++i)
        values.push_back(yEmit(gr::Calli, f));
    int sum = values[0];
    for (int i = 1; i < 8; ++i)
        sum = yEmit(gr::Addi, sum, values[i]);
    yEmit(gr::Reti, sum);
    std::string trace;
    Lines out = allocated(&trace);
    EXPECT_NE(trace.find("Doing shatter2:"), std::string::npos);
    EXPECT_NE(trace.find("erm: "), std::string::npos);
    bool stored = std::any_of(out.begin(), out.end(), [](const std::string &l) {
        return l.compare(0, 4, "Sti ") == 0 && l.find("(%ebp)") != std::string::npos;
    });
    EXPECT_TRUE(stored) << testing::PrintToString(out);
    for (const std::string &l : out)
        EXPECT_EQ(l.find("%i"), std::string::npos) << l;
}

TEST_F(RegAlloc, LongValuesGetPairs)
{
    int a = yEmit(gr::Calll, f);
    yEmit(gr::Call, f);
    yEmit(gr::Retl, a);
    Lines out = allocated();
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[1], "movl %eax, %esi");
    EXPECT_TRUE(yUsedRegs[R_ESI] && yUsedRegs[R_EDI]);
}

// x lives while the value of a comparison does; eax and edx hold register variables.
TEST_F(RegAlloc, SetKeepsEcxFromTheValuesInsideItsRange)
{
    int set = yEmit(gr::Rlti, yEmit(gr::Ldic, R_EBP, -24), yEmit(gr::Ldic, R_EBP, -28));
    yEmit(gr::Stic, yEmit(gr::Mulic, yEmit(gr::Ldic, R_EBP, -8), 3), R_EBP, -12);
    yEmit(gr::Reti, set);
    yCurRtn().regvar_mask = yRegBit(R_EAX) | yRegBit(R_EDX);
    std::string trace;
    Lines out = allocated(&trace);
    EXPECT_NE(trace.find("erm: 20000000 (%ecx)"), std::string::npos) << trace;
    EXPECT_NE(std::find(out.begin(), out.end(), "Sti %ebx, -12(%ebp)"), out.end()) << testing::PrintToString(out);
    EXPECT_NE(std::find(out.begin(), out.end(), "rl %ecx"), out.end()) << testing::PrintToString(out);
}

// v lives across a call and is stored as a byte; ebx holds a register variable, so v gets esi.
// When busy, eax holds one too.
TEST_F(RegAlloc, ByteStoreGoesThroughEaxSavedWhenBusy)
{
    for (bool busy : {false, true}) {
        SetUp();
        int v = yEmit(gr::Calli, f);
        yEmit(gr::Call, f);
        yEmit(gr::Stbc, v, R_EBP, -20);
        yEmit(gr::Reti, v);
        yCurRtn().regvar_mask = yRegBit(R_EBX) | (busy ? yRegBit(R_EAX) : 0);
        Lines out = allocated();
        auto store = std::find(out.begin(), out.end(), "Stb %eax, -20(%ebp)");
        ASSERT_NE(store, out.end()) << testing::PrintToString(out);
        EXPECT_EQ(store[-1], "movi %esi, %eax");
        bool saved = store[-2].compare(0, 9, "Sti %eax,") == 0 && store[1].compare(0, 4, "Ldi ") == 0 &&
                     store[1].find(", %eax") != std::string::npos;
        EXPECT_EQ(saved, busy) << testing::PrintToString(out);
        EXPECT_TRUE(yUsedRegs[R_EBX]) << "a register variable's register counts as used";
        TearDown();
    }
}

// Without a free pair a 64-bit value takes the pair of the first free register; the second keeps
// the contents of the pair's other register. Under -pic a free ecx (whose pair holds the GOT
// pointer) is the one that keeps them.
TEST_F(RegAlloc, LongValueWithTwoSingleRegistersFree)
{
    struct Case {
        bool pic;
        std::uint32_t regvars;
        Lines expected;
    } cases[] = {
        {false, yRegBit(R_EAX) | yRegBit(R_ECX) | yRegBit(R_EBX) | yRegBit(R_EDI),
         {"movi %eax, %esi", "Ldl -8(%ebp), %eax", "Stl %eax, -16(%ebp)", "movi %esi, %eax", "ret"}},
        {true, yRegBit(R_EAX) | yRegBit(R_EDX) | yRegBit(R_EDI),
         {"movi %edi, %ecx", "Ldl -8(%ebp), %esi", "Stl %esi, -16(%ebp)", "movi %ecx, %edi", "ret"}},
    };
    for (const Case &c : cases) {
        SetUp();
        yPic = c.pic;
        yRAInit();
        yEmit(gr::Stlc, yEmit(gr::Ldlc, R_EBP, -8), R_EBP, -16);
        yEmit(gr::Ret);
        yCurRtn().regvar_mask = c.regvars;
        std::string trace;
        Lines out = allocated(&trace);
        EXPECT_NE(trace.find("Doing shatter3:"), std::string::npos) << c.pic;
        EXPECT_EQ(out, c.expected) << c.pic;
        for (const std::string &l : c.expected)
            for (int r : {R_EAX, R_ECX, R_ESI, R_EDI})
                EXPECT_TRUE(l.find(iRegNm[r]) == std::string::npos || yUsedRegs[r]) << iRegNm[r];
        TearDown();
    }
}

// A 64-bit value whose range passes a call cannot move the pair's other register around it.
TEST_F(RegAlloc, LongValueAcrossACallIsSplitInstead)
{
    int a = yEmit(gr::Ldlc, R_EBP, -8);
    yEmit(gr::Stlc, a, R_EBP, -24);
    yEmit(gr::Call, f);
    yEmit(gr::Stlc, a, R_EBP, -16);
    yEmit(gr::Ret);
    yCurRtn().regvar_mask = yRegBit(R_EDI);  // ebx and esi stay free; ecx, ebx's partner, is not
    std::string trace;
    Lines out = allocated(&trace);
    EXPECT_EQ(trace.find("Doing shatter3:"), std::string::npos);
    EXPECT_NE(trace.find("Doing shatter2:"), std::string::npos);
    for (const std::string &l : out)
        EXPECT_EQ(l.find("%i"), std::string::npos) << l;
}
}  // namespace

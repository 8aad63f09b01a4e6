// The first expansion of integer grist: what the operand map folds, what it materialises and
// the instructions each family makes.
#include "icode_harness.h"

#include <algorithm>

#include "options.h"

namespace {
using FirstExpansion = IcodeTest;

// A load is only remembered as an operand when it is met and becomes an instruction when something
// uses it. Nothing uses this one, so it vanishes.
TEST_F(FirstExpansion, UnusedLoadMakesNothing)
{
    int p = yEmit(gr::Calli, f);
    yEmit(gr::Ldic, p, 8);
    yEmit(gr::Ret);
    EXPECT_EQ(translate(), (Lines{"call f+0", "movi %eax, %i0", "ret"}));
}

// Both loads wait in the operand map. The addition needs its result in a register, so 8(%i0) is
// loaded into %i3 and 12(%i0) is added straight from memory. The loads own the numbers i1 and i2,
// which therefore never appear.
TEST_F(FirstExpansion, MemoryOperandsFoldIntoTheAddition)
{
    int p = yEmit(gr::Calli, f);
    int a = yEmit(gr::Ldic, p, 8), b = yEmit(gr::Ldic, p, 12);
    yEmit(gr::Reti, yEmit(gr::Addi, a, b));
    yEmit(gr::Ret);
    EXPECT_EQ(translate(), (Lines{"call f+0", "movi %eax, %i0", "Ldi 8(%i0), %i3", "addi 12(%i0), %i3",
                                  "Ldi %i3, %eax", "ret"}));
}

// The shift and the sum are folded into the address of the load. The 2 in the operand is the shift
// count, so the index is multiplied by 4.
TEST_F(FirstExpansion, ScaledIndexFoldsIntoOneOperand)
{
    int p = yEmit(gr::Calli, f), q = yEmit(gr::Calli, f);
    int scaled = yEmit(gr::Shlic, q, 2);
    int sum = yEmit(gr::Addi, p, scaled);
    yEmit(gr::Reti, yEmit(gr::Ldi, sum, yEmit(gr::Ei, 0)));
    yEmit(gr::Ret);
    Lines out = translate();
    // Each call makes two lines, the call and the move of its result, so the load is the fifth
    // line.
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ(out[4], "Ldi (%i0,%i1,2), %eax");
}

// The symbol's address, the register and the constant offset 4 combine into f+4(%i0), with no
// separate addition.
TEST_F(FirstExpansion, SymbolAddressAndRegisterMakeOneAddress)
{
    int p = yEmit(gr::Calli, f);
    int seg_sum = yEmit(gr::Addi, yEmit(gr::Era, f), p);
    yEmit(gr::Reti, yEmit(gr::Ldi, seg_sum, yEmit(gr::Ei, 4)));
    Lines out = translate();
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out[2], "Ldi f+4(%i0), %eax");
}

// When a register is about to be overwritten, entries that still name it must be computed first.
// Here q, in %i0, stands for 4(%i1), so the Lea comes before the move into %i1; the other way
// round it would use the new value of p.
TEST_F(FirstExpansion, OverwrittenRegisterIsMaterialisedForItsUsers)
{
    yDEVTRACE = 1;
    testing::internal::CaptureStderr();
    yEmit(gr::Calli, f);
    int p = yEmit(gr::Calli, f);
    // A forced result applies to the next emission alone, which is why it is set again below.
    yForcedEmitResult = R_VIRT;
    int q = yEmit(gr::Addic, p, 4);  // q's entry is 4(p)
    yForcedEmitResult = p;
    yEmit(gr::Calli, f);  // p is written again while q still refers to it
    yEmit(gr::Reti, yEmit(gr::Addi, q, p));
    yFlushGrist();
    // The expansion needs the register count, which is known only once all grist has been emitted.
    yCurRtn().registers = yNextRnbr;
    yExpandRoutine();
    std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_NE(trace.find("MQM: inbr = 1; Find: 0\n"), std::string::npos) << trace;
    Lines made = lines(trace, "GenICode: ");
    ASSERT_GE(made.size(), 7u);
    // The first four lines belong to the two calls before the addition.
    EXPECT_EQ(Lines(made.begin() + 4, made.begin() + 7),
              (Lines{"call f+0", "Lea 4(%i1), %i0", "movi %eax, %i1"}));
}

// The entries are made in the order i1, i0, i2 but must be computed as 0, then 1, so the output
// does not depend on the order of creation.
TEST_F(FirstExpansion, UsersOfARegisterAreMaterialisedInNumberOrder)
{
    yDEVTRACE = 1;
    testing::internal::CaptureStderr();
    for (int k = 0; k < 3; ++k)
        yEmit(gr::Calli, f);
    int p = yEmit(gr::Calli, f);  // i3
    yForcedEmitResult = R_VIRT + 1;
    int a = yEmit(gr::Addic, p, 8);
    yForcedEmitResult = R_VIRT;
    int b = yEmit(gr::Addic, p, 4);
    yForcedEmitResult = R_VIRT + 2;
    int c = yEmit(gr::Addic, p, 12);
    // Giving c the constant 7 takes it off the list of users of p, so the trace must not find 2.
    yForcedEmitResult = c;
    yEmit(gr::Ei, 7);  // c names p no longer
    int s = yEmit(gr::Addic, R_ESI, 16);  // i4
    yForcedEmitResult = p;
    yEmit(gr::Calli, f);
    int v = yEmit(gr::Calli, f);  // i5
    // A machine register follows the same rule. The trace prints numbers relative to R_VIRT, so
    // %esi, which is 6, shows as 6 - 16 = -10.
    yForcedEmitResult = R_ESI;
    yEmit(gr::Movi, v);
    // Every value is used here, because an unused one would make no code.
    yEmit(gr::Reti, yEmit(gr::Addi, yEmit(gr::Addi, a, b), yEmit(gr::Addi, yEmit(gr::Addi, c, p), s)));
    yFlushGrist();
    yCurRtn().registers = yNextRnbr;
    yExpandRoutine();
    std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(trace, "MQM: "), (Lines{"inbr = 3; Find: 0", "inbr = 3; Find: 1", "inbr = -10; Find: 4"}))
        << trace;
    Lines made = lines(trace, "GenICode: ");
    // The lines must stand next to each other in this order; code before and after them is
    // ignored.
    auto has = [&](const Lines &run) { return std::search(made.begin(), made.end(), run.begin(), run.end()) != made.end(); };
    EXPECT_TRUE(has({"call f+0", "Lea 4(%i3), %i0", "Lea 8(%i3), %i1", "movi %eax, %i3"})) << trace;
    EXPECT_TRUE(has({"Lea 16(%esi), %i4", "movi %i5, %esi"})) << trace;
}

// Division overwrites the register that holds the dividend, so the dividend goes into a fresh
// register, i4, and the entry of a is left alone. The constant divisor also needs a register, i5,
// as the instruction takes no immediate. The quotient is then moved from i4 to i2.
TEST_F(FirstExpansion, DividendIsLoadedIntoAScratchRegisterAlone)
{
    yDEVTRACE = 1;
    testing::internal::CaptureStderr();
    int p = yEmit(gr::Calli, f);
    int a = yEmit(gr::Ldic, p, 8);  // a stays the memory 8(p) after the division
    yEmit(gr::Reti, yEmit(gr::Addi, yEmit(gr::Divic, a, 3), a));
    yFlushGrist();
    yCurRtn().registers = yNextRnbr;
    yExpandRoutine();
    std::string trace = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lines(trace, "ScrMaterialize: "), (Lines{"r1 to i4"})) << trace;
    Lines made = lines(trace, "GenICode: ");
    auto has = [&](const Lines &run) { return std::search(made.begin(), made.end(), run.begin(), run.end()) != made.end(); };
    EXPECT_TRUE(has({"Ldi 8(%i0), %i4", "Ldi $3, %i5", "divi %i5, %i4", "movi %i4, %i2"})) << trace;
    EXPECT_TRUE(has({"Ldi 8(%i0), %i1"})) << "the addition still finds the dividend in memory\n" << trace;
}

// The last argument is pushed first, so that the first one ends up at the lowest address.
TEST_F(FirstExpansion, ArgumentPassesAreReversed)
{
    int a = yEmit(gr::Ei, 1), b = yEmit(gr::Ei, 2), c = yEmit(gr::Ei, 3);
    yEmit(gr::Passi, a);
    yEmit(gr::Passi, b);
    yEmit(gr::Passi, c);
    yEmit(gr::Call, f);
    yEmit(gr::Ret);
    EXPECT_EQ(translate(), (Lines{"passi $3", "passi $2", "passi $1", "call f+0", "ret"}));
}

// With p = 9 the jump is taken and %i1 keeps 9; with p = 5 it falls through and %i1 becomes 7. The
// copy may stand between the compare and the jump because a move leaves the flags unchanged.
TEST_F(FirstExpansion, MinimumAndMaximumWithAConstant)
{
    int p = yEmit(gr::Calli, f);
    yEmit(gr::Reti, yEmit(gr::Maxic, p, 7));
    Lines out = translate();
    ASSERT_GE(out.size(), 7u);
    EXPECT_EQ(Lines(out.begin() + 2, out.begin() + 7),
              (Lines{"cmpi %i0, $7", "movi %i0, %i1", "jge .L_y0+0", "Ldi $7, %i1", ".L_y0:"}));
}

// Two-operand instructions destroy their left operand, so the source is copied first and %i0
// survives. A variable shift count gets a register of its own. The 64-bit division becomes a
// library call with the divisor pushed before the dividend.
TEST_F(FirstExpansion, Families)
{
    struct Case {
        const char *name;
        unsigned op;
        bool constant;
        Lines expected;  // after the two calls that define the sources
        // The 64-bit case needs sources of its own width, so it replaces this default, and the
        // return instruction follows it.
        unsigned call = gr::Calli;
    } cases[] = {
        {"subtraction", gr::Subi, false, {"movi %i0, %i2", "Subi %i1, %i2"}},
        {"division", gr::Divi, false, {"movi %i0, %i3", "divi %i1, %i3", "movi %i3, %i2"}},
        {"constant division", gr::Divic, true, {"movi %i0, %i3", "Ldi $3, %i4", "divi %i4, %i3", "movi %i3, %i2"}},
        {"shift", gr::Shli, false, {"movi %i0, %i2", "movi %i1, %i3", "shli %i3, %i2"}},
        {"constant shift", gr::Sraic, true, {"movi %i0, %i2", "srai $3, %i2"}},
        {"compare", gr::Rlti, false, {"cmpi %i0, %i1", "rl %i2"}},
        {"64-bit division", gr::Divl, false, {"passl %i1", "passl %i0", "callluns __div64+0", "movl %eax, %i2"}, gr::Calll},
    };
    for (const Case &c : cases) {
        // Every case starts from an empty routine, so the sources are always i0 and i1.
        SetUp();
        int a = yEmit(c.call, f), b = yEmit(c.call, f);
        yEmit(c.call == gr::Calll ? gr::Retl : gr::Reti, yEmit(c.op, a, c.constant ? 3 : b));
        Lines out = translate();
        // The length is checked first, since the slice below would otherwise run past the end.
        ASSERT_GE(out.size(), 4u + c.expected.size()) << c.name;
        EXPECT_EQ(Lines(out.begin() + 4, out.begin() + 4 + c.expected.size()), c.expected) << c.name;
    }
}

// The sum is formed in %i1, a copy of %esi, so that the machine register itself is never written.
TEST_F(FirstExpansion, LongAdditionOfAMachineRegister)
{
    int a = yEmit(gr::Calll, f);
    yEmit(gr::Retl, yEmit(gr::Addl, a, R_ESI));
    Lines out = translate();
    EXPECT_EQ(out, (Lines{"call f+0", "movl %eax, %i0", "movl %esi, %i1", "addl %i0, %i1", "movl %i1, %eax", "ret"}));
}

TEST_F(FirstExpansion, StoresAndBranches)
{
    int a = yEmit(gr::Calli, f), b = yEmit(gr::Calli, f);
    // The 4 is a register number, printed as %ebp in the expected lines.
    yEmit(gr::Stic, yEmit(gr::Ei, 5), 4, -8);
    yEmit(gr::Stbc, a, 4, -12);
    yEmit(gr::Cbrltic, a, 9, label);
    yEmit(gr::Sti, b, a, b);
    yEmit(gr::Label, label);
    yEmit(gr::Ret);
    Lines out = translate();
    Lines expected = {"Stim $5", "Stim1 -8(%ebp)", "Stb %i0, -12(%ebp)", "cmpi %i0, $9", "jl .L1+0",
                      "Sti %i1, (%i0,%i1,0)", ".L1:", "ret"};
    ASSERT_GE(out.size(), 4u + expected.size());
    EXPECT_EQ(Lines(out.begin() + 4, out.begin() + 4 + expected.size()), expected);
}

// The address is itself a remembered memory operand. It has to be loaded before Stim, because a
// load made on demand would land between Stim and Stim1.
TEST_F(FirstExpansion, ImmediateStoreLoadsItsAddressFirst)
{
    int p = yEmit(gr::Ldic, R_EBP, -16);
    yEmit(gr::Stic, yEmit(gr::Ei, 7), p, 0);
    yEmit(gr::Ret);
    EXPECT_EQ(translate(), (Lines{"Ldi -16(%ebp), %i0", "Stim $7", "Stim1 (%i0)", "ret"}))
        << "nothing may come between the two halves of the one store";
}

TEST_F(FirstExpansion, HandlersRebuildTheGotPointerUnderPic)
{
    yPic = 1;
    // The annotation names the handler and is attached to the next instruction emitted, the call.
    yX1 = label;
    yEmit(gr::Call, f);
    yEmit(gr::Ret);
    yEmit(gr::Label, label);
    yEmit(gr::Ret);
    Lines out = translate();
    // The global is cleared before the checks, so that a failed assertion cannot leave it set for
    // later tests.
    yPic = 0;
    EXPECT_TRUE(yIsHandler(label));
    auto handler = std::find(out.begin(), out.end(), "Label .L1+0");
    ASSERT_NE(handler, out.end()) << testing::PrintToString(out);
    // A handler cannot count on %ebx after the jump into it. It takes the address of a local
    // label, adds that label's distance to the table and leaves the sum in %ebx.
    EXPECT_EQ(Lines(handler + 1, handler + 6), (Lines{".L_y0:", "Eca $.L_y0+0, %i0", "Gotx .L_y0+0, %i1",
                                                      "Ldi %i1, %ebx", "addi %i0, %ebx"}));
}

TEST_F(FirstExpansion, Failures)
{
    struct Case {
        unsigned op;
        const char *message;
    } cases[] = {
        {gr::Maxd, "^Unexpected grist op Maxd\\(150\\) in yTranslateToIcode\n\n$"},
        {gr::Nop, "^Unexpected grist op Nop\\(344\\) in yTranslateToIcode\n\n$"},
    };
    for (const Case &c : cases) {
        SetUp();
        int a = yEmit(gr::Calli, f);
        yEmit(c.op, a, a);
        yEmit(gr::Ret);
        EXPECT_EXIT(translate(), testing::ExitedWithCode(1), c.message);
    }
    // An expansion result must be a virtual register; forcing %ebx on a constant load breaks that
    // rule.
    SetUp();
    yForcedEmitResult = R_EBX;
    yEmit(gr::Ei, 1);
    yEmit(gr::Ret);
    EXPECT_EXIT(translate(), testing::ExitedWithCode(1), "QUARN: Ei - result is not r-number");
}
}  // namespace

// The translator on OrrelIR that C89 units cannot produce: complex arithmetic, intrinsic
// routines, the statements of other front ends, and IR that ends the compilation.
#include "irbuild.h"

#include "objmodel.h"
#include "options.h"
#include "symtab.h"
#include "sasexec.h"
#include "ysupport.h"

namespace {
using namespace irb;
using Lines = std::vector<std::string>;

// These tests stop after translation and compare the icode as text, so the registers r0, r1 and so
// on are still virtual.
class Xlate : public testing::Test {
protected:
    void SetUp() override
    {
        yRefreshQuarn();
        ySasInit();
    }
};

// a and b float complex autos at -8 and -16, the result assigned to c at -24.
Lines complex_binary(int op)
{
    Routine r;
    Leaf *a = r.var("a", -8, Complex), *b = r.var("b", -16, Complex), *c = r.var("c", -24, Complex);
    r.autos->offset = 0;
    // The segment marks -24 as the low end of the variables; the translator's temporaries go below
    // it, as the division test shows.
    r.segment("AUTO_SEG.-24.24", AUTO_SEG)->offset = -24;
    r.root(OP_ASSIGN, c, r.node(op, a, b, Complex), Complex);
    return r.translate();
}

// For (a+bi)(c+di), r10 is ac-bd and r13 is ad+bc. The operands are widened first because the
// product of two 24-bit significands fits exactly in a double's 53 bits. Both halves are finished
// before either is stored.
TEST_F(Xlate, FloatComplexProductInDouble)
{
    Lines expected = {"f:", "Ldfc r0 <- ebp -8", "Ldfc r1 <- ebp -4", "Ldfc r2 <- ebp -16", "Ldfc r3 <- ebp -12",
                      "Cnvfd r4 <- r0", "Cnvfd r5 <- r1", "Cnvfd r6 <- r2", "Cnvfd r7 <- r3",
                      "Muld r8 <- r4 r6", "Muld r9 <- r5 r7", "Subd r10 <- r8 r9", "Muld r11 <- r4 r7",
                      "Muld r12 <- r5 r6", "Addd r13 <- r11 r12", "Cnvdf r14 <- r10", "Cnvdf r15 <- r13",
                      "Stfc r14 ebp -24", "Stfc r15 ebp -20"};
    EXPECT_EQ(complex_binary(OP_MULT), expected);
}

// The 24-byte temporary runs from -48 up to the variables at -24: the result at offset 0, the
// dividend at 8 and the divisor at 16. The call receives the three addresses, and the quotient is
// then copied from offsets 0 and 4 into c.
TEST_F(Xlate, ComplexDivisionCallsTheRuntime)
{
    Lines expected = {"f:", "Ldfc r0 <- ebp -8", "Ldfc r1 <- ebp -4", "Ldfc r2 <- ebp -16", "Ldfc r3 <- ebp -12",
                      "Addic r4 <- ebp -48", "Stfc r0 r4 8", "Stfc r1 r4 12", "Stfc r2 r4 16", "Stfc r3 r4 20",
                      "Passi r4", "Addic r5 <- r4 8", "Passi r5", "Addic r6 <- r4 16", "Passi r6", "Call __Fc_div 0",
                      "Ldfc r7 <- r4 0", "Ldfc r8 <- r4 4", "Stfc r7 ebp -24", "Stfc r8 ebp -20"};
    EXPECT_EQ(complex_binary(OP_DIV), expected);
}

TEST_F(Xlate, ComplexSumAndNegation)
{
    Lines sum = complex_binary(OP_PLUS);
    // The first five lines, the label and the four loads, are the same as in the product.
    EXPECT_EQ(Lines(sum.begin() + 5, sum.end()),
              (Lines{"Addf r4 <- r0 r2", "Addf r5 <- r1 r3", "Stfc r4 ebp -24", "Stfc r5 ebp -20"}));
}

TEST_F(Xlate, ComplexToRealDropsTheImaginaryPart)
{
    Routine r;
    Leaf *a = r.var("a", -8, Complex), *d = r.var("d", -16, Double);
    // This offset is added to each leaf's own: a moves from -8 to ebp -24, with its imaginary part
    // at -20, and d moves from -16 to -32.
    r.autos->offset = -16;
    r.root(OP_ASSIGN, d, r.node(OP_CONV, a, nullptr, Double), Double);
    // Both halves are loaded before the conversion is seen, so the unused one is ended explicitly
    // with Tossf.
    EXPECT_EQ(r.translate(), (Lines{"f:", "Ldfc r0 <- ebp -24", "Ldfc r1 <- ebp -20", "Tossf r1", "Cnvfd r2 <- r0",
                                    "Stdc r2 ebp -32"}));
}

// A call of NAME (table SELECTOR) with the double argument x at -8, its value assigned to y.
Lines call_of(const char *name, int selector = 1, const IrType &t = Double)
{
    Routine r;
    Leaf *x = r.var("x", -8, t), *y = r.var("y", -16, t);
    Triple *args = r.list({r.param(x, t)});
    r.root(OP_ASSIGN, y, r.node(OP_FCALL, r.function(name, selector), args, t), t);
    return r.translate();
}

// Selector 1 is the one that makes a name intrinsic: d_sqrt becomes an instruction and d_sin a
// call of __sin. With selector 0 or 2 the same names remain ordinary calls.
TEST_F(Xlate, IntrinsicRoutines)
{
    const struct { const char *name; int selector; IrType type; Lines body; } cases[] = {
        {"d_sqrt", 1, Double, {"Lddc r0 <- ebp -8", "Sqrtd r1 <- r0", "Stdc r1 ebp -16"}},
        {"d_abs", 1, Double, {"Lddc r0 <- ebp -8", "Absd r1 <- r0", "Stdc r1 ebp -16"}},
        {"r_sqr", 1, Float, {"Ldfc r0 <- ebp -8", "Mulf r1 <- r0 r0", "Stfc r1 ebp -16"}},
        {"d_sin", 1, Double, {"Lddc r0 <- ebp -8", "Passd r0", "Calld r1 <- __sin", "Stdc r1 ebp -16"}},
        {"d_sin", 0, Double, {"Lddc r0 <- ebp -8", "Passd r0", "Calld r1 <- d_sin", "Stdc r1 ebp -16"}},
        {"d_sqrt", 2, Double, {"Lddc r0 <- ebp -8", "Passd r0", "Calld r1 <- d_sqrt", "Stdc r1 ebp -16"}},
    };
    for (const auto &c : cases) {
        // Every case builds another routine called f, so the state left by the previous one is
        // cleared first.
        yRefreshQuarn();
        Lines got = call_of(c.name, c.selector, c.type);
        // The first line is the label f:, which is left out of the comparison.
        EXPECT_EQ(Lines(got.begin() + 1, got.end()), c.body) << c.name << " " << c.selector;
    }
}

// The renaming applies to a function's address as well as to calls, so a call through the pointer
// reaches the same routine as a direct one.
TEST_F(Xlate, RenamedFunctionValue)
{
    Routine r;
    Leaf *p = r.var("p", -4, function_pointer(B_DOUBLE));
    r.root(OP_ASSIGN, p, r.function("d_sin"), function_pointer(B_DOUBLE));
    EXPECT_EQ(r.translate(), (Lines{"f:", "Era r0 <- __sin", "Stic r0 ebp -4"}));
}

// d_sqrt expands to an instruction, so there is no renamed routine whose address could be taken.
// The pattern leaves the number in the message open.
TEST_F(Xlate, InlineIntrinsicAsFunctionValueIsFatal)
{
    Routine r;
    Leaf *p = r.var("p", -4, function_pointer(B_DOUBLE));
    r.root(OP_ASSIGN, p, r.function("d_sqrt"), function_pointer(B_DOUBLE));
    EXPECT_EXIT(r.translate(), testing::ExitedWithCode(1), "Assertion failed at line [0-9]+ of xlate");
}

// The argument is copied to a temporary, and Pass2 takes its address and its size of 8. No
// AUTO_SEG segment is declared here, so the temporary also starts at ebp -8.
TEST_F(Xlate, ComplexArgumentPassedByAddress)
{
    Routine r;
    Leaf *a = r.var("a", -8, Complex);
    r.root(OP_SCALL, r.function("g", 1, B_VOID), r.list({r.param(a, Complex)}), Void);
    EXPECT_EQ(r.translate(), (Lines{"f:", "Ldfc r0 <- ebp -8", "Ldfc r1 <- ebp -4", "Addic r2 <- ebp -8", "Stfc r0 r2 0",
                                    "Stfc r1 r2 4", "Pass2 r2 8", "Call g 0"}));
}

// The call line carries the branch that follows it: x1 is the label number of .L8 and x2 the
// symbol number of h.
TEST_F(Xlate, BranchAfterCallAnnotatesIt)
{
    Routine r;
    r.root(OP_SCALL, r.function("g", 1, B_VOID), nullptr, Void);
    r.root(OP_PBRANCH, r.text("h"), r.list({r.labelref(7, 0), r.labelref(8, 1)}));
    r.root(OP_LABELDEF, r.icon(8));
    // This second branch, on the text "0", adds no line to the expected icode.
    r.root(OP_PBRANCH, r.text("0"), r.list({r.labelref(7, 0), r.labelref(9, 1)}));
    r.root(OP_GOTO, nullptr, r.labelref(-1, 0));
    Lines got = r.translate();
    // The numbers depend on what has been entered in the tables, so they are looked up by name
    // after the translation.
    std::string x1 = std::to_string(yDefineLabel(ySeSymbol(".L8"))), x2 = std::to_string(ySeSymbol("h"));
    EXPECT_EQ(got, (Lines{"f:", "Call g 0 x1=" + x1 + " x2=" + x2, "Bqq .L8 h", ".L8:", "Ret"}));
}

// In a thunk the jump to the other routine is the exit, so the goto to label -1, elsewhere a Ret,
// adds nothing.
TEST_F(Xlate, ThunkLeavesWithoutRet)
{
    Routine r;
    r.hdr.thunk = 1;
    r.root(OP_BECOME, r.function("other", 1, B_INT));
    r.root(OP_GOTO, nullptr, r.labelref(-1, 0));
    EXPECT_EQ(r.translate(), (Lines{"f:", "Become other"}));
    EXPECT_EQ(yBetweenRoutines, 1);
}

TEST_F(Xlate, PassOfTheOwnTextSectionFirstIsDropped)
{
    Routine r;
    r.root(OP_PASS, r.text("\t.section\t.text"));
    r.root(OP_PASS, r.text("\t.section\t.text"));
    // Cleared first, so that the check after translate() shows that this routine set it.
    yForceAs = 0;
    // The first pass leaves only a Spoil; the second, identical one is kept as a Cheat with its
    // tabs turned into spaces.
    EXPECT_EQ(r.translate(), (Lines{"f:", "Spoil", "Cheat \" .section .text\"", "Spoil"}));
    EXPECT_EQ(yForceAs, 1);
}

// The count is decremented and stored before the test, and the loop goes on while the result is at
// least 0. Starting from n = 1, the first pass stores 0 and goes to .L5; the next stores -1 and
// goes to .L6. Starting from 0, it leaves at once.
TEST_F(Xlate, RepeatCountsDown)
{
    Routine r;
    Leaf *n = r.var("n", -4, Int);
    r.root(OP_REPEAT, n, r.list({r.labelref(5, 1), r.labelref(6, 0)}));
    EXPECT_EQ(r.translate(), (Lines{"f:", "Ldic r0 <- ebp -4", "Subic r1 <- r0 1", "Stic r1 ebp -4",
                                    "Cbrgeic r1 0 .L5", "Jmp .L6"}));
}

// The jump goes through a register, so the possible targets are listed after it, one Targm per
// label in the order of the list.
TEST_F(Xlate, IndirectGotoListsItsTargets)
{
    Routine r;
    Leaf *p = r.var("p", -4, type(tw_add(B_INT, M_PTR), 4));
    r.root(OP_INDIRGOTO, p, r.list({r.labelref(3, 0), r.labelref(4, 0)}));
    EXPECT_EQ(r.translate(), (Lines{"f:", "Ldic r0 <- ebp -4", "Ijmp r0", "Targm .L3", "Targm .L4"}));
}

// A signed field is moved to the top of the word and shifted back arithmetically. For offset 3 and
// width 5 the shifts are 32-3-5 = 24 and 32-5 = 27. A low byte needs only a sign extension, and a
// field that already reaches bit 31 needs only the right shift.
TEST_F(Xlate, SignedBitFields)
{
    const struct { int offset, width; Lines body; } cases[] = {
        {3, 5, {"Ldic r0 <- ebp -4", "Shlic r1 <- r0 24", "Sraic r2 <- r1 27"}},
        {0, 8, {"Ldic r0 <- ebp -4", "Sextb r1 <- r0"}},
        {16, 16, {"Ldic r0 <- ebp -4", "Sraic r1 <- r0 16"}},
    };
    for (const auto &c : cases) {
        yRefreshQuarn();
        Routine r;
        Leaf *w = r.var("w", -4, Int), *v = r.var("v", -8, Int);
        Triple *x = r.node(OP_BFEXT, w, nullptr, Int);
        // The offset takes the low six bits and the width the bits above: offset 3 and width 5
        // give 3 + 5*64 = 323.
        x->bits = static_cast<std::uint16_t>(c.offset | c.width << 6);
        r.root(OP_ASSIGN, v, x);
        Lines got = r.translate();
        // The label and the final store into v are cut off, leaving the extraction itself.
        Lines body(got.begin() + 1, got.end() - 1);
        EXPECT_EQ(body, c.body) << c.offset << "," << c.width;
    }
}

// Each translation ends in its own child process, so the cases need no reset between them.
TEST_F(Xlate, BadIrEndsTheCompilation)
{
    const struct { int op; const char *message; } cases[] = {
        {OP_IMPLICIT_DEF, "Unexpected <op, type> pair in xlate\\(\\)"},
        {OP_DOALL, "Unexpected op \\(47\\) in yToGrist\\(\\)"},
        {OP_ENDORDER, "Unexpected op \\(51\\) in yToGrist\\(\\)"},
    };
    for (const auto &c : cases) {
        Routine r;
        r.root(c.op, nullptr);
        EXPECT_EXIT(r.translate(), testing::ExitedWithCode(1), c.message) << c.op;
    }
}

// The address for the structure result takes the first argument word, so x, declared at offset 0,
// is read from ebp 4.
TEST_F(Xlate, StructureResultShiftsArguments)
{
    Routine r;
    r.hdr.proc_type = type(B_STRTY, 8, 4);
    Leaf *x = r.var("x", 0, Int, r.args), *y = r.var("y", -4, Int);
    r.root(OP_ASSIGN, y, x);
    EXPECT_EQ(r.translate(), (Lines{"f:", "Ldic r0 <- ebp 4", "Stic r0 ebp -4"}));
}

// g is translated first to show that an ordinary routine leaves the flag alone. The entries then
// map to routines 0 and 1 in order of translation.
TEST_F(Xlate, MainSetsTheFloatingPointFlag)
{
    yFsrFlag = 0;
    Routine other("g");
    other.translate();
    EXPECT_EQ(yFsrFlag, 0);
    Routine r("main");
    r.translate();
    EXPECT_EQ(yFsrFlag, 1);
    EXPECT_EQ(yEntryRoutine(yDefineEntry(ySeSymbol("g"))), 0);
    EXPECT_EQ(yEntryRoutine(yDefineEntry(ySeSymbol("main"))), 1);
    EXPECT_EQ(yRtn.back().first_entry, yDefineEntry(ySeSymbol("main")));
    EXPECT_EQ(ySym[ySeSymbol("main")].flags & SymGlobal, SymGlobal);
}
}  // namespace

namespace {
// The callbacks are plain functions without a context argument, so they record their visits in
// these vectors.
std::vector<int> expanded, followed;
void expand(int block, int, int)
{
    expanded.push_back(block);
    // Setting yFgFlag asks for the second callback: block 0 leaves it 0 and is not followed, while
    // block 1 sets it and is.
    yFgFlag = block == 1;
}
void after(int block) { followed.push_back(block); }

TEST_F(Xlate, FirstExpansionVisitsNonEmptyBlocks)
{
    Routine r;
    r.root(OP_LABELDEF, r.icon(4));
    r.root(OP_GOTO, nullptr, r.labelref(4, 0));
    r.translate();
    expanded.clear();
    followed.clear();
    yFirstExpansion(expand, after);
    EXPECT_EQ(expanded, (std::vector<int>{0, 1}));
    EXPECT_EQ(followed, (std::vector<int>{1}));
    // The flag raised for block 1 must not remain set after the walk.
    EXPECT_EQ(yFgFlag, 0);
}

TEST_F(Xlate, FragmentModeNamesTheTextSection)
{
    yFragment = 1;
    Routine r("frag");
    r.translate();
    // The mode is global, so it is switched off again before later tests run.
    yFragment = 0;
    EXPECT_STREQ(ySecInfo[SecText].name, ".text%frag");
}
}  // namespace

namespace {
// A null right operand must end in the translator's assertion, not in a crash.
TEST_F(Xlate, MissingOperandIsAnInternalError)
{
    Routine r;
    r.root(OP_ASSIGN, r.var("x", -4, Int), nullptr);
    EXPECT_EXIT(r.translate(), testing::ExitedWithCode(1), "Assertion failed at line [0-9]+ of xlate");
}
}  // namespace

// The object walk over final icode made here: prologues and returns, calls and their argument
// pops, the position-independent pieces, 64-bit and x87 sequences, the wait rule, jump tables
// and entry sizes.
#include <gtest/gtest.h>

#include <vector>

#include "encode.h"
#include "ert.h"
#include "final_icode.h"
#include "firstexp.h"
#include "grist.h"
#include "objmodel.h"
#include "options.h"
#include "quarn.h"
#include "regalloc.h"
#include "secondexp.h"
#include "symtab.h"
#include "textbuf.h"
#include "xlate.h"
#include "ysupport.h"

namespace {
using Bytes = std::vector<std::uint8_t>;
// The -1 stands where a symbol number would go, so the operand is just a register and a
// displacement.
Opnd based(int base, int disp) { return iFillOpnd(1, T_BASED, base, -1, disp); }

// Each test builds instructions by hand, passes them through encode() and compares the bytes,
// relocations and fixups left in the global buffers. f is a global entry, and l1 and l2 are symbol
// numbers of labels not yet placed.
class TextWalk : public testing::Test {
protected:
    // Also called in the middle of a test to begin again. The tables are emptied first, because
    // the routine, the entry and the labels made below live in them.
    void SetUp() override
    {
        yRefreshQuarn();
        yRefreshText();
        yRtn.emplace_back();
        // A recognisable section number, which the tests expect to find again in ySym and in the
        // fixups.
        ySecInfo[SecText].number = 3;
        f = ySeSymbol("f");
        yDefineEntry(f);
        ySym[f].flags |= SymGlobal;
        l1 = yLab.at(yDefineLabel(ySeSymbol(".L1"))).symbol;
        l2 = yLab.at(yDefineLabel(ySeSymbol(".L2"))).symbol;
        yHasHandlers = false;
        // The flags are global, and a register left marked by an earlier test would add a save and
        // a restore to each expected prologue and return.
        for (bool &u : yUsedRegs)
            u = false;
    }
    // Runs after a failed test as well, so the options for position-independent code and profiling
    // do not carry over.
    void TearDown() override
    {
        yPic = yProfile = 0;
        yHasHandlers = false;
    }
    // Makes BLOCKS the current routine's icode and encodes it.
    static void encode(const std::vector<std::vector<IcodeInst>> &blocks)
    {
        // Assigning fresh blocks drops what an earlier encode() left, but the text is not cleared.
        // The new code is appended, so a test that wants offsets from 0 calls yInitText() first.
        yRoutine &r = yCurRtn();
        r.blocks.assign(blocks.size(), yBlk());
        yIcode.assign(blocks.begin(), blocks.end());
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            auto &insts = yIcode[b];
            for (std::size_t i = 0; i < insts.size(); ++i) {
                // Instructions are linked by index within their block, and -1 ends the chain at
                // either side; for the first one, i - 1 gives that -1.
                insts[i].next = i + 1 < insts.size() ? static_cast<int>(i + 1) : -1;
                insts[i].prev = static_cast<int>(i) - 1;
            }
            // An empty block gets -1 for both ends, last through 0 - 1.
            r.blocks[b].first = insts.empty() ? -1 : 0;
            r.blocks[b].last = static_cast<int>(insts.size()) - 1;
            r.blocks[b].next = b + 1 < blocks.size() ? static_cast<int>(b + 1) : -1;
        }
        yTextSection();
    }
    static Bytes text(std::uint32_t from = 0, std::uint32_t to = 0)
    {
        // The end is the written length and not the size of the data vector. A to of 0 means up to
        // that end.
        return Bytes(yText.data.begin() + from, yText.data.begin() + (to ? to : yText.length));
    }
    IcodeInst entry() const { return I(ic::Entry, R_NONE, at(f)); }
    int f = -1, l1 = -1, l2 = -1;
};

TEST_F(TextWalk, EntryAlignedAfterNopsAndPlainReturn)
{
    // Five bytes of other text put the walk at offset 5, so the entry has to move up to 16 with 11
    // nops. The entry size leaves this padding out.
    for (int k = 0; k < 5; ++k)
        emitByte(0xCC);
    encode({{entry(), I(ic::ret)}});
    EXPECT_EQ(ySym[f].offset, 16u);
    EXPECT_EQ(ySym[f].section, 3u);
    EXPECT_TRUE(ySym[f].flags & SymDefined);
    EXPECT_EQ(text(5, 16), Bytes(11, 0x90));
    // The prologue is push %ebp and mov %esp,%ebp, and the return is leave and ret, together five
    // bytes.
    EXPECT_EQ(text(16), (Bytes{0x55, 0x8B, 0xEC, 0xC9, 0xC3}));
    EXPECT_EQ(yEntrySize(0), 5);
}

TEST_F(TextWalk, FrameWithSavedRegistersAndHandler)
{
    // Each saved register takes four bytes below the frame: 8 + 2 * 4 = 16, with %ebx at -12 and
    // %edi at -16. They are reloaded before leave, while %ebp still points to the frame.
    yUsedRegs[R_EBX] = yUsedRegs[R_EDI] = true;
    yCurRtn().frame_size = 8;
    encode({{entry(), I(ic::ret)}});
    EXPECT_EQ(text(), (Bytes{0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10, 0x89, 0x5D, 0xF4, 0x89, 0x7D, 0xF0,  //
                             0x8B, 0x5D, 0xF4, 0x8B, 0x7D, 0xF0, 0xC9, 0xC3}));

    SetUp();
    yHasHandlers = true;
    // The frame of 5 is rounded up to 8, and four more bytes at -12 keep %esp. The handler's label
    // is placed before the instruction that reloads %esp, at offset 9. The rets returns with ret
    // 4.
    yCurRtn().frame_size = 5;
    encode({{entry(), I(ic::LabelEh, R_NONE, at(l1)), I(ic::rets)}});
    EXPECT_EQ(yCurRtn().frame_size, 12);
    EXPECT_EQ(text(), (Bytes{0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x0C, 0x89, 0x65, 0xF4,  //
                             0x8B, 0x65, 0xF4, 0xC9, 0xC2, 0x04, 0x00}));
    EXPECT_EQ(ySym[l1].offset, 9u);
    // A second walk over the same routine must not add the saved slot again.
    yTextSection();
    EXPECT_EQ(yCurRtn().frame_size, 12) << "the final frame is computed once";
}

TEST_F(TextWalk, RegisterNamedInTheIcodeIsSaved)
{
    // a register variable: the allocator never hands %esi out, the icode names it
    encode({{entry(), I(ic::movi, R_ESI, iConstOpnd(1)), I(ic::ret)}});
    EXPECT_EQ(text(0, 9), (Bytes{0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x04, 0x89, 0x75, 0xFC}));
}

TEST_F(TextWalk, LongShiftByClIsSeventeenBytes)
{
    // The processor takes shift counts modulo 32, so a count of 32 or more is handled apart: it is
    // reduced by 32, the low word moves to the high one and the low word is cleared. The jl skips
    // exactly those 7 bytes when the count is smaller.
    encode({{I(ic::shll, R_EAX, iRegOpnd(R_ECX))}});
    EXPECT_EQ(text(), (Bytes{0x83, 0xF9, 0x20, 0x7C, 0x07, 0x83, 0xE9, 0x20, 0x8B, 0xD0, 0x2B, 0xC0,  //
                             0x0F, 0xA5, 0xC2, 0xD3, 0xE0}));
    yInitText();
    // The right shift fills the high word with the sign through sar $31, which is a byte longer
    // than clearing it. The jump therefore skips 8 bytes.
    encode({{I(ic::sral, R_EAX, iRegOpnd(R_ECX))}});
    EXPECT_EQ(text(), (Bytes{0x83, 0xF9, 0x20, 0x7C, 0x08, 0x83, 0xE9, 0x20, 0x8B, 0xC2, 0xC1, 0xFA, 0x1F,  //
                             0x0F, 0xAD, 0xD0, 0xD3, 0xFA}));
}

// The 64-bit cases keep the low word in %eax and the high word in %edx. In memory the low word
// comes first, so Stl to -8(%ebp) writes the high word at -4.
TEST_F(TextWalk, LongSequences)
{
    struct Case {
        const char *what;
        IcodeInst in;
        // Empty where nothing may be written, as for a move of a register or pair onto itself.
        Bytes bytes;
    };
    // Constant shifts of 32 or more move a word across and shift by the rest: 40 leaves 8. For
    // negl both words are treated and the carry is inverted, so the high word gains 1 only if the
    // low word was zero: 1 becomes -1, and 0 stays 0.
    const Case cases[] = {
        {"shll $40", I(ic::shll, R_EAX, iConstOpnd(40)), {0x8B, 0xD0, 0xB8, 0, 0, 0, 0, 0xC1, 0xE2, 0x08}},
        {"shll $32 shifts by 0", I(ic::shll, R_EAX, iConstOpnd(32)), {0x8B, 0xD0, 0xB8, 0, 0, 0, 0, 0xC1, 0xE2, 0x00}},
        {"sral $32", I(ic::sral, R_EAX, iConstOpnd(32)), {0x8B, 0xC2, 0xC1, 0xFA, 0x1F}},
        {"sral $40", I(ic::sral, R_EAX, iConstOpnd(40)), {0x8B, 0xC2, 0xC1, 0xFA, 0x1F, 0xC1, 0xF8, 0x08}},
        {"srll $3", I(ic::srll, R_EAX, iConstOpnd(3)), {0x0F, 0xAC, 0xD0, 0x03, 0xC1, 0xEA, 0x03}},
        {"negl", I(ic::negl, R_EAX), {0xF7, 0xD2, 0xF7, 0xD8, 0xF5, 0x83, 0xD2, 0x00}},
        {"addl 8(%ebp)", I(ic::addl, R_EAX, based(R_EBP, 8)), {0x03, 0x45, 0x08, 0x13, 0x55, 0x0C}},
        {"Stl", I(ic::Stl, R_EAX, based(R_EBP, -8)), {0x89, 0x45, 0xF8, 0x89, 0x55, 0xFC}},
        {"Ldl of its own pair", I(ic::Ldl, R_EAX, iRegOpnd(R_EAX)), {}},
        {"cnvil", I(ic::cnvil, R_EAX, iRegOpnd(R_ECX)), {0x8B, 0xD1, 0x8B, 0xC2, 0xC1, 0xFA, 0x1F}},
        {"Uremi", I(ic::Uremi, R_ECX, iRegOpnd(R_EBX)), {0x2B, 0xD2, 0xF7, 0xF3, 0x8B, 0xCA}},
        {"remi", I(ic::remi, R_ESI, based(R_EBP, -4)), {0x99, 0xF7, 0x7D, 0xFC, 0x8B, 0xF2}},
        {"re into %ecx", I(ic::re, R_ECX), {0x0F, 0x94, 0xC1, 0x0F, 0xBE, 0xC9}},
        {"rge", I(ic::rge, R_EAX), {0x0F, 0x9D, 0xC0, 0x0F, 0xBE, 0xC0}},
        {"rgl", I(ic::rgl, R_EAX), {0x0F, 0x9F, 0xC0, 0x0F, 0xBE, 0xC0}},
        {"Lea 1(%eax)", I(ic::Lea, R_EAX, based(R_EAX, 1)), {0x40}},
        {"Lea -8(%eax)", I(ic::Lea, R_EAX, based(R_EAX, -8)), {0x2D, 8, 0, 0, 0}},
        {"Lea -8(%esi)", I(ic::Lea, R_ESI, based(R_ESI, -8)), {0x83, 0xEE, 0x08}},
        {"Lea 0(%eax)", I(ic::Lea, R_EAX, based(R_EAX, 0)), {0x05, 0, 0, 0, 0}},
        {"Lea (%eax,%ecx) into %ecx", I(ic::Lea, R_ECX, iFillOpnd(1, T_FULL, R_EAX, R_ECX, 0, -1, 0)), {0x03, 0xC8}},
        {"Lea 4(%ebx,%ecx,2)", I(ic::Lea, R_EDX, iFillOpnd(1, T_FULL, R_EBX, R_ECX, 1, -1, 4)),
         {0x8D, 0x54, 0x4B, 0x04}},
        {"Sti into itself", I(ic::Sti, R_EBX, iRegOpnd(R_EBX)), {}},
    };
    for (const Case &c : cases) {
        // Starts every case at offset 0, so the bytes of the case before are not compared again.
        yInitText();
        encode({{c.in}});
        EXPECT_EQ(text(), c.bytes) << c.what;
    }
}

TEST_F(TextWalk, LongCompareBranchesOverTheLowWords)
{
    // The high words are compared first. If they differ, a jne passes over the compare of the low
    // words, straight to the jl.
    encode({{I(ic::cmpl, R_EAX, based(R_EBP, -8)), I(ic::jl, R_NONE, at(l1))}});
    EXPECT_EQ(text(0, 9), (Bytes{0x3B, 0x55, 0xFC, 0x0F, 0x85, 0xFC, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(text(9, 12), (Bytes{0x3B, 0x45, 0xF8}));
    ASSERT_EQ(yText.relocs.size(), 2u);
    // The compare takes three bytes and the jne opcode two, so the field is at 5. It holds -4
    // because the displacement counts from the end of the four-byte field, while the relocation is
    // applied at its start.
    EXPECT_EQ(yText.relocs[0].offset, 5u);
    EXPECT_EQ(ySym.at(yText.relocs[0].symbol).offset, 12u) << "the label follows the second compare";
    EXPECT_EQ(yText.relocs[1].symbol, l1);
}

// The bytes pushed since the last call decide the pop after the next one. Three words before call
// give add $12. For calls and icalls the callee removes four bytes itself, as rets does, so one
// word needs no pop and two words leave add $4.
TEST_F(TextWalk, CallsPopTheirArguments)
{
    Opnd callee = at(ySeSymbol("g"));
    encode({{I(ic::passi, R_NONE, iConstOpnd(1)), I(ic::passi, R_NONE, iRegOpnd(R_EAX)),
             I(ic::passi, R_NONE, based(R_EBP, 8)), I(ic::call, R_NONE, callee),  //
             I(ic::passi, R_NONE, iRegOpnd(R_EAX)), I(ic::calls, R_NONE, callee),
             I(ic::passl, R_NONE, iRegOpnd(R_EAX)), I(ic::callluns, R_NONE, callee),
             I(ic::passi, R_NONE, iRegOpnd(R_EAX)), I(ic::passi, R_NONE, iRegOpnd(R_EAX)),
             I(ic::icalls, R_NONE, iRegOpnd(R_ECX))}});
    const Bytes call = {0xE8, 0xFC, 0xFF, 0xFF, 0xFF};
    Bytes want = {0x6A, 0x01, 0x50, 0xFF, 0x75, 0x08};
    want.insert(want.end(), call.begin(), call.end());
    want.insert(want.end(), {0x83, 0xC4, 0x0C, 0x50});
    want.insert(want.end(), call.begin(), call.end());
    // passl pushes %edx before %eax, which leaves the low word at the lower address. No pop
    // follows callluns.
    want.insert(want.end(), {0x52, 0x50});
    want.insert(want.end(), call.begin(), call.end());
    want.insert(want.end(), {0x50, 0x50, 0xFF, 0xD1, 0x83, 0xC4, 0x04});
    EXPECT_EQ(text(), want);
}

TEST_F(TextWalk, CallUnderAHandlerIsBracketedByLabels)
{
    int handler = yDefineLabel(ySeSymbol(".LH"));
    IcodeInst call = I(ic::call, R_NONE, at(ySeSymbol("g")));
    // This field takes the index of a label in yLab, not its symbol number; the symbol is looked
    // up for the table.
    call.ehLabel = handler;
    encode({{I(ic::passi, R_NONE, iRegOpnd(R_EAX)), call}});
    // The walk invents both names itself, numbered from 0 after the refresh. The push is one byte,
    // the call five and the pop three, so the range goes from 1 to 9.
    int start = ySeSymbol(".L_y0"), end = ySeSymbol(".L_y1");
    EXPECT_EQ(ySym[start].offset, 1u);
    EXPECT_EQ(ySym[end].offset, 9u) << "after the call and its pop";
    yBuildERT();
    const ySegment &table = ySeg.at(ySym.at(ySeSymbol(".L_exceptionRangeTable")).index);
    ASSERT_GE(table.inits.size(), 3u);
    EXPECT_EQ(table.inits[0].symbol, start);
    EXPECT_EQ(table.inits[1].symbol, end);
    EXPECT_EQ(table.inits[2].symbol, yLab[handler].symbol);
}

TEST_F(TextWalk, CallUnderAHandlerTakesTheLabelsOfTheTextWalk)
{
    int handler = yDefineLabel(ySeSymbol(".LH"));
    IcodeInst call = I(ic::call, R_NONE, at(ySeSymbol("g")));
    call.ehLabel = handler;
    // the text walk printed these two and registered their range
    yEhBracketLabels = {yInventLabel(), yInventLabel()};
    int start = yLab[yEhBracketLabels[0]].symbol, end = yLab[yEhBracketLabels[1]].symbol;
    encode({{I(ic::passi, R_NONE, iRegOpnd(R_EAX)), call}});
    // The list is global, so it is emptied before any later test encodes a call with a handler.
    yEhBracketLabels.clear();
    EXPECT_EQ(ySym[start].offset, 1u);
    EXPECT_EQ(ySym[end].offset, 9u);
    // Building a table would install at least the table's name, so an unchanged count shows that
    // none was built.
    std::size_t symbols = ySym.size();
    yBuildERT();
    EXPECT_EQ(ySym.size(), symbols) << "no range of the object walk's own, so no table";
}

TEST_F(TextWalk, FloatArgumentExchangedToTheTop)
{
    // Only %st(0) can be stored with a pop, so the value is exchanged up from %st(2) first. The
    // float in memory is pushed as a plain word. Eight and four bytes make the pop of 12.
    encode({{I(ic::Passd, R_NONE, iRegOpnd(R_ST0 + 2)), I(ic::Passf, R_NONE, based(R_EBP, 8)),
             I(ic::icall, R_NONE, based(R_EBP, -4))}});
    EXPECT_EQ(text(), (Bytes{0xD9, 0xCA, 0x83, 0xEC, 0x08, 0xDD, 0x1C, 0x24, 0xFF, 0x75, 0x08,  //
                             0xFF, 0x55, 0xFC, 0x83, 0xC4, 0x0C}));
}

TEST_F(TextWalk, PositionIndependentPieces)
{
    yPic = 1;
    int g = ySeSymbol("g");
    // Eca finds its own address by calling the next instruction and popping the return address;
    // the constant added then counts from the popped address.
    encode({{I(ic::Eca, R_ECX, iConstOpnd(-8, l1)), I(ic::Ecd, R_EDX, iConstOpnd(l2, l1)),
             I(ic::Gotx, R_EBX, at(l2)), I(ic::Ldie, R_EAX, iFillOpnd(1, T_BASED, R_EBX, g, 0)),
             I(ic::call, R_NONE, at(g))}});
    EXPECT_EQ(text(), (Bytes{0xE8, 0, 0, 0, 0, 0x59, 0x81, 0xC1, 0, 0, 0, 0,  //
                             0xBA, 0, 0, 0, 0, 0xBB, 0, 0, 0, 0, 0x8B, 0x83, 0, 0, 0, 0,
                             0xE8, 0xFC, 0xFF, 0xFF, 0xFF}));
    ASSERT_EQ(yFixups.size(), 3u);
    int eca_label = yFixups[0].minus;
    EXPECT_EQ(ySym.at(eca_label).offset, 5u) << "the label follows the call to the next instruction";
    // The first entry stands for l1 - 8 less the label after the call. In the third, the added 18
    // is the offset of the field itself: the RelGotPc relocation subtracts the field's address, so
    // the two cancel and the distance from l2 to the table remains.
    const yFixup want[] = {{FixWord, 3, 8, l1, eca_label, static_cast<std::uint32_t>(-8)},
                           {FixWord, 3, 13, l1, l2, 0},
                           {FixWord, 3, 18, -1, l2, 18}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(yFixups[k].section, want[k].section) << k;
        EXPECT_EQ(yFixups[k].offset, want[k].offset) << k;
        EXPECT_EQ(yFixups[k].plus, want[k].plus) << k;
        EXPECT_EQ(yFixups[k].minus, want[k].minus) << k;
        EXPECT_EQ(yFixups[k].addend, want[k].addend) << k;
    }
    ASSERT_EQ(yText.relocs.size(), 3u);
    EXPECT_EQ(yText.relocs[0].offset, 18u);
    EXPECT_EQ(yText.relocs[0].kind, RelGotPc);
    EXPECT_STREQ(ysymbol_name(yText.relocs[0].symbol), "_GLOBAL_OFFSET_TABLE_");
    // A symbol reached through %ebx takes a RelGot relocation, and with yPic set a direct call
    // takes RelPlt.
    EXPECT_EQ(yText.relocs[1].kind, RelGot);
    EXPECT_EQ(yText.relocs[1].offset, 24u);
    EXPECT_EQ(yText.relocs[2].kind, RelPlt);
}

// A load or store of the floating-point unit leaves a wait (0x9B) owing, which is written before
// the next integer instruction, label or return. An addition settles it without one, and so does
// popping %st(0). Instructions that write no bytes neither pay the wait nor clear it.
TEST_F(TextWalk, WaitRule)
{
    Opnd slot = based(R_EBP, -8);
    struct Case {
        const char *what;
        // A sequence and not a single instruction, since the wait depends on what came before.
        std::vector<IcodeInst> insts;
        Bytes bytes;
    };
    // Operands outside %st(0) are exchanged to the top first, and sqrt exchanges the result back
    // afterwards. Compares store, wait, fetch the status word into %ax and copy it to the flags
    // with sahf.
    const Case cases[] = {
        {"load, then integer", {I(ic::Ldd, R_ST0, slot), I(ic::addi, R_EAX, iConstOpnd(1))},
         {0xDD, 0x45, 0xF8, 0x9B, 0x05, 1, 0, 0, 0}},
        {"addition, then integer", {I(ic::Addd, R_ST0, slot), I(ic::addi, R_EAX, iConstOpnd(1))},
         {0xDC, 0x45, 0xF8, 0x05, 1, 0, 0, 0}},
        {"own move keeps it pending",
         {I(ic::Ldd, R_ST0, slot), I(ic::movd, R_ST0, iRegOpnd(R_ST0)), I(ic::Line, R_NONE, iConstOpnd(3)),
          I(ic::ret)},
         {0xDD, 0x45, 0xF8, 0x9B, 0xC9, 0xC3}},
        {"an omitted integer move writes no wait",
         {I(ic::Ldd, R_ST0, slot), I(ic::movi, R_EAX, iRegOpnd(R_EAX)), I(ic::Addd, R_ST0, slot)},
         {0xDD, 0x45, 0xF8, 0xDC, 0x45, 0xF8}},
        {"fstp %st(0) clears it", {I(ic::Ldd, R_ST0, slot), I(ic::FstpSt0), I(ic::ret)},
         {0xDD, 0x45, 0xF8, 0xDD, 0xD8, 0xC9, 0xC3}},
        {"store from %st(1)", {I(ic::Std, R_ST0 + 1, slot), I(ic::ret)}, {0xD9, 0xC9, 0xDD, 0x5D, 0xF8, 0x9B, 0xC9, 0xC3}},
        {"compare", {I(ic::Cmpd, R_ST0, slot)}, {0xDC, 0x5D, 0xF8, 0x9B, 0xDF, 0xE0, 0x9E}},
        {"unordered compare", {I(ic::Cmpux, R_ST0 + 1, iRegOpnd(R_ST0))}, {0xD9, 0xC9, 0xDA, 0xE9, 0x9B, 0xDF, 0xE0, 0x9E}},
        {"move to %st(2)", {I(ic::movd, R_ST0 + 2, iRegOpnd(R_ST0 + 1))}, {0xD9, 0xC1, 0xDD, 0xDA}},
        {"sub on %st(0)", {I(ic::Subd, R_ST0, iRegOpnd(R_ST0))}, {0xDE, 0xE1}},
        {"div popping %st(3)", {I(ic::Divd, R_ST0 + 3, iRegOpnd(R_ST0))}, {0xDE, 0xFB}},
        {"sqrt of %st(1)", {I(ic::Sqrtd, R_ST0 + 1)}, {0xD9, 0xC9, 0xD9, 0xFA, 0xD9, 0xC9}},
        {"log", {I(ic::Logf, R_ST0)}, {0xD9, 0xED, 0xD9, 0xC9, 0xD9, 0xF1}},
    };
    for (const Case &c : cases) {
        yInitText();
        encode({c.insts});
        EXPECT_EQ(text(), c.bytes) << c.what;
    }

    yInitText();
    // Placed after the label, the wait would also be run by jumps to it. The load is three bytes
    // and the wait one, which puts the label at 4.
    encode({{I(ic::Ldd, R_ST0, slot), I(ic::Label, R_NONE, at(l1)), I(ic::ret)}});
    EXPECT_EQ(text(), (Bytes{0xDD, 0x45, 0xF8, 0x9B, 0xC9, 0xC3}));
    EXPECT_EQ(ySym[l1].offset, 4u) << "the wait goes before the label";
}

TEST_F(TextWalk, JumpTablesAndEntrySizes)
{
    int table = l2;
    int s = ySeSymbol("s");
    yDefineEntry(s);  // a static routine follows
    // The table's label stands behind its two words, so the displacement of -8 leads back to the
    // first of them: 20 - 8 = 12. The index is scaled by 4, written as the power 2.
    Opnd through = iFillOpnd(1, T_INDEX, R_EAX, 2, table, -8);
    // The table words stand between instructions here, but the walk sets them aside and writes
    // them after the last return. That is why l1 is at 10, directly after the jump.
    encode({{entry(), I(ic::Tjmp, R_NONE, through), I(ic::Targm, R_NONE, at(l1))},
            {I(ic::Targd, R_NONE, iFillOpnd(1, T_CONST, l1, table)), I(ic::Label, R_NONE, at(table))},
            {I(ic::Label, R_NONE, at(l1)), I(ic::ret)}});
    // 0: prologue 3, jmp *table-8(,%eax,4) 7, ret 2; then the table at 12.
    EXPECT_EQ(text(3, 10), (Bytes{0xFF, 0x24, 0x85, 0xF8, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ySym[l1].offset, 10u);
    EXPECT_EQ(yEntrySize(0), 12) << "the size stops before the tables";
    EXPECT_EQ(ySym[table].offset, 20u);
    EXPECT_EQ(yText.length, 27u);
    EXPECT_EQ(text(12, 20), Bytes(8, 0));
    EXPECT_EQ(text(20), Bytes(7, 0x90));
    // The word from Targm is an absolute address and needs a relocation, as the jump's own field
    // does. The one from Targd is a distance between two labels and becomes a fixup at 16.
    ASSERT_EQ(yText.relocs.size(), 2u);
    EXPECT_EQ(yText.relocs[1].offset, 12u);
    EXPECT_EQ(yText.relocs[1].kind, RelAbs);
    EXPECT_EQ(yText.relocs[1].symbol, l1);
    ASSERT_EQ(yFixups.size(), 1u);
    EXPECT_EQ(yFixups[0].offset, 16u);

    // Appended without clearing the text: the length of 27 is raised to 32 for the new entry, and
    // the size of the first one stays as it was.
    encode({{I(ic::Entry, R_NONE, at(s)), I(ic::ret)}});
    EXPECT_EQ(ySym[s].offset, 32u);
    EXPECT_EQ(yEntrySize(1), -1) << "a static routine gets no size";
    EXPECT_EQ(yEntrySize(0), 12);
}

// The counter's address goes into %edx and _mcount is called, directly after the prologue. The
// routine's number becomes the suffix of the counter's name.
TEST_F(TextWalk, ProfilingCalls)
{
    yProfile = 1;
    yCurRtn().number = 4;
    encode({{entry(), I(ic::ret)}});
    EXPECT_EQ(text(), (Bytes{0x55, 0x8B, 0xEC, 0xBA, 0, 0, 0, 0, 0xE8, 0xFC, 0xFF, 0xFF, 0xFF, 0xC9, 0xC3}));
    ASSERT_EQ(yText.relocs.size(), 2u);
    EXPECT_STREQ(ysymbol_name(yText.relocs[0].symbol), ".L_mcountArray.4");
    EXPECT_EQ(yText.relocs[0].kind, RelAbs);
    EXPECT_STREQ(ysymbol_name(yText.relocs[1].symbol), "_mcount");
    EXPECT_EQ(yText.relocs[1].kind, RelPc);

    yInitText();
    // The address is now loaded from a table entry relative to %ebx, so the two relocations change
    // to RelGot and RelPlt. The sequence moves from the prologue to the end of the first block.
    yPic = 1;
    encode({{entry(), I(ic::addi, R_EAX, iConstOpnd(1))}, {I(ic::ret)}});
    EXPECT_EQ(text(), (Bytes{0x55, 0x8B, 0xEC, 0x05, 1, 0, 0, 0, 0x8B, 0x93, 0, 0, 0, 0,  //
                             0xE8, 0xFC, 0xFF, 0xFF, 0xFF, 0xC9, 0xC3}))
        << "the call follows the block of the entry";
    ASSERT_EQ(yText.relocs.size(), 2u);
    EXPECT_EQ(yText.relocs[0].kind, RelGot);
    EXPECT_EQ(yText.relocs[1].kind, RelPlt);
}

TEST_F(TextWalk, TailCallsAndIndirectJumps)
{
    int g = ySeSymbol("g");
    yUsedRegs[R_ESI] = true;
    // A tail call restores the saved registers and leaves the frame like a return, but ends in a
    // jump. After the direct jump at 18, two nops bring the next block to 20.
    encode({{entry(), I(ic::IcBecome, R_NONE, at(g))}, {I(ic::ijmp, R_NONE, iRegOpnd(R_EDX))},
            {I(ic::IcIbecome, R_NONE, iRegOpnd(R_EAX))}});
    EXPECT_EQ(text(), (Bytes{0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x04, 0x89, 0x75, 0xFC,  //
                             0x8B, 0x75, 0xFC, 0xC9, 0xE9, 0xFC, 0xFF, 0xFF, 0xFF, 0x90, 0x90,
                             0xFF, 0xE2, 0x8B, 0x75, 0xFC, 0xC9, 0xFF, 0xE0}));
}

TEST_F(TextWalk, Failures)
{
    struct Case {
        std::vector<IcodeInst> insts;
        const char *message;
    };
    // Stim1 needs a Stim before it. %esi and %edi have no byte form, so setting or storing a byte
    // from them is refused. A jump table must not be interrupted by a ret before its label.
    const Case cases[] = {
        {{I(ic::Stim1, R_NONE, based(R_EBP, -4))}, "Bad immediate store!"},
        {{I(ic::cheat, R_NONE, iConstOpnd(0))}, "Unexpected OP"},
        {{I(ic::Retd, R_NONE, iRegOpnd(R_ST0))}, "Unexpected OP"},
        {{I(ic::rne, R_ESI)}, "\nUnexpected register 6 in 57"},
        {{I(ic::Stb, R_EDI, based(R_EBP, -1))}, "\nUnexpected register %edi in IStb \\(movb\\)"},
        {{I(ic::Tjmp, R_NONE, iRegOpnd(R_EAX)), I(ic::ret), I(ic::Label, R_NONE, at(l1))},
         "Unexpected op \\(62\\) in emitJtInst\\(\\) in intel5.c"},
    };
    // Every failure ends the process with code 1, so encode() runs in a child and leaves the
    // parent's tables alone. The messages are regular expressions, hence the escapes.
    for (const Case &c : cases)
        EXPECT_EXIT(encode({c.insts}), testing::ExitedWithCode(1), c.message);
}

TEST_F(TextWalk, ImmediateStore)
{
    // Stim only holds the value, and Stim1 supplies the address and writes one movl for both. 300
    // is 0x12C, stored as 2C 01 00 00.
    encode({{I(ic::Stim, R_NONE, iConstOpnd(300)), I(ic::Stim1, R_NONE, based(R_EBP, -4))}});
    EXPECT_EQ(text(), (Bytes{0xC7, 0x45, 0xFC, 0x2C, 0x01, 0, 0}));
}
}  // namespace

// The second expansion's assembly text of crafted, allocated icode: frames, returns, calls and
// pops, 64-bit shifts, short forms of lea, the wait rule, jump tables and the fatal operators.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "asmtext.h"
#include "final_icode.h"
#include "firstexp.h"
#include "grist.h"
#include "options.h"
#include "quarn.h"
#include "regalloc.h"
#include "secondexp.h"
#include "symtab.h"
#include "xlate.h"
#include "ysupport.h"

namespace {
// Each test builds the icode of one routine f by hand and compares the assembly text made from it.
// Registers are already machine registers, since no allocation runs here. Tests with several cases
// call SetUp again for each one, so it has to reset whatever an earlier case left in the routine,
// the icode and the register marks.
class SecondExpansion : public testing::Test {
protected:
    void SetUp() override
    {
        yRefreshQuarn();
        yRtn.emplace_back();
        yRtn.back().name = "f";
        yRtn.back().blocks.resize(1);
        yIcode.assign(1, {});
        // A register still marked from an earlier case would be saved in the prologue and would
        // enlarge the frame.
        for (bool &used : yUsedRegs)
            used = false;
        yHasHandlers = false;
        f = ySeSymbol("f");
        ySym[f].flags |= SymGlobal;
        // g holds an entry number, not a symbol number; yEntrySymbol converts it wherever an
        // operand needs the symbol.
        g = yDefineEntry(ySeSymbol("g"));
    }
    void TearDown() override
    {
        yDots = nullptr;
        yEmbed = 0;
    }
    // Appends an instruction to block B (a new block when B is the block count).
    void add(std::uint32_t op, int reg = R_NONE, const Opnd &o = Opnd(), int b = 0)
    {
        auto &blocks = yCurRtn().blocks;
        // B may be at most the block count. A new block is linked from the one before it, and
        // yIcode grows in step so that the same index finds the block and its instructions.
        if (static_cast<std::size_t>(b) == blocks.size()) {
            blocks.emplace_back();
            blocks[b - 1].next = b;
            yIcode.emplace_back();
        }
        // This reference is taken only after yIcode may have grown, since growth can move the
        // inner vectors and leave an earlier reference dangling.
        auto &insts = yIcode[b];
        IcodeInst in;
        in.op = op;
        in.reg = reg;
        in.opnd = o;
        // Links are indices into the block's own vector, with -1 for none, so they stay valid when
        // push_back moves the instructions.
        in.prev = blocks[b].last;
        insts.push_back(in);
        int n = static_cast<int>(insts.size()) - 1;
        if (blocks[b].last != -1)
            insts[blocks[b].last].next = n;
        else
            blocks[b].first = n;
        blocks[b].last = n;
    }
    void entry(int frame_size = 0)
    {
        // The frame size covers the locals alone; the expansion adds room for saved registers, as
        // when 8 becomes 16 with two of them.
        yCurRtn().frame_size = frame_size;
        add(ic::Entry, R_NONE, iFillOpnd(1, T_CONST, f, 0));
    }
    Opnd label_of(int sym) { return iFillOpnd(1, T_CONST, sym, 0); }
    Opnd callee() { return iFillOpnd(1, T_CONST, yEntrySymbol(g), 0); }
    // The routine's text.
    static std::string text()
    {
        return second_expansion_text();
    }
    // Each of PARTS appears in TEXT, in this order.
    static void in_order(const std::string &text, std::initializer_list<const char *> parts)
    {
        // Each search starts where the last match ended, so the parts must follow one another but
        // other text may stand between them. A failed ASSERT leaves only this helper, and the
        // calling test continues.
        std::size_t at = 0;
        for (const char *p : parts) {
            std::size_t found = text.find(p, at);
            ASSERT_NE(found, std::string::npos) << "missing after " << at << ": " << p << "\n" << text;
            at = found + std::string(p).size();
        }
    }
    int f = -1, g = -1;
};

TEST_F(SecondExpansion, EmptyRoutine)
{
    entry();
    add(ic::ret);
    std::string s = text();
    // With an empty frame there is no subl, but esp is still restored from ebp before the pop.
    EXPECT_EQ(s, "\t.align\t4\n\n\t.globl\tf\n\t.type\tf,@function\n\t.align\t16\nf:\n\tpushl\t%ebp\n"
                 "\tmovl\t%esp,%ebp\n\tmovl\t%ebp,%esp\n\tpopl\t%ebp\n\tret\n\t.size\tf,.-f\n");
}

TEST_F(SecondExpansion, CalleeSavedRegistersAroundEveryReturn)
{
    // The saves lie below the 8 bytes of locals: ebx at -12 and edi at -16, so 16 bytes are
    // reserved. esi is unmarked and takes no slot. Both returns get their own reloads, addressed
    // from ebp.
    yUsedRegs[R_EBX] = yUsedRegs[R_EDI] = true;
    entry(8);
    add(ic::je, R_NONE, label_of(ySeSymbol(".L1")));
    add(ic::ret);
    add(ic::Label, R_NONE, label_of(ySeSymbol(".L1")));
    add(ic::ret);
    std::string s = text();
    in_order(s, {"\tsubl\t$16,%esp\n\tmovl\t%ebx,-12(%ebp)\n\tmovl\t%edi,-16(%ebp)\n",
                 "\tmovl\t-12(%ebp),%ebx\n\tmovl\t-16(%ebp),%edi\n\tmovl\t%ebp,%esp\n", ".L1:\n",
                 "\tmovl\t-12(%ebp),%ebx\n\tmovl\t-16(%ebp),%edi\n\tmovl\t%ebp,%esp\n"});
}

TEST_F(SecondExpansion, HandlerFrameReloadsTheStackPointer)
{
    yHasHandlers = true;
    // The 5 bytes of locals and a 4-byte word for esp, kept to multiples of four, make 12. The
    // prologue stores esp in that word at -12(%ebp), and the handler's label loads it back.
    entry(5);
    add(ic::LabelEh, R_NONE, label_of(ySeSymbol(".L2")));
    add(ic::ret);
    in_order(text(), {"\tsubl\t$12,%esp\n\tmovl\t%esp,-12(%ebp)\n", ".L2:\n\tmovl\t-12(%ebp),%esp\n"});
    EXPECT_EQ(yCurRtn().frame_size, 12);
}

TEST_F(SecondExpansion, StructureReturnPopsTheHiddenPointer)
{
    entry();
    // The callee removes the 4-byte hidden pointer itself, which is why a calls instruction pops
    // one word less than was pushed.
    add(ic::rets);
    in_order(text(), {"\tpopl\t%ebp\n\tret\t$4\n"});
}

TEST_F(SecondExpansion, CallsPopWhatWasPushed)
{
    // A plain call pops four bytes for each push: 3 pushes give 12. After calls the callee has
    // already removed one word, so 3 pushes leave 8 and a single push leaves nothing. callluns
    // with four words also leaves nothing, and the text goes on with the epilogue.
    struct Case {
        std::uint32_t op;
        int pushes;
        const char *after;  // the line after the call
    } cases[] = {
        {ic::call, 3, "\taddl\t$12,%esp\n"},
        {ic::calls, 1, "\tmovl\t%ebp"},
        {ic::calls, 3, "\taddl\t$8,%esp\n"},
        {ic::callluns, 4, "\tmovl\t%ebp"},
        {ic::call, 0, "\tmovl\t%ebp"},
    };
    for (const Case &c : cases) {
        SetUp();
        entry();
        for (int k = 0; k < c.pushes; ++k)
            add(ic::passi, R_NONE, iRegOpnd(R_EAX));
        add(c.op, R_NONE, callee());
        add(ic::ret);
        std::string s = text();
        in_order(s, {"\tcall\tg\n", c.after});
        // The count of pushed words must return to zero, or the next call would pop words that are
        // not its own.
        EXPECT_EQ(yArgWords, 0);
    }
}

TEST_F(SecondExpansion, PairShiftsByConstants)
{
    // The pair has its low half in eax and its high half in edx. From 32 on, one half moves into
    // the other and is shifted by the count less 32, so 40 becomes 8; the vacated half is filled
    // with zeros or, for sral, with the sign. Below 32 the double shift comes first, because it
    // takes bits from the other half before that half is shifted.
    struct Case {
        std::uint32_t op;
        int count;
        const char *text;
    } cases[] = {
        {ic::shll, 32, "\tmovl\t%eax,%edx\n\tmovl\t$0,%eax\n\tshll\t$0,%edx\n\tmovl\t%ebp"},
        {ic::sral, 40, "\tmovl\t%edx,%eax\n\tsarl\t$31,%edx\n\tsarl\t$8,%eax\n\tmovl\t%ebp"},
        {ic::sral, 32, "\tmovl\t%edx,%eax\n\tsarl\t$31,%edx\n\tmovl\t%ebp"},
        {ic::srll, 33, "\tmovl\t%edx,%eax\n\tmovl\t$0,%edx\n\tshrl\t$1,%eax\n"},
        {ic::shll, 4, "\tshldl\t$4,%eax,%edx\n\tshll\t$4,%eax\n"},
        {ic::sral, 4, "\tshrdl\t$4,%edx,%eax\n\tsarl\t$4,%edx\n"},
    };
    for (const Case &c : cases) {
        SetUp();
        entry();
        add(c.op, R_EAX, iConstOpnd(c.count));
        add(ic::ret);
        in_order(text(), {"%ebp\n", c.text});
    }
}

TEST_F(SecondExpansion, LeaIntoItsOwnRegister)
{
    // When the destination is part of the address, the lea can become arithmetic on that register:
    // +1 is incl, -1 is decl, -8 is subl $8. With eax as base and ecx as index, a result in ecx
    // needs only an addl. A destination outside the address keeps the lea.
    struct Case {
        Opnd address;
        int into;
        const char *text;
    } cases[] = {
        {iFillOpnd(1, T_BASED, R_EAX, -1, 1), R_EAX, "\tincl\t%eax\n"},
        {iFillOpnd(1, T_BASED, R_EAX, -1, -1), R_EAX, "\tdecl\t%eax\n"},
        {iFillOpnd(1, T_BASED, R_EAX, -1, -8), R_EAX, "\tsubl\t$8,%eax\n"},
        {iFillOpnd(1, T_BASED, R_EAX, -1, 0), R_EAX, "\taddl\t$0,%eax\n"},
        {iFillOpnd(1, T_FULL, R_EAX, R_ECX, 0, -1, 0), R_ECX, "\taddl\t%eax,%ecx\n"},
        {iFillOpnd(1, T_BASED, R_EAX, -1, 4), R_ECX, "\tlea\t4(%eax), %ecx\n"},
    };
    for (const Case &c : cases) {
        SetUp();
        entry();
        add(ic::Lea, c.into, c.address);
        add(ic::ret);
        in_order(text(), {"%ebp\n", c.text});
    }
}

TEST_F(SecondExpansion, WaitFollowsALoadNotArithmetic)
{
    Opnd slot = iFillOpnd(1, T_BASED, R_EBP, -1, -8);
    struct Case {
        // The fwait stands directly before the integer load, not after the fldl, so a label
        // between the two comes ahead of it. An addition after the load removes the need for it.
        bool arithmetic, label;
        bool waits;
    } cases[] = {{false, false, true}, {false, true, true}, {true, false, false}};
    for (const Case &c : cases) {
        SetUp();
        entry(8);
        add(ic::Ldd, R_ST0, slot);
        if (c.arithmetic)
            add(ic::Addd, R_ST0, slot);
        if (c.label)
            add(ic::Label, R_NONE, label_of(ySeSymbol(".L3")));
        add(ic::Ldi, R_ECX, slot);
        add(ic::ret);
        std::string s = text();
        const char *before = c.label ? ".L3:\n" : "\tfldl\t-8(%ebp)\n";
        if (c.arithmetic)
            before = "\tfaddl\t-8(%ebp)\n";
        // These lines are searched as one string, so an unexpected fwait between them fails the
        // case as surely as a missing one.
        EXPECT_EQ(s.find(std::string(before) + (c.waits ? "\tfwait\n" : "") + "\tmovl\t-8(%ebp), %ecx\n") !=
                      std::string::npos,
                  true)
            << s;
    }
}

TEST_F(SecondExpansion, JumpTableAfterTheRoutine)
{
    int table = ySeSymbol(".L_t"), a = ySeSymbol(".L_a"), b = ySeSymbol(".L_b");
    entry();
    // Scale 2 is a shift count and gives the factor 4, the size of a table word.
    add(ic::Tjmp, R_NONE, iFillOpnd(1, T_INDEX, R_EAX, 2, -1, 0));
    // The targets are collected across the block boundary until the table's own label ends them.
    // The words are written after the routine's .size, followed by that label.
    add(ic::Targm, R_NONE, label_of(a));
    add(ic::Targm, R_NONE, label_of(b), 1);  // the table goes on in the next block
    add(ic::Label, R_NONE, label_of(table), 1);
    add(ic::Label, R_NONE, label_of(a), 1);
    add(ic::ret, R_NONE, Opnd(), 1);
    std::string s = text();
    in_order(s, {"\tjmp\t*0(,%eax,4)\n", ".L_a:\n", "\t.size\tf,.-f\n\n\t.4byte \t.L_a\n\t.4byte \t.L_b\n.L_t:\n"});
    // Equal first and last positions mean the label appears once: it leaves the code and stands
    // only with the table.
    EXPECT_EQ(s.find(".L_t:"), s.rfind(".L_t:"));
}

TEST_F(SecondExpansion, PassesOfFloatingArguments)
{
    entry(8);
    // fstpl stores only the top of the x87 stack, so st(2) is exchanged to the top first.
    add(ic::Passd, R_NONE, iRegOpnd(R_ST0 + 2));
    // A double in memory is pushed high word first, since the stack grows downward and the low
    // word must end at the lower address. The two doubles make the 16 bytes popped after the call.
    add(ic::Passd, R_NONE, iFillOpnd(1, T_BASED, R_EBP, -1, -8));
    add(ic::call, R_NONE, callee());
    add(ic::ret);
    in_order(text(), {"\tfxch\t%st(2)\n\tsubl\t$8,%esp\n\tfstpl\t(%esp)\n\tpushl\t-4(%ebp)\n\tpushl\t-8(%ebp)\n",
                      "\tcall\tg\n\taddl\t$16,%esp\n"});
}

TEST_F(SecondExpansion, SourceLinesOnlyWithEmbedding)
{
    for (int embed : {0, 1}) {
        SetUp();
        // This must come after SetUp only in the sense of each case choosing its own value; SetUp
        // leaves yEmbed alone and TearDown clears it. The file comment appears with either value.
        yEmbed = embed;
        add(ic::File, R_NONE, label_of(ySeSymbol("t.c")));
        entry();
        add(ic::Line, R_NONE, iConstOpnd(7));
        add(ic::ret);
        std::string s = text();
        EXPECT_NE(s.find("\n/ File t.c:\n"), std::string::npos);
        EXPECT_EQ(s.find("/ Line 7\n") != std::string::npos, embed == 1) << s;
    }
}

TEST_F(SecondExpansion, PositionIndependentPieces)
{
    yPic = 1;
    int table = ySeSymbol(".L_t"), local = yDefineEntry(ySeSymbol("h"));
    // The local flag makes the call to h direct, while the global g is called through the PLT.
    ySym[yEntrySymbol(local)].flags |= SymLocal;
    entry();
    // The call pushes the address of .L_y0 and the pop brings it into edx; adding the distance
    // from there to .L_t, less 16, gives the wanted address without an absolute reference.
    add(ic::Eca, R_EDX, iConstOpnd(-16, table));
    add(ic::Gotx, R_ECX, label_of(table));
    add(ic::Ldie, R_EAX, iFillOpnd(1, T_BASED, R_EBX, yEntrySymbol(g), 0));
    add(ic::call, R_NONE, callee());
    add(ic::call, R_NONE, iFillOpnd(1, T_CONST, yEntrySymbol(local), 0));
    add(ic::ret);
    std::string s = text();
    // TearDown does not reset yPic, so it is cleared here, once the text has been made.
    yPic = 0;
    in_order(s, {"\tcall\t.L_y0\n.L_y0:\n\tpopl\t%edx\n\taddl\t$[.L_t-.L_y0]-16,%edx\n",
                 "\tmovl\t$_GLOBAL_OFFSET_TABLE_+[.-.L_t],%ecx\n", "\tmovl\tg@GOT(%ebx),%eax\n",
                 "\tcall\tg@PLT\n", "\tcall\th\n"});
}

TEST_F(SecondExpansion, CallInAnExceptionRangeIsBracketed)
{
    int handler = yDefineLabel(ySeSymbol(".L_h"));
    entry();
    add(ic::passi, R_NONE, iRegOpnd(R_EAX));
    add(ic::call, R_NONE, callee());
    // The handler belongs to the instruction added last, so this has to follow the call at once.
    // The range starts after the argument push and ends after the stack has been popped.
    yIcode[0].back().ehLabel = handler;
    add(ic::ret);
    in_order(text(), {"\tpushl\t%eax\n.L_y0:\n\tcall\tg\n\taddl\t$4,%esp\n.L_y1:\n"});
}

using SecondExpansionDeath = SecondExpansion;

TEST_F(SecondExpansionDeath, OperatorsTheFirstExpansionRewritesAreFatal)
{
    // These operators must be gone before this stage. Each expansion runs in a child process, so
    // the loop can go on after the exit.
    for (std::uint32_t op : {ic::calli, ic::retl, ic::Retd}) {
        SetUp();
        entry();
        add(op, R_EAX, callee());
        EXPECT_EXIT(text(), testing::ExitedWithCode(1), std::string("\\*\\*\\*\\*\\*\\* ") + yIopName(op));
    }
}

TEST_F(SecondExpansionDeath, UnexpectedRecordInATableIsFatal)
{
    entry();
    add(ic::Tjmp, R_NONE, iRegOpnd(R_EAX));
    add(ic::Targm, R_NONE, label_of(ySeSymbol(".L_a")));
    // The ret comes between the target and the table's label, where the table's records are still
    // being read.
    add(ic::ret);
    add(ic::Label, R_NONE, label_of(ySeSymbol(".L_t")));
    EXPECT_EXIT(text(), testing::ExitedWithCode(1), "Unexpected op \\(ret\\) in emitJtInst\\(\\) in intel4.c");
}

TEST_F(SecondExpansionDeath, TableRunningOffTheLastBlockIsFatal)
{
    entry();
    add(ic::Tjmp, R_NONE, iRegOpnd(R_EAX));
    // No label closes the table and no further block follows, so the walk reaches the end of the
    // routine.
    add(ic::Targm, R_NONE, label_of(ySeSymbol(".L_a")));
    EXPECT_EXIT(text(), testing::ExitedWithCode(1), "Malformed jump table in yEmitJts\\(\\)");
}

TEST_F(SecondExpansionDeath, ByteStoreFromARegisterWithoutByteForm)
{
    entry();
    // In 32-bit code esi has no byte name, so a byte store needs its value in a register such as
    // eax; the allocator inserts that move.
    add(ic::Stb, R_ESI, iFillOpnd(1, T_BASED, R_EBP, -1, -4));
    EXPECT_EXIT(text(), testing::ExitedWithCode(1), "Unexpected register %esi in IStb \\(movb\\)");
}
}  // namespace

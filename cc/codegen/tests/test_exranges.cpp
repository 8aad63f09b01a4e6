// Exception ranges from OrrelIR to the assembly text, the range table and the object: a call
// that a branch marks with its handler, the handler's frame and the table's entries.
#include "irbuild.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "elf_reader.h"
#include "elfwrite.h"
#include "objcode.h"
#include "objdata.h"

#include "ert.h"
#include "final_icode.h"
#include "firstexp.h"
#include "objmodel.h"
#include "options.h"
#include "regalloc.h"
#include "sasexec.h"
#include "secondexp.h"
#include "symtab.h"
#include "textbuf.h"
#include "ysupport.h"

namespace {
using namespace irb;

// The tests share one small routine. Translating and expanding it leaves the range records behind
// as a side effect, and yBuildERT turns them into a segment, so the text must be produced before
// the table is built.
class ExceptionRanges : public testing::Test {
protected:
    void SetUp() override
    {
        yRefreshQuarn();
        ySasInit();
        yRAInit();
        yRefreshText();
        yRefreshERT();
        // The format switch is global and is put back to the absolute form; a test that wants the
        // other form sets it after SetUp.
        yERT = 0;
    }
    void TearDown() override
    {
        yRefreshERT();
        yERT = 0;
        yDots = nullptr;
    }
    // f calls g, which may leave through the handler .L8 (named "h"); the handler returns.
    static std::string text_of_handled_call(int frame)
    {
        // The variable fills the whole automatic segment: with frame 8 it lies at -8 and the
        // segment is named AUTO_SEG.-8.8.
        Routine r;
        Leaf *a = r.var("a", -frame, Int);
        r.autos->offset = 0;
        std::string frame_segment = "AUTO_SEG.-" + std::to_string(frame) + "." + std::to_string(frame);
        r.segment(frame_segment.c_str(), AUTO_SEG)->offset = -frame;
        r.root(OP_ASSIGN, a, r.icon(3));
        r.root(OP_SCALL, r.function("g", 1, B_VOID), nullptr, Void);
        // The branch directly after the call is what marks it. Label 8, paired with 1, becomes the
        // handler .L8, and the text "h" ends up as the last symbol of the table entry.
        r.root(OP_PBRANCH, r.text("h"), r.list({r.labelref(7, 0), r.labelref(8, 1)}));
        r.root(OP_GOTO, nullptr, r.labelref(-1, 0));
        r.root(OP_LABELDEF, r.icon(8));
        r.root(OP_ASSIGN, a, r.icon(4));
        r.root(OP_GOTO, nullptr, r.labelref(-1, 0));
        r.translate();
        yTranslateRoutine();
        return second_expansion_text();
    }
    // The object of the handled call: both walks, the table, the data, the file read back.
    static elf::Object object_of_handled_call()
    {
        // The order matters: the text section exists before code is taken into it, the table is
        // built once the expansion has recorded the ranges, and the data is written only after the
        // table has become a segment.
        yObjectCodeInit();
        int text = yCreateCanonicalSection(SecText);
        yFile = yInstallStr("eh.c");
        // The length of 5 counts the four characters of the name and its terminator.
        yFilen = 5;
        // The returned assembly text is dropped; the call is made for the code bytes and range
        // records it leaves.
        text_of_handled_call(8);
        yTextSection();
        yTakeText(text, yEndText());
        yBuildERT();
        yDataAndStabs();
        FILE *f = std::tmpfile();
        yWriteObjectFile(f, "eh.o");
        std::rewind(f);
        std::string image;
        // The character is held as an int so that a 0xFF byte in the object is not taken for the
        // end of the file.
        for (int c; (c = std::fgetc(f)) != EOF;)
            image += static_cast<char>(c);
        std::fclose(f);
        return elf::read(image);
    }
    // Looking the name up gives a symbol whether or not a table was built, so the symbol's kind
    // decides. The pointer leads into ySeg and should be fetched after the table is built.
    static const ySegment *table()
    {
        const ySymbol &t = ySym[ySeSymbol(".L_exceptionRangeTable")];
        return t.kind == SymSegment ? &ySeg[t.index] : nullptr;
    }
};

TEST_F(ExceptionRanges, HandledCallIsBracketedAndTheFrameKeepsTheStackPointer)
{
    std::string s = text_of_handled_call(8);
    // F = 8 + 4: the prologue stores %esp in the new word, the handler reloads it.
    EXPECT_NE(s.find("\tsubl\t$12,%esp\n\tmovl\t%esp,-12(%ebp)\n"), std::string::npos) << s;
    EXPECT_NE(s.find(".L8:\n\tmovl\t-12(%ebp),%esp\n"), std::string::npos) << s;
    std::size_t call = s.find("\tcall\tg\n");
    ASSERT_NE(call, std::string::npos) << s;
    // The nearest generated labels on either side of the call are its brackets. The search
    // includes the newline so that only a label at the start of a line matches, not a use of one.
    std::size_t before = s.rfind("\n.L_y", call), after = s.find("\n.L_y", call);
    ASSERT_NE(before, std::string::npos) << s;
    ASSERT_NE(after, std::string::npos) << s;
    // The name starts after the newline and ends before the colon.
    std::string start = s.substr(before + 1, s.find(':', before) - before - 1);
    std::string end = s.substr(after + 1, s.find(':', after) - after - 1);
    EXPECT_NE(start, end);

    yBuildERT();
    const ySegment *t = table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->section, SecExRanges);
    // Five words of four bytes, of which four have initialisers: start, length, handler and "h".
    // The last word is left to be zero.
    ASSERT_EQ(t->size, 20);
    ASSERT_EQ(t->inits.size(), 4u);
    EXPECT_EQ(std::string(ysymbol_name(t->inits[0].symbol)), start);
    EXPECT_EQ(t->inits[0].kind, InitAbs);
    EXPECT_EQ(t->inits[1].kind, InitDiff);
    EXPECT_EQ(std::string(ysymbol_name(t->inits[1].symbol)), end);
    EXPECT_EQ(std::string(ysymbol_name(t->inits[1].minus)), start);
    EXPECT_EQ(std::string(ysymbol_name(t->inits[2].symbol)), ".L8");
    EXPECT_EQ(t->inits[2].kind, InitAbs);
    EXPECT_EQ(std::string(ysymbol_name(t->inits[3].symbol)), "h");
}

TEST_F(ExceptionRanges, PcRelativeEntriesWithXtab)
{
    // This must precede the translation and the table, and SetUp has already cleared it.
    yERT = 1;
    text_of_handled_call(4);
    yBuildERT();
    const ySegment *t = table();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->inits.size(), 4u);
    EXPECT_EQ(t->inits[0].kind, InitRel);
    EXPECT_EQ(t->inits[2].kind, InitDiff);
    EXPECT_EQ(t->inits[3].kind, InitRel);
}

// (offset, ELF type) of each relocation of the table: R_386_32 is 1, R_386_PC32 2.
TEST_F(ExceptionRanges, TableInTheObject)
{
    for (int xtab : {0, 1}) {
        // The framework calls SetUp once per test, so the second round resets the state itself. It
        // has to come before yERT is set, because it clears it.
        SetUp();
        yERT = xtab;
        elf::Object o = object_of_handled_call();
        ASSERT_GE(o.index(".exception_ranges"), 0);
        EXPECT_EQ(o.section(".exception_ranges").size, 20u);
        std::vector<elf::Rel> rels = o.rels(".rel.exception_ranges");
        std::vector<std::pair<std::uint32_t, std::uint32_t>> got, want;
        for (const elf::Rel &r : rels)
            got.emplace_back(r.offset, r.type);
        // With relative entries the handler field at 8 is a difference within one section and is
        // settled when the object is written, so it needs no relocation. The length at 4 needs
        // none in either form.
        if (xtab)
            want = {{0, 2}, {12, 2}};
        else
            want = {{0, 1}, {8, 1}, {12, 1}};
        EXPECT_EQ(got, want) << "with -xtab " << xtab;
        ASSERT_FALSE(rels.empty());
        EXPECT_EQ(o.symbols.at(rels.back().symbol).name, "h");
        // the call and its pop: the length is the difference of the two bracket labels
        std::uint32_t length = o.word(".exception_ranges", 4);
        // A call takes 5 bytes, and adding a small constant to %esp takes up to 3 more.
        EXPECT_GE(length, 5u);
        EXPECT_LE(length, 8u);
        // In the absolute form this word still awaits its relocation, so comparing it with the
        // length would mean nothing.
        if (xtab) {
            EXPECT_GT(o.word(".exception_ranges", 8), length) << "the handler lies after the call";
        }
        EXPECT_EQ(o.word(".exception_ranges", 16), 0u);
    }
}

// The same call without the branch behind it records no range, and then no table segment may
// appear.
TEST_F(ExceptionRanges, NoTableWithoutRanges)
{
    Routine r;
    r.root(OP_SCALL, r.function("g", 1, B_VOID), nullptr, Void);
    r.root(OP_GOTO, nullptr, r.labelref(-1, 0));
    r.translate();
    yTranslateRoutine();
    // The expansion writes its text to yDots, so it needs a real stream even though the output is
    // not read.
    yDots = std::tmpfile();
    ySecondExpansion();
    std::fclose(yDots);
    yDots = nullptr;
    yBuildERT();
    EXPECT_EQ(table(), nullptr);
}
}  // namespace

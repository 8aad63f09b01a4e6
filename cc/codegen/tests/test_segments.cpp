// The executor on text lines and queued records: segments, their initialisers and alignments,
// section switching, symbol attributes, stabs; and the assembly text printed of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "finish.h"
#include "objmodel.h"
#include "options.h"
#include "quarn.h"
#include "sasexec.h"
#include "symtab.h"
#include "ysupport.h"

namespace {
using namespace sdnode;

// The tables and the executor's state are global and outlive a test, so each test begins here. A
// second call within one test starts over: symbols, segments and the selected section of the first
// run are gone, and symbol numbers are handed out from the beginning again.
void start()
{
    yRefreshQuarn();
    ySasInit();
}

// Runs LINES; the result of the last one.
bool lines(const std::vector<std::string> &text)
{
    // Each pass overwrites the result, so a rejected line neither stops the later ones nor shows
    // in the return value. An empty list yields true, which RejectedStatements relies on where a
    // case has just one statement.
    bool ok = true;
    for (const auto &l : text)
        ok = ySas(l.c_str(), l.size()) != 0;
    return ok;
}

// Goes from name to symbol to segment. Looking up an unknown name installs it with kind SymNone,
// so a misspelt name fails the kind check instead of being reported as missing. The reference
// points into ySeg, so it must not be used after start().
const ySegment &segment(const char *name)
{
    const ySymbol &s = ySym.at(ySeSymbol(name));
    EXPECT_EQ(s.kind, SymSegment) << name;
    return ySeg.at(s.index);
}

// Closes the input and then prints, so no further lines can be added to the run afterwards. The
// text comes in two parts, first what yFinishAssembly() writes and then what yEmitEndGuck()
// writes, and the expected strings depend on that order.
std::string assembly()
{
    ySideDoorShutdown();
    char *buf = nullptr;
    std::size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    yFinishAssembly(f);
    yEmitEndGuck(f);
    // The stream must be closed before buf and size are read, because open_memstream() brings them
    // up to date only on a flush or close. The buffer then belongs to the caller, hence the free()
    // after the copy.
    std::fclose(f);
    std::string out(buf, size);
    std::free(buf);
    return out;
}

// A record of a directive and one name, laid out as the writers lay them out.
bool record(std::uint32_t op, const char *name)
{
    // Cell 0 is the directive, and its first field, 1, is the index of the operand cell. Cell 1
    // carries the symbol number of the name.
    std::vector<Sd_cell> cells = {{1, 0, op}, {static_cast<std::uint32_t>(ySeSymbol(name)), 0, NAME}};
    return ySasProcess(cells.data(), 0) != 0;
}
}

TEST(Executor, LabelsOpenSegmentsOfTheirData)
{
    start();
    ASSERT_TRUE(lines({".section .data", "x:", ".long 1", ".long 2", "y:", ".byte 3"}));
    // No label follows y that could end it, so the sizes are read after the shutdown.
    ySideDoorShutdown();
    const ySegment &x = segment("x");
    EXPECT_EQ(x.section, SecData);
    EXPECT_EQ(x.size, 8);
    // The two .long values lie next to each other and have the same width, so they share one
    // record of eight bytes, low byte first.
    ASSERT_EQ(x.inits.size(), 1u);
    EXPECT_EQ(x.inits[0].bytes, std::string("\1\0\0\0\2\0\0\0", 8));
    EXPECT_EQ(segment("y").size, 1);
}

// Alignments are kept as powers of two. After five bytes, .align 4 moves the location to 8, so b
// gets 2 (four bytes); c at 10 gets 1 and d at 11 gets 0.
TEST(Executor, LabelAlignmentFollowsTheLocation)
{
    start();
    ASSERT_TRUE(lines({".section .data", "a:", ".byte 1,2,3,4,5", ".align 4", "b:", ".byte 1, 2", "c:", ".byte 1", "d:"}));
    EXPECT_EQ(segment("b").align, 2);
    EXPECT_EQ(segment("c").align, 1);  // two bytes past the alignment point
    EXPECT_EQ(segment("d").align, 0);  // three
    EXPECT_EQ(segment("a").size, 8);   // the padding belongs to a
    start();
    // An alignment need not be a power of two: 13 is rounded up to 24, the next multiple of 12.
    // The largest power of two dividing 12 is 4, so b is recorded with 2.
    ASSERT_TRUE(lines({".section .data", "a:", ".zero 13", ".align 12", "b:"}));
    EXPECT_EQ(segment("b").align, 2);
    EXPECT_EQ(segment("a").size, 24);
}

// Every case starts from no section, so a refused directive must leave SecUnknown behind. The
// leading dot matters: .seg "text" selects SecRodata, while .seg ".text" selects SecText.
TEST(Executor, SectionSelection)
{
    const struct { const char *line; bool ok; const char *kind; } cases[] = {
        {".seg \"text\"", true, "SecRodata"}, {".seg \".text\"", true, "SecText"},
        {".section .text", true, "SecText"}, {".section .foo", false, "SecUnknown"},
        {".seg \"data1\"", true, "SecData1"}, {".seg \".data\"", false, "SecUnknown"},
        {".bss", true, "SecBss"}, {".data 4", true, "SecData"}, {".pushsection \".init\"", true, "SecInit"},
    };
    for (const auto &c : cases) {
        start();
        EXPECT_EQ(lines({c.line}), c.ok) << c.line;
        // Tracing is on for the empty line alone, so the captured output is a single report of the
        // section chosen by the line before. It is switched off again before the check, and so
        // stays off for the next case.
        yDEVTRACE = 1;
        testing::internal::CaptureStderr();
        lines({""});
        yDEVTRACE = 0;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Current Section is " + std::string(c.kind) + "\n") << c.line;
    }
}

// In each case the last line is the one that must be refused; the lines before it only set the
// scene and have to be accepted.
TEST(Executor, RejectedStatements)
{
    const std::vector<std::vector<std::string>> cases = {
        {".long 1"},                                // no section
        {".section .data", ".long 1"},              // no label yet
        {".section .data", ".skip 4"},
        {".section .text", ".align 4"},
        {".section .data", "x:", ".align 0"},
        {".section .data", "x:", ".align -4"},
        {".section .data", "x:", ".zero -2"},
        {".popsection"},
        {"x: .long 1"},                             // a label outside a section
        {".section .data", "nop"},
        {".pushsection .init", "call f", "call g"},  // a second call before its nop
        {".pushsection .init", "nop"},
        {".section .data", "x:", ".long a+b"},
        {"movl %eax,%ebx"},
    };
    for (const auto &c : cases) {
        start();
        // For a case of one line this is empty, and the statement is then tried directly after
        // start().
        std::vector<std::string> before(c.begin(), c.end() - 1);
        ASSERT_TRUE(lines(before)) << c.back();
        EXPECT_FALSE(lines({c.back()})) << c.back();
    }
    start();
    // lines() drops the result of .zero 4, which comes before any label. Whatever becomes of it, x
    // must begin at offset 0 of its own segment.
    EXPECT_TRUE(lines({".section .data", ".zero 4", "x: .long 1"}));  // the label opens the segment first
    ySideDoorShutdown();
    EXPECT_EQ(segment("x").inits[0].offset, 0u);
}

// A .comm normally gives a global common segment, but a preceding .local turns it into a defined
// one in .bss. The third operand is a byte count stored as a power of two, so 8 becomes 3.
TEST(Executor, CommonsAndLocals)
{
    start();
    ASSERT_TRUE(lines({".comm buf,100,8", ".local lb", ".comm lb,100", ".comm c,4"}));
    const ySegment &buf = segment("buf");
    EXPECT_EQ(buf.kind, SegCommon);
    EXPECT_EQ(buf.size, 100);
    EXPECT_TRUE(buf.fixed);
    EXPECT_EQ(buf.align, 3);
    EXPECT_TRUE(ySym[ySeSymbol("buf")].flags & SymGlobal);
    const ySegment &lb = segment("lb");
    EXPECT_EQ(lb.kind, SegDefined);
    EXPECT_EQ(lb.section, SecBss);
    EXPECT_EQ(lb.align, 0);  // the default operand 3 is odd
    // Segments appear in the order of their declaration. lb has alignment 0 and gets no .align
    // line, and its 100 bytes are printed as .zero. For c the same alignment is printed as a byte
    // count, 2 to the power 0, which is 1.
    EXPECT_EQ(assembly(), "\t.comm\tbuf,100,8\n\n\t.section\t.bss ,\"aw\"\nlb:\n\t.type\tlb,@object\n\t.size\tlb,100\n"
                          "\t.zero\t100\n\t.comm\tc,4,1\n");
}

TEST(Executor, InitCallsIdentsAndTheEndList)
{
    start();
    ASSERT_TRUE(lines({".pushsection .init", "call a", "nop", "call b", "nop", ".popsection", ".weak f", ".globl g",
                       "g = h", "k = h", ".ident \"a\"", ".ident \"a\\\"b\""}));
    // Each string is stored with its escapes resolved and a zero byte after it: two bytes for the
    // first and four for the second. The length is given explicitly because the literal holds
    // zeros. Printing puts the escape back.
    EXPECT_EQ(yIdent, std::string("a\0a\"b\0", 6));
    EXPECT_EQ(yForceAs, 1);
    // k was never declared with .globl or .weak, so its equation makes it local, and it is printed
    // without a .globl line.
    EXPECT_TRUE(ySym[ySeSymbol("k")].flags & SymLocal);
    EXPECT_EQ(assembly(), "\t.section\t.init ,\"ax\"\n\tcall\ta\n\tnop\n\tcall\tb\n\tnop\n"
                          "\t.ident\t\"a\"\n\t.ident\t\"a\\\"b\"\n"
                          "\n\t.weak\tf\n\t.globl\tg\ng\t=\th\nk\t=\th\n");
}

// The equation replaces the storage: w keeps its .weak and .globl lines, but its common segment is
// not printed.
TEST(Executor, WeakEquatedCommonHasNoCommLine)
{
    start();
    ASSERT_TRUE(lines({".comm w,4,4", ".weak w", "w = v"}));
    EXPECT_EQ(assembly(), "\n\t.weak\tw\n\t.globl\tw\nw\t=\tv\n");  // .comm made w global
}

TEST(Executor, StabsAreKeptAndPrinted)
{
    start();
    ASSERT_TRUE(lines({".file \"t.c\"", ".stabs \"x\",36,0,0,f", ".stabn 68,0,5,.L1-f", ".stabs \"skip\",210,0,0,0",
                       ".xstabs \".stab.index\",\"a\\\\b\",60,0,0,0", ".section .data", "a:", ".long 1", "b:",
                       ".stabn 0x26,0,-1,b-a+4"}));
    // The .file line is not counted here, whereas the stab of type 210 is kept even though it is
    // never printed.
    ASSERT_EQ(yStab.size(), 5u);
    // Field 3 is the last operand, split into the symbol added and the symbol subtracted; -1 means
    // that there is none.
    EXPECT_EQ(yStab[0].field[3].plus, ySeSymbol("f"));
    EXPECT_EQ(yStab[0].field[3].minus, -1);
    EXPECT_TRUE(ySym[ySeSymbol("f")].flags & SymReferenced);
    EXPECT_EQ(yStab[1].field[3].plus, ySeSymbol(".L1"));
    EXPECT_EQ(yStab[1].field[3].minus, ySeSymbol("f"));
    // a routine's line stab waits for the routine's translation; type 210 is not printed
    std::string text = assembly();
    // The data segments are printed first, so the comparison starts at the .file line. Types come
    // out in hexadecimal whatever the input used: 36 becomes 0x24 and 60 becomes 0x3c.
    EXPECT_EQ(text.substr(text.find("\n\t.file")),
              "\n\t.file\t\"t.c\"\n\t.stabs\t\"x\",0x24,0,0,f\n"
              "\t.xstabs\t\".stab.index\",\"a\\\\b\",0x3c,0,0,0\n\t.stabn\t0x26,0,-1,b-a+4\n");
}

TEST(Executor, DataOfEachWidthAndSymbolWords)
{
    start();
    ASSERT_TRUE(lines({".section .data", "d:", ".half 0x102", ".value -1", ".double 0r1.5", ".single 0r2.5",
                       ".ascii \"a\\tb\\101\"", ".long a-b+4", ".long %r_plt32(f+4)", ".word g"}));
    ySideDoorShutdown();
    const ySegment &d = segment("d");
    // The terms are .half with .value, .double, .single, the four characters of .ascii, and three
    // words; .word is four bytes wide here, like .long.
    EXPECT_EQ(d.size, 4 + 8 + 4 + 4 + 12);
    // The .half and .value merge because both are two bytes wide. The other literals differ in
    // width from their neighbours, and each symbol word has a record of its own, which makes
    // seven.
    ASSERT_EQ(d.inits.size(), 7u);
    EXPECT_EQ(d.inits[0].bytes, std::string("\2\1\xff\xff", 4));
    // 1.5 as a double is 0x3FF8000000000000, stored low byte first.
    EXPECT_EQ(d.inits[1].bytes, std::string("\0\0\0\0\0\0\xf8\x3f", 8));
    EXPECT_EQ(d.inits[2].bytes, std::string("\0\0\x20\x40", 4));
    EXPECT_EQ(d.inits[3].bytes, "a\tbA");
    EXPECT_EQ(d.inits[4].kind, InitDiff);
    EXPECT_EQ(d.inits[4].symbol, ySeSymbol("a"));
    EXPECT_EQ(d.inits[4].minus, ySeSymbol("b"));
    EXPECT_EQ(d.inits[4].addend, 4);
    EXPECT_EQ(d.inits[5].kind, InitPlt);
    EXPECT_EQ(d.inits[6].kind, InitAbs);
    // Offsets count from the start of the segment: 4 + 8 + 4 + 4 bytes of literals and two words
    // come before this one.
    EXPECT_EQ(d.inits[6].offset, 28u);
}

TEST(Executor, RecordsAndLinesAgree)
{
    start();
    ASSERT_TRUE(record(SECTION, ".data"));
    ASSERT_TRUE(record(LABELDEF, "x"));
    // the writers' layout: AdrDiff, Ptr, Name, Number, Name
    auto a = static_cast<std::uint32_t>(ySeSymbol("a")), b = static_cast<std::uint32_t>(ySeSymbol("b"));
    // The fields are cell indices: LONG points to cell 1, ADRDIFF to cells 2 and 5, and PTR to
    // cells 3 and 4. That gives a plus 4, minus b. The NUMBER cell holds its value in the second
    // field.
    std::vector<Sd_cell> diff = {{1, 0, LONG}, {2, 5, ADRDIFF}, {3, 4, PTR}, {a, 0, NAME}, {0, 4, NUMBER}, {b, 0, NAME}};
    ASSERT_TRUE(ySasProcess(diff.data(), 0));
    ySideDoorShutdown();
    // This has to be a copy, since the start() below empties ySeg.
    yInitRecord from_record = segment("x").inits.at(0);
    start();
    ASSERT_TRUE(lines({".section .data", "x:", ".long a-b+4"}));
    ySideDoorShutdown();
    const yInitRecord &from_line = segment("x").inits.at(0);
    EXPECT_EQ(from_line.kind, from_record.kind);
    // Raw symbol numbers can be compared across the two runs only because both begin with an
    // emptied table and meet x, a and b in the same order.
    EXPECT_EQ(from_line.symbol, from_record.symbol);
    EXPECT_EQ(from_line.minus, from_record.minus);
    EXPECT_EQ(from_line.addend, from_record.addend);
}

// A fatal statement ends the process with code 1, so each case runs in a child process. Were the
// lines accepted, the exit(0) would give the wrong code and the case would fail. The messages are
// regular expressions, hence the escaped parentheses.
TEST(ExecutorDeath, FatalStatements)
{
    const struct { std::vector<std::string> lines; const char *message; } cases[] = {
        {{".size nothing,4"}, "Assertion failed at line 1306 of sas"},
        {{".type x,@thing"}, "Assertion failed at line 1395 of sas"},
        {{".section .data", "x:", ".size x,4", ".size x,8"}, "Assertion failed at line 271 of decl"},
        {{".comm x,4", ".section .data", "x:", ".comm x,4"}, "Bad redefinition of x in yDeclareSegment\\(\\)"},
    };
    for (const auto &c : cases)
        EXPECT_EXIT(
            {
                start();
                lines(c.lines);
                std::exit(0);
            },
            testing::ExitedWithCode(1), c.message);
}

TEST(Assembly, DataSegments)
{
    start();
    ASSERT_TRUE(lines({".section .data", ".align 8", "s:", ".long 1", ".long 2", ".size s,8", "t:", ".long 1",
                       ".skip 2", ".size t,8", "u:", ".byte 1,2,3,4,5,6,7,8,9,10,11,12,13"}));
    // t begins at location 8 and is therefore aligned to 8. Its six bytes put u at 14, which
    // allows only .align 2; the .size of 8 does not move the location. The two remaining bytes up
    // to t's size join the skipped ones in .set .,.+4. Bytes are printed ten to a line.
    EXPECT_EQ(assembly(), "\n\t.section\t.data ,\"aw\"\n\t.align\t8\ns:\n\t.type\ts,@object\n\t.size\ts,8\n\t.align\t8\n"
                          "\t.4byte\t0x1,0x2\n"
                          "\t.align\t8\nt:\n\t.type\tt,@object\n\t.size\tt,8\n\t.align\t8\n\t.4byte\t0x1\n"
                          "\t.set\t.,.+4\n"
                          "\t.align\t2\nu:\n\t.type\tu,@object\n\t.size\tu,13\n\t.align\t2\n"
                          "\t.byte\t0x1,0x2,0x3,0x4,0x5,0x6,0x7,0x8,0x9,0xa\n\t.byte\t0xb,0xc,0xd\n");
}

TEST(Assembly, WordsAndUnreferencedDotStatics)
{
    start();
    ASSERT_TRUE(lines({".section .rodata", ".hidden:", ".long 1", ".L1:", ".long 2", ".section .data", ".globl p",
                       "p:", ".long .hidden2", ".long %r_plt32(f)", ".long x-y-4", ".section .data", ".hidden2:",
                       ".long 3"}));
    // .hidden is dropped because nothing refers to it, while .hidden2 is kept by the word in p.
    // .L1 is printed although it has no reference either. Selecting .data a second time does not
    // repeat the section line.
    EXPECT_EQ(assembly(), "\n\t.section\t.rodata ,\"a\"\n.L1:\n\t.type\t.L1,@object\n\t.size\t.L1,4\n\t.4byte\t0x2\n"
                          "\n\t.section\t.data ,\"aw\"\n\t.globl\tp\np:\n\t.type\tp,@object\n\t.size\tp,12\n"
                          "\t.4byte\t.hidden2\n\t.4byte\t%r_plt32(f)\n\t.4byte\tx-y-4\n"
                          ".hidden2:\n\t.type\t.hidden2,@object\n\t.size\t.hidden2,4\n\t.4byte\t0x3\n");
}

TEST(Assembly, WideElementsWithBytesLeftOver)
{
    start();
    ASSERT_TRUE(lines({".section .data", "v:"}));
    const char bytes[] = "\1\0\0\0\2\0\0\0\3\0\0\0\4";
    int v = ySym[ySeSymbol("v")].index;
    // Thirteen bytes in units of four make three words and leave one byte, which must come out as
    // .byte. The record is installed directly, so the length has to be set by hand as well.
    yInstallInitConst(v, 0, 13, 4, bytes);
    yUpdateSegmentLength(v, 13, true);
    std::string text = assembly();
    EXPECT_NE(text.find("\t.4byte\t0x1,0x2,0x3\n\t.byte\t0x4\n"), std::string::npos) << text;
}

TEST(SideDoorText, LongLines)
{
    start();
    std::string values;
    for (int i = 0; i < 5000; ++i)
        values += (i ? "," : "") + std::to_string(i % 200 + 1);
    char path[] = "/tmp/sdlongXXXXXX";
    FILE *f = fdopen(mkstemp(path), "w");
    // The file ends without a newline, so the last statement has to be taken at the end of input
    // too.
    std::fprintf(f, ".section .data\nx:\n.byte %s\n.ascii \"%s\"", values.c_str(), std::string(3000, 'q').c_str());
    std::fclose(f);
    ySideDoor(path);
    std::remove(path);
    ySideDoorShutdown();
    EXPECT_EQ(segment("x").size, 8000);
    // .byte and .ascii both have units of one byte, so all 5000 + 3000 bytes end up in one record.
    EXPECT_EQ(segment("x").inits.at(0).bytes.size(), 8000u);
}

// The support library, the symbol table, segment declarations, the constant pool and
// temporaries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ert.h"
#include "objmodel.h"
#include "quarn.h"
#include "sasexec.h"
#include "symtab.h"
#include "temps.h"
#include "ysupport.h"

// A null second argument starts the text afresh, while the buffer's own text pointer appends to
// it. length() counts the terminating zero, so "abx" has length 4.
TEST(Support, Sprintf)
{
    ySprintfBuffer b;
    // The smallest int is written as a difference because 2147483648 does not fit an int. It is
    // also the value whose negation overflows, so a conversion that simply negated it would go
    // wrong.
    EXPECT_STREQ(ySprintf(b, nullptr, "%d", -2147483647 - 1), "-2147483648");
    EXPECT_STREQ(ySprintf(b, nullptr, "ab"), "ab");
    const char *text = ySprintf(b, b.text.c_str(), "x");
    EXPECT_STREQ(text, "abx");
    EXPECT_EQ(b.length(), 4u);
    EXPECT_STREQ(ySprintf(b, nullptr, "%c%o %x %s%%", 'q', 8u, 255u, "s"), "q10 ff s%");
    std::string long_text(300, 'z');
    // The nine characters from the call before stay in front: 9 + 300 = 309. The appended text is
    // much longer than what the buffer held so far.
    EXPECT_EQ(std::strlen(ySprintf(b, b.text.c_str(), "%s", long_text.c_str())), 309u);
}

// Both errors end the process, so they are run in a child. A second argument that is neither null
// nor the buffer's own text is refused.
TEST(SupportDeath, SprintfErrors)
{
    ySprintfBuffer b;
    EXPECT_EXIT(ySprintf(b, nullptr, "%f", 1.0), testing::ExitedWithCode(1), "^Bad conversion \\(%f\\) in ySprintf\\(\\)\n$");
    EXPECT_EXIT(ySprintf(b, "other", "x"), testing::ExitedWithCode(1), "^Bad buffer pointer in ySprintf\\(\\)\n$");
}

TEST(Support, Swab)
{
    unsigned char b[] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Reverses the bytes within each unit of four, so eight bytes are two separate reversals. The
    // length must be a multiple of the unit, which 6 is not, and a unit of 1 is refused as well.
    ySwab(b, 8, 4);
    const unsigned char want[] = {4, 3, 2, 1, 8, 7, 6, 5};
    EXPECT_EQ(std::memcmp(b, want, 8), 0);
    EXPECT_EXIT(ySwab(b, 6, 4), testing::ExitedWithCode(1), "^Argument error in ySwab\\(\\)\n$");
    EXPECT_EXIT(ySwab(b, 8, 1), testing::ExitedWithCode(1), "^Argument error in ySwab\\(\\)\n$");
}

TEST(Support, StrImageAndSpace)
{
    // A control character without a short escape here becomes three octal digits; tab, quote and
    // backslash get a backslash form.
    EXPECT_STREQ(yStrImage("\a", 1), "\\007");
    EXPECT_STREQ(yStrImage("\t\"\\", 3), "\\t\\\"\\\\");
    EXPECT_EQ(ySpace(nullptr, 0), nullptr);
}

TEST(Symbols, Table)
{
    yRefreshQuarn();
    int a = ySeSymbol("name");
    // The pool size is noted after the first lookup, so that the second can be shown to add no
    // text.
    std::size_t pool = ystring_pool().size();
    EXPECT_EQ(ySeSymbol("name"), a);
    EXPECT_EQ(ystring_pool().size(), pool);  // installed once
    // Unlike ySeSymbol(), this stores a new copy on every call and does not look for an equal one.
    EXPECT_NE(yInstallStr("t"), yInstallStr("t"));
    int empty = ySeSymbol("");
    EXPECT_STREQ(ysymbol_name(empty), "");
    // The length is passed in, so the zero in the middle is kept. Three bytes and a terminator
    // move the end of the pool by four.
    std::uint32_t at = yInstallArbStr("a\0b", 3);
    EXPECT_EQ(ystring_pool().size(), at + 4);
    // Every call makes a new label symbol. None of them can be found by name: looking up "."
    // afterwards gives yet another symbol, of kind SymNone.
    int d1 = yAddDotSym(), d2 = yAddDotSym();
    EXPECT_NE(d1, d2);
    EXPECT_EQ(ySym[d1].kind, SymLabel);
    int d3 = ySeSymbol(".");
    EXPECT_NE(d3, d1);
    EXPECT_NE(d3, d2);
    EXPECT_EQ(ySym[d3].kind, SymNone);
    // names whose hashes agree modulo 256 are all found
    auto bucket = [](const std::string &n) {
        std::uint32_t h = 0;
        for (unsigned char c : n)
            h = h * 9 + c;
        return h % 256;
    };
    std::vector<std::string> names;
    // The loop ends when 40 names have been collected, not at a fixed i. All of them fall into the
    // bucket of "n0", so finding one means telling it apart from its neighbours by its text.
    for (int i = 0; names.size() < 40; ++i)
        if (bucket("n" + std::to_string(i)) == bucket("n0"))
            names.push_back("n" + std::to_string(i));
    std::vector<int> numbers;
    for (const auto &n : names)
        numbers.push_back(ySeSymbol(n.c_str()));
    // The second round of lookups runs after all names are installed, so an entry that hid or
    // displaced an earlier one would show here.
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(ySeSymbol(names[i].c_str()), numbers[i]);
        EXPECT_EQ(ysymbol_name(numbers[i]), names[i]);
    }
}

// Labels that differ only in digits, one a prefix of the next, past several growths of the table.
TEST(Symbols, ManyLabelsKeepTheirNumbers)
{
    yRefreshQuarn();
    std::vector<int> numbers;
    for (int i = 0; i < 5000; ++i)
        numbers.push_back(ySeSymbol((".L" + std::to_string(i)).c_str()));
    // Looks every label up again once the table has reached its full size. ASSERT stops at the
    // first mismatch, which avoids thousands of follow-on failures.
    for (int i = 0; i < 5000; ++i) {
        const std::string name = ".L" + std::to_string(i);
        ASSERT_EQ(ySeSymbol(name.c_str()), numbers[i]) << name;
        ASSERT_EQ(ysymbol_name(numbers[i]), name);
    }
    // The table was empty at the start, so exactly 5000 symbols also shows that the second pass
    // installed nothing.
    EXPECT_EQ(ySym.size(), 5000u);
}

TEST(Support, HexDumpElidesRepeatedLines)
{
    // 48 bytes are three equal lines. The middle one is replaced by the count, and the last is
    // still printed, with its offset as hexadecimal 20 on the left and decimal 32 on the right.
    const std::string zeros(48, '\0');
    testing::internal::CaptureStderr();
    yDmp(zeros.data(), zeros.size(), 1);
    yDmp("AB", 2, 1);
    std::string out = testing::internal::GetCapturedStderr();
    std::string line;  // 16 bytes: a blank after every 2 and another after every 4; text from column 54
    // Four groups of 11 characters are 44; with the ten columns of the offset before them, the
    // text begins at column 54.
    for (int i = 0; i < 4; ++i)
        line += "0000 0000  ";
    const std::string text(18, ' ');  // unprintable bytes, then the decimal offset from column 72
    EXPECT_EQ(out, "       0  " + line + text + "      0\n"
                   "\t\t... and 1 more ...\n"
                   "      20  " + line + text + "     32\n"
                   "       0  4142                                        AB                      0\n");
}

TEST(Segments, Redeclaration)
{
    yRefreshQuarn();
    int s = ySeSymbol("s");
    // The arguments after the symbol are size, alignment as a power of two, kind, section and
    // whether the size is fixed.
    int n = yDeclareSegment(s, 0, 0, SegCommon, SecUnknown, true);
    // A definition takes over the common segment under the same number, so indices already handed
    // out stay valid. The later SegReference must not undo the kind or the alignment.
    EXPECT_EQ(yDeclareSegment(s, 0, 2, SegDefined, SecData, false), n);
    EXPECT_EQ(ySeg[n].kind, SegDefined);
    EXPECT_EQ(ySeg[n].align, 2);
    EXPECT_EQ(ySeg[n].section, SecData);
    yDeclareSegment(s, 0, 0, SegReference, SecUnknown, false);
    EXPECT_EQ(ySeg[n].kind, SegDefined);
    EXPECT_EQ(ySeg[n].align, 2);

    int f = ySeSymbol("f");
    int m = yDeclareSegment(f, 8, 0, SegDefined, SecData, true);
    // The last argument tells whether the length is final. The size of f was declared as fixed, so
    // a provisional 16 leaves it at 8; the final length given next agrees with it.
    yUpdateSegmentLength(m, 16, false);
    EXPECT_EQ(ySeg[m].size, 8);
    yUpdateSegmentLength(m, 8, true);
    int g = yDeclareSegment(ySeSymbol("g"), 4, 0, SegDefined, SecData, false);
    // Without a fixed size, a provisional length smaller than the current one changes nothing, but
    // a final one replaces it: 4 stays 4 and then becomes 2.
    yUpdateSegmentLength(g, 2, false);
    EXPECT_EQ(ySeg[g].size, 4);
    yUpdateSegmentLength(g, 2, true);
    EXPECT_EQ(ySeg[g].size, 2);

    const struct { std::uint32_t current, requested; } conflicts[] = {
        {SegDefined, SegCommon}, {SegCommon, SegExtern}, {SegDefined, SegExtern}};
    // The declarations run in the child process, so x remains undeclared in the parent and each
    // pair starts from a clean symbol.
    for (const auto &c : conflicts)
        EXPECT_EXIT(
            {
                int x = ySeSymbol("x");
                yDeclareSegment(x, 0, 0, c.current, SecUnknown, false);
                yDeclareSegment(x, 0, 0, c.requested, SecUnknown, false);
            },
            testing::ExitedWithCode(1), "^Bad redefinition of x in yDeclareSegment\\(\\)\n$");
    int e = ySeSymbol("e");
    // A symbol that is already a routine's entry cannot become a data segment.
    yDefineEntry(e);
    EXPECT_EXIT(yDeclareSegment(e, 0, 0, SegDefined, SecData, false), testing::ExitedWithCode(1),
                "^Bad redefinition of e in yDeclareSegment\\(\\)\n$");
}

TEST(Segments, LiteralInitialisersMerge)
{
    yRefreshQuarn();
    int n = yDeclareSegment(ySeSymbol("m"), 0, 0, SegDefined, SecData, false);
    // The arguments are segment, offset, length, swap unit and bytes. The next call continues at
    // offset 4 with the same unit, so it extends this record.
    yInstallInitConst(n, 0, 4, 4, "\1\2\3\4");
    yInstallInitConst(n, 4, 4, 4, "\5\6\7\10");
    EXPECT_EQ(ySeg[n].inits.size(), 1u);
    // These bytes adjoin the record before them, but their unit is 1 instead of 4, so a second
    // record is needed.
    yInstallInitConst(n, 8, 4, 1, "\5\6\7\10");
    EXPECT_EQ(ySeg[n].inits.size(), 2u);
    yInstallInitConst(n, 12, 4, 1, "\0\0\0\0");  // zero bytes are not recorded
    EXPECT_EQ(ySeg[n].inits.size(), 2u);
    EXPECT_EQ(ySeg[n].inits[1].bytes.size(), 4u);
    // Describes the word p - q + 4 at offset 16. Both names count as referenced, the subtracted
    // one included.
    yInstallInitPtr(InitDiff, n, 16, ySeSymbol("p"), 4, ySeSymbol("q"));
    EXPECT_TRUE(ySym[ySeSymbol("p")].flags & SymReferenced);
    EXPECT_TRUE(ySym[ySeSymbol("q")].flags & SymReferenced);
}

TEST(Segments, ConstantPool)
{
    yRefreshQuarn();
    yInitConstTable();
    // The arguments are bytes, length, alignment and swap unit. Bytes, length and unit decide
    // whether an existing constant is reused; the alignment does not.
    int a = ySeConst("\1\0\0\0", 4, 2, 4);
    EXPECT_STREQ(ysymbol_name(ySeg[a].symbol), ".L_cseg0");
    EXPECT_EQ(ySeg[a].section, SecRodata);
    EXPECT_TRUE(ySeg[a].fixed);
    // The second request finds the same segment and raises its alignment from 2 to 3, so one copy
    // serves both users.
    EXPECT_EQ(ySeConst("\1\0\0\0", 4, 3, 4), a);
    EXPECT_EQ(ySeg[a].align, 3);
    EXPECT_NE(ySeConst("\1\0\0\0", 4, 2, 1), a);  // another swap unit swaps otherwise
    EXPECT_NE(ySeConst("\1\0\0\0\0", 5, 2, 1), a);
    // Zero bytes leave no initialiser, yet an equal request must still find this segment. It is
    // number 3 because the two constants before it took 1 and 2.
    int z = ySeConst("\0\0\0\0\0\0\0\0", 8, 3, 8);
    EXPECT_TRUE(ySeg[z].inits.empty());
    EXPECT_EQ(ySeConst("\0\0\0\0\0\0\0\0", 8, 3, 8), z);
    EXPECT_STREQ(ysymbol_name(ySeg[z].symbol), ".L_cseg3");
    yRefreshQuarn();  // a new compilation counts from 0 again
    EXPECT_STREQ(ysymbol_name(ySeg[ySeConst("\1", 1, 0, 1)].symbol), ".L_cseg0");
}

TEST(Temporaries, FirstFitAndBatches)
{
    // Slots are laid out downwards, so the later temporary has the lower offset. The arguments are
    // the size and the alignment as a power of two.
    yTemp *small = yGetTemp(4, 2), *big = yGetTemp(16, 2);
    EXPECT_LT(big->offset, small->offset);
    EXPECT_EQ(small->offset % 4, 0);
    yFreeTemp(big);
    yFreeTemp(small);  // free list: small, big
    // The search takes the first free slot that is large enough: small heads the list but has only
    // four bytes.
    EXPECT_EQ(yGetTemp(8, 2), big);
    yTemp *low_aligned = yGetTemp(4, 2);
    EXPECT_EQ(low_aligned, small);
    yFreeTemp(low_aligned);
    // small is free and large enough, but its slot does not meet an alignment of 8, so another one
    // has to be made.
    yTemp *aligned = yGetTemp(4, 3);
    EXPECT_NE(aligned, small);
    EXPECT_EQ(aligned->offset % 8, 0);

    yFreeTemp(aligned);  // free: aligned, small
    yTemp *b1 = yGetBatchTemp(32, 2), *b2 = yGetBatchTemp(32, 2);
    // The whole batch goes to the front of the free list in the order it was taken. The first fit
    // then hands a slot of 32 bytes to a request for four.
    yFreeBatchTemps();   // free: b1, b2, aligned, small
    EXPECT_EQ(yGetTemp(4, 2), b1);
    EXPECT_EQ(yGetTemp(4, 2), b2);
    EXPECT_EQ(yGetTemp(4, 2), aligned);
    // The offset is copied out before the cleanup, because the temporary itself must not be read
    // after it.
    std::int32_t b1_offset = b1->offset;
    yFreeTemp(b1);
    yTempCleanup();
    EXPECT_NE(yGetTemp(4, 2)->offset, b1_offset);

    // nothing taken before a cleanup comes back after it: neither a batch nor a single
    // temporary still in use (their slots lay in the frame of the routine that took them)
    yFrameSize = 64;
    std::int32_t batch_offset = yGetBatchTemp(12, 2)->offset;
    std::int32_t single_offset = yGetTemp(12, 2)->offset;
    yTempCleanup();
    yFrameSize = 0;
    // The batch was taken before the cleanup, so this call must find nothing to free. The next
    // temporary is then the first in an empty frame, 12 bytes long at -12.
    yFreeBatchTemps();
    yTemp *fresh = yGetTemp(12, 2);
    EXPECT_EQ(fresh->offset, -12);
    EXPECT_NE(fresh->offset, batch_offset);
    EXPECT_NE(fresh->offset, single_offset);
    // The allocator's state is global, so nothing is left in use for the next test.
    yTempCleanup();
}

TEST(Dumps, RegisterImages)
{
    EXPECT_STREQ(yRegImage(3), "ebx");
    EXPECT_STREQ(yRegImage(15), "st7");
    EXPECT_STREQ(yRegImage(16), "r0");
}

TEST(Dumps, NamesTables)
{
    yRefreshQuarn();
    ySasInit();
    // The label call_site begins like the call statement and must still be read as a label. x
    // holds two merged words and one difference, hence 12 bytes and two initialisers, the second
    // at offset 8.
    for (const char *line : {".section .data", ".globl x", "x:", ".long 1", ".long 2", ".long a-b+4", "call_site:",
                             ".long %r_plt32(f)", ".pushsection .init", "call f", "nop", ".comm c,8,4"})
        ASSERT_TRUE(ySas(line, std::strlen(line))) << line;
    ySideDoorShutdown();
    testing::internal::CaptureStderr();
    yDumpNames(1);
    std::string dump = testing::internal::GetCapturedStderr();
    const char *want[] = {
        "\nSymbols:\n",
        "  ySeg[2] global\n",  // c
        "\tx           ySeg[0] global\n",
        "\nSegments:\n",
        "\t[2]\tc           comm  [8,4]\n",
        "\t[1]\tcall_site   stat .data [4,1] single init at 0x0\n",
        "\t[0]\tx           stat .data [12,1] first (of 2) inits at 0x0\n",
        "\tinit at 0x1       : offset=8 a-b+4\n",
        "\nEntries:\n\t[0]\tf\n\nLabels:\n",
    };
    // Only the presence of each piece is checked, not its position; on failure the whole dump is
    // shown.
    for (const char *w : want)
        EXPECT_NE(dump.find(w), std::string::npos) << w << "\n" << dump;
}

TEST(ExceptionRanges, Table)
{
    yRefreshQuarn();
    yBuildERT();
    EXPECT_TRUE(ySeg.empty());  // no ranges, no table
    int s = ySeSymbol(".LS"), e = ySeSymbol(".LE"), h = ySeSymbol(".LH"), x = ySeSymbol("x");
    // The arguments are start and its offset, end and its offset, the handler, and one more symbol
    // or -1. The first range runs from .LS+2 to .LE+6.
    yExceptionRange(s, 2, e, 6, h, x);
    yExceptionRange(s, 0, e, 0, h, -1);
    EXPECT_TRUE(ySym[x].flags & SymReferenced);
    yBuildERT();
    const ySymbol &table = ySym[ySeSymbol(".L_exceptionRangeTable")];
    ASSERT_EQ(table.kind, SymSegment);
    const ySegment &seg = ySeg[table.index];
    // An entry takes 20 bytes: start, length, handler, the optional symbol, and a last word
    // without an initialiser. With -1 the fourth word has none either, so there are 4 + 3 = 7
    // initialisers.
    EXPECT_EQ(seg.size, 40);
    EXPECT_EQ(seg.section, SecExRanges);
    EXPECT_EQ(seg.align, 2);
    ASSERT_EQ(seg.inits.size(), 7u);
    EXPECT_EQ(seg.inits[0].kind, InitAbs);
    EXPECT_EQ(seg.inits[0].addend, 2);
    EXPECT_EQ(seg.inits[1].kind, InitDiff);
    EXPECT_EQ(seg.inits[1].symbol, e);
    EXPECT_EQ(seg.inits[1].minus, s);
    // The length is the difference of both ends: (.LE + 6) - (.LS + 2) is .LE - .LS + 4.
    EXPECT_EQ(seg.inits[1].addend, 4);
    EXPECT_EQ(seg.inits[3].offset, 12u);
    EXPECT_EQ(seg.inits[4].offset, 20u);
}

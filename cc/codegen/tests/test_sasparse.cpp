// Text lines of the assembler subset as the trees yDumpAst prints.
#include <gtest/gtest.h>

#include <string>

#include "objmodel.h"
#include "quarn.h"
#include "sasexec.h"
#include "sasparse.h"
#include "ysupport.h"

namespace {
std::string tree_of(const std::string &line)
{
    // The length passed includes the terminating NUL, so even an empty line hands the scanner one
    // character.
    yScan(line.c_str(), line.size() + 1);
    // The parse result is an index into yAst, so the dump needs the array's start as well as the
    // root. The dump goes to stderr, hence the capture.
    int root = yParse();
    testing::internal::CaptureStderr();
    yDumpAst(yAst.data(), root);
    return testing::internal::GetCapturedStderr();
}

// The section table is set up anew for each test, because parsing a .section line can change the
// flags stored there.
class Parser : public testing::Test {
protected:
    void SetUp() override
    {
        yRefreshQuarn();
        ySasInit();
    }
};
}

TEST_F(Parser, LinesAndTheirTrees)
{
    // A rejected line yields a lone Error node. In an AdrDiff the added name and its constant come
    // first and the subtracted name second, so a-b+4 and -b+a+4 give one tree. Constants are
    // folded: 3-5 becomes -2, and octal 017 becomes 1*8+7=15. Some lines turn into other
    // directives: advancing the location counter by 16 becomes .skip 16, and .comm without an
    // alignment gets 3.
    const struct { const char *line, *tree; } cases[] = {
        {".long a-b+4", "\n.long\n   AdrDiff\n      Ptr\n         Name: a\n         Number: 4\n      Name: b\n"},
        {".long -b+a+4", "\n.long\n   AdrDiff\n      Ptr\n         Name: a\n         Number: 4\n      Name: b\n"},
        {"x:", "\nLabeledStmt\n   LabelDef\n      Name: x\n   Empty\n"},
        {"x: .long 1", "\nLabeledStmt\n   LabelDef\n      Name: x\n   .long\n      Number: 1\n"},
        {"x: y: .long 1", "\nError\n"},
        {"a = b", "\nEqu\n   Name: a\n   Name: b\n"},
        {"a = b + 1", "\nError\n"},
        {"a = 5", "\nError\n"},
        {".byte +1", "\nError\n"},
        {".byte -1", "\n.byte\n   Number: -1\n"},
        {".byte - 1", "\n.byte\n   Number: -1\n"},
        {".byte -", "\nError\n"},
        {".byte 1,2", "\n.byte\n   Comma\n      Number: 1\n      Number: 2\n"},
        {".double 1.5", "\nError\n"},
        {".double 0r1.5, 0r-2e3", "\n.double\n   Comma\n      Float: 1.500e+00\n      Float: -2.000e+03\n"},
        {".double 0r1e", "\nError\n"},
        {".text", "\nError\n"},
        {".long %r_plt64(f)", "\nError\n"},
        {".long %r_plt32(4)", "\nError\n"},
        {".long %r_plt32(f+4)", "\n.long\n   PltPtr\n      Name: f\n      Number: 4\n"},
        {".long -a", "\nError\n"},
        {".long a+b", "\nError\n"},
        {".long 3-5", "\n.long\n   Number: -2\n"},
        {".byte 017", "\n.byte\n   Number: 15\n"},
        {".byte 0x1F", "\n.byte\n   Number: 31\n"},
        {".byte 0X1F", "\nError\n"},
        {".byte 08", "\nError\n"},
        {".byte 0,8", "\n.byte\n   Comma\n      Number: 0\n      Number: 8\n"},
        {".set .,.+16", "\n.skip\n   Number: 16\n"},
        {".set x,.+16", "\nError\n"},
        {".comm buf,100", "\n.comm\n   Name: buf\n   Comma\n      Number: 100\n      Number: 3\n"},
        {".comm buf,100,8", "\n.comm\n   Name: buf\n   Comma\n      Number: 100\n      Number: 8\n"},
        {".ascii \"a\\tb\\101\"", "\n.ascii\n   String: a\\tbA\n"},
        {".ascii \"open", "\nError\n"},
        {"call f", "\ncall\n   Name: f\n   Number: -1\n"},
        {".data 4", "\n.section\n   Name: .data\n"},
        {".previous", "\nEmpty\n"},
        {"   ! a comment", "\nEmpty\n"},
        {"", "\nEmpty\n"},
        {".stabn 68,0,5,.L1-f", "\n.stabn\n   Number: 68\n   Comma\n      Number: 0\n      Comma\n         Number: 5\n"
                                "         AdrDiff\n            Ptr\n               Name: .L1\n               Number: 0\n"
                                "            Name: f\n"},
        {".type f,@function", "\n.type\n   Name: f\n   Name: function\n"},
        {".pushsection \".init\"", "\n.pushsection\n   Name: .init\n"},
        {".quad 0r1.0", "\n.quad\n   LongFloat\n      HalfLongFloat: 0000000080000000\n      HalfLongFloat: 00003fff00000000\n"},
    };
    // All lines share one parser set-up, so a line that ends in Error must not disturb the parse
    // of the next one.
    for (const auto &c : cases)
        EXPECT_EQ(tree_of(c.line), c.tree) << c.line;
}

TEST_F(Parser, SectionFlagsGoToTheirSection)
{
    tree_of(".section .rodata1,\"aw\"");
    // .rodata1 is recorded under SecUnknown, with a for SecAlloc and w for SecWrite. The flags of
    // SecInit stay as they were.
    EXPECT_EQ(ySecInfo[SecUnknown].flags, SecAlloc | SecWrite);
    EXPECT_EQ(ySecInfo[SecInit].flags, SecAlloc | SecExec);
    // The flags are cleared so that the next check can only pass if parsing the line itself sets
    // them.
    ySecInfo[SecInit].flags = 0;
    tree_of(".section .init,\"ax\"");
    EXPECT_EQ(ySecInfo[SecInit].flags, SecAlloc | SecExec);
    // Flags have to be a quoted string; a number there makes the line an error.
    EXPECT_EQ(tree_of(".section .init,4"), "\nError\n");
}

TEST_F(Parser, BadSectionFlagIsFatal)
{
    // An unknown flag letter ends the process instead of giving an Error tree. EXPECT_EXIT runs
    // the parse in a child process, so the test program survives.
    EXPECT_EXIT(tree_of(".section .init,\"q\""), testing::ExitedWithCode(1), "^Bad section flag: q\n$");
}

TEST_F(Parser, SectText)
{
    const std::string text = ".section .text", data = ".section .data";
    // As with the scanner, the length counts the terminating NUL.
    EXPECT_TRUE(ySectText(text.c_str(), text.size() + 1));
    EXPECT_FALSE(ySectText(data.c_str(), data.size() + 1));
}

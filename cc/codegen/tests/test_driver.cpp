// quarn's options, yRefreshQuarn and the IR version check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "options.h"
#include "orrel.h"
#include "quarn.h"
#include "ysupport.h"

namespace {
// Options are reset before each parse, so nothing carries over between calls, and parse({}) shows
// the defaults.
void parse(const std::vector<std::string> &args)
{
    yResetOptions();
    yParseOptions(args);
}

// ARGS is taken by value because yInit wants writable strings; they live until it returns. There
// is no program name in front: the first element is already an option.
void init(std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    yInit(static_cast<int>(argv.size()), argv.data());
}

// Every test starts from quarn refreshed (the options at their defaults, the assembler kept)
// and without a coverage directory in the environment.
class Quarn : public testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("BLKCOVDIR");
        yRefreshQuarn();
    }
    void TearDown() override { unsetenv("BLKCOVDIR"); }
};
class Options : public Quarn {};
class Driver : public Quarn {};
}

// A word option excludes -fsr for the rest of the process, so the words are parsed in children.
TEST_F(Options, FloatingPointWords)
{
    // A later -ftrap or -fround replaces an earlier one: %none after common leaves 0, and so does
    // nearest after positive.
    const struct { std::vector<std::string> args; unsigned fsr; } cases[] = {
        {{"-ftrap=common,no%overflow"}, 0x24},
        {{"-ftrap=%all,no%inexact"}, 0x3c},
        {{"-ftrap=common", "-ftrap=%none"}, 0},
        {{"-ftrap=invalid,division"}, 0x24},
        {{"-fround=tozero", "-fround=negative"}, 0xc0},
        {{"-fround=positive", "-ftrap=underflow", "-fns"}, 0x89},
        {{"-fround=positive", "-fround=nearest"}, 0},
    };
    // The child exits with 0 on a match and 2 on a mismatch, which keeps a wrong value apart from
    // the status 1 of a rejected option.
    for (const auto &c : cases)
        EXPECT_EXIT((parse(c.args), std::exit(yFsr == c.fsr ? 0 : 2)), testing::ExitedWithCode(0), "") << c.args[0];
}

TEST_F(Options, Integers)
{
    // A leading zero means hexadecimal even without an x, and never octal: 010 is 16 and 0ff is
    // 255.
    const struct { const char *text; long value; } cases[] = {
        {"010", 16}, {"-0x10", -16}, {"0X1f", 31}, {"0", 0}, {"12", 12}, {"+7", 7}, {"-9", -9}, {"0ff", 255},
    };
    for (const auto &c : cases) {
        parse({"-xi", c.text, "-xf", c.text});
        EXPECT_EQ(yTrashInt, c.value) << c.text;
        EXPECT_EQ(yTrashFp, c.value) << c.text;
    }
    parse({});
    EXPECT_EQ(yTrashInt, 0xdeadbeefL);
    EXPECT_EQ(yTrashFp, -1);
}

TEST_F(Options, MalformedIntegers)
{
    // The parser ends the process, so each text runs in a child. The text goes into the expected
    // pattern unescaped, so a new one with regular expression characters would need escaping.
    for (const char *text : {"12a", "0x", "-", "", "0xg", "1-"})
        EXPECT_EXIT(parse({"-xi", text}), testing::ExitedWithCode(1),
                    "^Mal-formed integer: " + std::string(text) + "\n$");
}

TEST_F(Options, FlagsAndValues)
{
    // A bare -O leaves the level at 0, unlike -O2 in the second parse.
    parse({"-O", "-o", "t.o", "-S", "t.s", "-PIC", "-xarch=486", "-R", "-x", "-td", "/d"});
    EXPECT_EQ(yOptLevel, 0);
    EXPECT_EQ(yDotoName, "t.o");
    EXPECT_EQ(yDotsName, "t.s");
    EXPECT_EQ(yEmbed, 1);
    EXPECT_EQ(yPic, 2);
    EXPECT_EQ(yArch, "-xarch=486");
    EXPECT_EQ(yReadOnlyData, 1);
    EXPECT_EQ(yForceAs, 1);
    EXPECT_EQ(yTrash, 1);
    EXPECT_EQ(yTempDir, "/d");
    parse({"-O2", "-il", "a.il", "-il", "b.il", "-v"});
    EXPECT_EQ(yOptLevel, 2);
    // Repeated -il options add up, in the order given.
    EXPECT_EQ(yInlineFiles, (std::vector<std::string>{"a.il", "b.il"}));
    EXPECT_EQ(yAsmInlining + yForceAs + yVerbose + yVerboser, 4);
}

TEST_F(Options, CoverageFiles)
{
    // The variable replaces the directory part of the -t name and keeps the last component, with a
    // single slash between them whether or not the variable ends in one.
    for (const char *dir : {"/x/", "/x"}) {
        setenv("BLKCOVDIR", dir, 1);
        parse({"-t", "dir/a.d"});
        EXPECT_EQ(yDotdName, "/x/a.d");
        EXPECT_EQ(yBlkcovStyle, 1);
    }
    unsetenv("BLKCOVDIR");
    parse({"-t", "dir/a.d"});
    EXPECT_EQ(yDotdName, "dir/a.d");
    parse({"-xanew", "n.d"});
    EXPECT_EQ(yBlkcovStyle, 2);
    EXPECT_EQ(yOfn, "n.d");
}

TEST_F(Driver, SecondInitStartsCleanButKeepsTheAssembler)
{
    init({"-asmx", "./as32", "-k", "-R", "-S", "t.s", "-xi", "5"});
    std::size_t pool = ystring_pool().size();
    // A new string is placed at the end of the pool, so its offset equals the size before it.
    // After the second init another string must get the same offset, which shows that the pool
    // went back to its earlier size.
    std::uint32_t offset = yInstallStr("name");
    EXPECT_EQ(offset, pool);
    init({"-dalign"});
    EXPECT_EQ(yAs, "./as32");
    EXPECT_EQ(yKeepTmp + yReadOnlyData + yEmbed, 0);
    EXPECT_EQ(yDotsName, "");
    EXPECT_EQ(yTrashInt, 0xdeadbeefL);
    EXPECT_EQ(yDalign, 1);
    EXPECT_EQ(yInstallStr("other"), offset);
    // A refresh without any arguments also resets the options, and it too leaves the assembler as
    // it was.
    yRefreshQuarn();
    EXPECT_EQ(yDalign, 0);
    EXPECT_EQ(yAs, "./as32");
}

TEST_F(Driver, IrVersionIsChecked)
{
    ir::Hdr hdr {};
    hdr.name = "f";
    hdr.version[0] = 5;
    hdr.version[1] = 0;
    // Only the last of the three numbers differs from 5.0.0, and that alone must end the process.
    // The null arguments suffice because the test expects it to stop at this check.
    hdr.version[2] = 1;
    EXPECT_EXIT(yIR(&hdr, nullptr, nullptr, nullptr), testing::ExitedWithCode(1),
                "^Build problem: Quarn expected OrrelIR version 5.0.0; got 5.0.1\n$");
}

// Queued side-door records into segments, and the assembly text printed of them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "options.h"
#include "quarn.h"
#include "segments.h"
#include "ysupport.h"

namespace {
using namespace sdnode;

// A leaf: a name (installed when the record runs) or a number.
struct Leaf {
    const char *name;
    std::int64_t value;
};
Leaf name(const char *n) { return {n, 0}; }
Leaf num(std::int64_t v) { return {nullptr, v}; }

// One record: the directive and its one or two leaves.
struct Rec {
    std::uint32_t op;
    std::vector<Leaf> leaves;
};

bool run(const Rec &r)
{
    std::vector<Sd_cell> cells = {{1, 2, r.op}};
    for (const Leaf &l : r.leaves) {
        auto u = static_cast<std::uint64_t>(l.value);
        cells.push_back(l.name ? Sd_cell{static_cast<std::uint32_t>(ySeSymbol(l.name)), 0, NAME}
                               : Sd_cell{static_cast<std::uint32_t>(u >> 32), static_cast<std::uint32_t>(u), NUMBER});
    }
    if (cells.size() < 3)
        cells.push_back({});
    return ySegExecute(cells.data(), 0);
}

std::string text_of(const std::vector<Rec> &records)
{
    yRefreshQuarn();
    for (const auto &r : records)
        EXPECT_TRUE(run(r)) << r.op;
    char *buf = nullptr;
    std::size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    ySegPrint(f);
    ySegPrintEndList(f);
    std::fclose(f);
    std::string out(buf, size);
    std::free(buf);
    return out;
}
}

TEST(Segments, UninitialisedRestIsSet)
{
    EXPECT_EQ(text_of({{SECTION, {name(".data")}}, {ALIGN, {num(8)}}, {LABELDEF, {name("s")}}, {LONG, {num(1)}},
                       {LONG, {num(2)}}, {SIZE, {name("s"), num(8)}}}),
              "\n\t.section\t.data ,\"aw\"\n\t.align\t8\ns:\n\t.type\ts,@object\n\t.size\ts,8\n\t.align\t8\n"
              "\t.4byte\t0x1,0x2\n");
    EXPECT_EQ(text_of({{SECTION, {name(".data")}}, {LABELDEF, {name("t")}}, {LONG, {num(1)}}, {SKIP, {num(2)}},
                       {SIZE, {name("t"), num(8)}}}),
              "\n\t.section\t.data ,\"aw\"\nt:\n\t.type\tt,@object\n\t.size\tt,8\n\t.4byte\t0x1\n\t.set\t.,.+4\n");
}

TEST(Segments, InitCallsAndEndList)
{
    std::string text = text_of({{PUSHSECTION, {name(".init")}}, {CALL, {name("a"), num(0)}}, {NOP, {}},
                                {CALL, {name("b"), num(0)}}, {NOP, {}}, {POPSECTION, {}}, {WEAK, {name("f")}},
                                {GLOBAL, {name("g")}}, {EQU, {name("g"), name("h")}}});
    EXPECT_EQ(text, "\t.section\t.init ,\"ax\"\n\tcall\ta\n\tnop\n\tcall\tb\n\tnop\n"
                    "\n\t.weak\tf\n\t.globl\tg\ng\t=\th\n");
    EXPECT_EQ(yForceAs, 1);
}

TEST(Segments, Rejected)
{
    const std::vector<std::vector<Rec>> cases = {
        {{LONG, {num(1)}}},                                                   // data before any label
        {{SECTION, {name(".foo")}}},
        {{ALIGN, {num(0)}}},
        {{ALIGN, {num(-4)}}},
        {{SECTION, {name(".data")}}, {LABELDEF, {name("x")}}, {SKIP, {num(-2)}}},
        {{POPSECTION, {}}},
    };
    for (const auto &records : cases) {
        yRefreshQuarn();
        for (std::size_t i = 0; i + 1 < records.size(); ++i)
            ASSERT_TRUE(run(records[i]));
        EXPECT_FALSE(run(records.back())) << records.back().op;
    }
}

TEST(SideDoorText, LinesOutsideTheSubsetAreFatal)
{
    const struct { const char *line, *message; } cases[] = {
        {".long 1", nullptr}, {".section .foo", nullptr}, {".align 0", nullptr}, {"\tmovl\t%eax,%ebx", nullptr},
        {".long a/b", nullptr}, {".section .init,\"q\"", "Bad section flag: q"}};
    for (const auto &c : cases) {
        const char *line = c.line;
        char path[] = "/tmp/sdtextXXXXXX";
        int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        FILE *f = fdopen(fd, "w");
        std::fprintf(f, ".section .bss\n%s\n", line);
        std::fclose(f);
        char as[] = "-asmx", path_arg[] = "./as32";
        char *argv[] = {as, path_arg};
        yInit(2, argv);
        std::string message = c.message ? c.message : "Not in assembler subset: " + std::string(line);
        EXPECT_EXIT(ySideDoor(path), testing::ExitedWithCode(1), "^" + message + "\n$");
        std::remove(path);
    }
}

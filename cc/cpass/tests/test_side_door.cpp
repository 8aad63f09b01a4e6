// The side-door writers in both modes: the text line of each and the cells of its record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "codegen/sd.h"
#include "quarn.h"
#include "sasexec.h"
#include "symtab.h"
#include "ysupport.h"

namespace {
using Writer = std::function<void(int)>;

// Runs WRITE on a stream opened over a FILE, which selects text output. The memory stream settles
// buf and size only at fclose, so the string is built after it; the buffer is malloc'ed and has to
// be freed here.
std::string text_of(const Writer &write)
{
    char *buf = nullptr;
    std::size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    int h = sdOpen(f);
    write(h);
    sdClose(h, 0);
    std::fclose(f);
    std::string out(buf, size);
    std::free(buf);
    return out;
}

// The records WRITE queues, as ySasProcess receives them (kept and accepted unexecuted).
std::vector<Sas_record> records_of(const Writer &write, int errors = 0)
{
    // sas_executed() is shared between tests, so it is emptied first, and accept-all is switched
    // off again afterwards. Opening with a null FILE selects records, and a nonzero ERRORS makes
    // sdClose drop them.
    sas_executed().clear();
    sas_accept_all(true);
    int h = sdOpen(nullptr);
    write(h);
    sdClose(h, errors);
    sas_accept_all(false);
    return sas_executed();
}

// Keeps the op of each cell and drops the operands, so comparisons made with it check the shape of
// a record and not its values.
std::vector<std::uint32_t> ops(const Sas_record &r)
{
    std::vector<std::uint32_t> v;
    for (const Sd_cell &c : r.cells)
        v.push_back(c.op);
    return v;
}

// Names for the ops that recur in the table; the others appear there as plain numbers.
enum : std::uint32_t { COMM = 4, COMMA = 38, NAME = 47, NUMBER = 48, STRING = 51, CALL = 3, ASCII = 1 };

struct Row {
    const char *name;
    Writer write;
    const char *text;
    std::vector<std::uint32_t> cells;  // the ops of the one record, in preorder; empty: no record
};

// The first op is the record's root and its operands follow depth first. For x-y-4 the cells are
// 25, 37, 50, NAME, NUMBER, NAME: the offset -4 sits beside x in the cells, although the text
// prints it after y. Commas nest to the right, so the four numbers of sdStabsN take three COMMA
// cells and the last two numbers stand together.
const std::vector<Row> rows = {
    {"align", [](int h) { sdAlign(h, 4); }, "\t.align\t4\n", {0, NUMBER}},
    {"ascii nothing", [](int h) { sdAscii(h, "", 0); }, "", {}},
    {"ascii 0xff", [](int h) { sdAscii(h, "\xff", 1); }, "\t.byte\t0xff\n", {ASCII, STRING}},
    {"byte", [](int h) { sdByte(h, -1); }, "\t.byte\t-1\n", {2, NUMBER}},
    {"half", [](int h) { sdHalf(h, 7); }, "\t.value\t7\n", {8, NUMBER}},
    {"long", [](int h) { sdLong(h, 5); }, "\t.long\t5\n", {11, NUMBER}},
    {"wordN", [](int h) { sdWordN(h, 5); }, "\t.long\t5\n", {25, NUMBER}},
    {"wordR", [](int h) { sdWordR(h, "x", 0); }, "\t.long\tx+0\n", {25, 50, NAME, NUMBER}},
    {"wordP", [](int h) { sdWordP(h, "f", 4); }, "\t.long\t%r_plt32(f+4)\n", {25, 49, NAME, NUMBER}},
    {"wordDiff rel", [](int h) { sdWordDiff(h, "x", ".", 0); }, "\t.word\tx@rel\n", {25, 52, NAME, NUMBER}},
    {"wordDiff -4", [](int h) { sdWordDiff(h, "x", "y", -4); }, "\t.word\tx-y-4\n", {25, 37, 50, NAME, NUMBER, NAME}},
    {"call", [](int h) { sdCall(h, "f", -4); }, "\tcall\tf\n", {CALL, NAME, NUMBER}},
    {"nop", [](int h) { sdNop(h); }, "\tnop\n", {12}},
    {"comment", [](int h) { sdComment(h, "/ hello"); }, "/ hello\n", {}},
    {"common", [](int h) { sdCommon(h, "x", 4, 4); }, "\t.comm\tx,4,4\n", {COMM, NAME, COMMA, NUMBER, NUMBER}},
    {"equ", [](int h) { sdEqu(h, "a", "b"); }, "\ta = b\n", {40, NAME, NAME}},
    {"file", [](int h) { sdFile(h, "t\".c"); }, "\t.file\t\"t\\\".c\"\n", {6, STRING}},
    {"ident", [](int h) { sdIdent(h, "id\n"); }, "\t.ident\t\"id\\n\"\n", {9, STRING}},
    {"globl", [](int h) { sdGlobal(h, "d"); }, "\t.globl\td\n", {7, NAME}},
    {"local", [](int h) { sdLocal(h, "y"); }, "\t.local\ty\n", {10, NAME}},
    {"weak", [](int h) { sdWeak(h, "w"); }, "\t.weak\tw\n", {24, NAME}},
    {"label", [](int h) { sdLabel(h, "d"); }, "d:\n", {44, NAME}},
    {"type", [](int h) { sdType(h, "d", "object"); }, "\t.type\td,@object\n", {23, NAME, NAME}},
    {"size", [](int h) { sdSize(h, "d", 4); }, "\t.size\td,4\n", {19, NAME, NUMBER}},
    {"skip", [](int h) { sdSkip(h, 12); }, "\t.zero\t12\n", {20, NUMBER}},
    {"section", [](int h) { sdSection(h, ".data", 0); }, "\t.section\t.data\n", {16, NAME}},
    {"section xa", [](int h) { sdSection(h, ".text", 6); }, "\t.section\t.text,\"xa\"\n", {16, NAME}},
    {"pushsection", [](int h) { sdPushSection(h, ".init"); }, "\t.pushsection\t\".init\"\n", {14, NAME}},
    {"popsection", [](int h) { sdPopSection(h); }, "\t.popsection\n", {13}},
    {"stabsN", [](int h) { sdStabsN(h, "s", 1, 2, 3, 4); }, "\t.stabs\t\"s\",1,2,3,4\n",
     {22, STRING, COMMA, NUMBER, COMMA, NUMBER, COMMA, NUMBER, NUMBER}},
    {"stabsDD", [](int h) { sdStabsDD(h, "s", 36, 0, "a", "b", 1, "c", "d", -2); }, "\t.stabs\t\"s\",36,0,a-b+1,c-d-2\n",
     {22, STRING, COMMA, NUMBER, COMMA, NUMBER, COMMA, 37, 50, NAME, NUMBER, NAME, 37, 50, NAME, NUMBER, NAME}},
    {"stabsDR", [](int h) { sdStabsDR(h, "s", 36, 0, "a", "b", 0, "c", 4); }, "\t.stabs\t\"s\",36,0,a-b+0,c+4\n",
     {22, STRING, COMMA, NUMBER, COMMA, NUMBER, COMMA, 37, 50, NAME, NUMBER, NAME, 50, NAME, NUMBER}},
    {"stabnN", [](int h) { sdStabnN(h, 1, 2, 3, 4); }, "\t.stabn\t1,2,3,4\n", {21, NUMBER, COMMA, NUMBER, COMMA, NUMBER, NUMBER}},
    {"xstabs", [](int h) { sdXstabsN(h, ".stab.xrfocus", "t.c.ABCDEF.bd", 72, 0, 0, 0); },
     "\t.xstabs\t\".stab.xrfocus\",\"t.c.ABCDEF.bd\",72,0,0,0\n",
     {26, COMMA, STRING, STRING, COMMA, NUMBER, COMMA, NUMBER, COMMA, NUMBER, NUMBER}},
};

// Each writer runs twice, once for its text and once for its record. The size is asserted before
// recs[0] is read, since an empty vector has no such element.
TEST(SideDoor, TextLineAndCellsOfEachWriter)
{
    for (const Row &r : rows) {
        EXPECT_EQ(text_of(r.write), r.text) << r.name;
        std::vector<Sas_record> recs = records_of(r.write);
        if (r.cells.empty()) {
            EXPECT_TRUE(recs.empty()) << r.name;
        } else {
            ASSERT_EQ(recs.size(), 1u) << r.name;
            EXPECT_EQ(ops(recs[0]), r.cells) << r.name;
        }
    }
}

TEST(SideDoor, TraceOfTheStabsOfTwoExpressions)
{
    yDumpInput = 1;
    testing::internal::CaptureStderr();
    records_of([](int h) {
        sdStabsDD(h, "s", 36, 0, "a", "b", 1, "c", "d", -2);
        sdStabsDR(h, "t", 38, 0, "a", "b", 0, "c", 4);
    });
    std::string trace = testing::internal::GetCapturedStderr();
    // The flag is global; left at 1 it would go on tracing in later tests.
    yDumpInput = 0;
    EXPECT_NE(trace.find("sdStabsDD(0, \"s\", 36, 0, \"a\", \"b\", 1, \"c\", \"d\", -2)\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find("sdStabsDR(0, \"t\", 38, 0, \"a\", \"b\", 0, \"c\", 4)\n"), std::string::npos) << trace;
}

// Queuing the word as a record sets SymWordR on its symbol, and writing it as text does not. The
// two halves use different names because a flag set by the first would still be seen by the
// second.
TEST(SideDoor, QueuedWordRMarksItsSymbol)
{
    records_of([](int h) { sdWordR(h, "wordr_target", 0); });
    EXPECT_TRUE(ySym[static_cast<std::size_t>(ySeSymbol("wordr_target"))].flags & SymWordR);
    text_of([](int h) { sdWordR(h, "wordr_text", 0); });
    EXPECT_FALSE(ySym[static_cast<std::size_t>(ySeSymbol("wordr_text"))].flags & SymWordR);
}

// A line holds at most ten values, so 25 bytes come out as 10, 10 and 5.
TEST(SideDoor, AsciiLinesOfTenValues)
{
    std::string bytes(25, 'a');
    std::string out = text_of([&](int h) { sdAscii(h, bytes.data(), 25); });
    std::string ten = "\t.byte\t0x61,0x61,0x61,0x61,0x61,0x61,0x61,0x61,0x61,0x61\n";
    EXPECT_EQ(out, ten + ten + "\t.byte\t0x61,0x61,0x61,0x61,0x61\n");
}

// Cell 2 is the number after the call and its name. Its value is split into a high word in a and a
// low word in b, so -4 gives 0xffffffff and 0xfffffffc.
TEST(SideDoor, CallRecordsItsOffsetSignExtended)
{
    std::vector<Sas_record> recs = records_of([](int h) { sdCall(h, "f", -4); });
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].cells[2].a, 0xffffffffu);
    EXPECT_EQ(recs[0].cells[2].b, 0xfffffffcu);
}

// In an operator cell a and b are the indexes of its operands within the record: the root's a is
// 1, the comma's are 3 and 4. In a name cell a is the symbol's number, and in a number cell b is
// the low word.
TEST(SideDoor, CommonCellsInPreorder)
{
    std::vector<Sas_record> recs = records_of([](int h) { sdCommon(h, "cx", 8, 4); });
    ASSERT_EQ(recs.size(), 1u);
    const auto &c = recs[0].cells;
    EXPECT_EQ(c[0].a, 1u);  // the name
    EXPECT_EQ(c[2].a, 3u);  // the comma's first operand
    EXPECT_EQ(c[2].b, 4u);
    EXPECT_STREQ(ysymbol_name(static_cast<int>(c[1].a)), "cx");
    EXPECT_EQ(c[3].b, 8u);
    EXPECT_EQ(c[4].b, 4u);
}

// The string cell holds a length in a and a pool offset in b. The length counts a closing NUL, so
// four bytes give 5, and the NUL inside the text is kept; the expected string needs an explicit
// size for the same reason.
TEST(SideDoor, StringsGoToThePool)
{
    std::vector<Sas_record> recs = records_of([](int h) { sdAscii(h, "ab\0c", 4); });
    ASSERT_EQ(recs.size(), 1u);
    const Sd_cell &s = recs[0].cells[1];
    EXPECT_EQ(s.a, 5u);
    EXPECT_EQ(ystring_pool().substr(s.b, 5), std::string("ab\0c\0", 5));
}

// Each level of the tree is indented by three more blanks, and a newline comes before the root.
TEST(SideDoor, DumpOfARecord)
{
    std::vector<Sas_record> recs = records_of([](int h) { sdWordR(h, "sym", 4); });
    ASSERT_EQ(recs.size(), 1u);
    testing::internal::CaptureStderr();
    yDumpAst(recs[0].cells.data(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n.word\n   Ptr\n      Name: sym\n      Number: 4\n");
}

TEST(SideDoor, CloseWithErrorsExecutesNothing)
{
    EXPECT_TRUE(records_of([](int h) { sdAlign(h, 4); sdNop(h); }, 1).empty());
    EXPECT_EQ(records_of([](int h) { sdAlign(h, 4); sdNop(h); }).size(), 2u);
}

// The statement runs in a child process, so the rejection set here doesn't reach the other tests.
// exit(0) is reached only if sdClose returns, and then the expected exit code 1 fails the test.
TEST(SideDoorDeath, RejectedRecordStopsAfterAllRan)
{
    EXPECT_EXIT(
        {
            sas_reject(0);
            int h = sdOpen(nullptr);
            sdAlign(h, 4);
            sdNop(h);
            sdClose(h, 0);
            std::exit(0);
        },
        testing::ExitedWithCode(1), "Error\\(s\\) in side-door stream\\(s\\)");
}

// Two streams may be open at the same time; the third sdOpen ends the process.
TEST(SideDoorDeath, ThirdOpen)
{
    EXPECT_EXIT(
        {
            sdOpen(nullptr);
            sdOpen(nullptr);
            sdOpen(nullptr);
            std::exit(0);
        },
        testing::ExitedWithCode(1), "SdOpen\\(\\) called; 2 side-door streams open");
}
}

namespace {
// The names dump after the writers of WRITE ran as records (TEXT false) or as text lines read
// back through the side door.
std::string names_after(const Writer &write, bool text)
{
    // Both resets come first so that the record run and the text run start from the same state;
    // names kept from an earlier run would make the dumps differ.
    yRefreshQuarn();
    ySasInit();
    if (text) {
        std::string lines = text_of(write);
        char path[] = "/tmp/sdnamesXXXXXX";
        // mkstemp writes the final name into path, which is why path is an array and not a
        // literal. fclose flushes the lines and closes fd, and so must come before ySideDoor reads
        // the file by name.
        int fd = mkstemp(path);
        FILE *f = fdopen(fd, "w");
        std::fputs(lines.c_str(), f);
        std::fclose(f);
        ySideDoor(path);
        std::remove(path);
    } else {
        int h = sdOpen(nullptr);
        write(h);
        sdClose(h, 0);
    }
    ySideDoorShutdown();
    testing::internal::CaptureStderr();
    yDumpNames(1);
    return testing::internal::GetCapturedStderr();
}
}

// Runs one sequence of writers down both routes and expects identical dumps, so a writer whose
// text and record disagree about a symbol shows up here.
TEST(SideDoor, RecordsAndTextGiveTheSameNames)
{
    Writer write = [](int h) {
        sdSection(h, ".data", 0);
        sdGlobal(h, "d");
        sdAlign(h, 4);
        sdType(h, "d", "object");
        sdSize(h, "d", 12);
        sdLabel(h, "d");
        sdLong(h, 5);
        sdWordR(h, "e", 4);
        sdWordDiff(h, "e", "d", -4);
        sdLocal(h, "s");
        sdCommon(h, "s", 8, 4);
        sdCommon(h, "c", 16, 8);
        sdPushSection(h, ".init");
        sdCall(h, "f", 0);
        sdNop(h);
        sdPopSection(h);
        sdSeg(h, "rodata");
        sdLabel(h, "r");
        sdAscii(h, "ab", 2);
        sdStabsR(h, "x", 36, 0, 0, "f", 0);
    };
    std::string records = names_after(write, false);
    // Checks that the dump really lists d; two empty dumps would also compare equal.
    EXPECT_NE(records.find("\td           ySeg"), std::string::npos) << records;
    EXPECT_EQ(names_after(write, true), records);
}

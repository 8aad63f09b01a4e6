// Encoded routines and data through the object writer into a file that gcc links and that
// runs: calls and jumps inside .text resolved in place, a static variable reached through the
// section symbol of .data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "elf_reader.h"
#include "elfwrite.h"
#include "final_icode.h"
#include "firstexp.h"
#include "grist.h"
#include "objcode.h"
#include "objdata.h"
#include "objmodel.h"
#include "quarn.h"
#include "regalloc.h"
#include "sasexec.h"
#include "symtab.h"
#include "textbuf.h"
#include "ysupport.h"

namespace {
// The routine's icode in one block, encoded.
void encode(const std::vector<IcodeInst> &insts)
{
    // The routine's blocks and icode are replaced on each call, while the encoded bytes gather
    // until yEndText. That lets main and g be encoded one after the other through the same routine
    // record.
    yRoutine &r = yCurRtn();
    r.blocks.assign(1, yBlk());
    yIcode.assign(1, insts);
    for (std::size_t i = 0; i < insts.size(); ++i) {
        // The encoder follows the chain, so the records are linked in vector order with -1 at both
        // ends. INSTS must not be empty.
        yIcode[0][i].next = i + 1 < insts.size() ? static_cast<int>(i + 1) : -1;
        yIcode[0][i].prev = static_cast<int>(i) - 1;
    }
    r.blocks[0].first = 0;
    r.blocks[0].last = static_cast<int>(insts.size()) - 1;
    r.blocks[0].next = -1;
    yTextSection();
}

// Returns an empty string if the file can't be opened. The character is an int so that a byte 0xff
// is not taken for EOF.
std::string read_file(const std::string &path)
{
    std::string out;
    FILE *f = std::fopen(path.c_str(), "rb");
    for (int c; f && (c = std::getc(f)) != EOF;)
        out += static_cast<char>(c);
    if (f)
        std::fclose(f);
    return out;
}
}

// The program's exit status is the proof: g returns 40, main adds the 2 stored in v, and 42 comes
// out only if the call, the jump and the data reference all reach their targets.
TEST(ObjectLink, EncodedRoutinesLinkAndRun)
{
    yRefreshQuarn();
    yObjectCodeInit();
    int text = yCreateCanonicalSection(SecText);
    yRefreshText();
    yRtn.emplace_back();
    yHasHandlers = false;
    for (bool &u : yUsedRegs)
        u = false;
    yFile = yInstallStr("link.c");
    // The length counts the terminating NUL: six characters and one.
    yFilen = 7;

    int main = ySeSymbol("main"), g = ySeSymbol("g"), v = ySeSymbol("v");
    yDefineEntry(main);
    yDefineEntry(g);
    // The C start-up code refers to main from another object, so it has to be global. g and v stay
    // local.
    ySym[main].flags |= SymGlobal;
    // Operands name symbols, not labels, so the label's number is turned into its symbol here.
    int l1 = yLab.at(yDefineLabel(ySeSymbol(".L1"))).symbol;
    int seg = yDeclareSegment(v, 4, 2, SegDefined, SecUnknown, true);
    const unsigned char two[4] = {2, 0, 0, 0};
    yInstallInitConst(seg, 0, 4, 4, two);
    ySym[v].flags |= SymReferenced;

    // main: return g() + v, through a jump over nothing; g: return 40.
    encode({I(ic::Entry, R_NONE, at(main)), I(ic::call, R_NONE, at(g)), I(ic::addi, R_EAX, at(v)),
            I(ic::jmp, R_NONE, at(l1)), I(ic::Label, R_NONE, at(l1)), I(ic::ret)});
    encode({I(ic::Entry, R_NONE, at(g)), I(ic::movi, R_EAX, iConstOpnd(40)), I(ic::ret)});
    // The encoded bytes must be in the section before the object is written.
    yTakeText(text, yEndText());
    yDataAndStabs();

    std::string dir = testing::TempDir(), obj = dir + "link.o", exe = dir + "link";
    FILE *f = std::fopen(obj.c_str(), "w");
    ASSERT_NE(f, nullptr);
    yWriteObjectFile(f, obj.c_str());
    yInfCloseDel(f, obj.c_str());

    elf::Object o = elf::read(read_file(obj));
    std::vector<elf::Rel> rels = o.rels(".rel.text");
    // The one left is the absolute address of v in the addi, type R_386_32 against a section
    // symbol (type 3).
    ASSERT_EQ(rels.size(), 1u) << "the call and the jump are resolved in place";
    EXPECT_EQ(rels[0].type, 1u);
    EXPECT_EQ(o.symbols.at(rels[0].symbol).type, 3u);
    EXPECT_EQ(o.symbol("g")->bind, 0u);
    EXPECT_EQ(o.symbol("main")->bind, 1u);

    // The absolute address in .text calls for an executable at a fixed address, hence -no-pie, and
    // the code is i386, hence -m32.
    std::string link = "gcc -m32 -no-pie -Wl,-z,noexecstack -o " + exe + " " + obj;
    ASSERT_EQ(std::system(link.c_str()), 0) << link;
    int status = std::system(exe.c_str());
    // WEXITSTATUS means something only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42);
    std::remove(obj.c_str());
    std::remove(exe.c_str());
}

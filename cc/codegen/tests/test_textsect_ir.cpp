// Routines taken from OrrelIR through translation and register allocation into the object
// walk; GNU objdump reads every byte of their code as instructions.
#include "irbuild.h"

#include <cstdio>
#include <fstream>
#include <memory>

#include "firstexp.h"
#include "objmodel.h"
#include "regalloc.h"
#include "sasexec.h"
#include "symtab.h"
#include "textbuf.h"
#include "ysupport.h"

namespace {
using namespace irb;

// The later arguments are a size of 8 bytes and an alignment of 4, the same shape the translator
// tests give an 8-byte structure type.
const IrType LongLong = type(B_LLONG, 8, 4);

class ObjectWalkOfRoutines : public testing::Test {
protected:
    // The tests share global tables, so each one starts from reset translator, allocator and
    // text-buffer state.
    void SetUp() override
    {
        yRefreshQuarn();
        ySasInit();
        yRAInit();
        yRefreshText();
        // No object writer runs here to create the text section, so a number is supplied by hand
        // for the labels and entries defined in it.
        ySecInfo[SecText].number = 2;
    }
    // Translates R and encodes it; the disassembly of the whole buffer.
    static std::string encoded(Routine &r)
    {
        // The order matters: translate() produces the icode, yTranslateRoutine() takes it to its
        // final form, and only then can yTextSection() encode it into yText.
        r.translate();
        yTranslateRoutine();
        yTextSection();
        std::string path = testing::TempDir() + "textsect_ir.bin";
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before objdump opens it. Only yText.length bytes are written, because
        // data.size() is the capacity.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(yText.data.data()), yText.length);
        std::string command = "objdump -D -b binary -mi386 " + path + " 2>&1";
        // pclose is the deleter, so the pipe is closed on return. Standard error is merged into
        // the output, which puts any objdump message into the listing that a failed check prints.
        std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
        std::string out;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
            out.append(buffer, n);
        return out;
    }
    static void expect_clean(Routine &r, const char *what)
    {
        std::string listing = encoded(r);
        // Finding the prologue shows that objdump really decoded code; the search for "(bad)"
        // alone would also pass on an empty listing.
        EXPECT_NE(listing.find("push   %ebp"), std::string::npos) << what << "\n" << listing;
        EXPECT_EQ(listing.find("(bad)"), std::string::npos) << what << "\n" << listing;
        int f = ySeSymbol(r.hdr.name);
        EXPECT_TRUE(ySym[f].flags & SymDefined) << what;
        // The routine is the last thing in the buffer, so its size must be the distance from its
        // entry's offset to the end.
        EXPECT_EQ(yEntrySize(ySym[f].index), static_cast<std::int32_t>(yText.length - ySym[f].offset)) << what;
    }
};

TEST_F(ObjectWalkOfRoutines, FloatingArithmeticAndCompare)
{
    Routine r;
    Leaf *d = r.var("d", -8, Double), *e = r.var("e", -16, Double), *g = r.var("g", -20, Float);
    Leaf *c = r.var("c", -24, Int);
    // With the autos at 0, the leaf offsets are the %ebp offsets; the AUTO_SEG segment starts at
    // the lowest variable, here c at -24.
    r.autos->offset = 0;
    r.segment("AUTO_SEG.-24.24", AUTO_SEG)->offset = -24;
    Triple *product = r.node(OP_MULT, d, r.node(OP_CONV, g, nullptr, Double), Double);
    r.root(OP_ASSIGN, d, r.node(OP_DIV, r.node(OP_MINUS, product, e, Double), d, Double), Double);
    r.root(OP_ASSIGN, g, r.node(OP_CONV, r.node(OP_NEG, e, nullptr, Double), nullptr, Float), Float);
    r.root(OP_ASSIGN, c, r.node(OP_LT, d, e));
    r.root(OP_ASSIGN, c, r.node(OP_CONV, d, nullptr, Int));
    // A goto to label -1 is the routine's return.
    r.root(OP_GOTO, nullptr, r.labelref(-1, 0));
    expect_clean(r, "floating");
}

TEST_F(ObjectWalkOfRoutines, IntegerAndLongArithmeticWithCalls)
{
    Routine r;
    Leaf *a = r.var("a", -4, Int), *b = r.var("b", -8, Int), *c = r.var("c", -12, Int);
    Leaf *x = r.var("x", -24, LongLong), *y = r.var("y", -32, LongLong), *d = r.var("d", -40, Double);
    r.autos->offset = 0;
    r.segment("AUTO_SEG.-40.40", AUTO_SEG)->offset = -40;
    Triple *quotient = r.node(OP_DIV, a, b), *rest = r.node(OP_REMAINDER, a, b);
    Triple *shifted = r.node(OP_LSHIFT, a, b), *mixed = r.node(OP_XOR, r.node(OP_RSHIFT, a, r.icon(3)), shifted);
    r.root(OP_ASSIGN, c, r.node(OP_PLUS, r.node(OP_MINUS, quotient, rest), mixed));
    r.root(OP_ASSIGN, x, r.node(OP_LSHIFT, x, b, LongLong), LongLong);
    r.root(OP_ASSIGN, y, r.node(OP_PLUS, x, r.node(OP_NEG, y, nullptr, LongLong), LongLong), LongLong);
    Triple *args = r.list({r.param(d, Double)});
    // Selector 0 keeps d_sin an ordinary external call instead of an intrinsic.
    r.root(OP_ASSIGN, d, r.node(OP_FCALL, r.function("d_sin", 0), args, Double), Double);
    r.root(OP_GOTO, nullptr, r.labelref(-1, 0));
    expect_clean(r, "integer");
}
}  // namespace

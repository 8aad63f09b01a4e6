// The instruction encoders: the forms chosen, ModR/M and SIB bytes, relocated fields and the
// text buffer's growth.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "encode.h"
#include "options.h"
#include "quarn.h"
#include "symtab.h"
#include "textbuf.h"
#include "ysupport.h"

namespace {
using Bytes = std::vector<std::uint8_t>;

// Only the first yText.length bytes count. The storage grows ahead of the length, so whatever lies
// past it must not enter a comparison.
Bytes text() { return Bytes(yText.data.begin(), yText.data.begin() + yText.length); }
// The -1 stands in the symbol's place and means a plain number, as against the sym(%ebx) case
// below, which passes a symbol index there.
Opnd based(int base, int disp) { return iFillOpnd(1, T_BASED, base, -1, disp); }

class Encode : public testing::Test {
protected:
    void SetUp() override
    {
        // The resets come before the symbol is entered, so that sym is an index into the tables
        // the test then uses.
        yRefreshQuarn();
        yRefreshText();
        sym = ySeSymbol("sym");
    }
    // yPic is a global that outlives a test. Left at 1, it would change the relocation kind that
    // the plain call case expects.
    void TearDown() override { yPic = 0; }
    int sym = -1;
};

// Each form is checked byte for byte, because several encodings of one instruction are valid and
// the choice is what is tested. A constant from -128 to 127 takes a one-byte field where the form
// has one: push $-128 is 6A 80, while push $128 needs 68 and four bytes. Adding to %eax is the
// exception, with the short opcode 05 and a full word even for 1.
TEST_F(Encode, InstructionForms)
{
    // The emitter is stored as a function so that it runs only after the buffer has been reset for
    // its own case.
    struct Case {
        const char *what;
        std::function<void()> emit;
        Bytes bytes;
    };
    // The base register decides the shape of an address. 0(%ebp) still carries a zero displacement
    // byte, since the pattern without one means an absolute address, and %esp as a base always
    // needs a SIB byte, 24. For 12(,%edx,4) the SIB byte is 95: scale 2, index 2 and base 5, which
    // here means no base and forces a 32-bit displacement. (%ebp,%esi,8) gives F5 and again a zero
    // byte.
    const Case cases[] = {
        {"add $1,%ecx", [] { genIop(xi::add, R_ECX, iConstOpnd(1)); }, {0x83, 0xC1, 0x01}},
        {"add $1,%eax", [] { genIop(xi::add, R_EAX, iConstOpnd(1)); }, {0x05, 1, 0, 0, 0}},
        {"add $200,%ecx", [] { genIop(xi::add, R_ECX, iConstOpnd(200)); }, {0x81, 0xC1, 200, 0, 0, 0}},
        {"add %ecx,%eax", [] { genIop(xi::add, R_EAX, iRegOpnd(R_ECX)); }, {0x03, 0xC1}},
        {"sub -8(%ebp),%esi", [] { genIop(xi::sub, R_ESI, based(R_EBP, -8)); }, {0x2B, 0x75, 0xF8}},
        {"0(%ebp)", [] { GenRmsib(0x8B, 0, based(R_EBP, 0)); }, {0x8B, 0x45, 0x00}},
        {"0(%esp)", [] { GenRmsib(0x8B, 0, based(R_ESP, 0)); }, {0x8B, 0x04, 0x24}},
        {"8(%esp)", [] { GenRmsib(0x8B, 0, based(R_ESP, 8)); }, {0x8B, 0x44, 0x24, 0x08}},
        {"-200(%ebp)", [] { GenRmsib(0x8B, 0, based(R_EBP, -200)); }, {0x8B, 0x85, 0x38, 0xFF, 0xFF, 0xFF}},
        {"(%ecx)", [] { GenRmsib(0x8B, 0, iFillOpnd(1, T_REG, R_ECX)); }, {0x8B, 0x01}},
        {"12(,%edx,4)", [] { GenRmsib(0x8B, 0, iFillOpnd(1, T_INDEX, R_EDX, 2, -1, 12)); },
         {0x8B, 0x04, 0x95, 12, 0, 0, 0}},
        {"(%ebx,%esi)", [] { GenRmsib(0x8B, 0, iFillOpnd(1, T_FULL, R_EBX, R_ESI, 0, -1, 0)); }, {0x8B, 0x04, 0x33}},
        {"(%ebp,%esi,8)", [] { GenRmsib(0x8B, 0, iFillOpnd(1, T_FULL, R_EBP, R_ESI, 3, -1, 0)); },
         {0x8B, 0x44, 0xF5, 0x00}},
        {"400(%ebx,%esi)", [] { GenRmsib(0x8B, 0, iFillOpnd(1, T_FULL, R_EBX, R_ESI, 0, -1, 400)); },
         {0x8B, 0x84, 0x33, 0x90, 0x01, 0, 0}},
        {"push $-128", [] { genIop(xi::push, R_NONE, iConstOpnd(-128)); }, {0x6A, 0x80}},
        {"push $128", [] { genIop(xi::push, R_NONE, iConstOpnd(128)); }, {0x68, 0x80, 0, 0, 0}},
        {"push %esi", [] { genIop(xi::push, R_NONE, iRegOpnd(R_ESI)); }, {0x56}},
        {"push 4(%ebp)", [] { genIop(xi::push, R_NONE, based(R_EBP, 4)); }, {0xFF, 0x75, 0x04}},
        {"shl $1,%ecx", [] { genIop(xi::shl, R_ECX, iConstOpnd(1)); }, {0xD1, 0xE1}},
        {"sar $3,%edx", [] { genIop(xi::sar, R_EDX, iConstOpnd(3)); }, {0xC1, 0xFA, 0x03}},
        {"shr %cl,%eax", [] { genIop(xi::shr, R_EAX, iRegOpnd(R_ECX)); }, {0xD3, 0xE8}},
        {"imul $3,%esi", [] { genIop(xi::imul, R_ESI, iConstOpnd(3)); }, {0x6B, 0xF6, 0x03}},
        {"imul $1000,%esi", [] { genIop(xi::imul, R_ESI, iConstOpnd(1000)); }, {0x69, 0xF6, 0xE8, 0x03, 0, 0}},
        {"imul %edx,%eax", [] { genIop(xi::imul, R_EAX, iRegOpnd(R_EDX)); }, {0x0F, 0xAF, 0xC2}},
        {"movl $7,%edi", [] { genIop(xi::movl_load, R_EDI, iConstOpnd(7)); }, {0xBF, 7, 0, 0, 0}},
        {"movb %cl,(%eax)", [] { genIop(xi::movb_store, R_ECX, iFillOpnd(1, T_REG, R_EAX)); }, {0x88, 0x08}},
        {"movw %dx,2(%ebx)", [] { genIop(xi::movw_store, R_EDX, based(R_EBX, 2)); }, {0x66, 0x89, 0x53, 0x02}},
        {"movsbl %cl,%eax", [] { genIop(xi::movsbl, R_EAX, iRegOpnd(R_ECX)); }, {0x0F, 0xBE, 0xC1}},
        {"idivl %ecx", [] { genIop(xi::idiv, R_NONE, iRegOpnd(R_ECX)); }, {0xF7, 0xF9}},
        {"negl %edx", [] { genIop(xi::neg, R_EDX, Opnd()); }, {0xF7, 0xDA}},
        {"incl %edi", [] { genIop(xi::inc, R_EDI, Opnd()); }, {0x47}},
        {"setl %al", [] { genIop(xi::setl, R_EAX, Opnd()); }, {0x0F, 0x9C, 0xC0}},
        {"fld %st(3)", [] { genFop(xf::fld_st, iRegOpnd(R_ST0 + 3)); }, {0xD9, 0xC3}},
        {"fstpl 8(%ebp)", [] { genFop(xf::fstp_m64, based(R_EBP, 8)); }, {0xDD, 0x5D, 0x08}},
        {"fildll (%esp)", [] { genFop(xf::fild_m64, based(R_ESP, 0)); }, {0xDF, 0x2C, 0x24}},
        {"fsqrt", [] { genFop(xf::fsqrt, Opnd()); }, {0xD9, 0xFA}},
    };
    for (const Case &c : cases) {
        yInitText();
        c.emit();
        EXPECT_EQ(text(), c.bytes) << c.what;
        // Operands without a symbol must leave no relocation; the bytes alone would not show one.
        EXPECT_TRUE(yText.relocs.empty()) << c.what;
    }
}

// A symbolic field is 32 bits wide even when its constant is small, because the final address is
// unknown here: add $sym+1,%ecx uses 81, not 83, and sym(%ebx) uses the long displacement form.
TEST_F(Encode, SymbolicFieldsAreRelocated)
{
    // The symbol is passed as a parameter because the lambdas capture nothing and so cannot reach
    // the fixture's member.
    struct Case {
        const char *what;
        std::function<void(int)> emit;
        Bytes bytes;
        std::uint32_t reloc_offset, kind;
    };
    // The offset is that of the field, not of the instruction: 1 after a single opcode byte, 2
    // after an opcode with ModR/M or after 0F 85. Calls and jumps hold -4 (FC FF FF FF), since the
    // processor counts from the end of the four-byte field while the relocation counts from its
    // start.
    const Case cases[] = {
        {"sym+4", [](int s) { GenRmsib(0x8B, 0, iFillOpnd(1, T_CONST, s, 4)); }, {0x8B, 0x05, 4, 0, 0, 0}, 2, RelAbs},
        {"sym into %eax", [](int s) { genIop(xi::movl_load, R_EAX, iFillOpnd(1, T_CONST, s, 0)); },
         {0xA1, 0, 0, 0, 0}, 1, RelAbs},
        {"sym into %ecx", [](int s) { genIop(xi::movl_load, R_ECX, iFillOpnd(1, T_CONST, s, 0)); },
         {0x8B, 0x0D, 0, 0, 0, 0}, 2, RelAbs},
        {"%eax into sym", [](int s) { genIop(xi::movl_store, R_EAX, iFillOpnd(1, T_CONST, s, 8)); },
         {0xA3, 8, 0, 0, 0}, 1, RelAbs},
        {"sym(%ebx) keeps 32 bits", [](int s) { GenRmsib(0x8B, 0, iFillOpnd(1, T_BASED, R_EBX, s, 0)); },
         {0x8B, 0x83, 0, 0, 0, 0}, 2, RelAbs},
        {"add $sym,%ecx", [](int s) { genIop(xi::add, R_ECX, iConstOpnd(1, s)); }, {0x81, 0xC1, 1, 0, 0, 0}, 2, RelAbs},
        {"push $sym", [](int s) { genIop(xi::push, R_NONE, iConstOpnd(0, s)); }, {0x68, 0, 0, 0, 0}, 1, RelAbs},
        {"call", [](int s) { genIop(xi::call, R_NONE, iFillOpnd(1, T_CONST, s, 0)); },
         {0xE8, 0xFC, 0xFF, 0xFF, 0xFF}, 1, RelPc},
        {"jne", [](int s) { genIop(xi::jne, R_NONE, iFillOpnd(1, T_CONST, s, 0)); },
         {0x0F, 0x85, 0xFC, 0xFF, 0xFF, 0xFF}, 2, RelPc},
    };
    for (const Case &c : cases) {
        yInitText();
        c.emit(sym);
        EXPECT_EQ(text(), c.bytes) << c.what;
        // This has to stop the test on failure, as the next lines read element 0.
        ASSERT_EQ(yText.relocs.size(), 1u) << c.what;
        EXPECT_EQ(yText.relocs[0].offset, c.reloc_offset) << c.what;
        EXPECT_EQ(yText.relocs[0].symbol, sym) << c.what;
        EXPECT_EQ(yText.relocs[0].kind, c.kind) << c.what;
        // The constant of sym+4 or sym+8 sits in the instruction bytes, so the record's own addend
        // stays zero.
        EXPECT_EQ(yText.relocs[0].addend, 0u) << c.what;
    }
}

TEST_F(Encode, CallThroughThePltUnderPicUnlessLocal)
{
    yPic = 1;
    genIop(xi::call, R_NONE, iFillOpnd(1, T_CONST, sym, 0));
    int local = ySeSymbol("local");
    // The flag must be set before the call is encoded, because the relocation kind is fixed at
    // that moment. The two calls differ in nothing else but their symbol.
    ySym[local].flags |= SymLocal;
    genIop(xi::call, R_NONE, iFillOpnd(1, T_CONST, local, 0));
    ASSERT_EQ(yText.relocs.size(), 2u);
    EXPECT_EQ(yText.relocs[0].kind, RelPlt);
    EXPECT_EQ(yText.relocs[1].kind, RelPc);
}

// An unconditional jump is followed by padding to a multiple of four, which is never executed.
// Starting at 0, the five-byte jump ends at 5 and bytes 5 to 7 must be 0x90; starting at 3 it ends
// at 8 and needs none.
TEST_F(Encode, JumpsAndPadding)
{
    // Four starting lengths cover every remainder modulo 4.
    for (std::uint32_t before = 0; before < 4; ++before) {
        yInitText();
        // The filler differs from 0x90, so it cannot be mistaken for padding.
        for (std::uint32_t k = 0; k < before; ++k)
            emitByte(0xCC);
        genIop(xi::jmp, R_NONE, iFillOpnd(1, T_CONST, sym, 0));
        EXPECT_EQ(yText.length % 4, 0u) << before;
        EXPECT_GE(yText.length, before + 5);
        for (std::uint32_t at = before + 5; at < yText.length; ++at)
            EXPECT_EQ(yText.data[at], 0x90);
        // Execution can fall through a conditional jump, and it gets no padding: six bytes added
        // to a multiple of four leave 2.
        genIop(xi::je, R_NONE, iFillOpnd(1, T_CONST, sym, 0));
        EXPECT_EQ(yText.length % 4, 2u) << "a conditional jump adds 6 bytes";
    }
}

TEST_F(Encode, BufferGrowth)
{
    EXPECT_EQ(yText.capacity(), 0u);
    emitByte(1);
    EXPECT_EQ(yText.capacity(), 1024u);
    // Stopping at 1022 leaves two free bytes, so the four-byte word that follows crosses the old
    // capacity and must force growth in mid-value.
    while (yText.length < 1022)
        emitByte(2);
    emitWord(0x04030201);
    EXPECT_GT(yText.capacity(), 1024u);
    EXPECT_EQ(yText.length, 1026u);
    // The low byte comes first. Checking both ends of the word shows that neither half was lost
    // when the storage grew.
    EXPECT_EQ(yText.data[1022], 1);
    EXPECT_EQ(yText.data[1025], 4);
    // Ending the text hands the bytes to the caller and leaves yText with no storage, as it was at
    // the start.
    yTextBuffer out = yEndText();
    EXPECT_EQ(out.length, 1026u);
    EXPECT_EQ(yText.length, 0u);
    EXPECT_EQ(yText.capacity(), 0u);
}

// Each failing call runs in a child process, so the exit does not end the test program and the
// parent's buffer is untouched.
TEST_F(Encode, Failures)
{
    Opnd bad = based(R_EBX, 0);
    // The operand is valid but for its tag, so the tag alone causes the failure. The message
    // prints the arguments in decimal: 0x8B is 139.
    bad.tag = 6;
    EXPECT_EXIT(GenRmsib(0x8B, 0x08, bad), testing::ExitedWithCode(1), "Bad Tag\\(6\\) in GenRmsib\\(139,8\\)");
    EXPECT_EXIT(genIop(xi::movl_store, R_EAX, iConstOpnd(1)), testing::ExitedWithCode(1), "!!!!!!!!!");
    EXPECT_EXIT(GenRmsib(0xFF, 0x20, iConstOpnd(1)), testing::ExitedWithCode(1), "Bad Tag\\(1\\) in GenRmsib\\(255,32\\)");
    // Encoding needs machine registers. R_VIRT is 16, so R_VIRT + 3 is reported as 19.
    EXPECT_EXIT(genIop(xi::inc, R_VIRT + 3, Opnd()), testing::ExitedWithCode(1), "Bad register \\(19\\) in yRegCode\\(\\)");
}
}  // namespace

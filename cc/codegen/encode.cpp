// Instruction encoders: the forms chosen for each instruction, the ModR/M, SIB and displacement
// of memory operands, and the growing text buffer they append to.
#include "encode.h"

#include <algorithm>

#include "options.h"
#include "symtab.h"
#include "textbuf.h"
#include "ysupport.h"

namespace {
// One integer instruction: the main opcode (register := register op r/m for two-operand
// rows), a second opcode byte, the byte form, the /digit of the group forms, the group
// opcodes with an 8-bit and a 32-bit immediate, and the short form with the accumulator.
struct IRow {
    std::uint8_t op, op2, byte, digit, imm8, imm32, acc;
};
// Indexed directly by the xi row number, so the order has to match those enumerators. Some rows
// use the fields their own way: in the shift rows op takes an 8-bit count, op2 takes the count
// from cl, and byte shifts by one; in the inc and dec rows the register code is added to op.
constexpr IRow xicode[xi::N_ROWS] = {
    {0x13, 0x13, 0x12, 2, 0x83, 0x81, 0x15},  // adc
    {0x03, 0x03, 0x02, 0, 0x83, 0x81, 0x05},  // add
    {0x23, 0x23, 0x22, 4, 0x83, 0x81, 0x25},  // and
    {0xE8, 0xE8, 0x00, 2, 0x00, 0x00, 0x00},  // call
    {0x99, 0x99, 0x00, 0, 0x00, 0x00, 0x00},  // cltd
    {0x3B, 0x3B, 0x3A, 7, 0x83, 0x81, 0x3D},  // cmp
    {0x48, 0x48, 0xFE, 1, 0x00, 0x00, 0x00},  // dec
    {0xF7, 0xF7, 0xF6, 6, 0x00, 0x00, 0x00},  // div
    {0xF7, 0xF7, 0xF6, 7, 0x00, 0x00, 0x00},  // idiv
    {0x0F, 0xAF, 0x00, 0, 0x6B, 0x69, 0x00},  // imul
    {0x40, 0x40, 0xFE, 0, 0x00, 0x00, 0x00},  // inc
    {0xE9, 0xE9, 0xEB, 4, 0x00, 0x00, 0x00},  // jmp
    {0x0F, 0x87, 0x77, 0, 0x00, 0x00, 0x00},  // ja
    {0x0F, 0x83, 0x73, 0, 0x00, 0x00, 0x00},  // jae
    {0x0F, 0x82, 0x72, 0, 0x00, 0x00, 0x00},  // jb
    {0x0F, 0x86, 0x76, 0, 0x00, 0x00, 0x00},  // jbe
    {0x0F, 0x84, 0x74, 0, 0x00, 0x00, 0x00},  // je
    {0x0F, 0x8F, 0x7F, 0, 0x00, 0x00, 0x00},  // jg
    {0x0F, 0x8D, 0x7D, 0, 0x00, 0x00, 0x00},  // jge
    {0x0F, 0x8C, 0x7C, 0, 0x00, 0x00, 0x00},  // jl
    {0x0F, 0x8E, 0x7E, 0, 0x00, 0x00, 0x00},  // jle
    {0x0F, 0x85, 0x75, 0, 0x00, 0x00, 0x00},  // jne
    {0x0F, 0x8A, 0x7A, 0, 0x00, 0x00, 0x00},  // jp
    {0x8D, 0x8D, 0x00, 0, 0x00, 0x00, 0x00},  // lea
    {0x8B, 0x8B, 0x8A, 0, 0xC6, 0xC7, 0xA1},  // movl load
    {0x8A, 0x8A, 0x8A, 0, 0xC6, 0xC6, 0xA0},  // movb load
    {0x8B, 0x8B, 0x8A, 0, 0xC6, 0xC7, 0xA1},  // movl load (copy)
    {0x89, 0x89, 0x88, 0, 0xC6, 0xC7, 0xA3},  // movl store
    {0x88, 0x88, 0x88, 0, 0xC6, 0xC6, 0xA2},  // movb store
    {0x89, 0x89, 0x88, 0, 0xC6, 0xC7, 0xA3},  // movw store
    {0x0F, 0xBE, 0x00, 0, 0x00, 0x00, 0x00},  // movsbl
    {0x0F, 0xBF, 0x00, 0, 0x00, 0x00, 0x00},  // movswl
    {0x0F, 0xB6, 0x00, 0, 0x00, 0x00, 0x00},  // movzbl
    {0x0F, 0xB7, 0x00, 0, 0x00, 0x00, 0x00},  // movzwl
    {0xF7, 0xF7, 0xF6, 4, 0x00, 0x00, 0x00},  // mul
    {0xF7, 0xF7, 0xF6, 3, 0x00, 0x00, 0x00},  // neg
    {0x90, 0x90, 0x00, 0, 0x00, 0x00, 0x00},  // nop
    {0xF7, 0xF7, 0xF6, 2, 0x00, 0x00, 0x00},  // not
    {0x0B, 0x0B, 0x0A, 1, 0x83, 0x81, 0x0D},  // or
    {0x8F, 0x58, 0x00, 0, 0x00, 0x00, 0x00},  // pop
    {0xFF, 0x50, 0x00, 6, 0x6A, 0x68, 0x00},  // push
    {0xC3, 0xC3, 0x00, 0, 0x00, 0x00, 0x00},  // ret
    {0x9E, 0x9E, 0x00, 0, 0x00, 0x00, 0x00},  // sahf
    {0xC1, 0xD3, 0xD1, 4, 0x00, 0x00, 0x00},  // sal
    {0xC1, 0xD3, 0xD1, 7, 0x00, 0x00, 0x00},  // sar
    {0xC1, 0xD3, 0xD1, 4, 0x00, 0x00, 0x00},  // shl
    {0xC1, 0xD3, 0xD1, 5, 0x00, 0x00, 0x00},  // shr
    {0x1B, 0x1B, 0x1A, 3, 0x83, 0x81, 0x1D},  // sbb
    {0x0F, 0x97, 0x00, 0, 0x00, 0x00, 0x00},  // seta
    {0x0F, 0x93, 0x00, 0, 0x00, 0x00, 0x00},  // setae
    {0x0F, 0x92, 0x00, 0, 0x00, 0x00, 0x00},  // setb
    {0x0F, 0x96, 0x00, 0, 0x00, 0x00, 0x00},  // setbe
    {0x0F, 0x94, 0x00, 0, 0x00, 0x00, 0x00},  // sete
    {0x0F, 0x9F, 0x00, 0, 0x00, 0x00, 0x00},  // setg
    {0x0F, 0x9D, 0x00, 0, 0x00, 0x00, 0x00},  // setge
    {0x0F, 0x9C, 0x00, 0, 0x00, 0x00, 0x00},  // setl
    {0x0F, 0x9E, 0x00, 0, 0x00, 0x00, 0x00},  // setle
    {0x0F, 0x95, 0x00, 0, 0x00, 0x00, 0x00},  // setne
    {0x2B, 0x2B, 0x2A, 5, 0x83, 0x81, 0x2D},  // sub
    {0x33, 0x33, 0x32, 6, 0x83, 0x81, 0x35},  // xor
};

// x87 instructions: the escape opcode in the low byte; in the high byte the second byte of a
// fixed instruction, the base of a register form or the /digit of a memory form.
constexpr std::uint16_t xfcode[xf::N_ROWS] = {
    0xE1D9, 0xC0DE, 0x00D8, 0x00DC, 0xE0D9, 0xD8DE, 0x03D8, 0x03DC, 0xF0DE, 0x06D8, 0x06DC,
    0xF8DE, 0x07D8, 0x07DC, 0x00DB, 0x05DF, 0x03DB, 0x07DF, 0x00D9, 0x00DD, 0x05DB,
    0xC0D9, 0xC8DE, 0x01D8, 0x01DC, 0x03D9, 0x03DD, 0x07DB, 0xD8DD, 0xE0DE, 0x04D8,
    0x04DC, 0xE8DE, 0x05D8, 0x05DC, 0xFAD9, 0xC8D9, 0xF1D9,
};

// From quarn's register number to the processor's code: edx, number 1, has code 2, and ebp, number
// 4, has code 5.
constexpr int RRR[8] = {0, 2, 1, 3, 5, 4, 6, 7};
// Processor codes, to be compared with the result of yRegCode() and not with quarn's numbers. As
// r/m field, 4 announces a SIB byte, and 5 with mod 0 means a bare 32-bit address, so both bases
// need special treatment.
constexpr int ESP_CODE = 4, EBP_CODE = 5;

// The processor sign-extends 8-bit immediates and displacements, hence the signed range: 127 fits,
// 128 does not.
bool fits_byte(std::int32_t v) { return v >= -128 && v <= 127; }
bool is_constant(const Opnd &o) { return !o.mem && o.tag == T_CONST; }
bool is_register(const Opnd &o) { return !o.mem && o.tag == T_REG; }
// The middle field comes already shifted left by three: modrm(3, 2 << 3, 1) is 0xD1.
std::uint8_t modrm(int mod, int field, int rm) { return static_cast<std::uint8_t>(mod << 6 | field | rm); }
std::uint8_t reg_field(int r) { return static_cast<std::uint8_t>(yRegCode(r) << 3); }

void growText()
{
    // At least doubles the buffer, so that appending byte by byte stays cheap. The bytes may move,
    // so no pointer into the text should be kept across an emit call.
    std::uint32_t c = yText.capacity();
    yText.data.resize(std::max<std::uint32_t>(1024, 2 * c));
}

void ensure(std::uint32_t n)
{
    // The subtraction is unsigned and relies on the length never exceeding the capacity.
    while (yText.capacity() - yText.length < n)
        growText();
}

// The 32-bit constant of O, relocated when symbolic.
void immediate32(const Opnd &o) { enterAddress(o); }

// The two-operand arithmetic rows.
void arithmetic(const IRow &row, int r, const Opnd &o)
{
    // The accumulator is tested before the short immediate, so adding 5 to eax gives 05 05 00 00
    // 00, while adding 5 to ecx gives 83 C1 05. A constant with a symbol needs the 32-bit form
    // even if its displacement is small, since the address is filled in through a relocation.
    if (o.mem) {
        GenRop(row.op, r, o);
    } else if (o.tag == T_REG) {
        emitByte(row.op);
        emitByte(modrm(3, reg_field(r), yRegCode(o.base)));
    } else if (r == R_EAX) {
        emitByte(row.acc);
        immediate32(o);
    } else if (o.sym == -1 && fits_byte(o.disp)) {
        emitByte(row.imm8);
        emitByte(modrm(3, row.digit << 3, yRegCode(r)));
        emitByte(static_cast<std::uint8_t>(o.disp));
    } else {
        emitByte(row.imm32);
        emitByte(modrm(3, row.digit << 3, yRegCode(r)));
        immediate32(o);
    }
}

// A group instruction with its /digit on register or memory operand O.
void group(std::uint8_t opcode, int digit, const Opnd &o)
{
    GenRmsib(opcode, static_cast<std::uint8_t>(digit << 3), o);
}

void store(int row, int r, const Opnd &o)
{
    // A constant cannot be a destination.
    if (!o.mem && o.tag != T_REG)
        yFatal("!!!!!!!!!");
    // The operand-size prefix turns the 32-bit store into a 16-bit one and has to precede the
    // opcode.
    if (row == xi::movw_store)
        emitByte(0x66);
    const IRow &x = xicode[row];
    // Storing the accumulator at a fixed address has a form without ModR/M byte, one byte shorter
    // than the general one.
    if (o.mem && o.tag == T_CONST && r == R_EAX) {
        emitByte(x.acc);
        enterAddress(o);
    } else {
        GenRop(x.op, r, o);
    }
}
}  // namespace

// Gives the 3-bit code used in instructions; for an x87 register it is the stack position, so
// R_ST0 + 3 gives 3. Virtual registers are fatal here, which means that operands must have real
// registers before they are encoded.
int yRegCode(int r)
{
    if (r < R_EAX || r >= R_VIRT)
        yFatal("Bad register (%d) in yRegCode()", r);
    return r >= R_ST0 ? r - R_ST0 : RRR[r];
}

void emitByte(std::uint8_t b)
{
    ensure(1);
    yText.data[yText.length++] = b;
}

void emitHalf(std::uint16_t v)
{
    ensure(2);
    // Shifting puts the low byte first on any host; emitWord() likewise turns 0x12345678 into 78
    // 56 34 12.
    for (int i = 0; i < 2; ++i)
        yText.data[yText.length++] = static_cast<std::uint8_t>(v >> (8 * i));
}

void emitWord(std::uint32_t v)
{
    ensure(4);
    for (int i = 0; i < 4; ++i)
        yText.data[yText.length++] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Fills with one-byte nops until the length is a multiple of n: at length 13 with n = 4 it adds 3.
// n must not be 0.
void padText(std::uint32_t n)
{
    while (yText.length % n != 0)
        emitByte(0x90);
}

// Records the current end of the text as the place to relocate, so it has to be called immediately
// before the 32-bit word it covers is emitted.
void textReloc(std::uint32_t kind, int symbol)
{
    yReloc r;
    r.offset = yText.length;
    r.symbol = symbol;
    r.kind = kind;
    yText.relocs.push_back(r);
}

void enterAddress(const Opnd &o)
{
    if (o.sym != -1)
        textReloc(RelAbs, o.sym);
    // The displacement goes into the word itself, where it serves as the addend of the relocation,
    // if there is one.
    emitWord(static_cast<std::uint32_t>(o.disp));
}

// Emits the opcode, the ModR/M byte and whatever SIB byte and displacement the operand calls for.
// The field is a register code or group digit already shifted into place. An immediate operand is
// not accepted and ends in the fatal default.
void GenRmsib(std::uint8_t opcode, std::uint8_t field, const Opnd &o)
{
    emitByte(opcode);
    if (!o.mem && o.tag == T_REG) {
        emitByte(modrm(3, field, yRegCode(o.base)));
        return;
    }
    switch (o.mem ? o.tag : T_NONE) {
    case T_CONST:
        // mod 0 with r/m 5: a 32-bit address without base.
        emitByte(modrm(0, field, 5));
        enterAddress(o);
        return;
    case T_REG:  // through a register: the same as a zero displacement
    case T_BASED: {
        int base = yRegCode(o.base);
        std::int32_t disp = o.tag == T_REG ? 0 : o.disp;
        // A symbol forces the 32-bit displacement, because its value is not known yet and the
        // relocation covers a whole word.
        bool wide = o.tag == T_BASED && (o.sym != -1 || !fits_byte(disp));
        // A zero displacement is dropped except with ebp, whose mod 0 encoding means an absolute
        // address; (%ebp) therefore gets mod 1 and a zero byte. With -8(%ebp) the mode is 1 and
        // the byte F8.
        int mod = wide ? 2 : disp == 0 && base != EBP_CODE ? 0 : 1;
        emitByte(modrm(mod, field, base));
        // With esp as base the r/m code 4 demands a SIB byte; 0x24 says base esp and no index.
        if (base == ESP_CODE)
            emitByte(0x24);
        if (mod == 2)
            enterAddress(o);
        else if (mod == 1)
            emitByte(static_cast<std::uint8_t>(disp));
        return;
    }
    case T_INDEX:
        // Base code 5 under mod 0 means no base but a 32-bit displacement, so that word is written
        // even when it is 0. The scale is a power of two: ecx times 4 has scale 2 and SIB byte
        // 0x8D. esp cannot be the index, as its code there means none.
        emitByte(modrm(0, field, 4));
        emitByte(static_cast<std::uint8_t>(o.scale << 6 | yRegCode(o.index) << 3 | 5));
        enterAddress(o);
        return;
    case T_FULL: {
        // For base ebx, index esi and scale 3 the byte is 0xF3.
        auto sib = static_cast<std::uint8_t>(o.scale << 6 | yRegCode(o.index) << 3 | yRegCode(o.base));
        if (o.sym == -1 && fits_byte(o.disp)) {
            // The exception for ebp applies to the base in a SIB byte as well.
            bool none = o.disp == 0 && yRegCode(o.base) != EBP_CODE;
            emitByte(modrm(none ? 0 : 1, field, 4));
            emitByte(sib);
            if (!none)
                emitByte(static_cast<std::uint8_t>(o.disp));
        } else {
            emitByte(modrm(2, field, 4));
            emitByte(sib);
            enterAddress(o);
        }
        return;
    }
    default:
        yFatal("Bad Tag(%d) in GenRmsib(%d,%d)", static_cast<int>(o.tag), opcode, field);
    }
}

void GenRop(std::uint8_t opcode, int r, const Opnd &o) { GenRmsib(opcode, reg_field(r), o); }

// Encodes one integer instruction. r is the register operand and o the other one; which of them is
// read depends on the row, so div and mul use just o, while neg, not, inc and dec use just r.
void genIop(int row, int r, const Opnd &o)
{
    const IRow &x = xicode[row];
    switch (row) {
    case xi::adc: case xi::add: case xi::and_: case xi::cmp: case xi::or_: case xi::sbb: case xi::sub:
    case xi::xor_:
        return arithmetic(x, r, o);
    case xi::call: {
        // In position-independent code a callee not marked local may be in another module and is
        // reached through the procedure linkage table.
        bool plt = yPic && o.sym != -1 && !(ySym.at(o.sym).flags & SymLocal);
        emitByte(x.op);
        textReloc(plt ? RelPlt : RelPc, o.sym);
        // The processor counts from the end of the 4-byte field but the relocation from its start,
        // hence -4. For a field at 0x20 and a target at 0x100 the result is 0xDC, and 0x24 + 0xDC
        // is 0x100. The jumps below do the same.
        return emitWord(static_cast<std::uint32_t>(-4));
    }
    case xi::jmp:
        emitByte(x.op);
        textReloc(RelPc, o.sym);
        emitWord(static_cast<std::uint32_t>(-4));
        // Control does not run on past an unconditional jump, so the filler nops are not executed
        // and the code that follows starts on a multiple of 4.
        return padText(4);
    case xi::ja: case xi::jae: case xi::jb: case xi::jbe: case xi::je: case xi::jg: case xi::jge: case xi::jl:
    case xi::jle: case xi::jne: case xi::jp:
        // The near form with a 32-bit distance is used for each condition, six bytes in all, so
        // the distance to the target need not be known here.
        emitByte(x.op);
        emitByte(x.op2);
        textReloc(RelPc, o.sym);
        return emitWord(static_cast<std::uint32_t>(-4));
    case xi::cltd: case xi::nop: case xi::ret: case xi::sahf:
        return emitByte(x.op);
    case xi::inc: case xi::dec:
        // The register is part of the one-byte opcode: inc of edx is 0x42.
        return emitByte(static_cast<std::uint8_t>(x.op + yRegCode(r)));
    case xi::div: case xi::idiv: case xi::mul:
        return group(x.op, x.digit, o);
    case xi::neg: case xi::not_:
        return group(x.op, x.digit, iRegOpnd(r));
    case xi::imul:
        // The immediate form has separate source and destination; r is given as both. ecx times 10
        // becomes 6B C9 0A.
        if (is_constant(o)) {
            bool small = o.sym == -1 && fits_byte(o.disp);
            GenRop(small ? x.imm8 : x.imm32, r, iRegOpnd(r));
            if (small)
                return emitByte(static_cast<std::uint8_t>(o.disp));
            return immediate32(o);
        }
        emitByte(x.op);
        return GenRop(x.op2, r, o);
    case xi::lea:
        return GenRop(x.op, r, o);
    case xi::movl_load: case xi::movl_copy:
        if (is_constant(o)) {
            // Loading a constant needs no ModR/M byte but has no short immediate: 1 into edx is BA
            // 01 00 00 00.
            emitByte(static_cast<std::uint8_t>(0xB8 + yRegCode(r)));
            return immediate32(o);
        }
        if (o.mem && o.tag == T_CONST && r == R_EAX) {
            emitByte(x.acc);
            return enterAddress(o);
        }
        return GenRop(x.op, r, o);
    case xi::movb_load:
        return GenRop(x.op, r, o);
    case xi::movl_store: case xi::movb_store: case xi::movw_store:
        return store(row, r, o);
    case xi::movsbl: case xi::movswl: case xi::movzbl: case xi::movzwl:
        emitByte(x.op);
        return GenRop(x.op2, r, o);
    case xi::sal: case xi::sar: case xi::shl: case xi::shr: {
        std::uint8_t m = modrm(3, x.digit << 3, yRegCode(r));
        // For a variable count the instruction reads cl, and o is not looked at further; the count
        // must already be in ecx.
        if (!is_constant(o)) {
            emitByte(x.op2);
            return emitByte(m);
        }
        // A shift by one has its own opcode without count byte. Shifting edx left by 3 gives C1 E2
        // 03.
        emitByte(o.disp == 1 ? x.byte : x.op);
        emitByte(m);
        if (o.disp != 1)
            emitByte(static_cast<std::uint8_t>(o.disp));
        return;
    }
    case xi::seta: case xi::setae: case xi::setb: case xi::setbe: case xi::sete: case xi::setg: case xi::setge:
    case xi::setl: case xi::setle: case xi::setne:
        emitByte(x.op);
        emitByte(x.op2);
        // Sets a byte register, so r has to be eax, ecx, edx or ebx: codes 4 to 7 would select ah,
        // ch, dh and bh.
        return emitByte(modrm(3, 0, yRegCode(r)));
    case xi::push:
        if (o.mem)
            return group(x.op, x.digit, o);
        if (is_register(o))
            return emitByte(static_cast<std::uint8_t>(x.op2 + yRegCode(o.base)));
        // The short form is sign-extended to a full word when pushed: -1 is 6A FF.
        if (o.sym == -1 && fits_byte(o.disp)) {
            emitByte(x.imm8);
            return emitByte(static_cast<std::uint8_t>(o.disp));
        }
        emitByte(x.imm32);
        return immediate32(o);
    case xi::pop:
        if (o.mem)
            return group(x.op, x.digit, o);
        // The register comes from o if that is one, otherwise from r.
        return emitByte(static_cast<std::uint8_t>(x.op2 + yRegCode(is_register(o) ? o.base : r)));
    default:
        yFatal("Unexpected row (%d) in genIop()", row);
    }
}

// Encodes one x87 instruction from its packed code. 0xE1D9 is written as D9 E1, low byte first,
// with no operand.
void genFop(int row, const Opnd &o)
{
    std::uint16_t code = xfcode[row];
    auto escape = static_cast<std::uint8_t>(code & 0xFF), high = static_cast<std::uint8_t>(code >> 8);
    switch (row) {
    case xf::fabs: case xf::fchs: case xf::fsqrt: case xf::fyl2x:
        emitByte(escape);
        return emitByte(high);
    case xf::faddp: case xf::fcompp: case xf::div_de_f0: case xf::div_de_f8: case xf::fld_st: case xf::fmulp:
    case xf::fstp_st: case xf::sub_de_e0: case xf::sub_de_e8: case xf::fxch:
        emitByte(escape);
        // The stack position is added to the base code: fxch with the second register, R_ST0 + 1,
        // turns C8 into C9.
        return emitByte(static_cast<std::uint8_t>(high + o.base - R_ST0));
    default:
        // What remains are memory forms, where the high byte is the group digit: 0x03DD becomes
        // opcode DD with digit 3.
        return GenRmsib(escape, static_cast<std::uint8_t>(high << 3), o);
    }
}

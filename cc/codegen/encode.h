// Instruction encoders of the direct object: integer and x87 instructions as bytes appended to
// the text buffer, with relocations for their symbolic fields.
#pragma once
#include <cstdint>

#include "icode.h"

// Rows of the integer opcode table.
namespace xi {
enum Row : int {
    adc, add, and_, call, cltd, cmp, dec, div, idiv, imul, inc, jmp,
    ja, jae, jb, jbe, je, jg, jge, jl, jle, jne, jp,
    lea, movl_load, movb_load, movl_copy, movl_store, movb_store, movw_store,
    movsbl, movswl, movzbl, movzwl, mul, neg, nop, not_, or_, pop, push, ret, sahf,
    sal, sar, shl, shr, sbb,
    seta, setae, setb, setbe, sete, setg, setge, setl, setle, setne,
    sub, xor_, N_ROWS
};
}

// Rows of the x87 opcode table.
namespace xf {
enum Row : int {
    fabs, faddp, fadd_m32, fadd_m64, fchs, fcompp, fcomp_m32, fcomp_m64, div_de_f0, fdiv_m32, fdiv_m64,
    div_de_f8, fdivr_m32, fdivr_m64, fild_m32, fild_m64, fistp_m32, fistp_m64, fld_m32, fld_m64, fld_m80,
    fld_st, fmulp, fmul_m32, fmul_m64, fstp_m32, fstp_m64, fstp_m80, fstp_st, sub_de_e0, fsub_m32,
    fsub_m64, sub_de_e8, fsubr_m32, fsubr_m64, fsqrt, fxch, fyl2x, N_ROWS
};
}

// The x86 register code of quarn's register R (x87 registers: the stack number).
int yRegCode(int r);

void emitByte(std::uint8_t b);
void emitHalf(std::uint16_t v);
void emitWord(std::uint32_t v);
// 0x90 bytes until the buffer length is a multiple of N.
void padText(std::uint32_t n);
// A relocation of KIND against SYMBOL at the current length; the caller appends the field.
void textReloc(std::uint32_t kind, int symbol);
// The operand's displacement as a 32-bit field, relocated (kind 2) when it has a symbol.
void enterAddress(const Opnd &o);
// OPCODE and the ModR/M, SIB and displacement that address O; FIELD is the register field
// already in bits 3-5.
void GenRmsib(std::uint8_t opcode, std::uint8_t field, const Opnd &o);
// OPCODE with register R in the register field and O as r/m.
void GenRop(std::uint8_t opcode, int r, const Opnd &o);
// One integer instruction of ROW on register R and operand O.
void genIop(int row, int r, const Opnd &o);
// One x87 instruction of ROW: O is memory for memory rows, an x87 register for register rows.
void genFop(int row, const Opnd &o);

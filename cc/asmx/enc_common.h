// What the encoders of the instruction families share: the statement's operands and operand size,
// variants by suffix, prefixes, ModRM forms and immediates.
#pragma once
#include <cstddef>
#include <cstdint>

#include "expr.h"
#include "instab.h"
#include "operand.h"

extern std::uint32_t insn_start;  // the location of the statement's first byte

enum op_size { SZ_BYTE = 8, SZ_WORD = 16, SZ_LONG = 32 };

inline op_size class_size(int cls) { return static_cast<op_size>(class_operand_bits[cls & 0xFF]); }

// Forms that take the operand-size prefix.
inline bool word_form(const instr &e)
{
    return e.cls == CLASS_PORT ? e.kind == 2 : class_size(e.cls) == SZ_WORD;
}

// The statement's operand I, or an empty one past the last.
const operand &arg(std::size_t i);

const instr *variant(const instr &e, const char *suffix);             // null when missing
const instr &need(const instr &e, const char *suffix, const char *fatal);  // FATAL when missing

void syntax();

inline bool constant(const exp_value &v) { return v.absolute() && !v.sym && !(v.modifier & 0xFF); }
inline bool fits(const exp_value &v, int lo, int hi) { return constant(v) && v.value >= lo && v.value <= hi; }

extern const std::uint32_t override_byte[];  // per segment register

// The prefixes of the statement: 0x9B of a waiting form, segment overrides, 0x66.
void prefixes(bool wait, bool word);
inline void sized_prefixes(const instr &e) { prefixes(false, word_form(e)); }

void disp32(const exp_value &d);

// Opcode bytes (BITS wide, the last one the ModRM template) for the register or memory M, with
// its SIB and displacement.
void addrgen(unsigned bits, std::uint32_t opcode, const operand &m);
inline void addrgen32(std::uint32_t opcode, const operand &m) { addrgen(16, opcode, m); }
inline void laddrgen32(std::uint32_t opcode, const operand &m) { addrgen(24, opcode, m); }

// An immediate of WIDTH bits.
void immedgen(unsigned width, const exp_value &v);

// An immediate with a field of its own (vector, count, frame size, bytes popped) whatever the
// operand size: a constant must fit it, signed or unsigned.
bool field_fits(unsigned width, const exp_value &v);
void field_immedgen(unsigned width, const exp_value &v);

inline std::uint32_t reg_field(const operand &r) { return static_cast<std::uint32_t>(r.regno) << 3; }
inline std::uint32_t two_regs(const operand &src, const operand &dst)
{
    return 0xC0 + 8 * static_cast<std::uint32_t>(dst.regno) + static_cast<std::uint32_t>(src.regno);
}

// A general register of the class's size (a 16-bit operand may also be a 32-bit register).
inline bool sized_reg(const operand &o, op_size size)
{
    switch (size) {
    case SZ_BYTE: return o.reg == RT_8;
    case SZ_WORD: return o.reg == RT_16 || o.reg == RT_32;
    default: return o.reg == RT_32;
    }
}
inline bool rm(const operand &o, op_size size) { return !o.indirect && (o.mem() || sized_reg(o, size)); }
inline bool accumulator(const operand &o, op_size size)
{
    return sized_reg(o, size) && o.regno == 0 && (size == SZ_BYTE ? o.kind == OK_ACC8 : o.kind == OK_ACC);
}

// Register with itself or memory: R variant for a register, else the entry through addrgen.
void rmongen32(const instr &e, const operand &m);

// REG in the reg field of the entry's opcode (plus EXTRA), M the register or memory operand.
inline void reg_rm(const instr &e, const operand &reg, const operand &m, std::uint32_t extra = 0)
{
    addrgen(e.bits == 24 ? 24 : 16, (e.opcode | extra) + reg_field(reg), m);
}

// The forms every family has: the entry alone; the entry with one operand of the FORM through
// addrgen32 or laddrgen32; the register of the size from r/m of FROM (in the reg field). A
// statement without its form is a syntax error.
void no_operands(const instr &e);
inline void one_rm(bool form, std::uint32_t opcode, const operand &m) { form ? addrgen32(opcode, m) : syntax(); }
inline void one_lrm(bool form, std::uint32_t opcode, const operand &m) { form ? laddrgen32(opcode, m) : syntax(); }
void rm_to_reg(const instr &e, op_size from);
// Whether the statement has two operands and they are of its form: a syntax error for another
// count, MESSAGE for other operands.
bool two_operands(bool form, const char *message);
// $a, $b: whether the statement is of that form (a syntax error if not), its opcode byte then out.
bool two_immediates(const instr &e);

// The arithmetic, logic, test and move classes with two operands.
enum arith_kind { AK_ARITH, AK_LOGIC, AK_TEST, AK_MOV };
void dyadic(const instr &e, arith_kind ak);

// The encoder of each family: the statement's entry, its operands in `operands`.
void encode_control(const instr &e);
void encode_float(const instr &e);
void encode_string(const instr &e);
void encode_arith(const instr &e);
void encode_move(const instr &e);
void encode_bits(const instr &e);
void encode_system(const instr &e);

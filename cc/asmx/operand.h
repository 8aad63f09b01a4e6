// Operands of instruction statements, collected while a statement is parsed. Memory operands
// get their ModRM and SIB bytes as they are read.
#pragma once
#include <cstdint>
#include <vector>

#include "expr.h"

struct instr;

enum operand_kind : unsigned {
    OK_ABS = 1,     // absolute address: displacement only
    OK_DISP = 2,    // base or index with a displacement
    OK_BASE = 4,    // base or index without displacement
    OK_IMM = 8,
    OK_ACC = 16,    // %eax or %ax
    OK_ACC8 = 32,   // %al
    OK_REG = 64,    // another 16-bit, 32-bit or MMX register
    OK_REG8 = 128,  // another 8-bit register
    OK_OTHER = 256  // segment, control, debug or test register, %st, (%dx)
};
constexpr unsigned OK_MEM = OK_ABS | OK_DISP | OK_BASE;

enum reg_type { RT_NONE, RT_32, RT_16, RT_8, RT_SEG, RT_CTL, RT_DBG, RT_TST, RT_MMX, RT_ST, RT_PORT };

struct operand {
    unsigned kind = 0;
    reg_type reg = RT_NONE;
    int regno = 0;           // register number, or the %st index
    exp_value exp{};         // immediate or displacement
    std::uint8_t modrm = 0;  // mod and r/m of a memory operand
    std::uint8_t sib = 0;
    bool indirect = false;   // written after "*"
    int seg = -1;            // the segment register of an override

    bool mem() const { return kind & OK_MEM; }
    bool imm() const { return kind & OK_IMM; }
    bool is(reg_type t) const { return reg == t; }
    bool gen(reg_type size) const { return reg == size; }  // a general register of that size
};

reg_type register_type(const instr &entry);

// The operands of the statement being parsed.
extern std::vector<operand> operands;
void operands_begin();
void op_register(const instr &reg);
void op_stack(const exp_value &index);  // %st(i)
void op_immediate(const exp_value &value);
void op_indirect();                     // "*" before the last operand
void op_segment(const instr &reg);      // "%seg:" before the next memory operand

// A memory operand: DISP (or none) and what stands in parentheses (base, index, scale; 0 when
// absent; SCALE null when not written).
void op_memory(const exp_value *disp, const instr *base, const instr *index, const exp_value *scale);

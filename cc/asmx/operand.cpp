/*
 * Builds the operand list of one instruction statement. After operands_begin empties it,
 * registers, immediates and memory references are appended in the order of the calls. A segment
 * override arrives before its memory operand and waits in pending_seg, whereas "*" arrives after
 * its operand and marks the last one in the list.
 */
#include "operand.h"

#include "asdiag.h"
#include "instab.h"

std::vector<operand> operands;

namespace {
int pending_seg = -1;

bool is_zero(const exp_value &v) { return v.absolute() && v.value == 0 && !v.sym; }
}

reg_type register_type(const instr &entry)
{
    switch (entry.cls) {
    case CLASS_ECX_ESP: case CLASS_EBX_EBP: case CLASS_EAX: case CLASS_ESI_EDI: case CLASS_EDX: return RT_32;
    case CLASS_CX_SP: case CLASS_BX_BP: case CLASS_AX: case CLASS_DX: case CLASS_SI_DI: return RT_16;
    case CLASS_BYTE_REG: case CLASS_AL: case CLASS_CL: return RT_8;
    case CLASS_SEG: return RT_SEG;
    case CLASS_CTL: return RT_CTL;
    case CLASS_DBG: return RT_DBG;
    case CLASS_TST: return RT_TST;
    case CLASS_MM: return RT_MMX;
    case CLASS_ST: return RT_ST;
    default: return RT_NONE;
    }
}

void operands_begin()
{
    operands.clear();
    // Drops an override that no memory operand used, so it cannot reach the next statement.
    pending_seg = -1;
}

void op_register(const instr &reg)
{
    operand o;
    o.reg = register_type(reg);
    o.regno = static_cast<int>(reg.opcode);
    switch (o.reg) {
    case RT_32:
    case RT_16: o.kind = o.regno == 0 ? OK_ACC : OK_REG; break;
    case RT_MMX: o.kind = OK_REG; break;
    case RT_8: o.kind = o.regno == 0 ? OK_ACC8 : OK_REG8; break;
    default: o.kind = OK_OTHER; break;
    }
    operands.push_back(o);
}

void op_stack(const exp_value &index)
{
    operand o;
    o.kind = OK_OTHER;
    o.reg = RT_ST;
    // A bad index is reported but the operand is still pushed, with register number 0.
    if (!index.absolute() || index.sym || index.value < 0 || index.value > 7)
        yyerror("Syntax error - stack register index should be constant <= 7 and >=0");
    else
        o.regno = index.value;
    operands.push_back(o);
}

void op_immediate(const exp_value &value)
{
    operand o;
    o.kind = OK_IMM;
    o.exp = exp_operand(value);
    operands.push_back(o);
}

void op_indirect()
{
    if (!operands.empty())
        operands.back().indirect = true;
}

void op_segment(const instr &reg)
{
    if (register_type(reg) != RT_SEG)
        yyerror("syntax error");
    else
        pending_seg = static_cast<int>(reg.opcode);
}

void op_memory(const exp_value *disp, const instr *base, const instr *index, const exp_value *scale)
{
    operand o;
    // Taken and cleared before the error exits, so one override serves one memory operand.
    o.seg = pending_seg;
    pending_seg = -1;
    if (disp)
        o.exp = exp_operand(*disp);
    else
        o.exp = exp_abs(0);
    // (%dx) names the port of in and out.
    if (base && !index && !disp && register_type(*base) == RT_16 && base->opcode == 2) {
        o.kind = OK_OTHER;
        o.reg = RT_PORT;
        operands.push_back(o);
        return;
    }
    if ((base && register_type(*base) != RT_32) || (index && register_type(*index) != RT_32)) {
        yyerror("syntax error");
        return;
    }
    if (!base && !index) {
        o.kind = OK_ABS;
        // Mod 0 with r/m 5 means a bare 32-bit displacement.
        o.modrm = 0x05;
        operands.push_back(o);
        return;
    }
    int ss = 0;
    if (scale) {
        // A scale that is not absolute becomes 0 and so ends in the error case.
        int s = scale->absolute() ? scale->value : 0;
        switch (s) {
        case 1: ss = 0; break;
        case 2: ss = 1; break;
        case 4: ss = 2; break;
        case 8: ss = 3; break;
        default: yyerror("Illegal scale value"); break;
        }
    }
    // Index number 4 in a SIB byte means no index, so %esp cannot serve as one.
    if (index && index->opcode == 4)
        yyerror("Illegal index reg");
    bool has_disp = disp && !is_zero(*disp);
    int b = base ? static_cast<int>(base->opcode) : -1;
    if (!index) {
        o.modrm = static_cast<std::uint8_t>(b);
        // R/m 4 announces a SIB byte, so %esp as base needs one; 0x24 is base 4 with no index.
        if (b == 4)
            o.sib = 0x24;
        // Base 5 under mod 0 would read as an absolute address, so %ebp gets a displacement even
        // when it is zero. 0x80 selects the 32-bit form.
        if (has_disp || b == 5) {
            o.modrm |= 0x80;
            o.kind = OK_DISP;
        } else {
            o.kind = OK_BASE;
        }
    } else if (!base) {
        o.modrm = 0x04;
        // Base 5 under mod 0 stands for no base: (,%ecx,4) gives 2 << 6 | 1 << 3 | 5, or 0x8d.
        o.sib = static_cast<std::uint8_t>(ss << 6 | index->opcode << 3 | 5);
        o.kind = OK_DISP;
    } else {
        o.modrm = 0x04;
        // For 8(%ebx,%esi,2) this gives 1 << 6 | 6 << 3 | 3, or 0x73, and ModRM ends as 0x84.
        o.sib = static_cast<std::uint8_t>(ss << 6 | index->opcode << 3 | b);
        if (has_disp || b == 5) {
            o.modrm |= 0x80;
            o.kind = OK_DISP;
        } else {
            o.kind = OK_BASE;
        }
    }
    operands.push_back(o);
}

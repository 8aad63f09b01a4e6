// System instructions, the set forms, enter, bound and the MMX instructions.
#include "actions.h"
#include "asdiag.h"
#include "enc_common.h"
#include "sect.h"

namespace {
// lar, lsl: memory or a register to a register.
void access_rights(const instr &e)
{
    const operand &a = arg(0), &b = arg(1);
    bool regs = a.gen(RT_32) && b.gen(RT_32);
    if (!two_operands((a.mem() && b.gen(RT_32)) || regs, "Syntax error - use mem , reg"))
        return;
    if (regs)
        Generate(24, ACT_NONE, e.opcode | two_regs(a, b));
    else
        reg_rm(e, b, a);
}

void arpl(const instr &e)
{
    const operand &a = arg(0), &b = arg(1);
    bool form = sized_reg(a, SZ_WORD) && (b.mem() || sized_reg(b, SZ_WORD));
    if (two_operands(form, "Syntax error - use arpl reg , mem"))
        addrgen32(e.opcode | reg_field(a), b);
}

void bound(const instr &e)
{
    const operand &a = arg(0), &b = arg(1);
    if (two_operands(a.mem() && sized_reg(b, class_size(e.cls)), "Syntax error - use bound mem , reg"))
        addrgen32(e.opcode | reg_field(b), a);
}

// enter $frame, $level.
void enter(const instr &e)
{
    const operand &a = arg(0), &b = arg(1);
    if (!two_immediates(e))
        return;
    field_immedgen(16, a.exp);
    field_immedgen(8, b.exp);
}

// The MMX forms; a store (MMX register first) has 0x10 in the second opcode byte.
constexpr std::uint32_t mmx_store = 0x1000;

void movd(const instr &e)
{
    const operand &a = arg(0), &b = arg(1);
    if (operands.size() != 2)
        return syntax();
    if (a.is(RT_MMX) && rm(b, SZ_LONG))
        reg_rm(e, a, b, mmx_store);
    else if (rm(a, SZ_LONG) && b.is(RT_MMX))
        reg_rm(e, b, a);
    else
        syntax();
}

// movq, the MMX arithmetic and the MMX shifts: MMX registers, memory to MMX; movq also MMX to
// memory, the shifts also $n, MMX.
void mmx(const instr &e)
{
    const operand &a = arg(0), &b = arg(1);
    if (operands.size() != 2)
        return syntax();
    if (a.is(RT_MMX) && b.is(RT_MMX)) {
        Generate(24, ACT_NONE, e.opcode | two_regs(a, b));
    } else if (a.mem() && b.is(RT_MMX)) {
        reg_rm(e, b, a);
    } else if (e.cls == CLASS_MOVQ && a.is(RT_MMX) && b.mem()) {
        reg_rm(e, a, b, mmx_store);
    } else if (e.cls == CLASS_MMX_SHIFT && a.imm() && b.is(RT_MMX)) {
        const instr &v = need(e, "I", "Illegal instruction");
        Generate(24, ACT_NONE, v.opcode | 0xC0 | (v.kind & 7u) << 3 | static_cast<std::uint32_t>(b.regno));
        immedgen(8, a.exp);
    } else {
        syntax();
    }
}
}

void encode_system(const instr &e)
{
    sized_prefixes(e);
    const operand &a = arg(0);
    bool one = operands.size() == 1;
    switch (e.cls) {
    case CLASS_NO_OPERANDS: return no_operands(e);
    case CLASS_SYS_RM16:
    case CLASS_MSW: return one_lrm(one && (a.mem() || a.gen(RT_16) || a.gen(RT_32)), e.opcode, a);
    case CLASS_DESC_TABLE:
    case CLASS_INVLPG: return one_lrm(one && a.mem(), e.opcode, a);
    case CLASS_CMPXCHG8B: return one_lrm(one && a.mem() && a.seg < 0, e.opcode, a);
    case CLASS_SETCC: return one_lrm(one && rm(a, SZ_BYTE), e.opcode, a);
    case CLASS_LAR_LSL: return access_rights(e);
    case CLASS_ARPL: return arpl(e);
    case CLASS_BOUND_W:
    case CLASS_BOUND_L: return bound(e);
    case CLASS_ENTER: return enter(e);
    case CLASS_MOVD: return movd(e);
    case CLASS_MOVQ:
    case CLASS_MMX_ARITH:
    case CLASS_MMX_SHIFT: return mmx(e);
    }
}

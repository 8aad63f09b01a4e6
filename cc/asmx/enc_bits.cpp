// Bit operations: bit tests and scans, double shifts, byte swap, compare-exchange and
// exchange-add.
#include "actions.h"
#include "enc_common.h"
#include "sect.h"

namespace {
// The count of a bit test or double shift, masked to the operand size.
exp_value bit_count(const exp_value &v, op_size size)
{
    exp_value count = v;
    if (constant(count))
        count.value &= size == SZ_WORD ? 15 : 31;
    return count;
}

void bit_test(const instr &e, op_size size)
{
    const operand &a = arg(0), &b = arg(1);
    if (operands.size() != 2)
        return syntax();
    if (sized_reg(a, size) && rm(b, size)) {
        reg_rm(e, a, b);
    } else if (a.imm() && rm(b, size)) {
        // The reg field: bt 4, bts 5, btr 6, btc 7, after the register form's opcode.
        std::uint32_t digit = 4 + ((e.opcode >> 11) & 3);
        laddrgen32(need(e, "I", "Illegal instruction").opcode | digit << 3, b);
        immedgen(8, bit_count(a.exp, size));
    } else {
        syntax();
    }
}

// shld, shrd: a count (%cl, or implied) or $n, then register, r/m.
void double_shift(const instr &e, op_size size)
{
    std::size_t n = operands.size();
    const operand &a = arg(0), &b = arg(1);
    if (n == 3 && a.imm() && sized_reg(b, size) && rm(operands[2], size)) {
        reg_rm(need(e, "I", "Illegal instruction"), b, operands[2]);
        immedgen(8, bit_count(a.exp, size));
    } else if ((n == 2 || (n == 3 && a.is(RT_8) && a.regno == 1)) && sized_reg(operands[n - 2], size) &&
               rm(operands[n - 1], size)) {
        reg_rm(e, operands[n - 2], operands[n - 1]);
    } else {
        syntax();
    }
}

// cmpxchg, xadd: register, r/m.
void reg_to_rm(const instr &e, op_size size)
{
    const operand &a = arg(0), &b = arg(1);
    if (operands.size() == 2 && sized_reg(a, size) && rm(b, size))
        reg_rm(e, a, b);
    else
        syntax();
}

void byte_swap(const instr &e)
{
    const operand &a = arg(0);
    if (operands.size() == 1 && a.gen(RT_32))
        Generate(16, ACT_NONE, e.opcode | static_cast<std::uint32_t>(a.regno));
    else
        syntax();
}
}

void encode_bits(const instr &e)
{
    sized_prefixes(e);
    op_size size = class_size(e.cls);
    switch (e.cls) {
    case CLASS_BT_W:
    case CLASS_BT_L: return bit_test(e, size);
    case CLASS_BSF_W:
    case CLASS_BSF_L: return rm_to_reg(e, size);
    case CLASS_SHLD_W:
    case CLASS_SHLD_L: return double_shift(e, size);
    case CLASS_CMPXCHG_B:
    case CLASS_CMPXCHG_W:
    case CLASS_CMPXCHG_L:
    case CLASS_XADD_B:
    case CLASS_XADD_W:
    case CLASS_XADD_L: return reg_to_rm(e, size);
    case CLASS_BSWAP: return byte_swap(e);
    }
}

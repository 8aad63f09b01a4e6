// Floating point: no operands, memory operands, %st(i) operands.
#include "actions.h"
#include "asdiag.h"
#include "enc_common.h"
#include "sect.h"

namespace {
bool stack_top(const operand &o) { return o.is(RT_ST) && o.regno == 0; }

// %st(i) operands.
void stack_regs(const instr &e)
{
    std::size_t n = operands.size();
    // All operands must be stack registers before the class is looked at, since the cases below
    // read regno as a stack index.
    for (const operand &o : operands)
        if (!o.is(RT_ST))
            return syntax();
    auto i = [](const operand &o) { return static_cast<std::uint32_t>(o.regno); };
    const char *not_top = " Syntax error - stack register index should be 0";
    switch (e.cls) {
    case CLASS_FP_ARITH:
        // With an entry opcode of 0xD8C0, no operands give 0xDEC1, the popping form on %st(1). A
        // source of %st(2) with %st as destination gives 0xD8C2, and the reverse gives 0xDCC2,
        // where 0x0400 selects %st(i) as the destination. If both are %st, the first of these two
        // tests wins.
        if (n == 0)
            Generate(16, ACT_NONE, e.opcode | 0x0E01);
        else if (n == 2 && stack_top(operands[1]))
            Generate(16, ACT_NONE, e.opcode | i(operands[0]));
        else if (n == 2 && stack_top(operands[0]))
            Generate(16, ACT_NONE, e.opcode | 0x0400 | i(operands[1]));
        else
            n == 2 ? yyerror(not_top) : syntax();
        break;
    case CLASS_FP_REG:
        n == 1 ? Generate(16, ACT_NONE, e.opcode | i(operands[0])) : syntax();
        break;
    case CLASS_FP_ARITH_POP:
        // The popping forms store into %st(i), so %st must be the source; without operands %st(1)
        // is used.
        if (n == 0)
            Generate(16, ACT_NONE, e.opcode | 1);
        else if (n == 2 && stack_top(operands[0]))
            Generate(16, ACT_NONE, e.opcode | i(operands[1]));
        else
            n == 2 ? yyerror(not_top) : syntax();
        break;
    case CLASS_FP_COMPARE:
        // Without an operand the comparison is with %st(1).
        if (n == 0)
            Generate(16, ACT_NONE, e.opcode | 1);
        else if (n == 1)
            Generate(16, ACT_NONE, e.opcode | i(operands[0]));
        else
            syntax();
        break;
    default:  // fcmov, fcomi
        // The destination is %st and may be left out; if written, it must come second.
        if (n == 1 || (n == 2 && stack_top(operands[1])))
            Generate(16, ACT_NONE, e.opcode | i(operands[0]));
        else
            n == 2 ? yyerror(not_top) : syntax();
        break;
    }
}

// A memory operand: the opcode is the entry's low 16 bits, after 0x9B in the waiting forms.
void memory(const instr &e) { one_rm(operands.size() == 1 && arg(0).mem(), e.opcode & 0xFFFF, arg(0)); }

void status_word(const instr &e)
{
    const operand &a = arg(0);
    // Storing to %ax has a fixed opcode unrelated to the entry's memory form. Any 0x9B has already
    // been sent by encode_float, so both forms can wait.
    if (operands.size() == 1 && a.gen(RT_16) && a.regno == 0)
        Generate(16, ACT_NONE, 0xDFE0);
    else
        memory(e);
}
}

void encode_float(const instr &e)
{
    bool memory_form = e.cls == CLASS_FP_MEMORY || e.cls == CLASS_FP_STATUS;
    // Only the memory and status entries are split this way: 0x9BDD38 sends 0x9B here and 0xDD38
    // in memory(). Entries without operands go out whole at their own width, so they must not get
    // a second 0x9B from here.
    prefixes(memory_form && (e.opcode >> 16) == 0x9B, false);
    switch (e.cls) {
    case CLASS_FP_NO_OPERANDS: return no_operands(e);
    case CLASS_FP_MEMORY: return memory(e);
    case CLASS_FP_STATUS: return status_word(e);
    case CLASS_FP_ARITH:
    case CLASS_FP_REG:
    case CLASS_FP_ARITH_POP:
    case CLASS_FP_COMPARE:
    case CLASS_FP_CMOV_COMI: return stack_regs(e);
    }
}

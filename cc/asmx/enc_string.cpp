// String instructions and port input and output.
#include "actions.h"
#include "asdiag.h"
#include "enc_common.h"
#include "sect.h"

namespace {
// A segment register operand is the override of the source.
void string_op(const instr &e)
{
    std::size_t n = operands.size();
    if (n > 1 || (n == 1 && !operands[0].is(RT_SEG)))
        return syntax();
    if (n == 1)
        Generate(8, ACT_NONE, override_byte[operands[0].regno]);
    sized_prefixes(e);
    Generate(e.bits, ACT_NONE, e.opcode);
}

// The port is (%dx) or an immediate; the accumulator may be written too.
void port_io(const instr &e)
{
    const operand *port = nullptr;
    for (const operand &o : operands) {
        bool acc = (o.kind & (OK_ACC | OK_ACC8)) && !o.mem();
        if (o.is(RT_PORT) || (o.gen(RT_16) && o.regno == 2) || o.imm()) {
            if (port)
                return syntax();
            port = &o;
        } else if (!acc) {
            return syntax();
        }
    }
    if (!port)
        return syntax();
    sized_prefixes(e);
    if (!port->imm()) {
        Generate(8, ACT_NONE, e.opcode);
        return;
    }
    if (!port->exp.absolute() || port->exp.sym) {
        yyerror("invalid instruction argument");
        return;
    }
    Generate(8, ACT_NONE, need(e, "E", "Illegal instruction").opcode);
    immedgen(8, port->exp);
}
}

void encode_string(const instr &e)
{
    switch (e.cls) {
    case CLASS_STRING_B:
    case CLASS_STRING_W:
    case CLASS_STRING_L: return string_op(e);
    case CLASS_PORT: return port_io(e);
    }
}

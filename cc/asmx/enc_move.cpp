// Moves (with segment, control, debug and test registers), extending and conditional moves,
// exchanges, push and pop, addresses and far pointers.
#include <string>

#include "actions.h"
#include "asdiag.h"
#include "enc_common.h"
#include "options.h"
#include "sect.h"

namespace {
bool segment_pair(const operand &a, const operand &b) { return a.is(RT_SEG) || b.is(RT_SEG); }

// movw with a segment register, movl with a control, debug or test register.
bool special_move(const instr &e)
{
    // The caller must have checked that there are two operands. True means the statement is
    // finished, whether with bytes or with an error, so move must not go on to dyadic.
    const operand &src = operands[0], &dst = operands[1];
    if (e.cls == CLASS_MOV_W && segment_pair(src, dst)) {
        // The segment register goes in the reg field in both directions; the entry, SG or GS,
        // tells which way the data moves. Two segment registers fit neither test and end as a
        // syntax error.
        if (src.is(RT_SEG) && rm(dst, SZ_WORD))
            addrgen32(need(e, "SG", "Cannot find mov (seg) instr").opcode | reg_field(src), dst);
        else if (dst.is(RT_SEG) && rm(src, SZ_WORD))
            addrgen32(need(e, "GS", "Cannot find mov (seg) instr").opcode | reg_field(dst), src);
        else
            syntax();
        return true;
    }
    if (e.cls != CLASS_MOV_L)
        return false;
    static const struct { reg_type type; const char *suffix; } special[] = {
        {RT_CTL, "C"}, {RT_DBG, "D"}, {RT_TST, "T"}};
    for (const auto &s : special) {
        bool to = dst.is(s.type), from = src.is(s.type);
        if (!to && !from)
            continue;
        // The special register always takes the reg field and the general one r/m, whichever is
        // the destination. Direction is the 0x200 bit: with an entry opcode of 0x0F2000, moving
        // general register 0 to control register 3 gives 0x0F2200 + 0xC0 + 0x18, or 0x0F22D8.
        const operand &gen = to ? src : dst, &spec = to ? dst : src;
        const instr *v = variant(e, s.suffix);
        if (!v || !gen.gen(RT_32)) {
            yyerror("Illegal instruction");
            return true;
        }
        Generate(v->bits, ACT_NONE, (v->opcode | (to ? 0x200 : 0)) + 0xC0 + reg_field(spec) +
                                        static_cast<std::uint32_t>(gen.regno));
        return true;
    }
    return false;
}

void move(const instr &e)
{
    if (operands.size() == 2 && special_move(e))
        return;
    dyadic(e, AK_MOV);
}

void exchange(const instr &e, op_size size)
{
    const operand &a = arg(0), &b = arg(1);
    if (operands.size() != 2)
        return syntax();
    if (sized_reg(a, size) && sized_reg(b, size)) {
        // With spanopt, a word or long exchange with the accumulator shrinks to one byte that
        // holds the other register's number. Byte registers have no such form. If both are the
        // accumulator, the other is b, with number 0.
        if (spanopt && size != SZ_BYTE && (accumulator(a, size) || accumulator(b, size))) {
            const operand &other = accumulator(a, size) ? b : a;
            const instr &x = need(e, "A", "Cannot find xchg instr");
            Generate(8, ACT_NONE, x.opcode | static_cast<std::uint32_t>(other.regno));
        } else {
            Generate(16, ACT_NONE, e.opcode | two_regs(a, b));
        }
    } else if (sized_reg(a, size) && b.mem()) {
        // An exchange is symmetric, so both operand orders give the same bytes, with the register
        // in the reg field.
        addrgen32(e.opcode | reg_field(a), b);
    } else if (a.mem() && sized_reg(b, size)) {
        addrgen32(e.opcode | reg_field(b), a);
    } else {
        syntax();
    }
}

void push_pop(const instr &e, op_size size)
{
    if (operands.size() != 1)
        return syntax();
    const operand &o = operands[0];
    // Push and pop share their classes, so the entry's name tells them apart.
    bool pop = std::string(e.name).compare(0, 3, "pop") == 0;
    if (o.imm()) {
        if (pop)
            return yyerror("cannot pop to an immediate ");
        // A constant from -126 to 127 takes the byte form, which the processor sign-extends.
        // Everything else, symbols included, is written at the operand size, 16 or 32 bits.
        if (fits(o.exp, -126, 127)) {
            Generate(8, ACT_NONE, need(e, "IB", "Illegal instruction").opcode);
            immedgen(8, o.exp);
        } else {
            Generate(8, ACT_NONE, need(e, "I", "Illegal instruction").opcode);
            immedgen(size, o.exp);
        }
    } else if (o.is(RT_SEG) && e.cls == CLASS_PUSH_L) {
        // Segment register 1 is %cs, which can be pushed but not popped.
        if (pop && o.regno == 1)
            return yyerror("illegal use of %cs");
        // Registers 0 to 3 and the later ones have separate entries, so the width must come from
        // the chosen entry and not from e.
        const instr &v = need(e, o.regno < 4 ? "S" : "S1", "Illegal instruction");
        Generate(v.bits, ACT_NONE, v.opcode | reg_field(o));
    } else if (rm(o, size)) {
        rmongen32(e, o);
    } else {
        syntax();
    }
}

// Memory, or with REGISTERS (lea, lds, les, the conditional moves) a register, to a register.
void to_register(const instr &e, op_size size, bool registers)
{
    const operand &a = arg(0), &b = arg(1);
    // Either way the destination b goes in the reg field and the source in r/m. For registers 1 to
    // 3, two_regs gives 0xC0 + 24 + 1, or 0xD9.
    bool two = operands.size() == 2;
    if (two && a.mem() && sized_reg(b, size))
        reg_rm(e, b, a);
    else if (two && registers && sized_reg(a, size) && sized_reg(b, size))
        Generate(e.bits, ACT_NONE, e.opcode | two_regs(a, b));
    else
        syntax();
}

// The source size of movsb., movsw., movzb., movzw.
op_size extended(const instr &e) { return e.name[4] == 'b' ? SZ_BYTE : SZ_WORD; }
}

void encode_move(const instr &e)
{
    // A move with a segment register takes no operand-size prefix.
    bool segment_move = e.cls == CLASS_MOV_W && operands.size() == 2 && segment_pair(operands[0], operands[1]);
    // Prefixes go out before the operands are checked, because the functions below start directly
    // with the opcode.
    prefixes(false, word_form(e) && !segment_move);
    op_size size = class_size(e.cls);
    switch (e.cls) {
    case CLASS_MOV_B:
    case CLASS_MOV_W:
    case CLASS_MOV_L: return move(e);
    case CLASS_XCHG_B:
    case CLASS_XCHG_W:
    case CLASS_XCHG_L: return exchange(e, size);
    case CLASS_PUSH_W:
    case CLASS_PUSH_L: return push_pop(e, size);
    case CLASS_LEA_W:
    case CLASS_LEA_L:
    case CLASS_CMOV_W:
    case CLASS_CMOV_L: return to_register(e, size, true);
    // A far pointer is wider than a register, so its source must be memory and a register is a
    // syntax error.
    case CLASS_LOAD_SEG_W:
    case CLASS_LOAD_SEG_L: return to_register(e, size, false);
    // Two sizes are in play: the class gives the destination's, while the fifth letter of the name
    // gives the source's, so movzbl reads a byte and fills a long register.
    case CLASS_MOVSX_W:
    case CLASS_MOVSX_L:
    case CLASS_MOVZX_W:
    case CLASS_MOVZX_L: return rm_to_reg(e, extended(e));
    }
}

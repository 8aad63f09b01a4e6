/*
 * Turns parsed operands into calls to Generate, for use by the encoders of the instruction
 * families. Bytes leave in the order of the calls, so a caller emits prefixes first, then the
 * opcode with its ModRM, and any immediate last. Operands come from the statement's shared list,
 * and entries for other forms are looked up by adding a suffix to the entry's name. Values not yet
 * known go out with a symbol or an expression tree, and only constants are range-checked or
 * shortened.
 */
#include "enc_common.h"

#include <string>

#include "actions.h"
#include "asdiag.h"
#include "encode.h"
#include "sect.h"
#include "sym.h"

std::uint32_t insn_start;

const operand &arg(std::size_t i)
{
    // One shared empty operand stands in past the end, so encoders can bind arg(0) and arg(1)
    // before they check the operand count.
    static const operand no_operand;
    return i < operands.size() ? operands[i] : no_operand;
}

const instr *variant(const instr &e, const char *suffix)
{
    std::string name = e.name;
    name += suffix;
    return instlookup(name.c_str());
}

const instr &need(const instr &e, const char *suffix, const char *fatal)
{
    const instr *v = variant(e, suffix);
    if (!v)
        aerror(fatal);
    return *v;
}

void syntax() { yyerror("syntax error"); }

const std::uint32_t override_byte[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65};

void prefixes(bool wait, bool word)
{
    if (wait)
        Generate(8, ACT_NONE, 0x9B);
    // A negative seg means no override. Otherwise it indexes the table, so seg 4 emits 0x64.
    for (const operand &o : operands)
        if (o.seg >= 0)
            Generate(8, ACT_NONE, override_byte[o.seg]);
    if (word)
        Generate(8, ACT_NONE, 0x66);
}

void disp32(const exp_value &d)
{
    unsigned act = d.tree ? (ACT_32 | ACT_DEFERRED) : actreloc(d.modifier, ACT_32);
    Generate(32, act, static_cast<std::uint32_t>(d.value), d.sym, d.tree);
}

void addrgen(unsigned bits, std::uint32_t opcode, const operand &m)
{
    // A register operand sets mod to 3 and puts its number in the low three bits; no SIB or
    // displacement follows.
    if (!m.mem()) {
        Generate(bits, ACT_NONE, opcode | 0xC0 | static_cast<std::uint32_t>(m.regno));
        return;
    }
    std::uint32_t modrm = m.modrm;
    bool sib = (modrm & 7) == 4;
    // A known displacement that fits a signed byte turns mod 2 into mod 1. With modrm 0x83 and
    // value -4 the bytes are 0x43 and 0xFC. Symbols and trees keep 32 bits, since their final
    // value is not known here.
    if ((modrm >> 6) == 2 && !m.exp.sym && !m.exp.tree && fits(m.exp, -128, 127)) {
        Generate(bits, ACT_NONE, opcode | (modrm & 0x3F) | 0x40);
        if (sib)
            Generate(8, ACT_NONE, m.sib);
        Generate(8, ACT_NONE, static_cast<std::uint32_t>(m.exp.value) & 0xFF);
        return;
    }
    Generate(bits, ACT_NONE, opcode | modrm);
    if (sib)
        Generate(8, ACT_NONE, m.sib);
    if (m.kind & (OK_ABS | OK_DISP))
        disp32(m.exp);
}

namespace {
bool is_got(const symbol *sym) { return sym && sym->name == "_GLOBAL_OFFSET_TABLE_"; }

// Whether the GOT symbol is a term of T added to the rest.
bool adds_got(const tree_node *t)
{
    if (t->leaf)
        return is_got(t->sym);
    // A subtraction counts only on its left side: there the symbol is still added, on the right it
    // would be taken away.
    return (t->op == T_ADD && (adds_got(t->left) || adds_got(t->right))) || (t->op == T_SUB && adds_got(t->left));
}
}

void immedgen(unsigned width, const exp_value &v)
{
    unsigned act;
    if (v.modifier & 0xF0) {
        if (width == 8 && (v.modifier & XM_SEG))
            yyerror("Cannot request 12 bits in 8 bit expr");
        act = (v.modifier & XM_OFFSET) ? ACT_OFFSET : ACT_SEG;
    } else if (width == 8) {
        act = ACT_ABS8;
    } else {
        act = actreloc(v.modifier, width == 16 ? ACT_16 : ACT_32);
    }
    auto value = static_cast<std::uint32_t>(v.value);
    tree_node *tree = v.tree;
    // The GOT's distance is counted from the start of the instruction.
    std::int32_t distance = static_cast<std::int32_t>(newdot() - insn_start);
    // With two bytes of the instruction already out, 2 is added. A tree is evaluated later, so it
    // gets the distance as an extra node; a plain symbol takes it in its value.
    if (width == 32 && tree && adds_got(tree))
        tree = treenode(T_ADD, tree, treeleaf(exp_abs(distance)));
    else if (width == 32 && is_got(v.sym))
        value += static_cast<std::uint32_t>(distance);
    Generate(width, act | deferred_flag(tree), value, v.sym, tree);
}

bool field_fits(unsigned width, const exp_value &v)
{
    // Eight bits accept -128 to 255 and sixteen accept -32768 to 65535. A value that is not
    // constant passes unchecked.
    if (!constant(v) || fits(v, -(1 << (width - 1)), (1 << width) - 1))
        return true;
    yyerror("Immediate value out of range");
    return false;
}

void field_immedgen(unsigned width, const exp_value &v)
{
    if (field_fits(width, v))
        immedgen(width, v);
}

void rmongen32(const instr &e, const operand &m)
{
    if (m.mem()) {
        addrgen32(e.opcode, m);
        return;
    }
    // The R entry holds the register number in its own low bits, so no ModRM byte is built for it.
    const instr &r = need(e, "R", "Cannot find instr");
    Generate(r.bits, ACT_NONE, r.opcode | static_cast<std::uint32_t>(m.regno));
}

void no_operands(const instr &e)
{
    if (operands.empty())
        Generate(e.bits, ACT_NONE, e.opcode);
    else
        syntax();
}

void rm_to_reg(const instr &e, op_size from)
{
    // The source is written first but belongs in the r/m field, hence the swapped arguments to
    // reg_rm. FROM may differ from the class's size, as in extending moves.
    const operand &a = arg(0), &b = arg(1);
    if (operands.size() == 2 && rm(a, from) && sized_reg(b, class_size(e.cls)))
        reg_rm(e, b, a);
    else
        syntax();
}

bool two_operands(bool form, const char *message)
{
    if (operands.size() != 2)
        syntax();
    else if (!form)
        yyerror(message);
    return operands.size() == 2 && form;
}

bool two_immediates(const instr &e)
{
    if (operands.size() != 2 || !arg(0).imm() || !arg(1).imm()) {
        syntax();
        return false;
    }
    // Only the opcode goes out here; the caller emits both immediates, in the order the
    // instruction needs.
    Generate(8, ACT_NONE, e.opcode);
    return true;
}

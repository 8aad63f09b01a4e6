// Arithmetic and logic: the two-operand forms (shared with the moves), multiply and divide,
// shifts and rotates, negate and complement, increment, decrement and clear.
#include <string>

#include "actions.h"
#include "asdiag.h"
#include "enc_common.h"
#include "options.h"
#include "sect.h"

namespace {
// $imm, r/m of the arithmetic, logic, test and move classes.
void immediate_form(const instr &e, arith_kind ak, op_size size, const operand &imm, const operand &dst)
{
    if (ak == AK_MOV) {
        // The short register form carries the register number in the low bits of its opcode and
        // needs no address byte. It is used only when spanopt is on.
        if (spanopt && !dst.mem()) {
            const instr &ir = need(e, "IR", "Cannot find mov instr");
            Generate(ir.bits, ACT_NONE, ir.opcode | static_cast<std::uint32_t>(dst.regno));
        } else {
            addrgen32(need(e, "IG", "Cannot find mov instr").opcode, dst);
        }
        // A move has no sign-extended byte form, so its immediate takes the full operand size.
        immedgen(size, imm.exp);
        return;
    }
    const char *missing = ak == AK_TEST ? "Cannot find test" : "Cannot find dyad";
    // A segment fixup must stand alone: a value added to it is reported as an error.
    bool seg = imm.exp.modifier & XM_SEG;
    if (seg && imm.exp.value)
        yyerror("Illegal fixup");
    // Bit 0x200 selects the immediate that is one byte long and sign-extended, turning a first
    // opcode byte of 0x81 into 0x83. So 127 takes one byte and 128 the full size. Logic and test
    // instructions do not get it.
    std::uint32_t dbit = ak == AK_ARITH && size != SZ_BYTE && spanopt && !seg && fits(imm.exp, -128, 127) ? 0x200 : 0;
    if (spanopt && accumulator(dst, size)) {
        const instr &ia = need(e, "IA", ak == AK_TEST ? missing : "Cannot find dyadic (acc)");
        Generate(ia.bits, ACT_NONE, ia.opcode);
        // The accumulator form has no byte-immediate variant for wider operands, so the immediate
        // must go back to full size.
        dbit = 0;
    } else {
        addrgen32(need(e, "IG", missing).opcode | dbit, dst);
    }
    immedgen(dbit ? 8 : size, imm.exp);
}

void multiply(const instr &e, op_size size)
{
    std::size_t n = operands.size();
    if (n == 0)
        return syntax();
    if (n == 1) {
        if (!rm(operands[0], size))
            return syntax();
        addrgen32(e.opcode, operands[0]);
        return;
    }
    std::string name = e.name;
    bool imul = name.compare(0, 4, "imul") == 0, mul = name.compare(0, 3, "mul") == 0;
    if (n == 3 && !imul && !mul)
        return yyerror("illegal three operand multiply");
    // Forms with several operands exist only for imul, so a three-operand mull is encoded from the
    // entry for imull.
    const instr *base = mul ? instlookup(("i" + name).c_str()) : &e;
    if (n == 2 && !imul) {
        yyerror(operands[0].imm() ? "illegal uncharacterized multiply" : "Illegal instruction");
        return;
    }
    const operand &first = operands[0], &reg = operands[n - 1];
    // With two operands the register is both source and destination: imull $3,%ecx multiplies ecx
    // by 3 in place.
    const operand &src = n == 3 ? operands[1] : reg;
    if (n > 3 || !sized_reg(reg, size))
        return syntax();
    if (first.imm()) {
        if (!rm(src, size))
            return syntax();
        const instr &v = need(*base, "I", "Illegal instruction");
        // The short range here ends at -127, so -128 is written at full size.
        bool shortened = spanopt && fits(first.exp, -127, 127);
        addrgen32(v.opcode | (shortened ? 0x200 : 0) | reg_field(reg), src);
        immedgen(shortened ? 8 : size, first.exp);
    } else if (n == 2 && rm(first, size)) {
        laddrgen32(need(*base, "R", "Illegal instruction").opcode | reg_field(reg), first);
    } else {
        syntax();
    }
}

void shift(const instr &e, op_size size)
{
    std::size_t n = operands.size();
    if (n == 0)
        return syntax();
    const operand &dst = operands[n - 1];
    if (n > 2 || !rm(dst, size))
        return syntax();
    // A single operand means a shift by one, the same encoding an explicit count of 1 gets below.
    if (n == 1) {
        addrgen32(e.opcode, dst);
    } else if (operands[0].is(RT_8) && operands[0].regno == 1) {
        // Register 1 of the byte set is cl. Flipping 0x200 changes a first opcode byte of 0xD1 to
        // 0xD3, the form that takes its count from cl.
        addrgen32(e.opcode ^ 0x200, dst);
    } else if (operands[0].imm()) {
        if (fits(operands[0].exp, 1, 1)) {
            addrgen32(e.opcode, dst);
        } else {
            // The mask clears bits 9 to 13, turning a first byte of 0xD1 into 0xC1 and 0xD0 into
            // 0xC0, the forms followed by a count byte.
            addrgen32(e.opcode & 0xC1FF, dst);
            field_immedgen(8, operands[0].exp);
        }
    } else {
        syntax();
    }
}

// clr: a move of 0 to memory, the register xored with itself.
void clear(op_size size)
{
    if (operands.size() != 1)
        return syntax();
    const operand &o = operands[0];
    // Both name tables are indexed by i, so their size order must stay the same.
    static const char *const mov[] = {"movb", "movw", "movl"}, *const xr[] = {"xorb", "xorw", "xorl"};
    int i = size == SZ_BYTE ? 0 : size == SZ_WORD ? 1 : 2;
    if (!rm(o, size))
        return syntax();
    // The two ways differ in effect: xor changes the condition flags, a move leaves them alone.
    if (o.mem()) {
        const instr *v = instlookup((std::string(mov[i]) + "IG").c_str());
        if (!v)
            aerror(size == SZ_BYTE ? "Lost movb (immed) instr" : "Lost mov (immed) instr");
        addrgen32(v->opcode, o);
        immedgen(size, exp_abs(0));
        return;
    }
    const instr *x = instlookup(xr[i]);
    if (!x)
        aerror(size == SZ_BYTE ? "Lost xorb instr" : "Lost xor instr");
    // The same register fills both fields of the address byte.
    Generate(16, ACT_NONE, x->opcode | 0x200 | two_regs(o, o));
}
}

void dyadic(const instr &e, arith_kind ak)
{
    if (operands.size() != 2)
        return syntax();
    op_size size = class_size(e.cls);
    // Bit 0x200 gives the direction, set when the register field is the destination. Test has no
    // direction, and setting the bit would turn its opcode 0x85 into 0x87, an exchange.
    std::uint32_t dbit = ak == AK_TEST ? 0 : 0x200;
    const operand &src = operands[0], &dst = operands[1];
    if (src.imm() && rm(dst, size)) {
        immediate_form(e, ak, size, src, dst);
    } else if (sized_reg(src, size) && sized_reg(dst, size) && !src.indirect && !dst.indirect) {
        Generate(16, ACT_NONE, e.opcode | dbit | two_regs(src, dst));
    } else if (sized_reg(src, size) && dst.mem()) {
        // Moves between the accumulator and an absolute address have a one-byte opcode followed
        // directly by the address. In that single byte the direction bit is 2, and it is set for a
        // store.
        if (ak == AK_MOV && src.regno == 0 && dst.kind == OK_ABS) {
            Generate(8, ACT_NONE, need(e, "A", "cannot find mov instruction").opcode | 2);
            disp32(dst.exp);
        } else {
            addrgen32(e.opcode | reg_field(src), dst);
        }
    } else if (src.mem() && sized_reg(dst, size)) {
        if (ak == AK_MOV && dst.regno == 0 && src.kind == OK_ABS) {
            Generate(8, ACT_NONE, need(e, "A", "cannot find mov instruction").opcode);
            disp32(src.exp);
        } else {
            // A load is the store's opcode with the direction bit added, as 0x89 becomes 0x8B.
            addrgen32(e.opcode | reg_field(dst) | dbit, src);
        }
    } else {
        syntax();
    }
}

void encode_arith(const instr &e)
{
    // Prefixes must precede the opcode bytes, so this comes before any form is chosen.
    sized_prefixes(e);
    op_size size = class_size(e.cls);
    const operand &a = arg(0);
    // The cases below test one before they look at a, so an instruction without operands ends as a
    // syntax error.
    bool one = operands.size() == 1;
    switch (e.cls) {
    // Arithmetic and logic share every path; the separate kinds matter only in immediate_form,
    // where arithmetic alone may shorten its immediate.
    case CLASS_ARITH_B:
    case CLASS_ARITH_W:
    case CLASS_ARITH_L: return dyadic(e, AK_ARITH);
    case CLASS_LOGIC_W:
    case CLASS_LOGIC_L: return dyadic(e, AK_LOGIC);
    case CLASS_TEST_B:
    case CLASS_TEST_W:
    case CLASS_TEST_L: return dyadic(e, AK_TEST);
    case CLASS_MUL_W:
    case CLASS_MUL_L: return multiply(e, size);
    case CLASS_SHIFT_B:
    case CLASS_SHIFT_W:
    case CLASS_SHIFT_L: return shift(e, size);
    case CLASS_INC_W:
    case CLASS_INC_L: return one && rm(a, size) ? rmongen32(e, a) : syntax();
    case CLASS_INC_B:
    case CLASS_NEG_B:
    case CLASS_NEG_W:
    case CLASS_NEG_L:
    case CLASS_MUL_B: return one_rm(one && rm(a, size), e.opcode, a);
    case CLASS_CLR_B:
    case CLASS_CLR_W:
    case CLASS_CLR_L: return clear(size);
    }
}

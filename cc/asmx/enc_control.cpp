// Jumps, loops, calls, returns and interrupts.
#include <initializer_list>

#include "actions.h"
#include "asdiag.h"
#include "enc_common.h"
#include "encode.h"
#include "options.h"
#include "sdi.h"
#include "sect.h"

namespace {
// A target that takes a jump record: a symbol, no GOT, PLT or GOTOFF keyword.
sdi_rec *jump_record(const exp_value &target, int type)
{
    std::uint16_t kind = target.modifier & RK_MASK;
    if (target.tree || kind == RK_GOT || kind == RK_PLT || kind == RK_GOTOFF)
        return nullptr;
    // A null record sends the callers to the form with a full 32-bit field.
    sdi_rec *r = shortsdi(target.sym, target.value);
    if (r)
        r->type = type;
    return r;
}

// The 32-bit PC-relative field of a long form.
void pc32(const exp_value &target)
{
    unsigned act = actreloc(target.modifier, ACT_PC32) | deferred_flag(target.tree);
    Generate(32, act, static_cast<std::uint32_t>(target.value), target.sym, target.tree);
}
}

void jmp2opgen(const instr &entry, const exp_value &target)
{
    // The record is requested only when spanopt is set, and it must exist before the two-byte form
    // is used. An entry opcode of 0xE9 then goes out as 0xEB00, the short opcode with an empty
    // displacement byte.
    if (spanopt && jump_record(target, SDI_UJMP)) {
        Generate(16, ACT_UJMP, (entry.opcode | 2) << 8);
        return;
    }
    Generate(8, ACT_NONE, entry.opcode);
    pc32(target);
}

void jmp1opgen(const instr &entry, const exp_value &target)
{
    // An opcode of 0x74 goes out as 0x7400 here, with the displacement byte left at zero.
    if (spanopt && jump_record(target, SDI_CJMP)) {
        Generate(16, ACT_CJMP, entry.opcode << 8);
        return;
    }
    // The long form keeps the condition in the low four bits: 0x74 becomes 0x0F, 0x84 and a 32-bit
    // field.
    Generate(8, ACT_NONE, 0x0F);
    Generate(8, ACT_NONE, 0x80 | (entry.opcode & 0x0F));
    pc32(target);
}

void loopgen(const instr &entry, const exp_value &target)
{
    if (sdi_rec *r = jump_record(target, SDI_LOOP)) {
        // Unlike the other jumps, a loop asks for a record even without spanopt, and then marks it
        // long.
        if (!spanopt)
            r->flags = (r->flags & ~SDI_SHORT) | SDI_LONG;
        Generate(entry.bits + (spanopt ? 8 : 72), ACT_LOOP, entry.opcode);
        return;
    }
    Generate(entry.bits, ACT_NONE, entry.opcode);
    // Loops have only a byte displacement, so the long form hops. A taken loop skips 2 bytes, over
    // the short jump, and lands on 0xE9, which goes to the target. A loop that ends falls into
    // 0xEB 0x05, which skips the five bytes of that long jump.
    for (std::uint32_t b : {0x02u, 0xEBu, 0x05u, 0xE9u})
        Generate(8, ACT_NONE, b);
    pc32(target);
}

void callgen(const instr &entry, const exp_value &target)
{
    // Calls have no short form, so no jump record is asked for.
    Generate(8, ACT_NONE, entry.opcode);
    pc32(target);
}

namespace {
bool far(const instr &e) { return e.cls == CLASS_LCALL || e.cls == CLASS_LJMP; }

// A jump or call with its one operand: a target, or (but for loops and conditional jumps)
// indirect; its prefixes come once the operand is known to be one.
void jump(const instr &e)
{
    if (operands.size() != 1)
        return syntax();
    const operand &t = operands[0];
    if (t.indirect) {
        if (e.cls == CLASS_LOOP || e.cls == CLASS_JCC)
            return syntax();
        // An indirect target is read from memory or from a 32-bit register; the IN entry supplies
        // the opcode for both.
        if (!(t.mem() || t.gen(RT_32)))
            return syntax();
        prefixes(false, false);
        addrgen32(need(e, "IN", "Cannot find deferred instr").opcode, t);
        return;
    }
    // A far jump or call has no direct form with one operand: its target needs a selector as well.
    if (t.kind != OK_ABS || far(e))
        return syntax();
    prefixes(false, false);
    switch (e.cls) {
    case CLASS_LOOP: loopgen(e, t.exp); break;
    case CLASS_JCC: jmp1opgen(e, t.exp); break;
    case CLASS_JMP: jmp2opgen(e, t.exp); break;
    default: callgen(e, t.exp); break;
    }
}

// lcall, ljmp $selector, $offset. The statements of the rest have their segment overrides first.
void far_immediate(const instr &e)
{
    prefixes(false, false);
    if (!two_immediates(e))
        return;
    // The selector is written first in the source, but the instruction stores the 32-bit offset
    // before it.
    immedgen(32, arg(1).exp);
    immedgen(16, arg(0).exp);
}

void interrupt(const instr &e)
{
    prefixes(false, false);
    const operand &a = arg(0);
    if (operands.size() != 1 || !a.imm())
        return syntax();
    if (fits(a.exp, 3, 3)) {
        Generate(8, ACT_NONE, need(e, "I", "Illegal instruction").opcode);
    } else {
        Generate(8, ACT_NONE, e.opcode);
        field_immedgen(8, a.exp);
    }
}

void ret(const instr &e)
{
    prefixes(false, false);
    std::size_t n = operands.size();
    const operand &a = arg(0);
    if (n == 0) {
        Generate(e.bits, ACT_NONE, e.opcode);
    } else if (n == 1 && a.imm()) {
        const instr *v = variant(e, "E");
        if (!v)
            return yyerror("Illegal ret");
        // The count is checked before the opcode is emitted, so one outside -32768 to 65535 leaves
        // no half-written instruction.
        if (!field_fits(16, a.exp))
            return;
        Generate(8, ACT_NONE, v->opcode);
        Generate(16, actreloc(a.exp.modifier, ACT_16) | deferred_flag(a.exp.tree),
                 static_cast<std::uint32_t>(a.exp.value), a.exp.sym, a.exp.tree);
    } else {
        syntax();
    }
}
}

void encode_control(const instr &e)
{
    switch (e.cls) {
    case CLASS_LOOP:
    case CLASS_JCC:
    case CLASS_JMP:
    case CLASS_CALL: return jump(e);
    case CLASS_LCALL:
    // One operand means an indirect far target. Every other count goes to far_immediate, which
    // also reports the wrong ones.
    case CLASS_LJMP: return operands.size() == 1 ? jump(e) : far_immediate(e);
    case CLASS_INT: return interrupt(e);
    case CLASS_RET: return ret(e);
    }
}

#include "encode.h"

#include "actions.h"
#include "instab.h"
#include "options.h"
#include "sdi.h"
#include "sect.h"

unsigned actreloc(std::uint16_t modifier, unsigned default_action)
{
    std::uint16_t kind = modifier & RK_MASK;
    if (kind != RK_REL && (modifier & 0xF0))
        return (modifier & XM_OFFSET) ? ACT_OFFSET : ACT_SEG;
    switch (kind) {
    case RK_GOT: return ACT_GOT;
    case RK_PLT: return ACT_PLT;
    case RK_GOTOFF: return ACT_GOTOFF;
    case RK_REL: return ACT_REL;
    default: return default_action;
    }
}

namespace {
// A target that takes a jump record: a symbol, no GOT, PLT or GOTOFF keyword.
sdi_rec *jump_record(const exp_value &target, int type)
{
    std::uint16_t kind = target.modifier & RK_MASK;
    if (target.tree || kind == RK_GOT || kind == RK_PLT || kind == RK_GOTOFF)
        return nullptr;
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
    if (spanopt && jump_record(target, SDI_UJMP)) {
        Generate(16, ACT_UJMP, (entry.opcode | 2) << 8);
        return;
    }
    Generate(8, ACT_NONE, entry.opcode);
    pc32(target);
}

void jmp1opgen(const instr &entry, const exp_value &target)
{
    if (spanopt && jump_record(target, SDI_CJMP)) {
        Generate(16, ACT_CJMP, entry.opcode << 8);
        return;
    }
    Generate(8, ACT_NONE, 0x0F);
    Generate(8, ACT_NONE, 0x80 | (entry.opcode & 0x0F));
    pc32(target);
}

void loopgen(const instr &entry, const exp_value &target)
{
    if (sdi_rec *r = jump_record(target, SDI_LOOP)) {
        if (!spanopt)
            r->flags = (r->flags & ~SDI_SHORT) | SDI_LONG;
        Generate(entry.bits + (spanopt ? 8 : 72), ACT_LOOP, entry.opcode);
        return;
    }
    Generate(entry.bits, ACT_NONE, entry.opcode);
    for (std::uint32_t b : {0x02u, 0xEBu, 0x05u, 0xE9u})
        Generate(8, ACT_NONE, b);
    pc32(target);
}

void callgen(const instr &entry, const exp_value &target)
{
    Generate(8, ACT_NONE, entry.opcode);
    pc32(target);
}

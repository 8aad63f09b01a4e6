/*
 * Picks the action for a value's modifier and sends each parsed instruction to the encoder of its
 * family. Internal table variants are turned away as syntax errors first; for the rest insn_start
 * is set before the family encoder runs.
 */
#include "encode.h"

#include "actions.h"
#include "enc_common.h"
#include "sect.h"
#include "sym.h"

unsigned actreloc(std::uint16_t modifier, unsigned default_action)
{
    std::uint16_t kind = modifier & RK_MASK;
    // RK_REL is 31 (0x1F), so its bit 0x10 falls inside the 0xF0 mask; without the exemption a
    // plain @REL would be taken for a <s> part. It also lets @REL win over <s> and <o>.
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
// Internal variants carry an upper-case suffix (the table's names are ASCII).
bool is_variant(const instr &e)
{
    for (const char *p = e.name; *p; ++p)
        if (*p >= 'A' && *p <= 'Z')
            return true;
    return false;
}
}

void encode(const instr &e)
{
    if (is_variant(e))
        return syntax();
    insn_start = newdot();
    switch (family_of(e.cls)) {
    case FAMILY_CONTROL: return encode_control(e);
    case FAMILY_FLOAT: return encode_float(e);
    case FAMILY_STRING: return encode_string(e);
    case FAMILY_ARITH: return encode_arith(e);
    case FAMILY_MOVE: return encode_move(e);
    case FAMILY_BITS: return encode_bits(e);
    case FAMILY_SYSTEM: return encode_system(e);
    default: return syntax();
    }
}

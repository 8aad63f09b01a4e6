#include "sdi.h"

#include "options.h"
#include "sect.h"
#include "sym.h"

namespace {
const std::uint32_t itinfo[] = {4, 4, 8, 0};  // growth of the long form, by type

// The growth of R at its current location.
std::uint32_t examine(sdi_rec &r, std::uint32_t number)
{
    if (r.flags & SDI_LONG || !(r.flags & SDI_SHORT))
        return 0;
    if (r.sym->section != number) {
        r.flags = (r.flags & ~SDI_SHORT) | SDI_LONG;
        return itinfo[r.type];
    }
    std::int64_t d = static_cast<std::int64_t>(r.sym->value) + r.offset - (static_cast<std::int64_t>(r.location) + 2);
    if (d >= -128 && d <= 127)
        return 0;
    r.flags &= ~SDI_SHORT;
    if (d < -32768 || d > 32767)
        r.flags |= SDI_LONG;
    return itinfo[r.type];
}

// One walk over a section's list; the growth it found.
std::uint32_t walk(section &s, std::uint32_t number)
{
    std::uint32_t acc = 0;
    for (sdi_rec &r : s.jumps) {
        if (r.type == SDI_LABEL) {
            r.sym->value += acc;
            r.location += acc;
        } else if (r.flags & SDI_DEFINED) {
            r.location += acc;
            acc += examine(r, number);
        } else {
            std::uint32_t g = examine(r, number);
            r.location += acc;
            acc += g;
        }
    }
    s.location += acc;
    return acc;
}
}

sdi_rec *shortsdi(symbol *sym, std::int32_t offset)
{
    section &s = sectab[cursect];
    if (!sym || !(s.attributes & SA_EXEC))
        return nullptr;
    unsigned flags = SDI_SHORT | SDI_JUMP;
    if (sym->defined()) {
        if (sym->section != cursect || offset < -32768 || offset > 32767)
            return nullptr;
        flags |= SDI_DEFINED;
    } else if (sym->section != SEC_UNDEF) {
        return nullptr;
    }
    s.has_jumps = true;
    s.jumps.push_back(sdi_rec{newdot(), sym, offset, SDI_UJMP, flags});
    return &s.jumps.back();
}

void deflab(symbol *sym)
{
    section &s = sectab[cursect];
    if (s.has_jumps)
        s.jumps.push_back(sdi_rec{newdot(), sym, 0, SDI_LABEL, SDI_LONG});
}

void fixsyms()
{
    std::uint32_t saved = cursect;
    for (std::uint32_t n = 2; n < sectab.size(); ++n) {
        if (!sectab[n].has_jumps)
            continue;
        cursect = n;
        while (walk(sectab[n], n))
            ;
    }
    cursect = saved;
}

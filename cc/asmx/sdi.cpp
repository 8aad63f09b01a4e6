/*
 * Sizes the jumps whose form depends on distance, one section at a time. In pass 1, jumps, labels
 * and movable padding are appended in source order to the section's list. fixsyms then walks each
 * list until a walk moves nothing, adding the growth so far to the locations and label values it
 * passes. Nothing is listed before a section's first jump, because only what follows a jump can
 * move.
 */
#include "sdi.h"

#include "actions.h"
#include "options.h"
#include "sect.h"
#include "sym.h"

namespace {
const std::uint32_t itinfo[] = {4, 4, 8, 0};  // growth of the long form, by jump type

// The growth of R at its current location.
std::uint32_t examine(sdi_rec &r, std::uint32_t number)
{
    // A jump grows once: after SDI_SHORT is cleared, later walks get 0 here.
    if (r.flags & SDI_LONG || !(r.flags & SDI_SHORT))
        return 0;
    if (r.sym->section != number) {
        r.flags = (r.flags & ~SDI_SHORT) | SDI_LONG;
        return itinfo[r.type];
    }
    // Counted from the end of a two-byte jump: at 100, a target of 229 gives 127 and stays short,
    // while 230 gives 128 and grows.
    std::int64_t d = static_cast<std::int64_t>(r.sym->value) + r.offset - (static_cast<std::int64_t>(r.location) + 2);
    if (d >= -128 && d <= 127)
        return 0;
    r.flags &= ~SDI_SHORT;
    if (d < -32768 || d > 32767)
        r.flags |= SDI_LONG;
    return itinfo[r.type];
}

// The padding of R at LOCATION.
std::uint32_t padding(const sdi_rec &r, std::uint32_t location)
{
    if (r.type == SDI_ALIGN)
        return align_padding(location, static_cast<std::uint32_t>(r.offset), r.test);
    std::int64_t gap = static_cast<std::int64_t>(r.sym->value) + r.offset - location;
    return gap > 0 ? static_cast<std::uint32_t>(gap) : 0;
}

// One walk over a section's list; whether anything moved.
bool walk(section &s, std::uint32_t number)
{
    std::int64_t acc = 0;
    bool moved = false;
    auto shift = [&acc](std::uint32_t &v) { v = static_cast<std::uint32_t>(v + acc); };
    for (sdi_rec &r : s.jumps) {
        if (r.type == SDI_LABEL) {
            shift(r.sym->value);
            shift(r.location);
        } else if (r.type == SDI_ALIGN || r.type == SDI_ORG) {
            shift(r.location);
            std::uint32_t pad = padding(r, r.location);
            acc += static_cast<std::int64_t>(pad) - r.pad;
            r.pad = pad;
        } else if (r.flags & SDI_DEFINED) {
            // A backward target was already shifted in this walk, so the jump is shifted before
            // measuring.
            shift(r.location);
            acc += examine(r, number);
        } else {
            // A forward target still has its value from before this walk, so the jump is measured
            // at its old location too. From 10 to a label at 138 the distance is 126; if a jump
            // between them grows by 4, the next walk sees 130.
            std::uint32_t g = examine(r, number);
            shift(r.location);
            acc += g;
        }
        moved = moved || acc != 0;
    }
    shift(s.location);
    return moved;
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
    // The pointer goes stale at the next append to the list.
    return &s.jumps.back();
}

void deflab(symbol *sym)
{
    section &s = sectab[cursect];
    if (s.has_jumps)
        s.jumps.push_back(sdi_rec{newdot(), sym, 0, SDI_LABEL, SDI_LONG});
}

bool movable_pad(int type, symbol *sym, std::uint32_t offset, std::uint32_t bytes, std::uint32_t test)
{
    section &s = sectab[cursect];
    if (!s.has_jumps || s.type == ST_NOBITS)
        return false;
    // Recorded even when BYTES is 0, since growth before it may call for padding here.
    s.jumps.push_back(sdi_rec{newdot(), sym, static_cast<std::int32_t>(offset), type, 0, bytes, test});
    Generate(0, ACT_PAD, static_cast<std::uint32_t>(s.jumps.size() - 1));
    // The record above has no bits, so Generate did not advance the location.
    s.location += bytes;
    return true;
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

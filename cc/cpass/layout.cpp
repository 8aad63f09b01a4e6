// Member layout of structs and unions.
#include "layout.h"

#include "cpass_msgs.h"
#include "err.h"
#include "errarg.h"
#include "options.h"
#include "sym.h"

namespace {
// Works for any alignment, not just powers of two, and leaves v alone when a is 0: round_up(33,
// 32) is 64.
std::uint64_t round_up(std::uint64_t v, std::uint64_t a) { return a ? (v + a - 1) / a * a : v; }

unsigned packed(unsigned a) { return Pack_align && static_cast<unsigned>(Pack_align) < a ? static_cast<unsigned>(Pack_align) : a; }

// A double, or an array (of arrays) of double: aligned on 64 bits under -xd.
bool double_aligned(Type t)
{
    while ((ty_word(t) & TF_ARY) && t >= TY_NBASE)
        t = ty_word(t, tw::elem);
    return t == TY_DOUBLE;
}

// The largest bit offset that still fits in 32 bits once shifted left to make room for the width.
constexpr std::uint64_t max_field_offset = 0xffffffffu >> sy_wshift;
}

unsigned al_struct(std::uint64_t &offset, Type t, bool field, int width)
{
    std::uint64_t size = ty_size(t);
    unsigned a = ty_align(t);
    if (!field)
        a = packed(a);
    // A bit-field stays in the current unit if it fits. With a 32-bit unit, width 3 at offset 28
    // ends at 31 and is placed there; width 6 would end at 34, so it moves to 32. Width 0 always
    // falls through, rounding the offset up and taking no room.
    if (field && width != 0 && offset % a + static_cast<std::uint64_t>(width) <= size) {
        std::uint64_t place = offset;
        offset += static_cast<std::uint64_t>(width);
        return static_cast<unsigned>(place);
    }
    offset = round_up(offset, a);
    std::uint64_t place = offset;
    offset += field ? static_cast<std::uint64_t>(width) : size;
    return static_cast<unsigned>(place);
}

void su_layout(Type t, const std::vector<Layout_member> &members)
{
    bool is_union = (ty_word(t) & TF_UNION) != 0;
    // A member of the type itself may have completed it as empty: the body's list replaces that.
    ty_word(t, tw::sue_first) = ty_word(t, tw::sue_end) = 0;
    std::uint64_t offset = 0, size = 0;
    std::uint64_t align = 8;
    bool double_mark = false;
    bool named = false;
    for (const Layout_member &m : members) {
        std::uint64_t place = 0;
        if (m.sym || m.field)
            place = al_struct(offset, m.type, m.field, m.width);
        if (dalign_flag && double_aligned(m.type)) {
            double_mark = true;
            // Moving the member also moves what follows: a double placed at 32 goes to 64 and the
            // next offset becomes 128.
            if (place % 64) {
                place = round_up(place, 64);
                offset = place + ty_size(m.type);
                if (verbose)
                    ac_werr(E_NONSTD_ALIGN_FIELD, 0, m.sym ? err_arg_get_sym(m.sym) : "");
            }
        }
        if (m.sym) {
            named = true;
            Symbol &s = sy_entry(m.sym);
            if (m.field) {
                if (place > max_field_offset)
                    ac_cerror("field offset won't fit");
                s.value = static_cast<int>(place << sy_wshift | static_cast<unsigned>(m.width));
                s.flags |= SY_BITFIELD;
            } else {
                s.value = static_cast<int>(place);
            }
            ty_mkmbr(t, m.sym);
            // Acts as a maximum when one alignment divides the other. Unnamed bit-fields do not
            // raise the alignment.
            align = round_up(align, packed(ty_align(m.type)));
        }
        // The furthest end seen so far. For a union the offset restarts at 0, so this yields its
        // largest member.
        if (offset > size)
            size = offset;
        if (is_union)
            offset = 0;
    }
    if (double_mark) {
        align = round_up(align, 64);
        if (verbose)
            ac_werr(E_NONSTD_ALIGN_STRUCT, 0);
    }
    // Tail padding: 40 bits at alignment 32 become 64.
    size = round_up(size, align);
    if (size == 0) {
        ac_uerr(E_ZERO_SIZED_STRUCT_UNION, 0);
        // After the error the type still gets a nonzero size.
        size = 32;
    } else if (!named) {
        ac_werr(E_STRUCT_UNION_HAS_NO_NAMD_MBRS, 0);
        ty_mkmbr(t, 0);
    }
    ty_e_sue(t, static_cast<unsigned>(size), static_cast<unsigned>(align), Pack_align);
}

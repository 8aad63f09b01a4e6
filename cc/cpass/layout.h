// Layout of struct and union members: offsets in bits, bit-fields in storage units of their
// type, the packing alignment (Pack_align) and the double alignment (-xd).
#pragma once
#include <cstdint>
#include <vector>

#include "types.h"

struct Layout_member {
    int sym;        // member symbol (a made-up name for an unnamed struct or union); 0 for an
                    // unnamed bit-field
    Type type;
    bool field;
    int width;      // bit-fields
};

// The offset of the next member at OFFSET (advanced past it).
unsigned al_struct(std::uint64_t &offset, Type t, bool field, int width);
// Lays out MEMBERS of the struct or union T, enters the named ones in T's member list (their
// values become offsets, or offset << 6 | width for bit-fields) and completes T.
void su_layout(Type t, const std::vector<Layout_member> &members);

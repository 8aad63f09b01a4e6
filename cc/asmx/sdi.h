// Span-dependent jumps: the records made while encoding, the sizing between the passes and
// the pass-2 forms.
#pragma once
#include <cstdint>

struct symbol;

// SDI_ALIGN and SDI_ORG are padding that follows the jumps before it: to a multiple of OFFSET
// when TEST bytes would cross it (TEST = OFFSET for .align), or up to SYM + OFFSET.
enum sdi_type { SDI_UJMP = 0, SDI_CJMP = 1, SDI_LOOP = 2, SDI_LABEL = 3, SDI_ALIGN = 4, SDI_ORG = 5 };
enum : unsigned {
    SDI_DEFINED = 1,  // the target was defined when the jump was read
    SDI_SHORT = 2,    // the short form still reaches
    SDI_JUMP = 4,
    SDI_LONG = 8      // settled in its long form
};

struct sdi_rec {
    std::uint32_t location;
    symbol *sym;
    std::int32_t offset;
    int type;
    unsigned flags;
    std::uint32_t pad = 0;   // the bytes of a padding record
    std::uint32_t test = 0;  // of an SDI_ALIGN record
};

// A record for a jump to SYM + OFFSET in the current section, or null when it takes none.
sdi_rec *shortsdi(symbol *sym, std::int32_t offset);
void deflab(symbol *sym);  // a label record, when the current section has jumps
// Padding of the current section that jumps before it may move: false when it has no jumps
// (the padding is then final). Emits the padding record and advances the location.
bool movable_pad(int type, symbol *sym, std::uint32_t offset, std::uint32_t bytes, std::uint32_t test);
void fixsyms();            // sizes every jump

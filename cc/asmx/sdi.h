// Span-dependent jumps: the records made while encoding, the sizing between the passes and
// the pass-2 forms.
#pragma once
#include <cstdint>

struct symbol;

enum sdi_type { SDI_UJMP = 0, SDI_CJMP = 1, SDI_LOOP = 2, SDI_LABEL = 3 };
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
};

// A record for a jump to SYM + OFFSET in the current section, or null when it takes none.
sdi_rec *shortsdi(symbol *sym, std::int32_t offset);
void deflab(symbol *sym);  // a label record, when the current section has jumps
void fixsyms();            // sizes every jump

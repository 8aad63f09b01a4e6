// Relocation decisions for the Intel 386.
#include "relocdec.h"

#include "options.h"
#include "symtab.h"
#include "ysupport.h"

// Decides which relocations can be settled in the section's own data: a RelPc one adds the
// distance from the field to its symbol and needs no record, unless the symbol's offset is zero.
int ySameSectReloc(int section, const yReloc &reloc)
{
    switch (reloc.kind) {
    case RelAbs:  // needs the final load address
    case RelGot:
    case RelGotPc:
    case RelPlt:
        return 0;
    case RelPc: {
        std::uint32_t value = ySym.at(static_cast<std::size_t>(reloc.symbol)).offset;
        if (value == 0)
            return 0;
        // With the symbol at 0x40 and the field at 0x10, 0x30 is added to the word already there.
        yPutAddend(section, reloc.offset, value - reloc.offset);
        return 1;
    }
    default:
        yFatal("Unexpected relocation kind (%d) in ySameSectReloc()", static_cast<int>(reloc.kind));
    }
}

int yReReferentable(std::uint32_t kind)
{
    if (kind == RelAbs)
        return 1;
    if (kind == RelPc)
        return yFragment ? 0 : 1;
    return 0;
}

void yPutAddend(int section, std::uint32_t offset, std::uint32_t value)
{
    yPutWord(section, offset, yGetWord(section, offset) + value);
}

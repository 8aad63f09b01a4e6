// The machine's decisions on relocations the object writer meets: resolved in place, made
// relative to the symbol's section, or written as they are.
#pragma once
#include <cstdint>

#include "objcode.h"

// 1 when the relocation, whose symbol is a non-global one of SECTION itself, has been resolved
// into the section's data; 0 when it must be written.
int ySameSectReloc(int section, const yReloc &reloc);
// 1 when a relocation of KIND against a defined local symbol may refer to its section instead.
int yReReferentable(std::uint32_t kind);
// Adds VALUE to the little-endian word at OFFSET of SECTION.
void yPutAddend(int section, std::uint32_t offset, std::uint32_t value);

// Pass 2 over a section's code records: actions, relocations and the packing of bits.
#pragma once
#include <cstdint>
#include <vector>

struct symbol;

enum reloc_type : unsigned { R_32 = 1, R_PC32 = 2, R_GOT32 = 3, R_PLT32 = 4, R_GOTOFF = 9, R_GOTPC = 10 };

struct reloc_rec {
    std::uint32_t section;
    std::uint32_t offset;
    symbol *sym;
    unsigned type;
    std::uint32_t line;
};
extern std::vector<reloc_rec> relocations;  // in the order they were made

// The bytes of section NUMBER (its size), made from its records.
std::vector<unsigned char> codout(std::uint32_t number);
// A stab section's entries (the header first) and the contents of its string section.
struct stab_data {
    std::vector<unsigned char> entries;
    std::vector<unsigned char> strings;
};
stab_data emit_stab(std::uint32_t number);
// Gives ".bss" storage to every .comm symbol that became local.
void alloc_lcomm();

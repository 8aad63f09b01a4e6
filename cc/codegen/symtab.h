// quarn's symbol table: one record per name, numbered in order of first mention.
#pragma once
#include <cstdint>
#include <vector>

enum : std::uint32_t { SymNone = 0, SymEntry = 1, SymLabel = 2, SymSegment = 3 };
enum : std::uint32_t {
    SymGlobal = 0x01, SymLocal = 0x02, SymDefined = 0x04, SymReferenced = 0x08, SymWordR = 0x10, SymRreloc = 0x20
};

struct ySymbol {
    std::uint32_t name = 0;       // string-pool offset
    std::uint32_t kind = SymNone;
    std::int32_t index = -1;      // entry, label or segment number
    std::int32_t aux = -1;
    std::uint32_t offset = 0;     // within its section
    std::uint32_t section = 0;
    std::int32_t object_index = -1;
    std::uint32_t flags = 0;
};

extern std::vector<ySymbol> ySym;

// A new anonymous local label ".", which no look-up finds.
int yAddDotSym();

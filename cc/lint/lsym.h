// Lint's symbols: the entries of the symbol table in the lint configuration, the external
// names, typedefs and enum members by name, and the extension records.
#pragma once
#include <vector>

#include "sym.h"
#include "trees.h"

// Lint flag word of a symbol.
constexpr unsigned SL_LIBRARY = 0x01, SL_EXT = 0x02, SL_OTHER_FILE = 0x08, SL_VALUE_USED = 0x40,
                   SL_VALUE_IGNORED = 0x80, SL_PRINTFLIKE = 0x100, SL_SCANFLIKE = 0x200,
                   SL_NO_VALUE = 0x400, SL_RETURNS = 0x800, SL_LOOSE = 0x1000,
                   SL_DUPLICATE = 0x1000000, SL_ANNOT_COUNT = 0x4000000, SL_ANNOT_BYTE = 0x8000000,
                   SL_USE_COORD = 0x40000000;
// Front-end flag word bits that lint files carry.
constexpr unsigned SF_DEFINED = 0x100, SF_TENTATIVE = 0x200, SF_USED = 0x8000, SF_USED2 = 0x4000;
// Classes of lint files.
constexpr unsigned char LC_EXTERN = 20, LC_LOCAL = 22, LC_TYPEDEF = 23, LC_STRMBR = 30,
                        LC_OLD_TAG = 31, LC_UNIONMBR = 32, LC_ENUMCONST = 34, LC_TAG = 35;

struct Esy {
    Lint_coord coord[3]{};  // [2]: the use coordinate
    int annot_count = 0;
    int annot_byte = 0;
};

void lsym_reset();
int new_sy(const char *name);  // NAME interned; a cleared entry
int find_extname(const char *name, bool create);
Esy &esy_getel_exp(int sym);   // made on demand (lint flag SL_EXT)
// Slot flags of the extension record's coordinates.
constexpr unsigned SL_COORD_1 = 0x10000000, SL_COORD_2 = 0x20000000;
// Fills the coordinate slot of FLAG (SL_COORD_1, SL_COORD_2 or SL_USE_COORD) unless SYM has
// the flag already, and sets the flag.
void esy_coord_set(int sym, unsigned flag, const Lint_coord &coord);
const Esy *esy_find(int sym);
int lsym_count();              // entries in use, entry 0 included
// Same-named typedefs and enum members, in the order they were made.
std::vector<int> &lsym_typedefs(const char *name);
std::vector<int> &lsym_enum_members(const char *name);

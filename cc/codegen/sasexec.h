// The executor of the assembler subset: section states, segments opened by labels, data
// initialisers, symbol attributes, stabs, idents, init and fini calls and the end list.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sdcell.h"

// A stab field: plus symbol, minus symbol (-1: none) and a constant.
struct yStabField {
    int plus = -1, minus = -1;
    std::uint32_t value = 0;
};
struct yStabEntry {
    std::uint32_t kind = 0;  // 1 .stabn, 2 .stabs, 3 .xstabs
    std::uint32_t section = 0, section_length = 0;  // .xstabs: the stab section's name
    std::int32_t string = -1;                       // pool offset; -1 for .stabn
    std::uint32_t length = 0;                       // with the NUL; 0 for .stabn
    yStabField field[4];                            // type, other, desc, value
};
extern std::vector<yStabEntry> yStab;

extern std::vector<int> yInitCall, yFiniCall;  // entries called from .init and .fini
extern std::string yIdent;                     // the .ident strings, each with its NUL
extern std::uint32_t yFile, yFilen;            // the last .file name: pool offset, length with NUL

// Executes the statement at ROOT of CELLS; false when it is rejected.
bool ySegExecute(const Sd_cell *cells, int root);
void ySasInit();
// Closes every open segment and makes .text current.
void ySideDoorShutdown();
// The .weak and = lines at the end of the assembly text.
void yEmitEndGuck(FILE *out);
// False only when the end list both declares SYMBOL weak and equates it.
bool notWeak(int symbol);
// log2 of the largest power of two dividing N; 0 for 0 and odd N.
int yQuarnAlign(std::uint32_t n);
void ySasRefresh();

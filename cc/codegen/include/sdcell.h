// One cell of a queued side-door record: an operator and two operands (cell indices of the
// operands, or a value, a symbol or a string-pool offset for leaves).
#pragma once
#include <cstdint>

struct Sd_cell {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t op = 0;
};

// Node codes of the cells: directives, operators and leaves.
namespace sdnode {
enum : std::uint32_t {
    ALIGN = 0, ASCII = 1, BYTE = 2, CALL = 3, COMM = 4, FILE_ = 6, GLOBAL = 7, HALF = 8, IDENT = 9,
    LOCAL = 10, LONG = 11, NOP = 12, POPSECTION = 13, PUSHSECTION = 14, SECTION = 16, SEG = 17,
    SIZE = 19, SKIP = 20, STABN = 21, STABS = 22, TYPE = 23, WEAK = 24, WORD = 25, XSTABS = 26,
    ADRDIFF = 37, COMMA = 38, EQU = 40, LABELDEF = 44, NAME = 47, NUMBER = 48, PLTPTR = 49, PTR = 50,
    STRING = 51, RELPTR = 52
};
}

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
    ALIGN = 0, ASCII = 1, BYTE = 2, CALL = 3, COMM = 4, DOUBLE = 5, FILE_ = 6, GLOBAL = 7, HALF = 8, IDENT = 9,
    LOCAL = 10, LONG = 11, NOP = 12, POPSECTION = 13, PUSHSECTION = 14, QUAD = 15, SECTION = 16, SEG = 17,
    SINGLE = 18, SIZE = 19, SKIP = 20, STABN = 21, STABS = 22, TYPE = 23, WEAK = 24, WORD = 25, XSTABS = 26,
    // directives the parser rewrites; their codes keep a name
    SAS_BSS = 27, SAS_COMM = 28, SAS_PREVIOUS = 29, SAS_DATA = 30, SAS_DATA1 = 31, SAS_RODATA = 32, SAS_GLOBL = 33,
    SAS_SET = 34, SAS_VALUE = 35, SAS_ZERO = 36,
    ADRDIFF = 37, COMMA = 38, EMPTY = 39, EQU = 40, ERROR = 41, FLOAT = 42, HALFLONGFLOAT = 43, LABELDEF = 44,
    LABELEDSTMT = 45, LONGFLOAT = 46, NAME = 47, NUMBER = 48, PLTPTR = 49, PTR = 50, STRING = 51, RELPTR = 52,
    NODE_OPS = 53
};
}

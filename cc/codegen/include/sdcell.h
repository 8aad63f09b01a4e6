// One cell of a queued side-door record: an operator and two operands (cell indices of the
// operands, or a value, a symbol or a string-pool offset for leaves).
#pragma once
#include <cstdint>

struct Sd_cell {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t op = 0;
};

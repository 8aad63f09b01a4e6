// Floating and packed-decimal constants of .float, .double, .ext and .bcd, and the <h>/<l>
// halves of a single-precision constant.
#pragma once
#include <cstdint>
#include <string>

enum flt_kind { FK_FLOAT, FK_DOUBLE, FK_EXT, FK_BCD };

// The constant as 16-bit words, least significant first (2, 4, 5 or 5 of them).
struct flt_value {
    std::uint16_t words[5];
    int count;
};

// False when TEXT is no constant of its kind.
bool conv287(flt_kind kind, const std::string &text, flt_value &out);
// The IEEE single-precision encoding of TEXT (false when it is no number).
bool single_encoding(const std::string &text, std::uint32_t &out);

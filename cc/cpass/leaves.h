// Tree leaves of constants and string literals (stand-in until the tree builders: an integer
// constant is an int ICON of its 64-bit value, a character constant an int ICON of its value,
// a floating constant a double FCON, a string a STRING leaf).
#pragma once
#include <cstddef>
#include <cstdint>

struct ND1;

ND1 *tr_int_const(const char *text, std::size_t length);
ND1 *tr_fcon(const char *text, std::size_t length);
ND1 *tr_ccon(std::int64_t value, std::size_t count, bool wide);
// BYTES holds LENGTH bytes, the terminating character included.
ND1 *tr_string(const char *bytes, std::size_t length, bool wide);

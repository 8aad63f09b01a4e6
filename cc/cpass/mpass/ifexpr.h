// The constant expressions of #if and #elif, evaluated on 32-bit words.
#pragma once
#include <cstdint>

struct tk_token;

// A value: the 32-bit word and whether it is unsigned.
struct xp_word {
    std::uint32_t v = 0;
    bool uns = false;
};

// Expands OPERANDS in #if context (the list is consumed), drops white space and evaluates the
// rest. An empty result is error 200; syntax errors end the evaluation. Both give 1.
std::uint32_t xp_value(tk_token *operands);
// Evaluates an expanded LIST (white space is skipped; the list is not freed).
std::uint32_t xp_eval(const tk_token *list);

// The value of an integer number token (warnings 197, 119).
xp_word xp_number(const tk_token *t);
// The value of a character constant token, wide or not (187-196, 118).
xp_word xp_charconst(const tk_token *t);

// Escape sequences of character constants and string literals, shared by the #if evaluator and
// the lexer of the front end, which differ in the rules below and in how they report.
#pragma once
#include <cstdint>

struct Escape_rules {
    std::uint32_t alert;      // the value of \a
    bool warn_alert;          // \a draws warning 189
    bool warn_hex;            // \x draws warning 190
    bool warn_no_hex_digits;  // \x without digits draws warning 191
    void (*warn)(int n, unsigned arg);
};

// The escape after the backslash at P (P < END); advances P. The value is not cut to a byte.
std::uint32_t tk_escape(const char *&p, const char *end, const Escape_rules &rules);
int tk_hexval(char c);  // -1 for a character that is no hexadecimal digit

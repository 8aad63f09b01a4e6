// Escape sequences.
#include "escape.h"

#include <cctype>

#include "cpass_msgs.h"

// Decodes one escape sequence for callers whose differences come in through Escape_rules.
// tk_escape starts behind the backslash, moves P past what it uses and reports through the warn
// callback. tk_hexval doubles as the digit test, and its unsigned char step keeps the ctype calls
// defined for negative char values.
int tk_hexval(char c)
{
    unsigned char u = static_cast<unsigned char>(c);
    if (!std::isxdigit(u))
        return -1;
    return std::isdigit(u) ? u - '0' : std::tolower(u) - 'a' + 10;
}

std::uint32_t tk_escape(const char *&p, const char *end, const Escape_rules &rules)
{
    char c = *p++;
    switch (c) {
    case 'a':
        if (rules.warn_alert)
            rules.warn(E_ESC_A_IS_ANSI_ALERT, 0);
        return rules.alert;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case '\\': case '\'': case '"': case '?': return static_cast<unsigned char>(c);
    case 'x': {
        if (rules.warn_hex)
            rules.warn(E_ESC_X_IS_ANSI_HEX_ESCAPE, 0);
        std::uint32_t v = 0;
        bool any = false, warned = false;
        for (; p < end && tk_hexval(*p) >= 0; ++p) {
            // Once v exceeds 28 bits the next shift loses its top digit; this is reported once per
            // escape. \x41 gives 4, then 4 * 16 + 1 = 65.
            if (v > 0x0FFFFFFFu && !warned) {
                rules.warn(E_OVERFLOW_IN_HEX_ESCAPE, 0);
                warned = true;
            }
            v = (v << 4) | static_cast<std::uint32_t>(tk_hexval(*p));
            any = true;
        }
        if (!any) {
            if (rules.warn_no_hex_digits)
                rules.warn(E_NO_HEX_DIGITS_AFTER_ESCAPE_X, 0);
            return 'x';
        }
        return v;
    }
    default:
        break;
    }
    if (c >= '0' && c <= '7') {
        std::uint32_t v = static_cast<std::uint32_t>(c - '0');
        // Takes at most three octal digits: \101 gives 1, 8, 65, and in \1012 the 2 is left for
        // the caller.
        for (int i = 1; i < 3 && p < end && *p >= '0' && *p <= '7'; ++i)
            v = v * 8 + static_cast<std::uint32_t>(*p++ - '0');
        return v;
    }
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 128 && std::isprint(u))
        rules.warn(E_DUBIOUS_ESCAPE_CHAR, u);
    else
        rules.warn(E_DUBIOUS_ESCAPE_UNPRINTABLE, u);
    return u;
}

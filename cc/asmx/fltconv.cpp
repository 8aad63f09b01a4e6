/*
 * Turns the text of floating and packed-decimal constants into their stored bits. conv287 lets the
 * C library parse the text and cuts the result into 16-bit words, or packs decimal digits itself;
 * single_encoding builds a single-precision pattern by hand. Text that is not consumed to its end
 * is refused.
 */
#include "fltconv.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
template <class T> void to_words(T value, int count, flt_value &out)
{
    unsigned char bytes[sizeof(T)] = {};
    std::memcpy(bytes, &value, sizeof(T));
    out.count = count;
    // Joins byte pairs low byte first; for FK_EXT only the first 10 bytes of the long double are
    // used, leaving out its padding.
    for (int i = 0; i < count; ++i)
        out.words[i] = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

bool bcd(const std::string &text, flt_value &out)
{
    constexpr std::size_t digits = 20;
    if (text.empty() || text.size() > digits)
        return false;
    out = flt_value{{0, 0, 0, 0, 0}, 5};
    std::size_t n = 0;
    for (auto it = text.rbegin(); it != text.rend(); ++it, ++n) {
        if (*it < '0' || *it > '9')
            return false;
        // Digits are taken from the last one, four to a word: "12345" gives 0x2345, then 0x0001.
        out.words[n / 4] |= static_cast<std::uint16_t>((*it - '0') << (4 * (n % 4)));
    }
    return true;
}
}

bool conv287(flt_kind kind, const std::string &text, flt_value &out)
{
    if (kind == FK_BCD)
        return bcd(text, out);
    const char *begin = text.c_str();
    char *end = nullptr;
    if (kind == FK_EXT) {
        long double v = std::strtold(begin, &end);
        if (end == begin || *end)
            return false;
        to_words(v, 5, out);
        return true;
    }
    double v = std::strtod(begin, &end);
    if (end == begin || *end)
        return false;
    if (kind == FK_FLOAT)
        to_words(static_cast<float>(v), 2, out);
    else
        to_words(v, 4, out);
    return true;
}

bool single_encoding(const std::string &text, std::uint32_t &out)
{
    const char *begin = text.c_str();
    char *end = nullptr;
    double x = std::strtod(begin, &end);
    if (end == begin || *end)
        return false;
    // Zero has no logarithm, so it is handled first; -0 gives 0 as well.
    if (x == 0) {
        out = 0;
        return true;
    }
    std::uint32_t sign = x < 0 ? 0x80000000u : 0;
    x = std::fabs(x);
    int e = static_cast<int>(std::floor(std::log2(x)));
    double fraction = x / std::ldexp(1.0, e) - 1.0;
    // For 6.5 the exponent is 2 and the fraction 0.625, so 129 << 23 joined with 0x500000 gives
    // 0x40D00000. Fraction bits beyond 23 are cut off, not rounded.
    out = sign | (static_cast<std::uint32_t>(e + 127) & 0xFF) << 23 |
          (static_cast<std::uint32_t>(fraction * (1 << 23)) & 0x7FFFFF);
    return true;
}

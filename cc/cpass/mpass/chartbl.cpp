// The character class table and the multibyte helpers of -csi scans.
#include <clocale>
#include <cstring>
#include <cwchar>
#include <locale.h>

#include "token.h"

// Fills a 256-entry table of class bits, indexed by unsigned byte, and measures multibyte
// characters. tk_fill_chtypes must run before the table is read. tk_mblen works under whatever
// locale the calling thread has, so its calls belong between tk_mb_begin and tk_mb_end.
unsigned char tk_chtypes[256];

void setchtypes(const char *characters, unsigned char bits)
{
    for (const char *p = characters; *p; ++p)
        tk_chtypes[static_cast<unsigned char>(*p)] |= bits;
}

void tk_fill_chtypes()
{
    std::memset(tk_chtypes, 0, sizeof tk_chtypes);
    setchtypes("+-", ch_sign);
    setchtypes(" \t\f\v", ch_white);
    setchtypes("01234567", 0xF1);
    setchtypes("89", 0xE1);
    setchtypes("abcdefABCDEF", 0xA1);
    setchtypes("luLU", 0x85);
    setchtypes("ghijkmnopqrstvwxyzGHIJKMNOPQRSTVWXYZ", 0x81);
    setchtypes(".", ch_number);
    setchtypes("_", ch_ident);
}

namespace {
locale_t user_locale = nullptr;
locale_t saved_locale = nullptr;
int mb_depth = 0;
}

void tk_mb_begin()
{
    // Pairs may nest. The outermost one switches the locale, so an inner pair cannot overwrite
    // saved_locale.
    if (mb_depth++)
        return;
    if (!user_locale) {
        user_locale = newlocale(LC_CTYPE_MASK, "", nullptr);
        if (!user_locale)
            user_locale = newlocale(LC_CTYPE_MASK, "C", nullptr);
    }
    saved_locale = uselocale(user_locale);
}

void tk_mb_end()
{
    if (mb_depth == 0 || --mb_depth)
        return;
    uselocale(saved_locale ? saved_locale : LC_GLOBAL_LOCALE);
}

std::size_t tk_mblen(const char *p, const char *end, bool *invalid)
{
    if (static_cast<unsigned char>(*p) < 0x80)
        return 1;
    std::mbstate_t st{};
    std::size_t n = std::mbrlen(p, static_cast<std::size_t>(end - p), &st);
    // A sequence that is invalid, cut off by END or null counts as one byte, so a scan adding the
    // result still advances.
    if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2) || n == 0) {
        if (invalid)
            *invalid = true;
        return 1;
    }
    return n;
}

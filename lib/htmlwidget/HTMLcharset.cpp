// Character-set rules: two-byte walking, compound text and mixed measuring.
#include "HTMLcharset.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Applies the rules of a numeric character-set code to text in which bytes of 160 and more belong
// to that set. A table supplies the tag and escape of each known code, and the wide bit of the
// code decides whether high bytes are taken in pairs. Boundary adjustment, compound text
// conversion and measuring work independently and share no mutable state. Bytes are compared as
// unsigned, since a plain char may be signed and would make high bytes negative.
bool is_high(char c) { return static_cast<unsigned char>(c) >= 160; }

struct Charset {
    int code;
    const char *tag;
    const char *designation;  // before the first high byte in compound text, or null
};

const Charset charsets[] = {
    {1, "ISO8859-1", "\033-A"},        {2, "ISO8859-2", "\033-B"},
    {3, "ISO8859-3", "\033-C"},        {4, "ISO8859-4", "\033-D"},
    {5, "ISO8859-5", "\033-L"},        {7, "ISO8859-7", "\033-F"},
    {8, "ISO8859-8", "\033-H"},        {9, "ISO8859-9", "\033-M"},
    {65, "KOI-1", nullptr},            {129, "GB2312.1980-0", "\033$)A"},
    {130, "JISX0208.1983-0", "\033$)B"}, {131, "KSC5601.1987-0", "\033$)C"},
    {193, "BIG5-0", nullptr},          {194, "GB2312.1980-0", nullptr},
};

const Charset *find_charset(int code) {
    for (const Charset &c : charsets)
        if (c.code == code)
            return &c;
    return nullptr;
}

// Walks two-byte text up to position; returns the start of the character holding it.
int character_start(const char *text, int length, int position) {
    // A byte alone does not show which half of a pair it is, so the walk has to start at 0. With
    // one low byte, a high pair and position 2, it reaches 1, sees that 1 + 2 passes 2, and
    // returns 1.
    int i = 0;
    while (i < position && i < length) {
        int step = is_high(text[i]) ? 2 : 1;
        if (i + step > position)
            break;
        i += step;
    }
    return i;
}

// The bytes of a high run as 16-bit characters, top bits cleared for fonts of 7-bit rows.
std::vector<XChar2b> wide_characters(XFontStruct *wcfont, const char *run, int length) {
    const bool keep_top = wcfont->max_char_or_byte2 > 127;
    std::vector<XChar2b> chars;
    // An odd last byte has no partner and yields no character.
    for (int i = 0; i + 1 < length; i += 2) {
        auto b1 = static_cast<unsigned char>(run[i]), b2 = static_cast<unsigned char>(run[i + 1]);
        if (!keep_top) {
            b1 &= 0x7f;
            b2 &= 0x7f;
        }
        chars.push_back(XChar2b{b1, b2});
    }
    return chars;
}

}  // namespace

extern "C" {

int HTMLCharsetIsWide(int code) { return (code & HTML_CHARSET_WIDE_BIT) != 0; }

const char *HTMLCharsetTag(int code) {
    const Charset *c = find_charset(code);
    return c != nullptr ? c->tag : "ISO8859-1";
}

void HTMLCharsetStartBound(int code, const char *text, int length, int *position) {
    if (!HTMLCharsetIsWide(code) || text == nullptr || *position < 0)
        return;
    *position = character_start(text, length, *position);
}

void HTMLCharsetEndBound(int code, const char *text, int length, int *position) {
    if (!HTMLCharsetIsWide(code) || text == nullptr || *position < 0)
        return;
    int p = *position;
    // Only a position that is itself a character start can hold a first byte; a second byte walks
    // back to the position before it and stays put.
    if (p < length && character_start(text, length, p) == p && is_high(text[p]))
        *position = p + 1;
}

char *HTMLCharsetToCompoundText(int code, char *text) {
    if (text == nullptr)
        return nullptr;
    std::string out(text);
    std::free(text);
    const Charset *c = find_charset(code);
    if (c != nullptr && c->designation != nullptr) {
        for (size_t i = 0; i < out.size(); ++i)
            if (is_high(out[i])) {
                // One designation is enough: it stays in force for the high bytes that follow, and
                // text without high bytes gets none.
                out.insert(i, c->designation);
                break;
            }
    }
    // Allocated with malloc so that C callers can free it; the argument is already gone if this
    // fails and null is returned.
    char *result = static_cast<char *>(std::malloc(out.size() + 1));
    if (result != nullptr)
        std::memcpy(result, out.c_str(), out.size() + 1);
    return result;
}

int HTMLCharsetTextWidth(int code, XFontStruct *font, XFontStruct *wcfont, const char *text,
                         int length) {
    if (text == nullptr || length <= 0 || font == nullptr)
        return 0;
    if (!HTMLCharsetIsWide(code) || wcfont == nullptr)
        return XTextWidth(font, text, length);
    int width = 0;
    for (int i = 0; i < length;) {
        const bool high = is_high(text[i]);
        int j = i;
        while (j < length && is_high(text[j]) == high)
            ++j;
        if (high) {
            std::vector<XChar2b> chars = wide_characters(wcfont, text + i, j - i);
            width += XTextWidth16(wcfont, chars.data(), static_cast<int>(chars.size()));
            if ((j - i) % 2 != 0)  // a lone first byte ends the text
                break;
        } else {
            width += XTextWidth(font, text + i, j - i);
        }
        i = j;
    }
    return width;
}

}  // extern "C"

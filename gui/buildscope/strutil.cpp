/*
 * Quotes, hashes, converts, shortens and measures C strings for the build GUI. Code that must not
 * split a multibyte character steps through the text with mblen and so depends on the LC_CTYPE
 * locale; the rest of the scans work byte by byte. Results that need new storage come from malloc
 * or strdup, while quoting writes into the caller's buffer and trimming edits its argument. The
 * functions share no data of their own.
 */
#include "strutil.h"

#include <libintl.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
// Bytes of the character at P (1 for a byte that starts none).
std::size_t char_len(const char *p)
{
    // mblen gives -1 for an invalid sequence; counting that as 1 keeps the caller's loop moving.
    int n = std::mblen(p, MB_CUR_MAX);
    return n > 1 ? static_cast<std::size_t>(n) : 1;
}
}  // namespace

void quoteStringDblQuote(const char *src, char *dst)
{
    while (*src) {
        std::size_t n = char_len(src);
        if (n == 1 && *src == '"')
            *dst++ = '\\';
        std::memcpy(dst, src, n);
        dst += n;
        src += n;
    }
    *dst = '\0';
}

int strhash(const char *text)
{
    int h = 0;
    for (; *text; ++text)
        h += static_cast<signed char>(*text);
    // Order does not matter: "ab" and "ba" both give 97 + 98 = 195.
    return h;
}

char *mbsfromwcs(const wchar_t *wide)
{
    // With a null target wcstombs only measures; -1 means a character the locale cannot express.
    std::size_t n = std::wcstombs(nullptr, wide, 0);
    if (n == static_cast<std::size_t>(-1))
        return nullptr;
    char *out = static_cast<char *>(std::malloc(n + 1));
    std::wcstombs(out, wide, n + 1);
    return out;
}

char *basenameFirstOrder(const char *path)
{
    if (!path)
        return nullptr;
    const char *slash = std::strrchr(path, '/');
    if (!slash)
        return nullptr;
    if (slash[1] == '\0')
        return std::strcmp(path, "/") == 0 ? ::strdup("/") : nullptr;
    // For "/etc" the only slash is the first byte, so the directory is "/" and not an empty
    // string.
    std::string dir = slash == path ? "/" : std::string(path, static_cast<std::size_t>(slash - path));
    const char *format = dgettext("buildscope", "%s in %s");
    std::size_t size = std::strlen(format) + std::strlen(slash + 1) + dir.size() + 1;
    char *out = static_cast<char *>(std::malloc(size));
    std::snprintf(out, size, format, slash + 1, dir.c_str());
    return out;
}

char *HTMLtoText(const char *html)
{
    if (!html)
        return nullptr;
    static const std::pair<const char *, char> entities[] = {{"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
    std::string out;
    for (const char *p = html; *p;) {
        bool decoded = false;
        for (const auto &[name, c] : entities)
            if (std::strncmp(p, name, std::strlen(name)) == 0) {
                out += c;
                p += std::strlen(name);
                decoded = true;
                break;
            }
        // Decoded characters are not scanned again: "&amp;lt;" becomes "&lt;", not "<".
        if (!decoded)
            out += *p++;
    }
    return ::strdup(out.c_str());
}

int mbstrlen(const char *text)
{
    if (!text)
        return 0;
    int count = 0;
    for (const char *p = text; *p; ++count) {
        int n = std::mblen(p, MB_CUR_MAX);
        if (n <= 0)
            return count + static_cast<int>(std::strlen(p));
        p += n;
    }
    return count;
}

char *removeWhitespace(char *text)
{
    while (*text && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (!*text)
        return nullptr;
    char *end = text + std::strlen(text);
    while (end > text && std::isspace(static_cast<unsigned char>(end[-1])))
        --end;
    *end = '\0';
    return text;
}

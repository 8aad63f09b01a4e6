// Comma lists and textarea values of the HTML widget's forms.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HTMLform.h"

namespace {

// Copies with malloc so that C callers can release the result with free. Running out of memory
// ends the process, so a returned pointer is never null.
char *to_c(const std::string &s)
{
    char *p = static_cast<char *>(std::malloc(s.size() + 1));
    if (p == nullptr) {
        std::fputs("malloc failed: cannot allocate form text\n", stderr);
        std::exit(1);
    }
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// '"' becomes '\'', and the bytes of special precede a backslash.
std::string escape(const char *text, const char *special)
{
    std::string out;
    for (const char *p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        // A double quote is lost for good: reading the list back gives a single quote in its
        // place.
        if (*p == '"') {
            out += '\'';
            continue;
        }
        if (std::strchr(special, *p) != nullptr)
            out += '\\';
        out += *p;
    }
    return out;
}

}  // namespace

extern "C" {

// Items a"b and c,d give a'b,c\,d. A null item counts as empty. A single empty item gives an empty
// string, which ParseCommaList reads as no items.
char *ComposeCommaList(char **items, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += ',';
        out += escape(items[i], "',\\");
    }
    return to_c(out);
}

char **ParseCommaList(const char *list, int *count)
{
    std::vector<std::string> items;
    if (list != nullptr && *list != '\0') {
        items.emplace_back();
        for (const char *p = list; *p != '\0'; ++p) {
            // A backslash takes the next byte literally, so an escaped comma does not split. A
            // lone backslash at the end is kept as it is.
            if (*p == '\\' && p[1] != '\0')
                items.back() += *++p;
            else if (*p == ',')
                items.emplace_back();
            else
                items.back() += *p;
        }
    }
    *count = static_cast<int>(items.size());
    // The extra zeroed slot leaves a null pointer after the last item, so even an empty list gives
    // an array to free.
    auto **out = static_cast<char **>(std::calloc(items.size() + 1, sizeof(char *)));
    for (size_t i = 0; out != nullptr && i < items.size(); ++i)
        out[i] = to_c(items[i]);
    return out;
}

void FreeCommaList(char **items, int count)
{
    if (items == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        std::free(items[i]);
    std::free(items);
}

// Commas stay plain here, since the text is a single value and not a list.
char *HTMLEscapeTextarea(const char *text) { return to_c(escape(text, "'\\")); }

char *HTMLUnescapeTextarea(const char *value)
{
    std::string out;
    for (const char *p = value != nullptr ? value : ""; *p != '\0'; ++p) {
        // Dropping the backslash and copying what follows undoes both escapes, \' and \\.
        if (*p == '\\' && p[1] != '\0')
            ++p;
        out += *p;
    }
    return to_c(out);
}

}  // extern "C"

/*
 * Looks up the library's messages and formats them with printf-style arguments.
 */
#include "mgui_text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "msgcat.h"

const char *mgui_text(mgui_name number)
{
    static Wsk_catalogue catalogue;
    static bool opened = false;
    // The catalogue is opened on first use and not tried again; later calls reuse it.
    if (!opened) {
        catalogue.open(mgui_catalogue_name);
        opened = true;
    }
    return catalogue.text(1, number, mgui_default(number));
}

// The arguments must match the conversions of the catalogue text, translations included.
std::string mgui_format(mgui_name number, ...)
{
    const char *format = mgui_text(number);
    va_list args, again;
    va_start(args, number);
    // Measuring uses up args, so the real formatting needs its own copy. A failed measurement
    // leaves a one-byte buffer and an empty result.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::vector<char> out(n > 0 ? n + 1 : 1);
    std::vsnprintf(out.data(), out.size(), format, again);
    va_end(again);
    return out.data();
}

/*
 * Measures the formatted text with a first vsnprintf pass, then writes it from the copied argument
 * list with a second.
 */
#include "ks_text.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

std::string ks_printf(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    va_copy(again, ap);
    std::vector<char> text(std::vsnprintf(nullptr, 0, fmt, ap) + 1);
    va_end(ap);
    std::vsnprintf(text.data(), text.size(), fmt, again);
    va_end(again);
    return text.data();
}

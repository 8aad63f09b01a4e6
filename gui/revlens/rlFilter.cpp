/*
 * Matches names against shell patterns by turning each pattern into an anchored basic regular
 * expression and running it through regcomp() and regexec().
 */
#include "rlFilter.h"

#include <regex.h>
#include <sstream>

namespace {
// The anchored basic regular expression of a shell pattern.
std::string expression_of(const std::string &pattern)
{
    // For example "*.c" becomes "^.*\.c$", which takes "main.c" but not "main.cc".
    std::string re = "^";
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        switch (c) {
        case '$':
        case '.':
        case '^': re += '\\'; re += c; break;
        case '*': re += ".*"; break;
        case '?': re += '.'; break;
        case '[':
            re += c;
            // In "[^a-z]" the caret negates the set, so it is copied bare here; the case above
            // would escape it.
            if (i + 1 < pattern.size() && pattern[i + 1] == '^')
                re += pattern[++i];
            break;
        case '\\':
            re += c;
            if (i + 1 < pattern.size())
                re += pattern[++i];
            break;
        default: re += c; break;
        }
    }
    return re + "$";
}
}  // namespace

int sh_match(const std::string &pattern, const std::string &name)
{
    regex_t re;
    if (regcomp(&re, expression_of(pattern).c_str(), REG_NOSUB) != 0)
        return 0;
    const int result = regexec(&re, name.c_str(), 0, nullptr, 0) == 0 ? 1 : 0;
    regfree(&re);
    return result;
}

int full_filter_match(const std::string &text, const std::string &name)
{
    std::istringstream in(text);
    bool any = false;
    for (std::string pattern; in >> pattern;) {
        any = true;
        if (sh_match(pattern, name))
            return 1;
    }
    // Text made of blanks alone yields no word and is tried whole as one pattern.
    return any ? 0 : sh_match(text, name);
}

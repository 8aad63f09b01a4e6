/*
 * Expands a leading tilde and then variables in one left-to-right pass, copying other text
 * unchanged. Inserted values are not scanned again, so a "$" inside a home directory or a
 * variable's value stays literal.
 */
#include "rlExpand.h"

#include <cctype>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {
// The casts matter: the <cctype> functions are undefined for negative char values.
bool name_char(char c, bool first) { return c == '_' || std::isalpha(static_cast<unsigned char>(c)) || (!first && std::isdigit(static_cast<unsigned char>(c))); }

std::string home_of(const std::string &user, bool &found)
{
    found = true;
    // A bare "~" prefers HOME and falls back to the password entry of the real user id.
    if (user.empty()) {
        if (const char *home = std::getenv("HOME"))
            return home;
    }
    const passwd *pw = user.empty() ? getpwuid(getuid()) : getpwnam(user.c_str());
    if (pw && pw->pw_dir)
        return pw->pw_dir;
    found = false;
    return "";
}

std::string value_of(const std::string &name)
{
    const char *v = std::getenv(name.c_str());
    return v ? v : "";
}
}  // namespace

std::string expand_word(const std::string &text)
{
    std::string out;
    std::size_t i = 0;
    if (!text.empty() && text[0] == '~') {
        const std::size_t end = text.find('/');
        const std::string user = text.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        bool found = false;
        const std::string home = home_of(user, found);
        if (found) {
            out = home;
            i = end == std::string::npos ? text.size() : end;
        }
    }
    while (i < text.size()) {
        const char c = text[i];
        if (c != '$' || i + 1 >= text.size()) {
            out += c;
            ++i;
            continue;
        }
        if (text[i + 1] == '{') {
            const std::size_t close = text.find('}', i + 2);
            const std::string name = close == std::string::npos ? "" : text.substr(i + 2, close - i - 2);
            bool valid = !name.empty() && name_char(name[0], true);
            for (char n : name)
                valid = valid && name_char(n, false);
            // Just the "$" is copied and the scan goes on behind it, so in "${A-$B}" the text
            // "${A-" stays, $B is still expanded and "}" follows.
            if (!valid) {
                out += c;
                ++i;
                continue;
            }
            out += value_of(name);
            i = close + 1;
        } else if (name_char(text[i + 1], true)) {
            std::size_t end = i + 1;
            while (end < text.size() && name_char(text[end], false))
                ++end;
            out += value_of(text.substr(i + 1, end - i - 1));
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

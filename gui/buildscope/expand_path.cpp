/*
 * Expands a typed path in one pass from left to right, appending each piece to a bounded Writer.
 * expand_path first finds where the text without its surrounding blanks begins and ends, then
 * handles a leading tilde, then loops over quotes, backslashes, variables and plain characters.
 * Each failed put() ends the whole expansion with -1, and finish() adds the NUL only at the very
 * end. expand_path_length runs the same expansion and measures the result.
 */
#include "expand_path.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::size_t name_buffer = 1024;

// Characters are measured with mblen; a byte that starts no valid character counts as one.
std::size_t char_len(const char *p)
{
    if (MB_CUR_MAX == 1)
        return 1;
    // mblen gives -1 for an invalid sequence and 0 at the NUL; both become 1, so a scan keeps
    // moving.
    int n = std::mblen(p, MB_CUR_MAX);
    return n > 1 ? static_cast<std::size_t>(n) : 1;
}

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

class Writer {
public:
    Writer(char *out, int size) : out_(out), size_(size > 0 ? static_cast<std::size_t>(size) : 0) {}
    // False when N more bytes would not stay below the size.
    bool put(const char *text, std::size_t n)
    {
        // With size 10, put() accepts up to 9 bytes in all, and finish() then wants no more than
        // 8. A size of 0 refuses even an empty piece.
        if (count_ + n >= size_)
            return false;
        std::memcpy(out_ + count_, text, n);
        count_ += n;
        return true;
    }
    bool put(const std::string &s) { return put(s.data(), s.size()); }
    bool finish()
    {
        if (count_ + 1 >= size_)
            return false;
        out_[count_] = '\0';
        return true;
    }

private:
    char *out_;
    std::size_t size_;
    std::size_t count_ = 0;
};

// The real user's home: HOME, else the password database; false when neither has one.
bool home_dir(std::string &out)
{
    // A HOME that is set but empty still counts, and gives an empty home.
    if (const char *h = std::getenv("HOME")) {
        out = h;
        return true;
    }
    if (const struct passwd *pw = ::getpwuid(::getuid())) {
        out = pw->pw_dir;
        return true;
    }
    return false;
}

}  // namespace

int expand_path(const char *path, char *out, int size)
{
    Writer w(out, size);
    const char *p = path;
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        p += char_len(p);
    // The blanks that end the string: the scan stops where they begin.
    const char *end = p;
    for (const char *q = p; *q; q += char_len(q))
        if (!std::isspace(static_cast<unsigned char>(*q)))
            end = q + char_len(q);

    if (*p == '~' && p < end) {
        if (p[1] == '/' || p[1] == '\0') {
            std::string home;
            // Without a home the tilde is not skipped, and the main loop copies it as an ordinary
            // character.
            if (home_dir(home)) {
                if (!w.put(home))
                    return -1;
                ++p;
            }
        } else {
            const char *name_end = std::strchr(p + 1, '/');
            if (!name_end)
                name_end = p + std::strlen(p);
            std::size_t n = static_cast<std::size_t>(name_end - (p + 1));
            if (n > name_buffer - 2)
                return -1;
            std::string user(p + 1, n);
            if (const struct passwd *pw = ::getpwnam(user.c_str()))
                if (!w.put(pw->pw_dir, std::strlen(pw->pw_dir)))
                    return -1;
            p = name_end;
        }
    }

    // A copied piece can carry p beyond end, so the test is for less than, not for inequality.
    while (*p && p < end) {
        std::size_t n = char_len(p);
        if (n > 1) {
            if (!w.put(p, n))
                return -1;
            p += n;
            continue;
        }
        const char c = *p;
        if ((c == '\'' || c == '"') && p[1] != '\0') {
            // The quotes are copied along with what they enclose, so a $ or backslash inside stays
            // as typed. A quote without a partner falls through to the plain copy at the bottom of
            // the loop.
            if (const char *close = std::strchr(p + 1, c)) {
                if (!w.put(p, static_cast<std::size_t>(close + 1 - p)))
                    return -1;
                p = close + 1;
                continue;
            }
        }
        if (c == '\\') {
            // Everything from here to the next slash is copied, backslash included: \$A$B/$C keeps
            // \$A$B and expands only $C.
            if (p[1] == '$') {
                const char *stop = std::strchr(p, '/');
                if (!stop)
                    stop = p + std::strlen(p);
                if (!w.put(p, static_cast<std::size_t>(stop - p)))
                    return -1;
                p = stop;
                continue;
            }
            // Any other backslash is copied alone, and the character after it gets its usual
            // treatment in the next round.
            if (!w.put(p, 1))
                return -1;
            ++p;
            continue;
        }
        if (c == '$') {
            ++p;
            const bool braced = *p == '{';
            if (braced)
                ++p;
            const char *name = p;
            while (*p && is_name_char(*p) && !(braced && *p == '}'))
                ++p;
            std::size_t len = static_cast<std::size_t>(p - name);
            if (len > name_buffer - 1)
                return -1;
            std::string var(name, len);
            if (braced && *p)
                ++p;
            // A $ with no name after it stays a $.
            if (var.empty()) {
                if (!w.put("$", 1))
                    return -1;
            } else if (const char *value = std::getenv(var.c_str())) {
                // The slash is added whatever follows: with A set to /opt, $A/x becomes /opt//x.
                if (!w.put(value, std::strlen(value)) || !w.put("/", 1))
                    return -1;
            } else if (!w.put("$" + var)) {
                return -1;
            }
            continue;
        }
        if (!w.put(p, 1))
            return -1;
        ++p;
    }
    return w.finish() ? 0 : -1;
}

int expand_path_length(const char *path)
{
    // The length comes from a real expansion, so it holds only while the environment and the
    // password database stay the same.
    char buf[1024];
    if (expand_path(path, buf, sizeof buf) != 0)
        return -1;
    return static_cast<int>(std::strlen(buf)) + 1;
}

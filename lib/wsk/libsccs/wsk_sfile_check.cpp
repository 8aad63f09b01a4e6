#include "wsk_sfile_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "libsccs_cat.h"
#include "wsk_sfile.h"

namespace {

const char ctl = '\001';

// The text is looked at in place: a file of many lines is checked without a string a line.
using Text = std::string_view;

bool all_digits(Text s)
{
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == Text::npos;
}

// The value of S, which all_digits accepted.
long number(Text s)
{
    long n = 0;
    for (char c : s)
        n = n * 10 + (c - '0');
    return n;
}

// The fields of S between single blanks (an empty one between two blanks; none after a final
// blank), at most MAX of them: false when S holds more.
template <std::size_t max>
bool fields(Text s, std::array<Text, max> &out, std::size_t &count)
{
    count = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = s.find(' ', i);
        if (j == Text::npos)
            j = s.size();
        if (count == max)
            return false;
        out[count++] = s.substr(i, j - i);
        i = j + 1;
    }
    return true;
}

// One to four numbers, each 1 to 9999, joined by dots (a delta has two or four).
bool delta_sid(Text sid)
{
    std::size_t parts = 0, start = 0;
    for (;;) {
        std::size_t dot = sid.find('.', start);
        Text n = sid.substr(start, dot == Text::npos ? Text::npos : dot - start);
        if (!all_digits(n) || n.size() > 4 || number(n) == 0)
            return false;
        ++parts;
        if (dot == Text::npos)
            break;
        start = dot + 1;
    }
    return parts == 2 || parts == 4;
}

// SUM gets the sum of the bytes of TEXT, TOP_BITS how many have their top bit set: eight
// bytes at a time, in 16-bit lanes that cannot overflow within 128 words.
void byte_sums(Text text, std::size_t &sum, std::size_t &top_bits)
{
    constexpr std::uint64_t low_bytes = 0x00ff00ff00ff00ffULL, ones = 0x0101010101010101ULL;
    auto fold = [](std::uint64_t lanes) {
        return std::size_t((lanes & 0xffff) + ((lanes >> 16) & 0xffff) + ((lanes >> 32) & 0xffff) + (lanes >> 48));
    };
    std::size_t i = 0;
    while (text.size() - i >= 8) {
        std::uint64_t byte_lanes = 0, top_lanes = 0;
        for (int n = 0; n < 128 && text.size() - i >= 8; ++n, i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + i, sizeof word);
            byte_lanes += (word & low_bytes) + ((word >> 8) & low_bytes);
            top_lanes += (word >> 7) & ones;
        }
        sum += fold(byte_lanes);
        top_bits += fold((top_lanes & low_bytes) + ((top_lanes >> 8) & low_bytes));
    }
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        sum += c;
        top_bits += c >> 7;
    }
}

bool control(Text line, char c) { return line.size() >= 2 && line[0] == ctl && line[1] == c; }

// The SCCS commands read a flag's number digit by digit into a 32-bit int, and keep a release
// in 16 bits: "65537" is release 1, "32768" none.
std::int32_t wrapped(Text digits)
{
    std::uint32_t n = 0;
    for (char c : digits)
        n = n * 10 + std::uint32_t(c - '0');
    return std::int32_t(n);
}

bool only_digits(Text s) { return s.find_first_not_of("0123456789") == Text::npos; }

// A release number of a flag: digits whose 16-bit value is above 0.
bool release(Text s) { return !s.empty() && only_digits(s) && std::int16_t(wrapped(s)) > 0; }

// The default SID of flag d: a release, then up to three numbers, each after a dot (an empty
// one is 0); nothing, not even a dot, follows a 0; a dot may end a full four-number SID.
bool default_sid(Text sid)
{
    std::size_t start = 0;
    for (int part = 1;; ++part) {
        std::size_t dot = sid.find('.', start);
        Text n = sid.substr(start, dot == Text::npos ? Text::npos : dot - start);
        if (part == 5)
            return n.empty() && dot == Text::npos;
        if (!only_digits(n) || (part == 1 && !release(n)))
            return false;
        if (dot == Text::npos)
            return true;
        if (wrapped(n) == 0)
            return false;
        start = dot + 1;
    }
}

// The lock list of flag l: releases read one after another as strtol reads them (a comma
// between two is skipped) up to the first word that is none; a negative one is a range
// ("1-3" is 1 and -3), which the SCCS commands refuse in this list.
bool lock_list(Text value)
{
    const std::string text(value);  // ends where a NUL byte ends the line for the commands
    const char *p = text.c_str();
    for (;;) {
        char *end = nullptr;
        long n = std::strtol(p, &end, 10);
        if (end == p)
            return true;
        if (n < 0)
            return false;
        p = *end == ',' ? end + 1 : end;
    }
}

// "^Af L" or "^Af L VALUE": a flag letter the SCCS commands know, and a value they take.
bool flag_line(Text line)
{
    static constexpr Text known = "bcdefijlmnqtvxyz";
    if (line.size() < 4 || line[2] != ' ' || line[3] == '\0' || known.find(line[3]) == Text::npos ||
        (line.size() > 4 && line[4] != ' '))
        return false;
    Text value = line.size() > 4 ? line.substr(5) : Text();
    switch (line[3]) {
    case 'e':  // the encoding, 0 or 1
        return !value.empty() && (value[0] == '0' || value[0] == '1') && value.find('\0') == Text::npos;
    case 'c':  // ceiling and floor releases
    case 'f':
        return release(value);
    case 'd':
        return default_sid(value);
    case 'l':
        return lock_list(value);
    default:
        return true;
    }
}

// The checks themselves: false at the first fault.
bool well_formed(const std::vector<Text> &lines)
{
    std::size_t i = 1;  // the checksum line is checked apart
    std::vector<long> serials;
    auto at = [&](char c) { return i < lines.size() && control(lines[i], c); };
    while (at('s')) {
        Text s = lines[i];
        if (s.size() != 20 || s[2] != ' ' || s[8] != '/' || s[14] != '/' ||
            !all_digits(s.substr(3, 5)) || !all_digits(s.substr(9, 5)) || !all_digits(s.substr(15, 5)))
            return false;
        ++i;
        if (!at('d'))
            return false;
        // "" T SID DATE TIME USER SERIAL PRED
        std::array<Text, 8> f;
        std::size_t n = 0;
        if (!fields(lines[i].substr(2), f, n) || n != 8 || !f[0].empty() || (f[1] != "D" && f[1] != "R") ||
            !delta_sid(f[2]) || !wsk_valid_date_time(f[3], f[4]) || f[5].empty() || !all_digits(f[6]) ||
            !all_digits(f[7]))
            return false;
        long serial = number(f[6]), pred = number(f[7]);
        if (serial < 1 || pred >= serial)
            return false;
        serials.push_back(serial);
        for (++i; at('i') || at('x') || at('g') || at('m') || at('c'); ++i) {
        }
        if (!at('e'))
            return false;
        ++i;
    }
    // Each serial once.
    std::sort(serials.begin(), serials.end());
    if (std::adjacent_find(serials.begin(), serials.end()) != serials.end())
        return false;
    auto known = [&](long n) { return std::binary_search(serials.begin(), serials.end(), n); };
    // A section of plain lines from ^A<open> to ^A<close> (the users, the descriptive text).
    auto plain_section = [&](char open, char close) {
        if (!at(open))
            return false;
        for (++i; i < lines.size() && !control(lines[i], close); ++i)
            if (!lines[i].empty() && lines[i][0] == ctl)
                return false;
        return at(close);
    };
    if (serials.empty() || !plain_section('u', 'U'))
        return false;
    for (++i; at('f'); ++i)
        if (!flag_line(lines[i]))
            return false;
    if (!plain_section('t', 'T'))
        return false;
    // The body: blocks of known deltas, each ended once, and text only inside one.
    std::vector<long> open;
    for (++i; i < lines.size(); ++i) {
        Text l = lines[i];
        if (l.empty() || l[0] != ctl) {
            if (open.empty())
                return false;
            continue;
        }
        if (l.size() < 4 || l[2] != ' ' || !all_digits(l.substr(3)))
            return false;
        long n = number(l.substr(3));
        if (!known(n))
            return false;
        if (l[1] == 'I' || l[1] == 'D') {
            if (std::find(open.begin(), open.end(), n) != open.end())
                return false;
            open.push_back(n);
        } else if (l[1] == 'E') {
            auto it = std::find(open.begin(), open.end(), n);
            if (it == open.end())
                return false;
            open.erase(it);
        } else {
            return false;
        }
    }
    return open.empty();
}

}  // namespace

bool wsk_valid_date_time(std::string_view date, std::string_view time)
{
    if (!wsk_has_shape(date, "99/99/99") || !wsk_has_shape(time, "99:99:99"))
        return false;
    auto num = [](std::string_view s, std::size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); };
    int yy = num(date, 0), mm = num(date, 3), dd = num(date, 6);
    int year = yy < 69 ? 2000 + yy : 1900 + yy;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mm < 1 || mm > 12)
        return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int last = days[mm - 1] + (mm == 2 && leap ? 1 : 0);
    return dd >= 1 && dd <= last && num(time, 0) < 24 && num(time, 3) < 60 && num(time, 6) < 60;
}


Wsk_errp wsk_sfile_check_text(const char *path, const std::string &whole)
{
    auto corrupted = [path] { return wsk_make_err(WSK_E_SFILE_CORRUPTED, 0, libsccs_text(SCCS_FILE_CORRUPTED), path); };
    const Text text(whole);
    // The stored sum ("^Ahnnnnn") is the sum of the bytes after its line, taken signed or not.
    std::size_t head_end = text.find('\n');
    if (head_end != 7 || text[0] != ctl || text[1] != 'h' || !all_digits(text.substr(2, 5)))
        return corrupted();
    // A byte taken signed counts 256 less when its top bit is set.
    std::size_t sum = 0, top_bits = 0;
    byte_sums(text.substr(head_end + 1), sum, top_bits);
    const auto unsigned_sum = static_cast<unsigned short>(sum);
    const auto signed_sum = static_cast<unsigned short>(sum - 256 * top_bits);
    const long stored = number(text.substr(2, 5));
    if (stored != signed_sum && stored != unsigned_sum)
        return corrupted();
    std::vector<Text> lines;
    lines.reserve(text.size() / 16);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == Text::npos)
            return corrupted();  // cut short
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return well_formed(lines) ? nullptr : corrupted();
}

Wsk_errp wsk_sfile_check_whole(const char *path)
{
    struct stat st;
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;  // the reading reports it (a FIFO is never opened here)
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    return wsk_sfile_check_text(path, std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

#include "wsk_sfile_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "libsccs_cat.h"
#include "wsk_sfile.h"

namespace {

const char ctl = '\001';
const int msg_corrupted = 35;

bool all_digits(const std::string &s)
{
    return !s.empty() && s.size() <= 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

std::vector<std::string> fields(const std::string &s)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t j = s.find(' ', i);
        if (j == std::string::npos)
            j = s.size();
        out.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// One to four numbers, each 1 to 9999, joined by dots (a delta has two or four).
bool delta_sid(const std::string &sid)
{
    std::size_t parts = 0, start = 0;
    for (;;) {
        std::size_t dot = sid.find('.', start);
        std::string n = sid.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!all_digits(n) || n.size() > 4 || std::stol(n) == 0)
            return false;
        ++parts;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return parts == 2 || parts == 4;
}

bool valid_date_time(const std::string &date, const std::string &time)
{
    if (!wsk_is_date_time(date + " " + time))
        return false;
    auto num = [](const std::string &s, std::size_t at) { return (s[at] - '0') * 10 + (s[at + 1] - '0'); };
    int yy = num(date, 0), mm = num(date, 3), dd = num(date, 6);
    int year = yy < 69 ? 2000 + yy : 1900 + yy;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (mm < 1 || mm > 12)
        return false;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int last = days[mm - 1] + (mm == 2 && leap ? 1 : 0);
    return dd >= 1 && dd <= last && num(time, 0) < 24 && num(time, 3) < 60 && num(time, 6) < 60;
}

bool control(const std::string &line, char c) { return line.size() >= 2 && line[0] == ctl && line[1] == c; }

// The checks themselves: false at the first fault.
bool well_formed(const std::vector<std::string> &lines)
{
    std::size_t i = 1;  // the checksum line is checked apart
    std::set<long> serials;
    auto at = [&](char c) { return i < lines.size() && control(lines[i], c); };
    while (at('s')) {
        const std::string &s = lines[i];
        if (s.size() != 20 || s[2] != ' ' || s[8] != '/' || s[14] != '/' ||
            !all_digits(s.substr(3, 5)) || !all_digits(s.substr(9, 5)) || !all_digits(s.substr(15, 5)))
            return false;
        ++i;
        if (!at('d'))
            return false;
        std::vector<std::string> f = fields(lines[i].substr(2));
        // "" T SID DATE TIME USER SERIAL PRED
        if (f.size() != 8 || !f[0].empty() || (f[1] != "D" && f[1] != "R") || !delta_sid(f[2]) ||
            !valid_date_time(f[3], f[4]) || f[5].empty() || !all_digits(f[6]) || !all_digits(f[7]))
            return false;
        long serial = std::stol(f[6]), pred = std::stol(f[7]);
        if (serial < 1 || pred >= serial || !serials.insert(serial).second)
            return false;
        for (++i; at('i') || at('x') || at('g') || at('m') || at('c'); ++i) {
        }
        if (!at('e'))
            return false;
        ++i;
    }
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
    for (++i; at('f'); ++i) {
    }
    if (!plain_section('t', 'T'))
        return false;
    // The body: blocks of known deltas, each ended once, and text only inside one.
    std::vector<long> open;
    for (++i; i < lines.size(); ++i) {
        const std::string &l = lines[i];
        if (l.empty() || l[0] != ctl) {
            if (open.empty())
                return false;
            continue;
        }
        if (l.size() < 4 || l[2] != ' ' || !all_digits(l.substr(3)))
            return false;
        long n = std::stol(l.substr(3));
        if (!serials.count(n))
            return false;
        if (l[1] == 'I' || l[1] == 'D') {
            for (long o : open)
                if (o == n)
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

Wsk_errp wsk_sfile_check_text(const char *path, const std::string &text)
{
    auto corrupted = [path] { return wsk_make_err(2043, 0, libsccs_text(msg_corrupted), path); };
    // The stored sum ("^Ahnnnnn") is the sum of the bytes after its line, taken signed or not.
    std::size_t head_end = text.find('\n');
    if (head_end != 7 || text[0] != ctl || text[1] != 'h' || !all_digits(text.substr(2, 5)))
        return corrupted();
    unsigned short signed_sum = 0, unsigned_sum = 0;
    for (std::size_t i = head_end + 1; i < text.size(); ++i) {
        signed_sum = static_cast<unsigned short>(signed_sum + static_cast<signed char>(text[i]));
        unsigned_sum = static_cast<unsigned short>(unsigned_sum + static_cast<unsigned char>(text[i]));
    }
    const long stored = std::stol(text.substr(2, 5));
    if (stored != signed_sum && stored != unsigned_sum)
        return corrupted();
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos)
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

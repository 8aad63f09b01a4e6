/*
 * Turns a mountinfo-format table into mount entries in two passes. The first parses each line into
 * a Raw_entry, which keeps the root field beside the public entry. The second resolves bind
 * mounts, and it has to wait for the whole table because the entry it looks for may stand on any
 * line. Results reach the caller's vector only at the end, so a failed read leaves it empty. The
 * chosen source is shared state that holds for later reads until it is set again.
 */
#include "mnttab.h"

#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {
const char system_table[] = "/proc/self/mountinfo";
std::string source_override;
bool overridden = false;

// Fields of mountinfo escape blank, tab, newline and backslash as \ooo.
std::string unescape(const std::string &field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const char *p = field.c_str() + i + 1;
            if (p[0] >= '0' && p[0] <= '7' && p[1] >= '0' && p[1] <= '7' && p[2] >= '0' && p[2] <= '7') {
                // For "\040" this gives 0 * 64 + 4 * 8 + 0 = 32, a blank. A backslash without
                // three octal digits after it is kept as it stands.
                out += static_cast<char>((p[0] - '0') * 64 + (p[1] - '0') * 8 + (p[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

struct Raw_entry {
    Wsk_mntent ent;
    std::string root;
};

bool parse_line(const std::string &line, Raw_entry &raw)
{
    std::istringstream in(line);
    std::vector<std::string> f;
    std::string word;
    while (in >> word)
        f.push_back(word);
    // id parent major:minor root mount-point options [optional...] - type source super-options
    if (f.size() < 10)
        return false;
    // Optional fields vary in number, so the type is found from the "-": at index 6 with none, at
    // index 8 with two.
    std::size_t sep = 6;
    while (sep < f.size() && f[sep] != "-")
        ++sep;
    if (sep + 2 >= f.size())
        return false;
    unsigned maj = 0, min = 0;
    if (std::sscanf(f[2].c_str(), "%u:%u", &maj, &min) != 2)
        return false;
    raw.ent.device = makedev(maj, min);
    raw.root = unescape(f[3]);
    raw.ent.mount_point = unescape(f[4]);
    raw.ent.type = unescape(f[sep + 1]);
    raw.ent.special = unescape(f[sep + 2]);
    raw.ent.options = f[5];
    if (sep + 3 < f.size() && !f[sep + 3].empty())
        raw.ent.options += "," + f[sep + 3];
    return true;
}

// "/data" and "/proj" give "/data/proj"; a "/" on either side adds nothing, which avoids "//proj"
// and "/data/".
std::string join_root(const std::string &dir, const std::string &root)
{
    if (dir == "/")
        return root;
    if (root == "/")
        return dir;
    return dir + root;
}
}

void wsk_mnttab_set_source(const char *path)
{
    // A separate flag, so that an empty path still counts as an override.
    overridden = path != nullptr;
    source_override = path ? path : "";
}

const char *wsk_mnttab_source() { return overridden ? source_override.c_str() : system_table; }

bool wsk_mnttab_read(std::vector<Wsk_mntent> &entries)
{
    entries.clear();
    std::ifstream in(wsk_mnttab_source());
    if (!in)
        return false;
    std::vector<Raw_entry> raws;
    std::string line;
    while (std::getline(in, line)) {
        Raw_entry raw;
        if (parse_line(line, raw))
            raws.push_back(std::move(raw));
    }
    if (in.bad())
        return false;
    for (auto &raw : raws) {
        if (raw.root == "/")
            continue;
        for (const auto &other : raws) {
            // Entries rooted at "/" are never changed by this loop, so the order of lines does not
            // affect their data; the first match wins.
            if (other.root == "/" && other.ent.device == raw.ent.device) {
                raw.ent.type = "lofs";
                raw.ent.special = join_root(other.ent.mount_point, raw.root);
                break;
            }
        }
    }
    for (auto &raw : raws)
        entries.push_back(std::move(raw.ent));
    return true;
}

bool wsk_mnttab_has_option(const std::string &options, const char *name)
{
    std::size_t len = std::strlen(name);
    std::size_t pos = 0;
    while (pos <= options.size()) {
        std::size_t end = options.find(',', pos);
        if (end == std::string::npos)
            end = options.size();
        // The whole item must match up to its end or "=": "dev" is found in "dev=801" but not in
        // "nodev" or "device".
        if (end - pos >= len && options.compare(pos, len, name) == 0 &&
            (end - pos == len || options[pos + len] == '='))
            return true;
        pos = end + 1;
    }
    return false;
}

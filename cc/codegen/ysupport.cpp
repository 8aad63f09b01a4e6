// Stand-ins of quarn's services for the side door.
#include "ysupport.h"

#include "sasline.h"
#include "segments.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <algorithm>

int yDumpInput = 0;
int yDEVTRACE = 0;
std::uint32_t yInstallStrLen = 0;

namespace {
std::map<std::string, int> symbols;
std::vector<std::string> symbol_names;
std::map<int, int> entries;
std::set<std::uint32_t> rejected;
std::vector<Sas_record> executed;
bool dump_pending = false;

std::string &pool()
{
    static std::string p(1, '\0');  // offset 0: the empty string
    return p;
}
}

namespace {
std::vector<std::string> &removals()
{
    static std::vector<std::string> paths;
    return paths;
}
int error_count = 0;
}

void yRemoveOnFatal(const std::string &path) { removals().push_back(path); }

void yKeptOnFatal(const std::string &path)
{
    auto &r = removals();
    r.erase(std::remove(r.begin(), r.end(), path), r.end());
}

void yFatal(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
    std::fflush(stdout);
    for (const auto &path : removals())
        std::remove(path.c_str());
    std::exit(1);
}

void yErr(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::vfprintf(stderr, format, ap);
    va_end(ap);
    std::fputc('\n', stderr);
    if (++error_count >= 20)
        yFatal("Too many errors");
}

void *ySpace(void *p, std::size_t size)
{
    if (!p && size == 0)
        return nullptr;
    if (size == 0) {
        std::free(p);
        return nullptr;
    }
    void *r = std::realloc(p, size);
    if (!r)
        yFatal(p ? "Reallocation failure in ySpace()" : "Allocation failure in ySpace()");
    return r;
}

const char *yStrImage(const char *bytes, std::size_t length)
{
    static std::string images[6];
    static int next = 0;
    std::string &s = images[next];
    next = (next + 1) % 6;
    s.clear();
    static const char escapes[] = "btnvfr";
    for (std::size_t i = 0; i < length; ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\\' || c == '"') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c >= 8 && c <= 13) {
            s += '\\';
            s += escapes[c - 8];
        } else if (c < 32 || c > 126) {
            char oct[8];
            std::snprintf(oct, sizeof oct, "\\%03o", c);
            s += oct;
        } else {
            s += static_cast<char>(c);
        }
    }
    return s.c_str();
}

int ySeSymbol(const char *name)
{
    auto it = symbols.find(name);
    if (it != symbols.end())
        return it->second;
    int n = static_cast<int>(symbol_names.size());
    symbols.emplace(name, n);
    symbol_names.emplace_back(name);
    return n;
}

const char *ysymbol_name(int symbol)
{
    return symbol >= 0 && static_cast<std::size_t>(symbol) < symbol_names.size() ? symbol_names[symbol].c_str() : "";
}

std::uint32_t yInstallArbStr(const char *bytes, std::size_t n)
{
    std::string &p = pool();
    auto at = static_cast<std::uint32_t>(p.size());
    p.append(bytes, n);
    p += '\0';
    yInstallStrLen = static_cast<std::uint32_t>(n + 1);
    return at;
}

std::uint32_t yInstallStr(const char *text) { return yInstallArbStr(text, std::strlen(text)); }

void yRefreshTables()
{
    symbols.clear();
    symbol_names.clear();
    entries.clear();
    pool().assign(1, '\0');
    yInstallStrLen = 0;
    error_count = 0;
    removals().clear();
}

const std::string &ystring_pool() { return pool(); }

int yDefineEntry(int symbol)
{
    auto it = entries.find(symbol);
    if (it != entries.end())
        return it->second;
    int n = static_cast<int>(entries.size());
    entries.emplace(symbol, n);
    return n;
}

namespace {
bool operator_node(std::uint32_t op)
{
    static const std::set<std::uint32_t> leaves_or_empty = {12, 13, 39, 41, 42, 43, 47, 48, 51};
    return !leaves_or_empty.count(op);
}
}

int ySasProcess(const Sd_cell *cells, int root)
{
    // the record's cells run to the last operand of its preorder tree
    int last = root;
    for (int i = root; i <= last; ++i)
        if (operator_node(cells[i].op))
            last = std::max(last, static_cast<int>(std::max(cells[i].a, cells[i].b)));
    Sas_record r;
    r.cells.assign(cells + root, cells + last + 1);
    r.dumped = dump_pending;
    dump_pending = false;
    executed.push_back(r);
    return !rejected.count(cells[root].op) && ySegExecute(cells, root);
}

namespace {
std::vector<std::string> lines;
}

int ySas(const char *line, std::size_t length)
{
    if (yDumpInput)
        std::fprintf(stderr, "%.*s\n", static_cast<int>(length), line);
    lines.emplace_back(line, length);
    return ySasLine(lines.back());
}

const std::vector<std::string> &sas_lines() { return lines; }

void yDumpAst(const Sd_cell *, int) { dump_pending = true; }

std::vector<Sas_record> &sas_executed() { return executed; }
void sas_reject(std::uint32_t op) { rejected.insert(op); }

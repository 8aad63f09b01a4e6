// The text form of the side door: labels, directives with their operands, equates.
#include "sasline.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "segments.h"
#include "ysupport.h"

namespace {
using namespace sdnode;

// Turns one line of assembler text into small node records and hands each to ySegExecute as soon
// as it is built. ySasLine takes labels off the front, then handles an equate or passes the
// directive name and its split operands to directive(). A record is a vector of cells: its
// operation comes first, and operand words are indices into the same vector, except in leaves,
// where they are data. A false result means some part was refused, but records already built from
// the same line have taken effect by then.
struct Cells {
    std::vector<Sd_cell> v;
    // Nodes are named by index, not by pointer, because push_back may move the cells. link() fills
    // in a node's words once the indices of its operands are known.
    int add(std::uint32_t op, std::uint32_t a = 0, std::uint32_t b = 0)
    {
        v.push_back({a, b, op});
        return static_cast<int>(v.size() - 1);
    }
    void link(int node, int a, int b = 0)
    {
        v[node].a = static_cast<std::uint32_t>(a);
        v[node].b = static_cast<std::uint32_t>(b);
    }
};

std::string trim(const std::string &s)
{
    std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '$' || c == '%'; }

bool is_name(const std::string &s)
{
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0])))
        return false;
    for (char c : s)
        if (!is_name_char(c))
            return false;
    return true;
}

bool number_of(const std::string &s, std::int64_t *value)
{
    if (s.empty())
        return false;
    // Base 0 lets the prefix choose the radix, so 0x10 gives 16 and 010 gives 8. Text without
    // digits leaves end at the start, where the character is not NUL, and so fails.
    char *end = nullptr;
    *value = std::strtoll(s.c_str(), &end, 0);
    return *end == '\0';
}

// Splits at the commas outside quotes.
std::vector<std::string> operands(const std::string &text)
{
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted && c == '\\' && i + 1 < text.size()) {
            cur += c;
            cur += text[++i];
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            out.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    // A blank list gives no operands, but a trailing comma counts: "a," gives "a" and an empty
    // string.
    if (!trim(cur).empty() || !out.empty())
        out.push_back(trim(cur));
    return out;
}

bool string_of(const std::string &s, std::string *bytes)
{
    if (s.size() < 2 || s.front() != '"' || s.back() != '"')
        return false;
    // Letters and control characters alternate: a match at an even position is an escape letter
    // and its value comes next. An odd match is a raw control character, which stands for itself.
    static const std::string escapes = "b\bt\tn\nv\vf\fr\r";
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        char c = s[i];
        if (c != '\\') {
            *bytes += c;
            continue;
        }
        c = s[++i];
        std::size_t e = escapes.find(c);
        if (c >= '0' && c <= '7') {
            int v = 0;
            // Takes up to three octal digits, so \101 gives 65. The index ends one past the last
            // digit and is stepped back to suit the loop's own increment.
            for (int n = 0; n < 3 && s[i] >= '0' && s[i] <= '7'; ++n)
                v = v * 8 + (s[i++] - '0');
            --i;
            *bytes += static_cast<char>(v);
        } else if (e != std::string::npos && e % 2 == 0) {
            *bytes += escapes[e + 1];
        } else {
            *bytes += c;
        }
    }
    return true;
}

// Returns the index of the new leaf, or -1 with no cell added when the text is not a number, name
// or string.
int leaf(Cells &c, const std::string &s)
{
    std::int64_t v;
    if (number_of(s, &v)) {
        auto u = static_cast<std::uint64_t>(v);
        // The high half comes first: 5 is stored as 0 and 5.
        return c.add(NUMBER, static_cast<std::uint32_t>(u >> 32), static_cast<std::uint32_t>(u));
    }
    if (is_name(s))
        return c.add(NAME, static_cast<std::uint32_t>(ySeSymbol(s.c_str())));
    std::string bytes;
    if (string_of(s, &bytes)) {
        std::uint32_t at = yInstallArbStr(bytes.data(), bytes.size());
        return c.add(STRING, yInstallStrLen, at);
    }
    return -1;
}

// A value operand: a number, or a name with an optional signed offset (Ptr).
int value(Cells &c, const std::string &s)
{
    std::int64_t v;
    if (number_of(s, &v) || is_name(s) || s.front() == '"')
        return leaf(c, s);
    // The last sign splits the text: foo-4 gives PTR over NAME foo and NUMBER -4. A sign at
    // position 0 has no name before it and is refused.
    std::size_t op = s.find_last_of("+-");
    if (op == std::string::npos || op == 0 || !is_name(trim(s.substr(0, op))) || !number_of(trim(s.substr(op + 1)), &v))
        return -1;
    int node = c.add(PTR);
    int n = leaf(c, trim(s.substr(0, op)));
    int off = leaf(c, std::to_string(s[op] == '-' ? -v : v));
    c.link(node, n, off);
    return node;
}

// Callers add the record's own node before its operands, so it sits at index 0, matching the 0
// passed here.
bool execute(Cells &c) { return !c.v.empty() && ySegExecute(c.v.data(), 0); }

// One directive with operands OPS, one record per value for the data directives.
bool directive(const std::string &name, const std::vector<std::string> &ops)
{
    static const struct { const char *name; std::uint32_t op; int count; } table[] = {
        {".align", ALIGN, 1}, {".globl", GLOBAL, 1}, {".local", LOCAL, 1}, {".weak", WEAK, 1},
        {".section", SECTION, 1}, {".pushsection", PUSHSECTION, 1}, {".popsection", POPSECTION, 0},
        {".zero", SKIP, 1}, {".skip", SKIP, 1}, {".file", FILE_, 1}, {".ident", IDENT, 1},
        {".type", TYPE, 2}, {".size", SIZE, 2}, {".comm", COMM, 3}, {"call", CALL, 1}, {"nop", NOP, 0}};
    static const struct { const char *name; std::uint32_t op; } data[] = {
        {".byte", BYTE}, {".value", HALF}, {".2byte", HALF}, {".long", LONG}, {".4byte", LONG}};
    for (const auto &d : data)
        if (name == d.name) {
            // Each value gets a record of its own, so .long 1,2 executes twice, and a refused
            // second value does not undo the first.
            for (const auto &o : ops) {
                Cells c;
                int node = c.add(d.op);
                int v = value(c, o);
                if (v < 0)
                    return false;
                c.link(node, v);
                if (!execute(c))
                    return false;
            }
            return !ops.empty();
        }
    if (name == ".ascii") {
        Cells c;
        int node = c.add(ASCII);
        int s = ops.size() == 1 && ops[0].front() == '"' ? leaf(c, ops[0]) : -1;
        c.link(node, s);
        return s >= 0 && execute(c);
    }
    if (name.compare(0, 5, ".stab") == 0 || name == ".xstabs")
        return true;  // stabs are not kept yet
    for (const auto &t : table) {
        if (name != t.name)
            continue;
        bool section = t.op == SECTION || t.op == PUSHSECTION;  // flags may follow the name
        if (static_cast<int>(ops.size()) != t.count && !(section && ops.size() > 1))
            return false;
        Cells c;
        int node = c.add(t.op);
        std::vector<std::string> args = ops;
        // The flag letters are checked but do not enter the record, which carries the section name
        // alone. Operands after the flags are not looked at.
        if (section && args.size() > 1) {
            std::string flags;
            if (!string_of(args[1], &flags))
                return false;
            for (char f : flags)
                if (f != 'a' && f != 'w' && f != 'x')
                    yFatal("Bad section flag: %c", f);
        }
        if (section) {
            std::string bytes;
            if (string_of(args[0], &bytes))
                args[0] = bytes;  // a quoted section name
            std::size_t attrs = args[0].find(' ');
            args[0] = args[0].substr(0, attrs);
        }
        // leaf() refuses '@', so @function has to become function before it can be a NAME.
        if (t.op == TYPE && args[1].compare(0, 1, "@") == 0)
            args[1] = args[1].substr(1);
        int a = t.count > 0 ? leaf(c, args[0]) : 0;
        int b = 0;
        if (t.op == COMM) {
            // A node has two operand words, so size and alignment share one COMMA node: COMM(name,
            // COMMA(size, align)).
            b = c.add(COMMA);
            int size = leaf(c, args[1]), align = leaf(c, args[2]);
            if (size < 0 || align < 0)
                return false;
            c.link(b, size, align);
        } else if (t.count == 2) {
            b = leaf(c, args[1]);
        } else if (t.op == CALL) {
            // Both words of a CALL are node indices, so even a zero needs a NUMBER node.
            b = leaf(c, "0");
        }
        if (a < 0 || b < 0)
            return false;
        c.link(node, a, b);
        return execute(c);
    }
    return false;
}
}

bool ySasLine(const std::string &text)
{
    std::string line = trim(text);
    while (!line.empty()) {
        if (line[0] == '/' || line[0] == '#')
            return true;  // a comment
        std::size_t colon = line.find(':');
        std::size_t space = line.find_first_of(" \t");
        // The colon must come before any blank, so one inside an operand is not taken for a label.
        // Labels may be stacked: a: b: nop defines both, then runs the nop.
        if (colon != std::string::npos && (space == std::string::npos || colon < space) && is_name(line.substr(0, colon))) {
            Cells c;
            int node = c.add(LABELDEF);
            c.link(node, leaf(c, line.substr(0, colon)));
            if (!execute(c))
                return false;
            line = trim(line.substr(colon + 1));
            continue;
        }
        std::size_t eq = line.find('=');
        // Both sides must be names. An = inside a quoted operand has the opening quote on its
        // left, so such a line goes on to directive().
        if (eq != std::string::npos && is_name(trim(line.substr(0, eq))) && is_name(trim(line.substr(eq + 1)))) {
            Cells c;
            int node = c.add(EQU);
            int a = leaf(c, trim(line.substr(0, eq)));
            int b = leaf(c, trim(line.substr(eq + 1)));
            c.link(node, a, b);
            return execute(c);
        }
        std::string name = line.substr(0, space);
        return directive(name, space == std::string::npos ? std::vector<std::string>{} : operands(trim(line.substr(space))));
    }
    return true;
}

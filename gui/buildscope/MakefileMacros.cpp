/*
 * Collects NAME=value pairs from a makefile by scanning its text, without expanding macros or
 * running make. getMakefileMacros() joins continued lines, checkForMacro() walks a joined line
 * while tracking quotes and comments, and takeDefinition() cuts out the name and value around one
 * "=".
 */
#include "MakefileMacros.h"

#include <fstream>

namespace {
bool blank(char c) { return c == ' ' || c == '\t'; }

// The definition whose "=" is at EQUAL; QUOTE is the open quote (0 for none). Returns where
// the scan goes on, or npos when the value ended at a comment.
std::size_t takeDefinition(std::string_view line, std::size_t equal, char &quote, Bs_pair_list &list)
{
    // The name is read backwards from the "=": in "CFLAGS += -O" the blanks and the "+" are
    // stepped over, giving CFLAGS with the value -O.
    std::size_t end = equal;
    while (end > 0 && blank(line[end - 1]))
        --end;
    if (end > 0 && line[end - 1] == '+') {
        --end;
        while (end > 0 && blank(line[end - 1]))
            --end;
    }
    std::size_t start = end;
    while (start > 0 && !blank(line[start - 1]) && !(quote && line[start - 1] == quote))
        --start;
    std::string name(line.substr(start, end - start));

    std::size_t from = equal + 1;
    while (from < line.size() && blank(line[from]))
        ++from;
    std::size_t to = from, next;
    bool comment = false;
    if (quote) {
        while (to < line.size() && !(line[to] == quote && line[to - 1] != '\\'))
            ++to;
        next = to < line.size() ? to + 1 : to;
        quote = 0;
    } else {
        // Unquoted, the value runs to a "#" or the line's end, so "A=1 B=2" is one definition, A
        // with "1 B=2".
        while (to < line.size() && line[to] != '#')
            ++to;
        comment = to < line.size();
        next = to;
    }
    std::string value(line.substr(from, to - from));
    for (char &c : value)
        if (c == '\t')
            c = ' ';
    // A definition without a value, such as "A=", adds no entry.
    if (!name.empty() && !value.empty())
        list.emplace_back(std::move(name), std::move(value));
    return comment ? std::string_view::npos : next;
}
}

void checkForMacro(std::string_view line, Bs_pair_list &list)
{
    const std::size_t first = line.find('=');
    if (first == std::string_view::npos)
        return;
    // Text up to a first "=" preceded by ":" is dropped and the rest scanned: "prog := MODE=fast"
    // adds MODE with fast.
    if (first > 0 && line[first - 1] == ':') {
        checkForMacro(line.substr(first + 1), list);
        return;
    }
    char quote = 0;
    for (std::size_t at = 0; at < line.size();) {
        const char c = line[at];
        if (c == '#' && !quote)
            return;
        if (c == '\'' || c == '"') {
            quote = c == quote ? 0 : c;
        } else if (c == '=') {
            at = takeDefinition(line, at, quote, list);
            if (at == std::string_view::npos)
                return;
            continue;
        }
        ++at;
    }
}

Bs_pair_list getMakefileMacros(const std::string &path)
{
    Bs_pair_list list;
    std::ifstream in(path);
    std::string logical, physical;
    // Each physical line is read whole, however long, before it is joined or scanned.
    while (std::getline(in, physical)) {
        logical += physical;
        if (!logical.empty() && logical.back() == '\\') {
            // The next line is joined with no blank between: "A=x\" and "y" make "A=xy".
            logical.pop_back();
            continue;
        }
        if (!logical.empty())
            checkForMacro(logical, list);
        logical.clear();
    }
    // A file that ends in a continued line leaves its text here.
    if (!logical.empty())
        checkForMacro(logical, list);
    return list;
}

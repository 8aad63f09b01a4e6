/*
 * Turns stab directives into code records and keeps the strings that go with them. stab_entry
 * finds or creates the entry section, puts the text into xstrtab and appends the records that
 * describe one entry. Under -F it also remembers function strings from .xstabs, which
 * fix_cont_addnops compares with a symbol's name, so the stab has to be read before that call.
 * create_default_xstabs works one step earlier: it writes .xstabs directives as source text.
 */
#include "stabs.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "actions.h"
#include "asdiag.h"
#include "options.h"
#include "sect.h"
#include "sym.h"
#include "tempfiles.h"

bool index_stabs_seen = false;

namespace {
constexpr std::int32_t stab_function_type = 36;
std::vector<std::uint32_t> fixcont_table;  // xstrtab offsets of -F function strings

// Under -F, a function's stab string (its xstrtab OFFSET) names a function that gets room to
// be patched.
void fix_cont_store_index(std::uint32_t offset) { fixcont_table.push_back(offset); }

// A new section NAME gets a companion for its strings, called NAME with "str" added. The result is
// 0 when mksect refuses NAME.
std::uint32_t stab_section(const std::string &name)
{
    symbol *sym = lookup(name, true);
    if (sym->type == TY_SECTION)
        return sym->section;
    std::uint32_t saved_prev = prevsect;
    std::uint32_t n = mksect(sym, 0, ST_PROGBITS);
    if (n) {
        sectab[n].stab = STAB_ENTRIES;
        if (std::uint32_t s = mksect((name + "str").c_str(), 0, ST_STRTAB))
            sectab[s].stab = STAB_STRINGS;
    }
    prevsect = saved_prev;
    return n;
}

// Double backslashes become one, except in the last two characters.
std::string reduce_backslashes(const std::string &text)
{
    // Pairs are taken from the left: four backslashes followed by other text become two, but four
    // at the end become three, because the last pair stays.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\' && i + 2 < text.size())
            ++i;
    }
    return out;
}

std::uint32_t constant(const exp_value &v)
{
    // A value that is not absolute is reported and then counts as 0, so the caller can go on.
    if (!v.absolute())
        yyerror("unsupported expresion in .stab directive");
    return v.absolute() ? static_cast<std::uint32_t>(v.value) : 0;
}

// Holds for one leaf minus another, such as a - b; (a - b) - c fails because its left side is not
// a leaf.
bool is_difference(const tree_node *t) { return !t->leaf && t->op == T_SUB && t->left->leaf && t->right->leaf; }
}

void stab_entry(const std::string *section, const std::string *text, const exp_value &type,
                const exp_value &other, const exp_value &desc, const exp_value &value)
{
    if (section)
        index_stabs_seen = true;
    std::uint32_t n = stab_section(section && !section->empty() ? *section : std::string(stab_scn));
    if (!n)
        return;
    std::uint32_t t = constant(type), o = constant(other);
    // The second form of .xstabs: the description too is a difference of two labels.
    bool desc_difference = section && desc.tree && is_difference(desc.tree);
    // A difference as the description goes only with types 210 and 212.
    if (desc_difference && t != 210 && t != 212)
        aerror("syntax error");
    std::uint32_t d = desc_difference ? 0 : constant(desc);
    // Becomes the negated xstrtab offset of the text and stays 0 without one.
    std::int32_t string_offset = 0;
    if (text) {
        std::uint32_t offset = xstrtab.add(reduce_backslashes(*text));
        string_offset = -static_cast<std::int32_t>(offset);
        if (section && fixcont_flag && t == stab_function_type)
            fix_cont_store_index(offset);
    }
    unsigned act = ACT_STAB_VAL;
    // A difference of two leaves has an action of its own, and other trees are deferred. One with
    // an addition at the top is refused before any record is written, so no partial entry is left
    // in the section.
    if (value.tree && is_difference(value.tree)) {
        act = ACT_STAB_VALDIFF;
    } else if (value.tree) {
        if (!value.tree->leaf && value.tree->op == T_ADD) {
            yyerror("unsupported expresion in .stab directive");
            return;
        }
        act |= ACT_DEFERRED;
    }
    in_section(n, [&] {
        // The order is fixed, and ACT_STAB_END closes the entry. These records have 0 bits, so the
        // section's location does not move.
        Generate(0, ACT_STAB_TYPE, t);
        Generate(0, ACT_STAB_OTHER, o);
        Generate(0, ACT_STAB_DESC | deferred_flag(desc_difference), d, nullptr, desc_difference ? desc.tree : nullptr);
        Generate(0, act, static_cast<std::uint32_t>(value.value), value.sym, value.tree);
        Generate(0, ACT_STAB_END, static_cast<std::uint32_t>(string_offset));
    });
}

void create_default_xstabs(std::FILE *out, const std::string &input)
{
    // The two formats differ in the number before the last: 0 goes with the directory, 1 with the
    // file name.
    static const char first[] = "\t.xstabs\t\".stab.index\", \"%s\", %d, 0, 0, 0\n";
    static const char second[] = "\t.xstabs\t\".stab.index\", \"%s\", %d, 0, 1, 0\n";
    std::string dir, name = input;
    // "/src/a.s" splits into "/src/" and "a.s". A relative "x/a.s" keeps its whole name and gets
    // the working directory.
    if (!input.empty() && input[0] == '/') {
        std::size_t slash = input.rfind('/');
        dir = input.substr(0, slash + 1);
        name = input.substr(slash + 1);
    } else {
        std::vector<char> buf(PATH_MAX + 1);
        if (!getcwd(buf.data(), buf.size())) {
            std::fputs("getcwd fails\n", stderr);
            // The process ends on the next line, so the temporary files are removed first.
            deltemps();
            std::exit(1);
        }
        dir = buf.data();
        // The root directory already ends in its slash.
        if (dir != "/")
            dir += "/";
    }
    std::fprintf(out, first, dir.c_str(), 100);
    std::fprintf(out, second, name.c_str(), 100);
    std::fprintf(out, "\t.xstabs\t\".stab.index\", \"\", %d, 0, 0, 0\n", 56);
    std::fprintf(out, "\t.xstabs\t\".stab.index\", \"\", %d, 0, 0, 0\n", 56);
    std::fprintf(out, "\t.xstabs\t\".stab.index\", \"V=2.0\", %d, 0, 0, 0\n", 60);
}

std::uint32_t fix_cont_addnops(const symbol &sym)
{
    if (!fixcont_flag)
        return 0;
    // The whole string must equal the name; one that goes on after the name does not match.
    for (std::uint32_t offset : fixcont_table)
        if (sym.name == xstrtab.bytes().c_str() + offset)
            return 8;
    return 0;
}

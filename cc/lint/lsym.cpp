/*
 * Keeps the symbol table of the lint pass and the name lookups over it. Symbols are numbers into
 * td_stab, with 0 for none, and rarely needed data sits in a second table reached through a
 * symbol's ext. lsym_reset must run first, as it reserves entry 0 and installs the message hooks.
 */
#include "lsym.h"

#include <unordered_map>

#include "msgbuf.h"

namespace {
// Keyed by the address of the name, so callers must pass one shared pointer per spelling.
std::unordered_map<const char *, int> externals;
std::unordered_map<const char *, std::vector<int>> typedefs, enum_members;
// Element 0 is a filler, so that ext 0 can mean no entry.
std::vector<Esy> esymtab(1);

const char *hook_name(int sym) { return sym > 0 && sym < td_stab.used ? sy_entry(sym).name : nullptr; }
Lint_coord hook_coord(int sym)
{
    return sym > 0 && sym < td_stab.used ? sy_entry(sym).coord : Lint_coord{};
}
}

void lsym_reset()
{
    td_stab.used = 1;
    externals.clear();
    typedefs.clear();
    enum_members.clear();
    esymtab.assign(1, Esy{});
    msg_symbol_hooks h;
    h.name = hook_name;
    h.coord = hook_coord;
    msg_set_symbol_hooks(h);
}

int new_sy(const char *name)
{
    if (td_stab.used >= td_stab.capacity)
        td_enlarge(&td_stab, td_stab.used + 1);
    int s = td_stab.used++;
    sy_entry(s) = Symbol{};
    sy_entry(s).name = name;
    return s;
}

int find_extname(const char *name, bool create)
{
    auto it = externals.find(name);
    if (it != externals.end())
        return it->second;
    if (!create)
        return 0;
    int s = new_sy(name);
    sy_entry(s).sclass = LC_EXTERN;
    externals.emplace(name, s);
    return s;
}

// The reference lasts until another symbol gets its entry, since the vector may then move.
Esy &esy_getel_exp(int sym)
{
    Symbol &s = sy_entry(sym);
    if (!s.ext) {
        s.ext = static_cast<int>(esymtab.size());
        s.lint_flags |= SL_EXT;
        esymtab.emplace_back();
    }
    return esymtab[static_cast<std::size_t>(sy_entry(sym).ext)];
}

void esy_coord_set(int sym, unsigned flag, const Lint_coord &coord)
{
    // The first coordinate recorded for a flag stays.
    if (sy_entry(sym).lint_flags & flag)
        return;
    int slot = flag == SL_COORD_1 ? 0 : flag == SL_COORD_2 ? 1 : 2;
    esy_getel_exp(sym).coord[slot] = coord;
    sy_entry(sym).lint_flags |= flag;
}

const Esy *esy_find(int sym)
{
    int e = sy_entry(sym).ext;
    return e ? &esymtab[static_cast<std::size_t>(e)] : nullptr;
}

int lsym_count() { return td_stab.used; }

std::vector<int> &lsym_typedefs(const char *name) { return typedefs[name]; }
std::vector<int> &lsym_enum_members(const char *name) { return enum_members[name]; }

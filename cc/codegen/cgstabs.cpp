// Code-generator stabs and the stab index.
#include "cgstabs.h"

#include <string>

#include "grist.h"
#include "symtab.h"
#include "xlate.h"
#include "ysupport.h"

// Collects the stabs made during code generation and merges them into the unit's stab list. Each
// new record goes at the end of yCgStab, and its routine keeps the first and last index of its own
// records. The merge copies that range in at the matching function and closes the list with an
// index record, so the records must stay in place until then.
std::vector<yStabEntry> yCgStab;

namespace {
enum : std::uint32_t { N_FUN = 36, N_LBRAC = 192, N_PATCH = 208 };

bool constant_type(const yStabEntry &e, std::uint32_t type)
{
    // A field that involves a symbol never matches, even if its number does.
    return e.field[0].plus < 0 && e.field[0].minus < 0 && e.field[0].value == type;
}

bool underscored(int language) { return language == 1 || language == 5; }

yStabEntry index_record()
{
    yStabEntry e;
    e.kind = 3;
    std::uint32_t section = yInstallStr(".stab.index");
    e.section = section;
    // Read before the next yInstallStr call, which would replace the length.
    e.section_length = yInstallStrLen;
    e.string = static_cast<std::int32_t>(yInstallStr(""));
    e.length = 1;
    e.field[0].value = N_PATCH;
    return e;
}
}  // namespace

int recordCgStabn(yStabField type, yStabField other, yStabField desc, yStabField value)
{
    yStabEntry e;
    e.kind = 1;
    e.field[0] = type;
    e.field[1] = other;
    e.field[2] = desc;
    e.field[3] = value;
    yCgStab.push_back(e);
    int n = static_cast<int>(yCgStab.size()) - 1;
    yRoutine &r = yCurRtn();
    // Only the ends of the range are kept, so a routine's records must be made without another
    // routine's in between.
    if (r.first_stab == -1)
        r.first_stab = n;
    r.last_stab = n;
    return n;
}

int yGenerateNpatchStab(int desc, int label, int value)
{
    if (label == -1)
        label = yInventLabel();
    yStabField type, other, d, v;
    type.value = N_PATCH;
    d.value = static_cast<std::uint32_t>(desc);
    // With -1 passed in, the label is new and the caller must place it, which is why it is
    // returned.
    v.plus = yLab.at(label).symbol;
    v.value = static_cast<std::uint32_t>(value);
    recordCgStabn(type, other, d, v);
    return label;
}

int yGetFunStabSymNbr(int stab)
{
    const yStabEntry &e = yStab.at(stab);
    if (!constant_type(e, N_FUN) || e.string < 0 || yRtn.empty())
        return -1;
    std::string text = ystring_pool().c_str() + e.string;
    // A function's string has f or F after the colon: foo:F1 yields foo.
    std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 >= text.size() ||
        (text[colon + 1] != 'f' && text[colon + 1] != 'F'))
        return -1;
    std::string name = text.substr(0, colon);
    // In these languages sub is looked up as sub_, while main keeps its name.
    if (underscored(yCurRtn().language) && name != "main")
        name += '_';
    int sym = ySeSymbol(name.c_str());
    return ySym[sym].kind == SymEntry ? sym : yCurRtn().first_entry_symbol;
}

void yFixStabs()
{
    const std::size_t front = yStab.size();
    std::vector<yStabEntry> chain;
    int moved = 0;
    auto splice = [&](int function) {
        int routine = ySym.at(function).kind == SymEntry ? yEntryRoutine(ySym[function].index) : -1;
        if (routine < 0)
            return;
        const yRoutine &r = yRtn.at(routine);
        if (r.first_stab < 0)
            return;
        for (int s = r.first_stab; s <= r.last_stab; ++s) {
            yStabEntry e = yCgStab.at(s);
            // Makes the value an offset from the routine's first entry: label plus addend minus
            // entry.
            e.field[3].minus = r.first_entry_symbol;
            chain.push_back(e);
            ++moved;
        }
    };
    bool waiting = false;
    int function = -1;
    // For these languages the records follow the function's stab directly; otherwise they wait for
    // the next N_LBRAC stab and go in after it.
    const bool follows_function = underscored(yCurRtn().language);
    for (std::size_t n = 0; n < front; ++n) {
        chain.push_back(yStab[n]);
        const yStabEntry &e = yStab[n];
        if (e.kind != 1) {
            int f = yGetFunStabSymNbr(static_cast<int>(n));
            if (f < 0)
                continue;
            function = f;
            if (follows_function)
                splice(f);
            else
                waiting = true;
        } else if (waiting && constant_type(e, N_LBRAC)) {
            splice(function);
            waiting = false;
        }
    }
    // With nothing spliced in, the list stays as it was and gets no index record.
    if (moved == 0)
        return;
    chain.push_back(index_record());
    yStab = std::move(chain);
}

void yRefreshCgStabs() { yCgStab.clear(); }

// Declarations compared across files: chk_compat_dcl and the truncation check of external names.
#include <cctype>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cpass_msgs.h"
#include "filetab.h"
#include "lint_types.h"
#include "lnload.h"
#include "lnold.h"
#include "lsym.h"
#include "msgbuf.h"

namespace {
// Upper-cased prefixes of the names seen, each with the names and symbols that have it.
std::unordered_map<std::string, std::vector<std::pair<const char *, int>>> truncated;

// Finds different names that become one when cut to 8 characters with the p flag, else to 6, and
// upper-cased: counter_a and counter_b both give COUNTE.
void truncation_check(int g)
{
    std::size_t keep = ln_flag('p') ? 8 : 6;
    const char *name = sy_entry(g).name;
    std::string prefix;
    for (std::size_t i = 0; name[i] && i < keep; ++i)
        prefix += static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    auto &seen = truncated[prefix];
    int twin = 0;
    // Names are matched by pointer. One already listed ends the check, so it is stored and
    // reported only once. Otherwise twin ends as the latest name in the list, or 0 if the list is
    // empty.
    for (const auto &entry : seen) {
        if (entry.first == name)
            return;
        twin = entry.second;
    }
    seen.emplace_back(name, g);
    if (!twin)
        return;
    Lint_coord tc = sy_entry(twin).coord, gc = sy_entry(g).coord;
    msg_put_warn_new(E_INDISTING_FROM_TRUNC, "!c", &tc, "s", name, "#c", &gc, "s",
                     sy_entry(twin).name, "c", &tc, nullptr);
}

bool old_row(int row) { return row >= 0 && row < fl_rows() && (fl_row(row).flags & FL_OLD_FORMAT); }

// Goes from the row to its primary and then to that row's synonym; chk_compat_dcl compares two
// results to tell whether symbols come from different files.
int primary_of(int row) { return row >= 0 && row < fl_rows() ? fl_row(fl_row(row).primary).synonym : -1; }

void inconsistent_value(int g, int s)
{
    Lint_coord gc = sy_entry(g).coord, sc = sy_entry(s).coord;
    msg_put_warn_new(E_INCONS_VAL_TYPE_DECL, "s", sy_entry(g).name, "#c", &gc, "T",
                     static_cast<int>(sy_entry(g).type), 0, "#c", &sc, "T",
                     static_cast<int>(sy_entry(s).type), 0, nullptr);
}

// 694, 715 and 712 for two function types; true when they agree.
bool compare_functions(int g, int s, bool flag, int options)
{
    Type gt = sy_entry(g).type, st = sy_entry(s).type;
    Type gr = ty_word(gt, tw::ret), sr = ty_word(st, tw::ret);
    // The kinds of the return types are compared first, even under flag; flag skips everything
    // finer.
    if (ty_kind(gr) != ty_kind(sr)) {
        inconsistent_value(g, s);
        return false;
    }
    if (flag)
        return true;
    if (eq_type(gr, sr, options) & EQ_DIFFERENT) {
        inconsistent_value(g, s);
        return false;
    }
    Type gl = ty_word(gt, tw::params), sl = ty_word(st, tw::params);
    // If either side has no parameter list there is nothing more to compare, and the declarations
    // agree.
    if (!gl || !sl)
        return true;
    Lint_coord gc = sy_entry(g).coord, sc = sy_entry(s).coord;
    if (ty_word(gl) != ty_word(sl)) {
        msg_put_warn_new(E_FUNC_DECL_VAR_ARG, "s", sy_entry(g).name, "#c", &gc, "#c", &sc, nullptr);
        return false;
    }
    bool agree = true;
    // Only the parameters both sides have are compared, and the loop goes on after a mismatch so
    // that each one gets its message.
    int n = std::min(ty_nparam(gt), ty_nparam(st));
    for (int i = 1; i <= n; ++i) {
        // Qualifiers of the parameter itself are dropped first: a const int parameter agrees with
        // an int one.
        Type gp = ty_unqual(ty_word(ty_word(sy_entry(g).type, tw::params), i), TQ_MASK);
        Type sp = ty_unqual(ty_word(ty_word(sy_entry(s).type, tw::params), i), TQ_MASK);
        if (eq_type(gp, sp, options) & EQ_DIFFERENT) {
            msg_put_warn_new(E_INCONS_ARG_DECL, "s", sy_entry(g).name, "d", i, "#c", &gc, "T",
                             static_cast<int>(gp), 0, "#c", &sc, "T", static_cast<int>(sp), 0, nullptr);
            agree = false;
        }
    }
    return agree;
}
}

void chk_compat_dcl(int g, int s, bool flag)
{
    // Comes before the return below, so that G's name is recorded even when S is a definition and
    // nothing else is compared.
    if (ln_flag('p') || (lint_opts.version & 4))
        truncation_check(g);
    const Symbol &gs = sy_entry(g);
    const Symbol &ss = sy_entry(s);
    if (ss.flags & SF_DEFINED)
        return;
    // Marks G as used across files, which keeps definitions_and_uses from saying it could be
    // static.
    if ((gs.flags & (SF_DEFINED | SF_TENTATIVE | SF_USED | SF_USED2)) && (ss.flags & (SF_USED | SF_USED2)) &&
        primary_of(gs.coord.file) != primary_of(ss.coord.file))
        sy_entry(g).lint_flags |= SL_OTHER_FILE;
    int options = old_row(gs.coord.file) || old_row(ss.coord.file) ? 0xE : 0;
    Type gt = gs.type, st = ss.type;
    bool agree;
    if (ty_kind(gt) == TY_FUNC && ty_kind(st) == TY_FUNC && gt >= TY_NBASE && st >= TY_NBASE) {
        agree = compare_functions(g, s, flag, options);
    } else {
        agree = !(eq_type(gt, st, options) & EQ_DIFFERENT);
        if (!agree)
            inconsistent_value(g, s);
    }
    if (agree && sy_entry(g).coord.column == 0)
        pos_num_old_lnf(g, s);
}

// The table outlives each call of chk_compat_dcl, so without this, names of an earlier run would
// be matched with new ones.
void chk_compat_reset() { truncated.clear(); }

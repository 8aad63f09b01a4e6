// The cross-file checks, run once every lint file is loaded.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "cpass_msgs.h"
#include "filetab.h"
#include "lncheck.h"
#include "lnload.h"
#include "lsym.h"
#include "msgbuf.h"

namespace {
// Rows may share a synonym; only the row that is its own synonym is taken, so a group of them is
// handled once.
bool own_synonym(int row) { return fl_row(row).synonym == row; }

void unnecessary_includes()
{
    for (int row = 0; row < fl_rows(); ++row) {
        const File_row &r = fl_row(row);
        if (!own_synonym(row) || r.use_state != 0 || r.level < 1 || r.level > 1000 ||
            fl_is_sys_hdr(r.includer))
            continue;
        Lint_coord at = r.include_coord;
        msg_put_warn_new(r.unnecessary == 1 ? E_INCL_NO_US : E_INCL_MNO_US, "!c", &at, "s",
                         r.name.c_str(), nullptr);
    }
}

// The .c and .h rows that belong together under -Nd.
struct Pairs {
    // The link is kept both ways: when partner[c] is h, partner[h] is c.
    std::vector<int> partner;    // row -> its paired row, or -1
    std::vector<bool> declared;  // symbol -> declared in its header
};

std::string base_name(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    std::string b = slash == std::string::npos ? path : path.substr(slash + 1);
    // Cuts the last two characters, so the path must end in .c or .h, which pair_files checks
    // first: src/lex.c gives lex.
    return b.substr(0, b.size() - 2);
}

std::string directory_of(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

bool ends_with(const std::string &s, const char *suffix)
{
    std::size_t n = std::char_traits<char>::length(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Sorts the candidate rows so that files with one base name lie side by side, then pairs inside
// each such run in two passes: first a source with the header in the very next table row, then a
// source left over with a free header. It leaves declared for scan_declarations to fill.
Pairs pair_files()
{
    Pairs p;
    p.partner.assign(static_cast<std::size_t>(fl_rows()), -1);
    std::vector<int> rows;
    for (int row = 0; row < fl_rows(); ++row) {
        const File_row &r = fl_row(row);
        if (own_synonym(row) && !(r.flags & (FL_LIBRARY | FL_OLD_FORMAT)) &&
            (ends_with(fl_get_fullname(row), ".c") || ends_with(fl_get_fullname(row), ".h")))
            rows.push_back(row);
    }
    auto key = [](int row) {
        std::string full = fl_get_fullname(row);
        std::string b = base_name(full);
        return std::make_tuple(b.size(), b, full);
    };
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return key(a) < key(b); });
    auto is_c = [](int row) { return ends_with(fl_get_fullname(row), ".c"); };
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        std::string b = base_name(fl_get_fullname(rows[i]));
        while (j < rows.size() && base_name(fl_get_fullname(rows[j])) == b)
            ++j;
        for (std::size_t k = i; k < j; ++k) {
            int c = rows[k];
            // next is the following row of the file table, not of the sorted list. It is taken
            // only if directory and base name match too and the header is still free.
            int next = c + 1;
            if (!is_c(c) || next >= fl_rows() || !ends_with(fl_get_fullname(next), ".h"))
                continue;
            std::string cf = fl_get_fullname(c), hf = fl_get_fullname(next);
            if (directory_of(cf) == directory_of(hf) && base_name(hf) == b &&
                p.partner[static_cast<std::size_t>(next)] < 0) {
                p.partner[static_cast<std::size_t>(c)] = next;
                p.partner[static_cast<std::size_t>(next)] = c;
            }
        }
        for (std::size_t k = i; k < j; ++k) {
            int c = rows[k];
            if (!is_c(c) || p.partner[static_cast<std::size_t>(c)] >= 0)
                continue;
            // The first free header in path order is taken, whatever its directory: src/lex.c can
            // get inc/lex.h.
            for (std::size_t m = i; m < j; ++m) {
                int h = rows[m];
                if (!is_c(h) && p.partner[static_cast<std::size_t>(h)] < 0) {
                    p.partner[static_cast<std::size_t>(c)] = h;
                    p.partner[static_cast<std::size_t>(h)] = c;
                    break;
                }
            }
            // Only a source without a header is reported; a header left alone stays at -1 without
            // a message.
            if (p.partner[static_cast<std::size_t>(c)] < 0)
                msg_put_warn_new(E_H_C_CHECK0, "s", fl_get_name(c), nullptr);
        }
        i = j;
    }
    return p;
}

int synonym_of(int row) { return row >= 0 && row < fl_rows() ? fl_row(row).synonym : -1; }

// Reads the records of the files again and looks at external symbols declared in a paired header:
// does the symbol belong to the header's source or to some other file? Needs partner filled;
// definitions_and_uses later reads declared.
void scan_declarations(Pairs &p)
{
    p.declared.assign(static_cast<std::size_t>(lsym_count()), false);
    std::vector<bool> reported(static_cast<std::size_t>(lsym_count()), false);
    for (Cln_file &f : ln_files()) {
        if (f.flags & (CLN_OLD | CLN_LIBRARY))
            continue;
        Ref_reader reader;
        open_cur_cln_file(reader, f);
        Ref ref;
        try {
            while (reader.in.pos() < f.head_cln[H_FILES]) {
                // The running coordinate is reset where the outside section starts, and this must
                // happen before the first record there is read.
                if (reader.in.pos() == f.head_cln[H_OUTSIDE] && f.head_cln[H_NOUTSIDE])
                    reader.at = Lint_coord{};
                get_ref(reader, ref);
                if (ref.kind != RFDCLVAR)
                    continue;
                int sym = static_cast<int>(ref.operand);
                const Symbol &s = sy_entry(sym);
                if (s.sclass != LC_EXTERN || (s.lint_flags & SL_LIBRARY))
                    continue;
                int h = synonym_of(ref.coord.file);
                if (h < 0 || p.partner[static_cast<std::size_t>(h)] < 0 || ends_with(fl_get_fullname(h), ".c"))
                    continue;
                int own = synonym_of(s.coord.file);
                // With lex.h paired to lex.c, a symbol placed in lex.c is marked declared. One
                // placed in a third file is reported, once however many headers declare it. For
                // one placed in the header itself neither happens.
                if (own == p.partner[static_cast<std::size_t>(h)]) {
                    p.declared[static_cast<std::size_t>(sym)] = true;
                } else if (own != h && !reported[static_cast<std::size_t>(sym)]) {
                    reported[static_cast<std::size_t>(sym)] = true;
                    Lint_coord c = s.coord;
                    msg_put_warn_new(E_H_C_CHECK1, "s", s.name, "#c", &c, nullptr);
                }
            }
        } catch (const Ln_bad &) {
            // A bad file ends only its own scan: marks made so far stay and the next file is read.
            ln_bad_file(f.path, false);
        }
    }
}

bool is_function(Type t) { return t >= TY_NBASE && (ty_word(t) & TF_FUNC); }

// Compares what a function gives back with what its callers do. It needs both sides, so an unused
// function, or one neither defined nor from a library, is skipped.
void return_values(int sym)
{
    const Symbol &s = sy_entry(sym);
    if (!is_function(s.type) || !(s.flags & SF_USED) ||
        !((s.flags & SF_DEFINED) || (s.lint_flags & SL_LIBRARY)))
        return;
    // A library function is taken to return a value unless its return type is void; another one
    // must also have SL_RETURNS.
    bool returns = (s.lint_flags & (SL_RETURNS | SL_LIBRARY)) && ty_kind(ty_word(s.type, tw::ret)) != TY_VOID;
    bool used = s.lint_flags & SL_VALUE_USED, ignored = s.lint_flags & SL_VALUE_IGNORED;
    // A value both used and ignored gets the maybe message; one that is ignored and not used gets
    // the always message.
    if (returns && ignored)
        msg_put_warn_new(used ? E_FUNC_RET_MAYBE_IGNORED : E_FUNC_RET_ALWAYS_IGNOR, "#y", sym, nullptr);
    else if (!returns && used)
        msg_put_warn_new(E_FUNC_VAL_USED_NONE_RET, "#y", sym, nullptr);
}

void definitions_and_uses(int sym, const Pairs *pairs)
{
    const Symbol &s = sy_entry(sym);
    bool library = s.lint_flags & SL_LIBRARY;
    // For a library function only SF_DEFINED counts; for a library object a tentative definition
    // is enough.
    unsigned defined_bits = is_function(s.type) ? SF_DEFINED : (SF_DEFINED | SF_TENTATIVE);
    bool defined = s.flags & (SF_DEFINED | SF_TENTATIVE);
    if (library && !(s.flags & defined_bits))
        return;
    bool external = s.sclass == LC_EXTERN;
    bool used = s.flags & (SF_USED | SF_USED2);
    Lint_coord at = s.coord;
    if (defined) {
        // Names are compared as pointers, which relies on st_lookup giving the same copy of the
        // text that the symbol holds.
        if (external && !used && s.name != st_lookup("main"))
            msg_put_warn_new(E_NAME_DEF_NOT_USED, "s", s.name, "#c", &at, nullptr);
        else if (external && used && !(s.lint_flags & SL_OTHER_FILE))
            msg_put_warn_new(E_GLOBAL_COULD_BE_STATIC, "s", s.name, "#c", &at, nullptr);
        // Without the header option pairs is null and this is skipped. With it, a definition in a
        // paired source is reported unless scan_declarations saw it in the header.
        if (pairs && external) {
            int own = synonym_of(s.coord.file);
            if (own >= 0 && pairs->partner[static_cast<std::size_t>(own)] >= 0 &&
                ends_with(fl_get_fullname(own), ".c") && !pairs->declared[static_cast<std::size_t>(sym)])
                msg_put_warn_new(E_H_C_CHECK2, "s", s.name, "#c", &at, nullptr);
        }
    } else if (!used) {
        if (external)
            msg_put_warn_new(E_NAME_DECL_NOT_USED_DEF, "s", s.name, "#c", &at, nullptr);
    } else {
        const Esy *e = esy_find(sym);
        if (e && (s.lint_flags & SL_USE_COORD))
            at = e->coord[2];
        msg_put_warn_new(E_NAME_USED_NOT_DEF, "s", s.name, "#c", &at, nullptr);
    }
}
}

void intermodule_analyz()
{
    unnecessary_includes();
    Pairs pairs;
    bool doth = lint_opts.cl_opt[1] & CL_DOTH;
    if (doth) {
        // The pairs must exist before the scan, and the scan must end before the symbol loop reads
        // declared.
        pairs = pair_files();
        scan_declarations(pairs);
    }
    for (int sym = 1; sym < lsym_count(); ++sym) {
        const Symbol &s = sy_entry(sym);
        if (s.lint_flags & SL_DUPLICATE)
            continue;
        Lint_coord at = s.coord;
        if (s.sclass == LC_TYPEDEF && !(s.lint_flags & SL_LIBRARY) && !(s.flags & SF_USED)) {
            msg_put_warn_new(E_TYPEDEF_UNUSE, "s", s.name, "#c", &at, nullptr);
            continue;
        }
        if (s.sclass == LC_ENUMCONST && !(s.lint_flags & SL_LIBRARY) && !(s.flags & SF_USED)) {
            msg_put_warn_new(E_ENUM_UNUSE, "s", s.name, "#c", &at, nullptr);
            continue;
        }
        if (s.sclass != LC_EXTERN && !(s.sclass == LC_LOCAL && (s.lint_flags & SL_EXT)))
            continue;
        return_values(sym);
        definitions_and_uses(sym, doth ? &pairs : nullptr);
    }
}

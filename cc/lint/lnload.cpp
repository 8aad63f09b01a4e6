/*
 * Turns the lint files named in the options into one set of global tables and then hands out the
 * reference records of one program unit at a time. Loading runs in three loops: the first takes in
 * each file's tables, the second checks external declarations and lists the units once the symbols
 * of all enhanced files are merged, and the third finishes the old-format files. File-local
 * numbers are translated through maps kept in each Cln_file, so the file list must outlive
 * loading, because records are decoded from it on demand. Malformed data is signalled by throwing
 * Ln_bad, which the loops and OpenProgUnit turn into a message naming the file. Interned names are
 * compared as pointers throughout.
 */
#include "lnload.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "cpass_msgs.h"
#include "err.h"
#include "filetab.h"
#include "i18n.h"
#include "lint_types.h"
#include "lnbytes.h"
#include "lnold.h"
#include "lnwrite.h"
#include "lsym.h"
#include "msgbuf.h"

namespace {
// Keeps the raw bytes and number maps of the loaded files. A Unit refers to its file by position
// here, so entries must not be reordered or dropped while units can still be opened.
std::vector<Cln_file> files;
// A symbol's unit field is the position here plus one, which leaves 0 to mean that the symbol has
// no unit.
std::vector<Unit> pr_tab;        // the unit table
std::vector<int> init_procp;     // the .init pseudo-units
// OpenProgUnit returns a reference to this vector, so the records of one unit are gone as soon as
// the next one is opened or the unit is closed.
std::vector<Ref> unit_records;  // the records of the open unit
// Set once, to the first unit symbol called main; later units of that name leave it alone.
int sy_main = 0;
// The token numbers handed out so far, which serves as the base of the next file so that tokens of
// different files get separate ranges.
long relative_number_token_lnfile = 0;
int Xref_files_cnt = 0;

// Bounds the recursion of convert_index, so that a very long chain of types in a damaged file ends
// as Ln_bad instead of exhausting the stack.
constexpr int max_type_depth = 256;
// Compared with its terminating null byte included: 14 characters and the null, 15 bytes in all.
const char enhanced_magic[] = "enhanced lint ";

// Judges by what follows the last dot: "x.o" and "lib.a" qualify, "x.ln" does not, and "dir.o/x"
// does not either because its extension comes out as "o/x".
bool object_name(const std::string &name)
{
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = name.substr(dot + 1);
    return ext == "o" || ext == "a";
}

// The whole file, or false when it cannot be opened (errno kept).
bool read_file(const std::string &path, std::vector<std::uint8_t> &out, bool &read_failed)
{
    read_failed = false;
    int fd;
    // An open interrupted by a signal is tried again after pending signals are handled; another
    // failure leaves the loop with errno still set for the caller's message.
    for (;;) {
        fd = open(path.c_str(), O_RDONLY);
        if (fd >= 0 || errno != EINTR)
            break;
        check_signals();
    }
    if (fd < 0)
        return false;
    out.clear();
    std::uint8_t buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            check_signals();
            continue;
        }
        // A read error still returns true, with read_failed set, so that the caller can tell it
        // from a file that could not be opened. The bytes read before it stay in the output.
        if (n < 0) {
            read_failed = true;
            break;
        }
        if (n == 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    close(fd);
    return true;
}

// Does not return: the run ends through gotoL_endmain with 8, whereas fatal ends it with 10.
[[noreturn]] void read_error(const std::string &path)
{
    msg_put_err_new(E_F_RD_ERR, "s", path.c_str(), nullptr);
    gotoL_endmain(8);
}

[[noreturn]] void fatal(int n, const char *arg)
{
    if (arg)
        msg_put_common(n, AFATAL, "s", arg, nullptr);
    else
        msg_put_common(n, AFATAL, nullptr);
    gotoL_endmain(10);
}

// ---- files table ----

void read_files_table(Cln_file &f, Ln_bytes &in)
{
    in.seek(f.head_cln[H_FILES]);
    std::uint32_t n = f.head_cln[H_NFILES];
    // The count comes from the file, so it is held against the bytes left before it sizes a
    // vector. With 100 bytes left, at most 20 rows are accepted.
    if (n > in.left() / 5)
        throw Ln_bad{"files count"};
    f.file_map.assign(n, 0);
    int primary = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t syn = in.number();
        std::string name;
        // An entry that gives its own index as synonym carries its name in the file; one that
        // gives a lower index borrows the name of that earlier row. A higher index is refused
        // because that row has not been read yet.
        if (syn == i)
            name = in.string();
        else if (syn < i)
            name = fl_row(f.file_map[syn]).name;
        else
            throw Ln_bad{"file synonym"};
        int row = fl_new_file(name.c_str());
        f.file_map[i] = row;
        std::uint32_t level = in.number();
        std::string dir;
        // The directory is present in the file just for level 0 entries, so reading it for another
        // level would put the reader out of step with the data.
        if (level == 0)
            dir = in.string();
        std::uint32_t use = in.number();
        std::uint32_t unnecessary = in.number();
        std::uint32_t includer = in.number();
        // The includer is checked against the whole count and not against i, since it may be an
        // entry further down. For that reason it stays a file-local index until the loop below
        // translates it.
        if (includer >= n)
            throw Ln_bad{"including file"};
        Lint_coord inc{};
        inc.line = static_cast<int>(in.number() & 0x7fffffff);
        if (inc.line) {
            inc.column = static_cast<int>(in.number() & 0x7fffffff);
            if (f.flags & CLN_TOKENS)
                inc.token = static_cast<int>((in.number() + f.token_base) & 0x7fffffff);
        }
        inc.file = static_cast<int>(includer);  // made global below
        File_row &r = fl_row(row);
        r.level = static_cast<int>(level & 0x7fffffff);
        if (level == 0) {
            r.directory = dir;
            // Rows after this one belong to this primary source until the next level 0 entry
            // comes.
            primary = row;
        }
        r.includer = static_cast<int>(includer);
        r.include_coord = inc;
        r.primary = primary;
        r.use_state = static_cast<int>(use);
        r.unnecessary = static_cast<int>(unnecessary);
        // The first row of the same name is the synonym of all.
        int synonym = row;
        for (int other = 0; other < row; ++other)
            if (fl_row(other).synonym == other && fl_row(other).name == name) {
                synonym = other;
                break;
            }
        r.synonym = synonym;
        File_row &s = fl_row(synonym);
        // A name met for the first time gets the next distinct number. A repeated name takes the
        // number of its first row and is linked in directly behind it, so a chain of 3, 7 becomes
        // 3, 9, 7 when row 9 arrives.
        if (synonym == row) {
            r.distinct = ++Xref_files_cnt;
        } else {
            r.distinct = s.distinct;
            r.next_synonym = s.next_synonym;
            s.next_synonym = row;
        }
        // Use states from several files meet on the first row of the name. State 1 outranks 2 in
        // either order: 2 then 1 gives 1, and 1 then 2 stays 1.
        if (f.flags & CLN_LIBRARY) {
            r.use_state = 1;
            s.flags |= FL_LIBRARY;
        } else if (use == 1) {
            s.use_state = 1;
        } else if (use == 2 && s.use_state != 1) {
            s.use_state = 2;
        }
        if (unnecessary == 1)
            s.unnecessary = 1;
    }
    // Needs the complete file_map, so it cannot be folded into the loop above.
    for (int row : f.file_map) {
        File_row &r = fl_row(row);
        r.includer = f.file_map[static_cast<std::size_t>(r.includer)];
        r.include_coord.file = r.includer;
    }
}

// ---- types ----

std::uint32_t file_word(const Cln_file &f, std::uint32_t index, int offset)
{
    // The sum is formed in 64 bits, so an index near the 32-bit limit cannot wrap round to a valid
    // position. Index TY_NBASE + 3 with offset 2 reads words[5].
    std::uint64_t at = static_cast<std::uint64_t>(index) + static_cast<std::uint64_t>(offset);
    if (index < TY_NBASE || at - TY_NBASE >= f.words.size())
        throw Ln_bad{"type index"};
    return f.words[at - TY_NBASE];
}

// The table index of a type number read from the file.
std::uint32_t index_of_number(const Cln_file &f, std::uint32_t number)
{
    // Numbers below TY_NBASE are basic types and stand for themselves. The others count type
    // entries, and since entries differ in length the list read by read_types is needed to find
    // where one starts.
    if (number < TY_NBASE)
        return number;
    if (number - TY_NBASE >= f.numbered.size())
        throw Ln_bad{"type number"};
    return f.numbered[number - TY_NBASE];
}

int map_symbol(Cln_file &f, std::uint32_t number);
Type convert_index(Cln_file &f, std::uint32_t index, int depth);

void read_types(Cln_file &f, Ln_bytes &in)
{
    in.seek(f.head_cln[H_TYPES]);
    std::uint32_t w = f.head_cln[H_NWORDS];
    if (w > in.left() / 4)
        throw Ln_bad{"type words"};
    f.words.resize(w);
    for (std::uint32_t &word : f.words)
        word = in.u32();
    // The list is stored as increments from TY_NBASE: 0, 4, 3 gives the indexes TY_NBASE, TY_NBASE
    // + 4 and TY_NBASE + 7. Each entry takes at least a byte, which bounds the limit before the
    // resize.
    std::uint32_t limit = f.head_cln[H_TYPE_LIMIT];
    if (limit < TY_NBASE || limit - TY_NBASE > in.left())
        throw Ln_bad{"type limit"};
    f.numbered.resize(limit - TY_NBASE);
    std::uint32_t index = TY_NBASE;
    for (std::uint32_t &entry : f.numbered) {
        index += in.number();
        // The first half of the test catches a sum that has wrapped round 32 bits; the second
        // catches one beyond the type words.
        if (index < TY_NBASE || index - TY_NBASE >= w)
            throw Ln_bad{"type index list"};
        entry = index;
    }
    // A conv value of 0 means not converted yet, and converting marks the entries that are being
    // worked on. Both are indexed like words, by type index less TY_NBASE.
    f.conv.assign(w, 0);
    f.converting.assign(w, 0);
}

// Gives structure or union T new global member symbols copied from the file's list. Equal
// structures from two files get separate symbols, unlike enum constants, which are shared.
Type convert_members(Cln_file &f, std::uint32_t index, Type t, int depth)
{
    std::uint32_t first = file_word(f, index, tw::sue_first);
    std::uint32_t end = file_word(f, index, tw::sue_end);
    // Both bounds 0 means a type without a member list, which stays incomplete so that
    // complete_members can fill it later. Equal bounds other than 0 mean a list that is present
    // but empty.
    if (first == 0 && end == 0)
        return t;
    if (first > end || (first != end && (first < TY_NBASE || end - TY_NBASE > f.words.size())))
        throw Ln_bad{"member list"};
    std::vector<int> members;
    std::vector<Type> types;
    // The member types are converted ahead of the loop that makes the symbols, because a
    // conversion can itself create types and symbols. The second loop then runs without nested
    // conversions, so the members get consecutive symbols and no Symbol reference is held across
    // one.
    for (std::uint32_t i = first; i < end; ++i) {
        std::uint32_t m = f.words[i - TY_NBASE];
        if (m == 0 || m > f.symbols.size())
            throw Ln_bad{"member symbol"};
        types.push_back(convert_index(f, index_of_number(f, f.symbols[m - 1].type), depth + 1));
    }
    for (std::size_t i = 0; i < types.size(); ++i) {
        std::uint32_t m = f.words[first + i - TY_NBASE];
        const Ln_symbol &src = f.symbols[m - 1];
        int g = new_sy(src.name);
        Symbol &s = sy_entry(g);
        s.sclass = static_cast<unsigned char>(src.sclass);
        s.class2 = static_cast<unsigned short>(src.class2);
        s.flags = src.fe_flags;
        s.lint_flags = src.lint_flags;
        s.value = src.value;
        s.size = src.size;
        s.coord = src.coord;
        s.type = types[i];
        // A number that already has a global symbol keeps it, while the structure's own list still
        // gets the new one.
        if (!f.sym_map[m])
            f.sym_map[m] = g;
        members.push_back(g);
    }
    if (members.empty())
        ty_mkmbr(t, 0);
    for (int m : members)
        ty_mkmbr(t, m);
    return t;
}

// An enum of the file: its members merge by name and value with the global ones.
Type convert_enum(Cln_file &f, std::uint32_t index, int depth)
{
    std::uint32_t first = file_word(f, index, tw::sue_first);
    std::uint32_t end = file_word(f, index, tw::sue_end);
    if (first > end || (first != end && (first < TY_NBASE || end - TY_NBASE > f.words.size())))
        throw Ln_bad{"member list"};
    std::uint32_t tag_number = file_word(f, index, tw::sue_tag);
    if (tag_number > f.symbols.size())
        throw Ln_bad{"tag symbol"};
    const char *tag_name = tag_number ? f.symbols[tag_number - 1].name : nullptr;
    std::vector<int> landed;
    bool all_landed = true;
    for (std::uint32_t i = first; i < end; ++i) {
        std::uint32_t m = f.words[i - TY_NBASE];
        if (m == 0 || m > f.symbols.size())
            throw Ln_bad{"member symbol"};
        const Ln_symbol &src = f.symbols[m - 1];
        int found = 0;
        // A constant is the same as a global one when both name and value agree. With a global RED
        // of 1, a file's RED of 1 lands on it; a RED of 2 does not, and causes the warning below
        // against the first RED known.
        for (int g : lsym_enum_members(src.name)) {
            if (sy_entry(g).value == src.value) {
                found = g;
                break;
            }
        }
        if (!found && !lsym_enum_members(src.name).empty()) {
            int g = lsym_enum_members(src.name).front();
            Lint_coord gc = sy_entry(g).coord;
            msg_put_warn_new(E_ENUM, "s", src.name, "d", sy_entry(g).value, "#c", &gc, "d", src.value,
                             "#c", &src.coord, nullptr);
        }
        if (found)
            f.sym_map[m] = found;
        else
            all_landed = false;
        landed.push_back(found);
    }
    (void)depth;
    std::size_t slot = index - TY_NBASE;
    // The existing enum is reused when every constant landed and the count, the tag and the order
    // agree too. A file's {A, B} against a global {A, B, C} shares the two constants but still
    // makes a new type, as the counts are 2 and 3.
    if (all_landed && !landed.empty()) {
        Type shared = ty_base(sy_entry(landed.front()).type);
        if (shared >= TY_NBASE && (ty_word(shared) & TF_ENUM) &&
            ty_nelem(shared) == static_cast<int>(landed.size())) {
            int stag = static_cast<int>(ty_word(shared, tw::sue_tag));
            const char *sname = stag ? sy_entry(stag).name : nullptr;
            // Comparing pointers is enough here because symbol names are interned; two enums
            // without a tag compare equal as null pointers.
            bool same = sname == tag_name;
            for (std::size_t i = 0; same && i < landed.size(); ++i)
                same = ty_g_mbr(shared, static_cast<int>(i)) == landed[i];
            if (same)
                return shared;
        }
    }
    Type t = ty_mktag(TY_ENUM, 0);
    ty_word(t, tw::sue_size) = file_word(f, index, tw::sue_size);
    ty_word(t, tw::sue_align) = file_word(f, index, tw::sue_align);
    // Must come before map_symbol: the tag's type leads back to this entry, and without the slot
    // filled convert_index would take it for a type that refers to itself.
    f.conv[slot] = t;  // the tag's symbol has this type
    int tag = tag_number ? map_symbol(f, tag_number) : 0;
    ty_word(t, tw::sue_tag) = static_cast<Type>(tag);
    std::vector<int> members;
    for (std::uint32_t i = first; i < end; ++i) {
        std::uint32_t m = f.words[i - TY_NBASE];
        int g = landed[i - first];
        // Landed constants are listed as they are and keep the type they had. New ones are also
        // entered under their name, so that later files can land on them.
        if (!g) {
            const Ln_symbol &src = f.symbols[m - 1];
            g = new_sy(src.name);
            Symbol &s = sy_entry(g);
            s.sclass = LC_ENUMCONST;
            s.flags = src.fe_flags;
            s.lint_flags = src.lint_flags;
            s.value = src.value;
            s.coord = src.coord;
            s.type = t;
            lsym_enum_members(src.name).push_back(g);
            f.sym_map[m] = g;
        }
        members.push_back(g);
    }
    // Tells a present but empty list from an enum whose list is absent, as convert_members does
    // for structures.
    if (members.empty() && first != 0)
        ty_mkmbr(t, 0);
    for (int m : members)
        ty_mkmbr(t, m);
    return t;
}

// Builds the global type for the entry at INDEX, converting the types it refers to first. The
// order of the tests matters: a qualified pointer carries the pointer flag as well, so qualifiers
// are looked at before plain pointers.
Type convert_entry(Cln_file &f, std::uint32_t index, int depth)
{
    std::uint32_t w = file_word(f, index, 0);
    std::uint32_t quals = w & TQ_MASK;
    if (w & TF_ARY) {
        Type elem = convert_index(f, file_word(f, index, tw::elem), depth + 1);
        auto count = static_cast<std::int32_t>(file_word(f, index, tw::count));
        if (count < -2)
            throw Ln_bad{"array count"};
        Type a = ty_mkaryof(elem, count);
        // With count -1 over a basic element the size words stay as ty_mkaryof left them; in the
        // other cases the file's sizes are taken over.
        if (count != -1 || elem >= TY_NBASE) {
            ty_word(a, tw::size_lo) = file_word(f, index, tw::size_lo);
            ty_word(a, tw::size_hi) = file_word(f, index, tw::size_hi);
        }
        return a;
    }
    if (w & TF_FUNC) {
        Type ret = convert_index(f, file_word(f, index, tw::ret), depth + 1);
        // A list index of 0 means a function without parameter information. Otherwise the first
        // word is the number of parameters plus one, negative when a closing parameter of type 0
        // follows: 1 is (void), 3 is two parameters, -3 is two parameters and the closing one.
        std::uint32_t list = file_word(f, index, tw::params);
        std::vector<Type> params;
        int code = 0;
        if (list) {
            code = static_cast<std::int32_t>(file_word(f, list, 0));
            // INT32_MIN is refused along with 0 because the next line could not negate it in 32
            // bits.
            if (code == 0 || code == INT32_MIN)
                throw Ln_bad{"parameter count"};
            int n = code > 0 ? code - 1 : -code - 1;
            if (static_cast<std::size_t>(n) >= f.words.size())
                throw Ln_bad{"parameter count"};
            for (int i = 1; i <= n; ++i) {
                Type p = convert_index(f, file_word(f, list, i), depth + 1);
                // An empty parameter list is written as count 1, so a void inside the list is an
                // error.
                if (p == TY_NONE || p == TY_VOID)
                    throw Ln_bad{"parameter type"};
                params.push_back(p);
            }
        }
        // Made after the parameter types are collected, so that no conversion of a nested function
        // type comes between this call and the ty_mkparm calls that belong to it.
        Type fn = ty_mkfunc(ret);
        if (list) {
            if (code == 1)
                ty_mkparm(fn, TY_VOID, 0);
            for (Type p : params)
                ty_mkparm(fn, p, 0);
            if (code < 0)
                ty_mkparm(fn, 0, 0);
        }
        return fn;
    }
    // For a pointer the second word is its target, so the pointer is rebuilt before it is
    // qualified. For other types it is the unqualified type, and one that already has qualifiers
    // is refused, since an entry holds the whole set.
    if (quals) {
        std::uint32_t inner = file_word(f, index, 2);
        Type base = convert_index(f, inner, depth + 1);
        if (w & TF_PTR)
            base = ty_mkptrto(base);
        else if (ty_word(base) & TQ_MASK)
            throw Ln_bad{"qualified type"};
        return ty_mkqual(base, quals);
    }
    if (w & TF_PTR)
        return ty_mkptrto(convert_index(f, file_word(f, index, tw::target), depth + 1));
    if (w & TF_ENUM)
        return convert_enum(f, index, depth);
    if (w & (TF_STRUCT | TF_UNION)) {
        std::uint32_t tag_number = file_word(f, index, tw::sue_tag);
        // A new entry of the kind, whatever else the file's word holds.
        Type t = ty_mktag((w & TF_STRUCT) ? TY_STRUCT : TY_UNION, 0);
        ty_word(t, tw::sue_size) = file_word(f, index, tw::sue_size);
        ty_word(t, tw::sue_align) = file_word(f, index, tw::sue_align);
        ty_word(t, tw::sue_pack) = file_word(f, index, tw::sue_pack);
        f.conv[index - TY_NBASE] = t;  // members may point back at it
        int tag = tag_number ? map_symbol(f, tag_number) : 0;
        ty_word(t, tw::sue_tag) = static_cast<Type>(tag);
        return convert_members(f, index, t, depth);
    }
    throw Ln_bad{"type kind"};
}

// Converts an entry once and answers from conv afterwards, so equal indexes of a file give the
// same global type.
Type convert_index(Cln_file &f, std::uint32_t index, int depth)
{
    if (index < TY_NBASE) {
        // The pointer, array and function kinds exist only as derived entries.
        if (index == TY_PTR || index == TY_ARY || index == TY_FUNC)
            throw Ln_bad{"basic type index"};
        return index;
    }
    if (index - TY_NBASE >= f.words.size())
        throw Ln_bad{"type index"};
    std::size_t slot = index - TY_NBASE;
    if (f.conv[slot])
        return f.conv[slot];
    // A structure or enum has its conv slot filled early and so may be reached again from its own
    // members. A cycle through pointers, arrays or functions alone has no such slot and ends here,
    // as does nesting beyond the limit.
    if (f.converting[slot] || depth > max_type_depth)
        throw Ln_bad{"type refers back to itself"};
    f.converting[slot] = 1;
    Type t = convert_entry(f, index, depth);
    f.converting[slot] = 0;
    f.conv[slot] = t;
    return t;
}

Type convert_number(Cln_file &f, std::uint32_t number)
{
    return convert_index(f, index_of_number(f, number), 0);
}

bool derived(Type t) { return t >= TY_NBASE && (ty_word(t) & (TF_PTR | TF_ARY)); }

// A global structure or union without members (reached through the same pointers and
// arrays) takes the members of the same tag that a file brings.
void complete_members(Type g, Type c)
{
    // Strips one pointer or array level from both types at a time, stopping as soon as either runs
    // out. Both kinds keep the type they refer to in word 2.
    while (derived(g) && derived(c)) {
        g = ty_word(g, 2);
        c = ty_word(c, 2);
    }
    g = ty_base(g);
    c = ty_base(c);
    if (g < TY_NBASE || c < TY_NBASE || !(ty_word(g) & (TF_STRUCT | TF_UNION)) ||
        (ty_word(g) & TF_SUE) != (ty_word(c) & TF_SUE) || ty_word(g, tw::sue_first) ||
        !ty_word(c, tw::sue_first))
        return;
    int gt = static_cast<int>(ty_word(g, tw::sue_tag)), ct = static_cast<int>(ty_word(c, tw::sue_tag));
    if (!gt || !ct || sy_entry(gt).name != sy_entry(ct).name)
        return;
    // The bounds of the member list are copied and not the members, so the two types share the
    // same member symbols from here on.
    for (int w : {tw::sue_size, tw::sue_align, tw::sue_pack, tw::sue_first, tw::sue_end})
        ty_word(g, w) = ty_word(c, w);
}

// Type matching of global type G against the file's type number T: 1 same, 2 compatible with
// a difference, 4 incompatible.
int match_type(Cln_file &f, Type g, std::uint32_t t)
{
    Type c = convert_number(f, t);
    if (c == g)
        return 1;
    // Comes before eq_type so that a structure the global side knows by tag alone is compared with
    // its members in place. It changes G even when the caller ignores the result.
    complete_members(g, c);
    bool arrays = g >= TY_NBASE && c >= TY_NBASE && (ty_word(g) & ty_word(c) & TF_ARY);
    // One-sided on purpose of the result: a global array with a given count against a file's count
    // of -1 is 4, while the reverse goes on to eq_type and can come out as 2.
    if (arrays && static_cast<int>(ty_word(g, tw::count)) != -1 && static_cast<int>(ty_word(c, tw::count)) == -1)
        return 4;
    int r = eq_type(g, c, 0);
    if (r & EQ_DIFFERENT)
        return 4;
    return (r & EQ_UNKNOWN_COUNT) ? 2 : 1;
}

// ---- symbols ----

Lint_coord read_coord_tail(Cln_file &f, Ln_bytes &in, long &token_base)
{
    (void)f;
    Lint_coord c{};
    c.column = static_cast<int>(in.number() & 0x7fffffff);
    if (f.flags & CLN_TOKENS) {
        // The token is coded against the previous one: 0 to 127 go forward, 128 to 253 go back by
        // 1 to 126, and 254 and 255 announce a 16-bit or 32-bit absolute value. From 1000, byte 5
        // gives 1005, and byte 130 then gives 1002.
        std::uint8_t d = in.byte();
        long t;
        if (d <= 127)
            t = token_base + d;
        else if (d <= 253)
            t = token_base - (d - 127);
        else if (d == 254)
            t = in.u16();
        else
            t = in.u32();
        // The running base stays relative to the file; the file's own token base is added to the
        // result alone, or it would be counted again with the next token.
        token_base = t;
        c.token = static_cast<int>((t + f.token_base) & 0x7fffffff);
    }
    return c;
}

// A one-byte line is an offset from PREVIOUS, so 200 and byte 7 give 207; the two longer forms are
// absolute. The byte flag wins if both flags are set.
std::uint32_t read_line(Ln_bytes &in, unsigned f, unsigned byte_flag, unsigned u16_flag,
                        std::uint32_t previous)
{
    if (f & byte_flag)
        return previous + in.byte();
    if (f & u16_flag)
        return in.u16();
    return in.u32();
}

int row_of(const Cln_file &f, std::uint32_t index)
{
    if (index >= f.file_map.size())
        throw Ln_bad{"file index"};
    return f.file_map[index];
}

void read_symbols(Cln_file &f, Ln_bytes &in)
{
    in.seek(f.head_cln[H_SYMBOLS]);
    std::uint32_t n = f.head_cln[H_NSYMBOLS];
    // Bounds the count by ten bytes a symbol before the vectors are sized from it.
    if (n > in.left() / 10)
        throw Ln_bad{"symbol count"};
    f.symbols.assign(n, Ln_symbol{});
    // One longer than the symbol list because symbol numbers start at 1; a value of 0 means not
    // mapped yet.
    f.sym_map.assign(static_cast<std::size_t>(n) + 1, 0);
    // The starting file index lies outside the file table, so a first symbol that relies on a
    // previous file is refused by row_of.
    std::uint32_t prev_file = UINT32_MAX, prev_line = 0;
    long token_base = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        Ln_symbol &s = f.symbols[i];
        s.sclass = static_cast<int>(in.number() & 0xff);
        s.class2 = static_cast<int>(in.number() & 0xffff);
        s.size = in.number();
        s.lint_flags = in.number() & 0xffff;
        s.value = static_cast<std::int32_t>(in.number());
        s.type = in.number();
        // Called for its range check alone, so a bad type number is reported while reading and not
        // in the middle of a merge.
        index_of_number(f, s.type);
        std::string name = in.string();
        if (name.empty())
            name = ".";
        s.name = st_lookup(name.c_str());
        s.fe_flags = in.number();
        unsigned flags = in.u16();
        if (flags & 0x1000) {
            std::uint32_t d = in.number();
            // A duplicate has to name an earlier symbol: the fifth one, with i at 4, may give 1 to
            // 4. This is what makes the recursion in map_symbol end. The entry has no position, so
            // the running file and line stay as they were.
            if (d == 0 || d > i)
                throw Ln_bad{"duplicate symbol"};
            s.duplicate_of = static_cast<int>(d);
            continue;
        }
        Lint_coord c = read_coord_tail(f, in, token_base);
        std::uint32_t file = prev_file;
        if (flags & 0x01) {
            file = in.number();
            // Line offsets start from 0 again when the file changes.
            prev_line = 0;
        }
        c.file = row_of(f, file);
        std::uint32_t line = read_line(in, flags, 0x02, 0x04, prev_line);
        c.line = static_cast<int>(line & 0x7fffffff);
        s.coord = c;
        // These optional parts follow in the file in just this order, and each must be consumed
        // when its flag is set or the next symbol is read from the wrong place.
        if (s.lint_flags & SL_EXT) {
            if (s.fe_flags & (SF_USED | SF_USED2)) {
                Lint_coord u = read_coord_tail(f, in, token_base);
                u.line = static_cast<int>(read_line(in, flags, 0x08, 0x10, prev_line) & 0x7fffffff);
                u.file = (flags & 0x20) ? row_of(f, in.number()) : c.file;
                s.has_use = true;
                s.use = u;
            }
            if (flags & 0x40)
                s.annot_byte = in.byte();
            if (flags & 0x80)
                s.annot_count = in.byte();
        }
        // Bit 0x80 says that an argument count is present; 0x100 and 0x200 qualify that count and
        // have no effect without it.
        if ((flags & 0x180) == 0x180)
            s.lint_flags |= SL_SCANFLIKE;
        if ((flags & 0x280) == 0x280)
            s.lint_flags |= SL_PRINTFLIKE;
        if (flags & 0x400)
            s.lint_flags |= SL_RETURNS;
        if (flags & 0x800)
            s.lint_flags |= SL_LIBRARY;
        prev_file = file;
        prev_line = line;
    }
}

// The second test leaves out the basic index TY_FUNC, so has_params looks for a parameter word in
// a derived entry alone.
bool is_function(Type t) { return ty_kind(t) == TY_FUNC && t >= TY_NBASE; }
bool has_params(Type t) { return is_function(t) && ty_word(t, tw::params) != 0; }

// Copies the plain fields but leaves both flag words to the caller, since some callers assign them
// and others combine them.
void copy_into(Cln_file &f, int g, const Ln_symbol &s, bool type_too)
{
    Symbol &e = sy_entry(g);
    e.sclass = static_cast<unsigned char>(s.sclass);
    e.class2 = static_cast<unsigned short>(s.class2);
    e.size = s.size;
    e.value = s.value;
    e.coord = s.coord;
    if (type_too) {
        // Converting a type can add symbols, so the entry is looked up again afterwards instead of
        // being reached through the earlier reference.
        Type t = convert_number(f, s.type);
        sy_entry(g).type = t;
    }
}

int new_global_copy(Cln_file &f, const Ln_symbol &s)
{
    int g = new_sy(s.name);
    copy_into(f, g, s, true);
    sy_entry(g).flags = s.fe_flags;
    sy_entry(g).lint_flags = s.lint_flags;
    return g;
}

// Gives the global symbol for a file's symbol number, making a plain copy on first demand.
// External symbols and typedefs should already have been merged by symbols_pass1 when records are
// decoded, so that this finds the shared symbol.
int map_symbol(Cln_file &f, std::uint32_t number)
{
    if (number == 0 || number > f.symbols.size())
        throw Ln_bad{"symbol number"};
    if (!f.sym_map[number]) {
        const Ln_symbol &s = f.symbols[number - 1];
        // A duplicate gets the global symbol of its original. The original has a lower number, so
        // a chain of duplicates comes to an end.
        if (s.duplicate_of)
            return f.sym_map[number] = map_symbol(f, static_cast<std::uint32_t>(s.duplicate_of));
        int g = new_sy(s.name);
        f.sym_map[number] = g;  // before its type, which may name it
        Symbol &e = sy_entry(g);
        e.flags = s.fe_flags;
        e.lint_flags = s.lint_flags;
        copy_into(f, g, s, true);
    }
    return f.sym_map[number];
}

// Library marks and the hand-over of extension data to the symbol's target.
void library_and_extension(const Cln_file &f, Ln_symbol &s, int target)
{
    if ((f.flags & CLN_LIBRARY) || (s.lint_flags & SL_LIBRARY)) {
        s.lint_flags |= SL_LIBRARY;
        if (s.fe_flags & SF_DEFINED) {
            s.fe_flags |= SF_USED | SF_USED2;
            s.lint_flags |= SL_OTHER_FILE | SL_RETURNS;
        }
    }
    // A target of 0 asks for the flag changes alone, which is how symbols_pass1 prepares symbols
    // that are not merged.
    if (!(s.lint_flags & SL_EXT) || !target)
        return;
    Symbol &t = sy_entry(target);
    // The first use position to arrive is kept. Annotations are also first come, first kept,
    // except that a defining file replaces what mere declarations brought.
    bool owner = (s.fe_flags & SF_DEFINED) != 0;
    Esy &e = esy_getel_exp(target);
    if (s.has_use && !(t.lint_flags & SL_USE_COORD)) {
        e.coord[2] = s.use;
        sy_entry(target).lint_flags |= SL_USE_COORD;
    }
    Symbol &t2 = sy_entry(target);
    if (s.annot_byte >= 0 && (owner || !(t2.lint_flags & SL_ANNOT_BYTE))) {
        e.annot_byte = s.annot_byte;
        t2.lint_flags |= SL_ANNOT_BYTE;
    }
    if (s.annot_count >= 0 && (owner || !(t2.lint_flags & SL_ANNOT_COUNT))) {
        e.annot_count = s.annot_count;
        t2.lint_flags |= SL_ANNOT_COUNT;
    }
}

// Joins an external symbol of the file with the global one of the same name. The map is set before
// types are converted, so that a type leading back to this symbol finds it.
void merge_external(Cln_file &f, std::uint32_t number)
{
    Ln_symbol &s = f.symbols[number - 1];
    // Asked before the creating call on the next line, after which the name would be found in
    // either case.
    bool fresh = find_extname(s.name, false) == 0;
    int g = find_extname(s.name, true);
    f.sym_map[number] = g;
    library_and_extension(f, s, g);
    if (fresh) {
        Symbol &e = sy_entry(g);
        e.flags = s.fe_flags;
        // Combined and not assigned, because library_and_extension may already have set marks on
        // the new entry, such as SL_USE_COORD.
        e.lint_flags |= s.lint_flags;
        copy_into(f, g, s, true);
        sy_entry(g).sclass = LC_EXTERN;
        return;
    }
    // Run even where its result is not used, as it also completes a global structure that had no
    // members so far.
    int match = match_type(f, sy_entry(g).type, s.type);
    Symbol &e = sy_entry(g);
    bool g_def = e.flags & SF_DEFINED, s_def = s.fe_flags & SF_DEFINED;
    auto take = [&](bool type_too) {
        Type t = convert_number(f, s.type);
        Symbol &x = sy_entry(g);
        if (type_too)
            x.type = t;
        x.coord = s.coord;
    };
    // A second definition gets a symbol of its own, marked SL_DUPLICATE, and the file's number is
    // pointed at it. References in this file then go to its own definition and not to the first
    // one.
    if (g_def && s_def) {
        Lint_coord gc = e.coord;
        msg_put_warn_new(E_NAME_MULTIPLY_DEF, "s", s.name, "#c", &gc, "#c", &s.coord, nullptr);
        int d = new_global_copy(f, s);
        sy_entry(d).sclass = LC_EXTERN;
        sy_entry(d).lint_flags |= SL_DUPLICATE;
        // The order of these branches is the ranking of declarations: a definition, then a
        // library's declaration, then a tentative definition, then a function with parameters over
        // one without. An equal rank leaves the earlier one in place.
        f.sym_map[number] = d;
    } else if (g_def) {
        // the definition stays
    } else if (s_def) {
        // The definition's position and value are taken in any case, its type just when the two
        // differ.
        take(match != 1);
        sy_entry(g).value = s.value;
    } else if (e.lint_flags & SL_LIBRARY) {
        // a library's declaration stays
    } else if (s.lint_flags & SL_LIBRARY) {
        take(true);
    } else if (e.flags & SF_TENTATIVE) {
        // kept
    } else if ((s.fe_flags & SF_TENTATIVE) ||
               (is_function(e.type) && !has_params(e.type) && has_params(convert_number(f, s.type)))) {
        take(true);
    }
    Symbol &x = sy_entry(g);
    x.flags |= s.fe_flags;
    // SL_EXT is kept back because the extension data was handed over separately above.
    x.lint_flags |= s.lint_flags & ~SL_EXT;
}

void merge_typedef(Cln_file &f, std::uint32_t number)
{
    Ln_symbol &s = f.symbols[number - 1];
    std::vector<int> &same = lsym_typedefs(s.name);
    int first_other = 0;
    for (int g : same) {
        // A result of 2 counts as different here, so typedefs whose arrays differ in a count are
        // not shared.
        if (match_type(f, sy_entry(g).type, s.type) == 1) {
            f.sym_map[number] = g;
            sy_entry(g).flags |= s.fe_flags;
            sy_entry(g).lint_flags |= s.lint_flags;
            break;
        }
        if (!first_other)
            first_other = g;
    }
    // Reached even if a match was found further down the list. With T known as int and then as
    // long, a file bringing long warns against the int one and still shares the second.
    if (first_other) {
        Type t = convert_number(f, s.type);
        Lint_coord gc = sy_entry(first_other).coord;
        msg_put_warn_new(E_TYPEDEF_INCONSIST, "s", s.name, "T", static_cast<int>(t), 0, "#c", &s.coord,
                         "T", static_cast<int>(sy_entry(first_other).type), 0, "#c", &gc, nullptr);
    }
    if (!f.sym_map[number]) {
        int g = new_global_copy(f, s);
        same.push_back(g);
        f.sym_map[number] = g;
    }
}

void symbols_pass1(Cln_file &f)
{
    lint_opts.cl_opt[1] |= CL_READING_SYMBOLS;
    for (std::uint32_t i = 1; i <= f.symbols.size(); ++i) {
        Ln_symbol &s = f.symbols[i - 1];
        // A conversion for an earlier symbol may have mapped this one already, for example the tag
        // of a structure.
        if (s.duplicate_of || f.sym_map[i])
            continue;
        if (s.sclass == LC_EXTERN)
            merge_external(f, i);
        else if (s.sclass == LC_TYPEDEF)
            merge_typedef(f, i);
        else if (s.sclass == LC_TAG || s.sclass == LC_ENUMCONST)
            convert_number(f, s.type);
    }
    // What remains are the symbols that need no merging and the duplicates, which must wait until
    // their originals are mapped.
    for (std::uint32_t i = 1; i <= f.symbols.size(); ++i)
        if (!f.sym_map[i]) {
            // Has to precede map_symbol, which copies the flags that are adjusted here.
            library_and_extension(f, f.symbols[i - 1], 0);
            map_symbol(f, i);
        }
    // Converts the types no symbol has led to, so that every numbered type has its global entry
    // after this pass. symbols_pass2 depends on that.
    for (std::uint32_t n = 0; n < f.numbered.size(); ++n)
        convert_number(f, n + TY_NBASE);
    lint_opts.cl_opt[1] &= static_cast<unsigned char>(~CL_READING_SYMBOLS);
}

// Compares each external symbol that has extension data with the merged global one. It runs after
// pass 1 of all enhanced files, so the check sees the final type and not the state halfway through
// the merge.
void symbols_pass2(Cln_file &f)
{
    for (std::uint32_t i = 1; i <= f.symbols.size(); ++i) {
        const Ln_symbol &s = f.symbols[i - 1];
        if (s.duplicate_of || s.sclass != LC_EXTERN || !(s.lint_flags & SL_EXT))
            continue;
        int g = find_extname(s.name, false);
        if (!g)
            continue;
        int scratch = new_sy(s.name);
        copy_into(f, scratch, s, true);
        sy_entry(scratch).flags = s.fe_flags;
        sy_entry(scratch).lint_flags = s.lint_flags;
        // True when the recorded use lies at the very position of the declaration.
        bool flag = s.has_use && s.use.file == s.coord.file && s.use.line == s.coord.line &&
                    s.use.column == s.coord.column;
        chk_compat_dcl(g, scratch, flag);
        // Gives back the last entry, so nothing may be added above the scratch symbol. Its copy
        // adds none because pass 1 has converted the types already; chk_compat_dcl must not leave
        // a new symbol behind either.
        --td_stab.used;  // the scratch entry is reused
    }
}

void read_macros(Cln_file &f, Ln_bytes &in);
void read_messages(Cln_file &f, Ln_bytes &in);
void read_regions(Cln_file &f, Ln_bytes &in);

void read_units(Cln_file &f, int file_number, Ln_bytes &in)
{
    in.seek(f.head_cln[H_UNITS]);
    std::uint32_t n = f.head_cln[H_NUNITS];
    if (n > in.left() / 5)
        throw Ln_bad{"unit count"};
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t sym = in.number();
        std::uint32_t offset = in.u32();
        // A unit must start behind the lead and head, and its first byte must have record kind 3
        // in the low seven bits. The top bit is masked off because it is the skip mark that
        // get_ref reads.
        if (offset < LEAD_SIZE + HEAD_SIZE || offset >= f.data.size() || (f.data[offset] & 0x7f) != 3)
            throw Ln_bad{"unit offset"};
        int g = map_symbol(f, sym);
        pr_tab.push_back(Unit{file_number, static_cast<long>(offset), g});
        // Taken after the push, so the first unit gets 1.
        sy_entry(g).unit = static_cast<int>(pr_tab.size());
        if (!sy_main && sy_entry(g).name == st_lookup("main")) {
            sy_main = g;
            sy_entry(g).flags |= SF_USED | SF_USED2;
            sy_entry(g).lint_flags |= SL_OTHER_FILE;
        }
    }
}

void check_lead(Cln_file &f)
{
    Ln_bytes in(&f.data);
    in.seek(16);
    f.version = in.u16();
    std::uint32_t head_size = in.u16();
    f.head_size = head_size;
    in.u32();
    std::uint32_t total = in.u32();
    // Versions 101 and 102 are accepted; the later one adds token numbers to coordinates, which
    // CLN_TOKENS tells the readers to expect.
    if (f.version > 102)
        fatal(E_USED_UNKNOWN_LNFILE, nullptr);
    if (f.version < 101)
        fatal(E_USED_OBSOLETE_LNFILE, nullptr);
    // The stored total must equal the real length, which catches a truncated file before its
    // offsets are used.
    if (total != f.data.size())
        ln_bad_file(f.path, false);
    if (f.version >= 102)
        f.flags |= CLN_TOKENS;
    // Zero-filled so that a shorter head leaves its absent fields at 0, which the section readers
    // take as empty. Fields beyond HEAD_SIZE are ignored.
    std::uint8_t head[HEAD_SIZE] = {};
    std::size_t take = std::min<std::size_t>(head_size, HEAD_SIZE);
    in.bytes(head, take);
    // The fields are little-endian: bytes 1, 2, 0, 0 make 513. The top byte is made unsigned
    // before its shift so that it does not run into the sign bit of an int.
    for (int i = 0; i < H_COUNT; ++i)
        f.head_cln[i] = static_cast<std::uint32_t>(head[4 * i] | head[4 * i + 1] << 8 |
                                                   head[4 * i + 2] << 16) |
                        static_cast<std::uint32_t>(head[4 * i + 3]) << 24;
    if (head_size > HEAD_SIZE)
        in.seek(LEAD_SIZE + head_size);
}

// The order of the readers is fixed by what they look up: symbols need the file rows and the type
// numbers, and macros, messages and regions need the rows or the global symbols.
void phase1_enhanced(Cln_file &f)
{
    check_lead(f);
    // The base is taken before the total moves on: after a first file announcing 500 tokens with
    // base 0, the second file has base 501.
    f.token_base = relative_number_token_lnfile;
    relative_number_token_lnfile += static_cast<long>(f.head_cln[H_TOKENS]) + 1;
    if (relative_number_token_lnfile > INT32_MAX)
        throw Ln_bad{"token count"};
    Ln_bytes in(&f.data);
    read_files_table(f, in);
    read_types(f, in);
    read_symbols(f, in);
    symbols_pass1(f);
    // Skipping a section is harmless to the next one, since every section reader seeks to its own
    // offset.
    if (lint_opts.cl_opt[1] & CL_MACROS)
        read_macros(f, in);
    if (lint_opts.cl_opt[0] & CL_STORED_MESSAGES)
        read_messages(f, in);
    read_regions(f, in);
}

// A pseudo-unit ".init" for the outside records of every enhanced file that has them.
void make_init_units()
{
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Cln_file &f = files[i];
        if ((f.flags & CLN_OLD) || f.head_cln[H_NOUTSIDE] == 0)
            continue;
        Type t = ty_mkfunc(TY_VOID);
        ty_mkparm(t, TY_VOID, 0);
        // OpenProgUnit recognises these units by this name and then reads by count, as their
        // records are not closed by a block end.
        int sym = new_sy(st_lookup(".init"));
        Symbol &s = sy_entry(sym);
        s.sclass = LC_LOCAL;
        s.type = t;
        s.flags = 0xC300;
        pr_tab.push_back(Unit{static_cast<int>(i), static_cast<long>(f.head_cln[H_OUTSIDE]), sym});
        sy_entry(sym).unit = static_cast<int>(pr_tab.size());
        init_procp.push_back(sym);
    }
}

void load_all()
{
    std::vector<std::string> kept;
    for (const Input_file &input : lint_opts.inputs) {
        // Object files and archives are put aside and reported after the rest has been processed;
        // they do not stop the loading of the others.
        if (object_name(input.name)) {
            kept.push_back(input.name);
            continue;
        }
        files.emplace_back();
        Cln_file &f = files.back();
        f.path = input.name;
        if (input.library)
            f.flags |= CLN_LIBRARY;
        bool failed = false;
        if (!read_file(f.path, f.data, failed)) {
            msg_put_err_new(E_OPEN_F, "s", f.path.c_str(), nullptr);
            gotoL_endmain(8);
        }
        // A file too short to hold the lead is treated like one that failed to read.
        if (failed || f.data.size() < LEAD_SIZE)
            read_error(f.path);
        bool enhanced = std::memcmp(f.data.data(), enhanced_magic, sizeof enhanced_magic) == 0;
        try {
            if (enhanced) {
                phase1_enhanced(f);
            } else {
                f.flags |= CLN_OLD;
                tk_old_ln_file(f, 1);
            }
        } catch (const Ln_bad &) {
            ln_bad_file(f.path, !enhanced);
        }
    }
    // A separate loop because checks and units need the symbols of all files: a declaration in the
    // first file may be merged with a definition in the last.
    for (std::size_t i = 0; i < files.size(); ++i) {
        Cln_file &f = files[i];
        try {
            if (f.flags & CLN_OLD) {
                tk_old_ln_file(f, 2);
            } else {
                symbols_pass2(f);
                Ln_bytes in(&f.data);
                read_units(f, static_cast<int>(i), in);
            }
        } catch (const Ln_bad &) {
            ln_bad_file(f.path, f.flags & CLN_OLD);
        }
    }
    for (Cln_file &f : files) {
        if (!(f.flags & CLN_OLD))
            continue;
        try {
            tk_old_ln_file(f, 3);
        } catch (const Ln_bad &) {
            ln_bad_file(f.path, true);
        }
    }
    // When a library is being written the pseudo-units are not made, so their symbols do not exist
    // at that point.
    if (lint_opts.library)
        ln_write_library(lint_opts.library);
    else
        make_init_units();
    // An input set aside leads to an error whether or not it opens; opening it just decides which
    // message is used.
    for (const std::string &name : kept) {
        int fd = open(name.c_str(), O_RDONLY);
        if (fd < 0) {
            msg_put_err_new(E_OPEN_F, "s", name.c_str(), nullptr);
        } else {
            close(fd);
            msg_put_err_new(E_F_RD_ERR, "s", name.c_str(), nullptr);
        }
    }
}
}

// ---- macros and suppression regions ----

namespace {
std::vector<Ln_macro> macro_list;
// Keyed by the interned name's address, so lookups must go through st_lookup. It holds positions
// and not pointers because macro_list moves its elements when it grows.
std::unordered_map<const char *, std::size_t> macros;  // name -> macro_list index
std::vector<Ln_region> regions;

Lint_coord read_coord(Cln_file &f, Ln_bytes &in)
{
    Lint_coord c{};
    c.file = row_of(f, in.number());
    c.line = static_cast<int>(in.number() & 0x7fffffff);
    c.column = static_cast<int>(in.number() & 0x7fffffff);
    if (f.flags & CLN_TOKENS)
        c.token = static_cast<int>((in.number() + f.token_base) & 0x7fffffff);
    return c;
}

// Differs from read_coord in order as well: the line comes first, and a line of 0 means no
// position, with nothing more to read.
Lint_coord read_optional_coord(Cln_file &f, Ln_bytes &in)
{
    Lint_coord c{};
    c.line = static_cast<int>(in.number() & 0x7fffffff);
    if (!c.line)
        return c;
    c.file = row_of(f, in.number());
    c.column = static_cast<int>(in.number() & 0x7fffffff);
    if (f.flags & CLN_TOKENS)
        c.token = static_cast<int>((in.number() + f.token_base) & 0x7fffffff);
    return c;
}

// The count of a table section at head fields COUNT and OFFSET, IN positioned at its first
// entry; every entry takes at least MIN_BYTES.
std::uint32_t section(const Cln_file &f, Ln_bytes &in, Head_field count, Head_field offset, std::size_t min_bytes)
{
    std::uint32_t n = f.head_cln[count];
    // An empty section returns before the seek, so its offset is not looked at.
    if (n == 0)
        return 0;
    in.seek(f.head_cln[offset]);
    if (n > in.left() / min_bytes)
        throw Ln_bad{"section count"};
    return n;
}

void read_macros(Cln_file &f, Ln_bytes &in)
{
    std::uint32_t n = section(f, in, H_NMACROS, H_MACROS, 4);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Stored plus one, so a stored 0 comes out as -1 and a stored 3 as two parameters.
        int params = static_cast<int>(in.number()) - 1;
        unsigned flags = in.u16();
        Lint_coord c = read_optional_coord(f, in);
        std::string name = in.string();
        std::string body = in.string();
        const char *key = st_lookup(name.c_str());
        auto it = macros.find(key);
        // The first definition of a name is kept. A later one that differs in body or parameter
        // count draws a warning, unless either has one of the flag bits in 0x7e.
        if (it != macros.end()) {
            const Ln_macro &m = macro_list[it->second];
            if ((m.body != body || m.params != params) && !(m.flags & 0x7e) && !(flags & 0x7e)) {
                Lint_coord old = m.coord;
                msg_put_warn_new(E_MCR_NODIFF, "s", key, "#c", &c, "#c", &old, nullptr);
            }
            continue;
        }
        // A library's macros are compared with the known ones above but are not added themselves.
        if (f.flags & CLN_LIBRARY)
            continue;
        macros.emplace(key, macro_list.size());
        macro_list.push_back(Ln_macro{key, params, flags, c, body});
    }
}

Msg_frame read_frame(Cln_file &f, Ln_bytes &in)
{
    Msg_frame frame;
    frame.first = static_cast<std::int32_t>(in.number());
    // Also stored plus one, so 0 in the file gives -1.
    frame.second = static_cast<long>(in.number()) - 1;
    frame.third = static_cast<std::int32_t>(in.number());
    frame.coord = read_optional_coord(f, in);
    frame.name = in.string();
    std::uint32_t n = in.count(5);
    for (std::uint32_t i = 0; i < n; ++i) {
        Msg_frame::Entry e;
        for (long &v : e.values)
            v = static_cast<std::int32_t>(in.number());
        e.text = in.string();
        frame.entries.push_back(std::move(e));
    }
    return frame;
}

// The arguments of a stored message, up to the 0 that ends them.
void read_message_args(Cln_file &f, Ln_bytes &in, std::vector<Msg_arg> &args)
{
    while (int kind = in.byte()) {
        switch (kind) {
        case MA_INT: case MA_CHR:
            args.emplace_back(kind, static_cast<std::int32_t>(in.number()));
            break;
        case MA_STR: {
            std::string text = in.string();
            // An absent text and an empty one are both written with length 0.
            args.push_back(text.empty() ? Msg_arg{MA_STR, 0, 1} : Msg_arg{MA_STR, 0, 0, 0, text});
            break;
        }
        case MA_SID: {
            std::uint32_t sym = in.number();
            // Symbol number 0 stands for no symbol and must not reach map_symbol, which refuses
            // it.
            args.emplace_back(MA_SID, sym ? map_symbol(f, sym) : 0);
            break;
        }
        case MA_TYP:
            args.emplace_back(MA_TYP, static_cast<long>(convert_number(f, in.number())), PF_NO_PARAMS);
            break;
        case MA_MCR: {
            Msg_arg a{MA_MCR};
            std::uint32_t n = in.count(5);
            for (std::uint32_t i = 0; i < n; ++i)
                a.frames.push_back(read_frame(f, in));
            if (!a.frames.empty())
                a.text = a.frames.front().name;
            args.push_back(std::move(a));
            break;
        }
        case MA_DBL: {
            double v;
            std::uint8_t raw[8];
            in.bytes(raw, sizeof raw);
            // The eight bytes are copied unchanged, so the file must hold the double in the layout
            // of the machine that reads it.
            std::memcpy(&v, raw, sizeof v);
            args.emplace_back(MA_DBL, 0, 0, v);
            break;
        }
        default:
            std::fprintf(stderr, "\nBAD val=%d\n", kind);
            break;
        }
    }
}

// The messages the file carries (-Npr, -NG), into the message buffer.
void read_messages(Cln_file &f, Ln_bytes &in)
{
    std::uint32_t n = section(f, in, H_NMESSAGES, H_MESSAGES, 4);
    for (std::uint32_t i = 0; i < n; ++i) {
        Lint_msg m{};
        m.number = in.u16();
        if (m.number >= i18n_msg_count())
            throw Ln_bad{"message number"};
        m.flags = AWARN;
        std::uint32_t groups = in.count(5);
        for (std::uint32_t g = 0; g < groups; ++g) {
            // The subordinate positions come before the main one in the file, so they are
            // collected in P and moved over once the main position has been read.
            std::uint32_t subs = in.count(4);
            Msg_pos p;
            for (std::uint32_t k = 0; k < subs; ++k)
                p.sub.push_back(conv_coord(read_coord(f, in)));
            Msg_pos own = conv_coord(read_coord(f, in));
            own.sub = std::move(p.sub);
            m.positions.push_back(std::move(own));
        }
        read_message_args(f, in, m.args);
        msg_insert(std::move(m));
    }
}

void read_regions(Cln_file &f, Ln_bytes &in)
{
    std::uint32_t n = section(f, in, H_NREGIONS, H_REGIONS, 9);
    for (std::uint32_t i = 0; i < n; ++i) {
        int number = in.u16();
        int mode = in.byte();
        Lint_coord start = read_coord(f, in);
        Lint_coord end = read_coord(f, in);
        // Each region goes to two places: the suppression table and the list that ln_regions
        // returns.
        ept_add_element(number, mode, start, end);
        regions.push_back(Ln_region{number, mode, start, end});
    }
}
}

// Ends the run in either case: an old-format file with an ordinary error and 8, an enhanced one
// through fatal and 10.
void ln_bad_file(const std::string &path, bool old_format)
{
    if (old_format) {
        msg_put_err_new(E_BAD_LNF, "s", path.c_str(), nullptr);
        gotoL_endmain(8);
    }
    fatal(E_BAD_LNFILE, path.c_str());
}

// Clears this module's state together with the symbol, type and old-format tables that hold
// numbers into each other. References obtained from ln_files, ln_units or OpenProgUnit do not keep
// their contents across it.
void ln_reset()
{
    files.clear();
    pr_tab.clear();
    init_procp.clear();
    unit_records.clear();
    macros.clear();
    macro_list.clear();
    regions.clear();
    sy_main = 0;
    relative_number_token_lnfile = 0;
    Xref_files_cnt = 0;
    lsym_reset();
    recurs_type_reset();
    old_ln_reset();
    chk_compat_reset();
}

void take_ln_files() { load_all(); }

std::vector<Cln_file> &ln_files() { return files; }
long ln_token_count() { return relative_number_token_lnfile; }
// Passes the macros on in the order they were first met and returns how many the callback accepted
// with a nonzero result.
int ln_save_macros(const std::function<int(const Ln_macro &)> &save)
{
    int saved = 0;
    for (const Ln_macro &m : macro_list)
        if (save(m))
            ++saved;
    return saved;
}
const std::vector<Ln_region> &ln_regions() { return regions; }

// Places the reader at the first byte after the head, allowing for a head longer than HEAD_SIZE.
// The reader keeps a pointer to F, which must stay in place while records are read.
void open_cur_cln_file(Ref_reader &r, Cln_file &f)
{
    r.file_clnp = &f;
    r.in = Ln_bytes(&f.data, LEAD_SIZE + std::max<std::size_t>(HEAD_SIZE, f.head_size));
    r.at = Lint_coord{};
    r.token_base = 0;
    r.depth = 0;
}

// Decodes the next record and returns its skip mark. File, line, token base and block depth carry
// over in R from record to record, so a unit has to be read in sequence from its start, skipped
// records included.
bool get_ref(Ref_reader &r, Ref &ref)
{
    Cln_file &f = *r.file_clnp;
    Ln_bytes &in = r.in;
    ref = Ref{};
    std::uint8_t b = in.byte();
    // A record may be preceded by a change of file, a change of line or both in that order. They
    // move the position in R and are not delivered as records.
    if (b == RFNFILE) {
        r.at.file = row_of(f, in.number());
        b = in.byte();
    }
    if (b == RFNLINE) {
        r.at.line = static_cast<int>(in.number() & 0x7fffffff);
        b = in.byte();
    }
    // The top bit is the skip mark and the rest the kind: 0x83 is kind 3, marked as skipped.
    int kind = b & 0x7f;
    ref.skip = b & 0x80;
    if (!ref_kind_known(kind))
        throw Ln_bad{"record kind"};
    ref.kind = kind;
    switch (kind) {
    case RFFILE_BEG: case RFFILE_END:
        ref.operand = row_of(f, in.number());
        break;
    case RFPROC_BEG:
        ref.operand = map_symbol(f, in.number());
        r.at.file = row_of(f, in.number());
        r.at.line = static_cast<int>(in.number() & 0x7fffffff);
        r.at.column = 0;
        r.at.token = 0;
        r.token_base = 0;
        // The unit itself counts as depth 0, so the blocks inside it start at 1.
        r.depth = 1;
        break;
    case RFBLOCK_BEG:
        // The opening record takes the depth before it is raised and the closing one the depth
        // after it is lowered, so a matching pair carries the same number. The outermost block has
        // 1 at both ends, and the end that yields 0 closes the unit.
        ref.aux = r.depth++;
        break;
    case RFBLOCK_END:
        ref.aux = --r.depth;
        break;
    case RFDCLTYPE: case RFDCLVAR: case RFDCLARG: case RFINIT: case RFUSE: case RFTYPE:
    case RFTYPEDCL:
        ref.operand = map_symbol(f, in.number());
        break;
    case RFDCLLAB: case RFSWITCH: case RFGOTO: case RFCBRANCH:
        ref.operand = in.number();
        break;
    case RFCONST_I:
        // The short form of an integer constant, one byte without a type, is delivered as an
        // ordinary RFCONST of type int.
        ref.kind = RFCONST;
        ref.type = TY_INT;
        ref.operand = in.byte();
        break;
    case RFCONST: {
        std::uint32_t t = in.number();
        if (t >= TY_NBASE)
            throw Ln_bad{"constant type"};
        ref.type = t;
        // Types up to TY_ENUM are followed by an integer, the remaining basic types by the eight
        // raw bytes of a real.
        if (t <= TY_ENUM) {
            ref.operand = static_cast<std::int32_t>(in.number());
        } else {
            std::uint8_t raw[8];
            in.bytes(raw, sizeof raw);
            std::memcpy(&ref.real, raw, sizeof raw);
        }
        break;
    }
    case RFCONST_S:
        ref.kind = RFCONST;
        ref.type = convert_number(f, in.number());
        ref.text = in.string();
        break;
    case RFCALLF: {
        ref.aux = in.u16();
        ref.type = convert_number(f, in.u16());
        std::uint32_t callee = in.number();
        // Callee number 0 means that no symbol is named for the call, and the record becomes an
        // RFCALLOP.
        if (callee == 0)
            ref.kind = RFCALLOP;
        else
            ref.operand = map_symbol(f, callee);
        break;
    }
    case RFRETURN:
        ref.operand = in.byte();
        break;
    case RFBOPER: case RFUOPER:
        ref.operand = in.byte();
        ref.type = convert_number(f, in.number());
        break;
    case RFNUM_SW: case RFEND_SW:
        ref.operand = in.u16();
        ref.aux = static_cast<long>(in.u32());
        break;
    case RFLNDIR:
        ref.operand = map_symbol(f, in.number());
        // Delivered as the plain number from the file, unlike the type in other records, which
        // goes through convert_number.
        ref.type = in.number();
        ref.aux = static_cast<long>(in.number());
        break;
    case RFNTOKEN:
        r.token_base = 0;
        break;
    default:
        break;
    }
    // Looks up the kind as read from the file, because ref.kind may have been replaced above and
    // the two kinds need not agree on having a position.
    if (ref_stat[kind].position) {
        Lint_coord c = read_coord_tail(f, in, r.token_base);
        r.at.column = c.column;
        r.at.token = c.token;
    }
    ref.coord = r.at;
    return ref.skip;
}

const std::vector<Unit> &ln_units() { return pr_tab; }
const std::vector<int> &ln_init_units() { return init_procp; }

const std::vector<Ref> &OpenProgUnit(int sym)
{
    unit_records.clear();
    int u = sym > 0 && sym < lsym_count() ? sy_entry(sym).unit : 0;
    // A symbol without a unit yields an empty record list and not an error.
    if (u <= 0 || u > static_cast<int>(pr_tab.size()) || pr_tab[static_cast<std::size_t>(u - 1)].offset == 0)
        return unit_records;
    const Unit &unit = pr_tab[static_cast<std::size_t>(u - 1)];
    Cln_file &f = files[static_cast<std::size_t>(unit.file)];
    bool init = sy_entry(sym).name == st_lookup(".init");
    // At most the records the head announces: a unit's RFPROC_BEG and its largest size.
    std::uint64_t limit = init ? f.head_cln[H_NOUTSIDE] : std::uint64_t{f.head_cln[H_LARGEST_UNIT]} + 1;
    Ref_reader reader;
    open_cur_cln_file(reader, f);
    try {
        reader.in.seek(static_cast<std::size_t>(unit.offset));
        Ref ref;
        for (std::uint64_t read = 0; read < limit; ++read) {
            bool skip = get_ref(reader, ref);
            // The end is noted before the record is filtered, so a closing record that carries the
            // skip mark still stops the loop. Pseudo-units run to their count instead.
            bool end = !init && ref.kind == RFBLOCK_END && ref.aux == 0;
            // Skipped records and token resets had to be decoded for their effect on the position,
            // but they are not passed on.
            if (!skip && ref.kind != RFNTOKEN)
                unit_records.push_back(ref);
            if (end)
                break;
        }
    } catch (const Ln_bad &) {
        ln_bad_file(f.path, false);
    }
    return unit_records;
}

// Empties the vector that OpenProgUnit returned, so the caller's reference shows no records after
// this.
void CloseProgUnit() { unit_records.clear(); }

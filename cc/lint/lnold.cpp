/*
 * Reads lint files of the old module format and merges their records into the global symbol and
 * type tables. A file is a run of modules, each holding three record sections and a string table,
 * and tk_old_ln_file reads one section kind per pass. Each accepted record is attached to an
 * object and its symbol by mark; define then settles the declaration, at once in pass 2 and
 * deferred in pass 1, while pass 3 checks calls. The objects, tag maps and source rows persist
 * between calls until old_ln_reset, so later passes build on earlier ones.
 */
#include "lnold.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "cpass_msgs.h"
#include "err.h"
#include "filetab.h"
#include "lnbytes.h"
#include "lncall.h"
#include "lnload.h"
#include "lsym.h"
#include "msgbuf.h"

namespace {
// The header is four u32 lengths and two u16 fields, 20 bytes; a type record is the 16 bytes that
// read_type consumes.
constexpr std::size_t module_header_size = 20, record_size = 24, type_record_size = 16;
constexpr std::size_t max_name = 1023;
// Indexed by pass number: a record must share at least one flag bit with its pass's mask, or
// read_section rejects the file.
constexpr std::uint16_t pass_masks[4] = {0, 0x503, 0x80C, 0x0F0};

// What the latest record said about one name. Each new record overwrites the fields, but sym
// stays, so all records matched to the object feed one global symbol.
struct Old_object {
    const char *name = nullptr;
    // Always the decoded count, never negative; a variable argument list is noted in variable.
    int argc = 0;
    bool variable = false;
    std::uint16_t flags = 0;
    std::uint32_t line = 0;
    int row = 0;
    int file = 0;  // per-file record
    int module = 0;
    Old_type type;
    std::vector<Old_type> args;
    std::vector<std::string> member_names;
    // Cached result of object_type, where 0 means not converted yet; mark clears it whenever the
    // type changes.
    Type converted = 0;
    int sym = 0;
    bool processed = true;  // nothing pending
    // Set once a local record of the same name turns up in another module; records from other
    // modules then no longer join this object.
    bool clash = false;
};

// Refer to entries by index across calls that may add one: growth can move the elements and leave
// references dangling.
std::vector<Old_object> objects;
// Keyed by pointer, so look up only with names that came from st_lookup.
std::unordered_map<const char *, std::vector<int>> by_name;
std::map<std::tuple<int, int, std::uint32_t>, int> struct_defs;  // (file, module, tag)
// The lint file is part of the key, so the same source name in two lint files gets two rows,
// joined by their synonym.
std::map<std::pair<std::string, int>, int> row_cache;             // (name, file)
std::map<std::tuple<int, int, std::uint32_t>, Type> struct_types;
std::map<std::pair<int, int>, int> module_rows;  // (file, module): the source file last named
Type shared_tags[2];  // structure, union without members
int tmp_symbol = 0;

// Where the reader is.
struct Cursor {
    int file = 0;
    int module = 0;
    // Negative until the module names a source file.
    int row = -1;
    bool after_file_record = false;
    const std::vector<std::uint8_t> *data = nullptr;
    std::uint64_t strings = 0;  // the module's string table
    std::uint64_t strings_end = 0;
};
Cursor cur;

Old_type read_type(Ln_bytes &in)
{
    Old_type t;
    t.code = in.u16();
    // Two unused bytes, stepped over to keep the following fields in place.
    in.u16();
    t.modifiers = in.u32();
    t.const_levels = in.u16();
    t.volatile_levels = in.u16();
    t.tag = in.u32();
    return t;
}

// A name ends at a zero byte, which is dropped, or at a byte above 127, which is kept as its last
// character with no zero after it.
std::string read_name(Ln_bytes &in)
{
    std::string name;
    for (;;) {
        std::uint8_t c = in.byte();
        if (c == 0)
            break;
        name += static_cast<char>(c);
        if (name.size() > max_name)
            throw Ln_bad{"name too long"};
        if (c > 127)
            break;
    }
    return name;
}

// Returns false at the section's end record, whose fixed part is consumed but which has no name. A
// file record has a name and no argument list.
bool read_record(Ln_bytes &in, Old_record &r)
{
    // The caller reuses one record, so the previous arguments and member names must be cleared.
    r = Old_record{};
    r.flags = in.u16();
    r.argc = static_cast<std::int16_t>(in.u16());
    r.line = in.u32();
    r.type = read_type(in);
    if (r.flags & OF_END)
        return false;
    r.name = read_name(in);
    if (r.flags & OF_FILE)
        return true;
    // A negative count marks a variable list and is offset by one so that zero fixed arguments can
    // be expressed: -1 gives 0, -3 gives 2.
    int n = r.argc >= 0 ? r.argc : -(r.argc + 1);
    // Each argument takes at least 16 bytes, so a count the remaining data cannot hold is refused
    // before the loop starts.
    if (static_cast<std::size_t>(n) > in.left() / type_record_size)
        throw Ln_bad{"argument count"};
    for (int i = 0; i < n; ++i) {
        r.args.push_back(read_type(in));
        // Member names are interleaved with the types, so each must be read right after its type.
        if (r.flags & OF_STRUCT)
            r.member_names.push_back(read_name(in));
    }
    return true;
}

int source_row(const std::string &name, int file)
{
    auto key = std::make_pair(name, file);
    auto it = row_cache.find(key);
    if (it != row_cache.end())
        return it->second;
    int row = fl_new_file(name.c_str());
    File_row &r = fl_row(row);
    r.use_state = 1;
    r.flags |= FL_OLD_FORMAT;
    // Links the new row to the earliest row of the same name that is its own synonym, so that
    // primary_of can treat both as one source file.
    for (int other = 0; other < row; ++other)
        if (fl_row(other).synonym == other && fl_row(other).name == name) {
            r.synonym = other;
            r.distinct = fl_row(other).distinct;
            break;
        }
    row_cache.emplace(key, row);
    return row;
}

Lint_coord object_coord(const Old_object &o)
{
    // Old records carry no column, and the zero stored here is what pos_num_old_lnf looks for.
    // Masking the top bit keeps the line from becoming negative.
    return Lint_coord{o.row, 0, static_cast<int>(o.line & 0x7fffffff), 0};
}

// Goes to the primary row and then to its synonym, so rows made for the same source by different
// lint files compare equal. Rows out of range give -1.
int primary_of(int row) { return row >= 0 && row < fl_rows() ? fl_row(fl_row(row).primary).synonym : -1; }

Type basic_of(std::uint16_t code)
{
    switch (code) {
    case 10: return TY_LONG;
    case 11: return TY_ULONG;
    case 12: return TY_SLONG;
    case 13: return TY_LLONG;
    case 14: return TY_ULLONG;
    case 15: return TY_SLLONG;
    case 16: return TY_ENUM;
    case 17: return TY_FLOAT;
    case 18: return TY_DOUBLE;
    case 19: return TY_LDOUBLE;
    case 20: return TY_VOID;
    default: return code;
    }
}

// One memberless tag per kind stands in for every structure or union whose definition is not
// found. It is made on first use, under the name ".".
Type shared_tag(bool is_union)
{
    Type &t = shared_tags[is_union];
    if (!t) {
        t = ty_mktag(is_union ? TY_UNION : TY_STRUCT, new_sy(st_lookup(".")));
        sy_entry(static_cast<int>(ty_word(t, tw::sue_tag))).type = t;
    }
    return t;
}

Type struct_type(std::uint32_t tag, bool is_union, int depth);

// Builds a type from the inside out. The modifiers hold two bits per level, the lowest pair being
// the outermost: 1 is pointer, 2 function, 3 array. With modifiers 6 (binary 01 10), level 1 makes
// a pointer to the base and level 0 a function returning it.
Type convert(const Old_type &t, const std::vector<Old_type> *args, bool variable, bool with_list, int depth)
{
    // Bounds the recursion through nested structures and arguments on malformed input.
    if (depth > 32)
        throw Ln_bad{"type nests too deeply"};
    std::uint16_t code = t.code & 0x1f;
    Type base;
    if (code == 21 || code == 22)
        base = struct_type(t.tag, code == 22, depth);
    else
        base = basic_of(code);
    // Pointers, arrays and functions may come only from the modifiers, so a basic code that lands
    // on one of them is corrupt.
    if (base == TY_PTR || base == TY_ARY || base == TY_FUNC)
        throw Ln_bad{"basic type code"};
    // When both bits are set volatile wins, as it does for the derived levels below.
    if (t.code & 0x4000)
        base = ty_mkqual(base, TQ_VOLATILE);
    else if (t.code & 0x8000)
        base = ty_mkqual(base, TQ_CONST);
    int levels = 0;
    // The first zero pair ends the list. Testing the count first also keeps the shift below 32.
    while (levels < 16 && ((t.modifiers >> (2 * levels)) & 3))
        ++levels;
    std::vector<Type> params;
    // Only an outermost function gets the argument list. The arguments are converted before the
    // function type is made, so no other type is built while its parameters are being appended.
    if (with_list && args && levels > 0 && ((t.modifiers & 3) == 2))
        for (const Old_type &a : *args) {
            Type p = convert(a, nullptr, false, false, depth + 1);
            if (p == TY_NONE || p == TY_VOID)
                throw Ln_bad{"argument type"};
            params.push_back(p);
        }
    Type r = base;
    for (int k = levels - 1; k >= 0; --k) {
        unsigned mod = (t.modifiers >> (2 * k)) & 3;
        if (mod == 1) {
            r = ty_mkptrto(r);
        } else if (mod == 3) {
            r = ty_mkaryof(r, -1);
        } else {
            r = ty_mkfunc(r);
            // An empty fixed list is recorded as a single void parameter, which keeps it distinct
            // from a function with no list at all; a variable list ends with a parameter of type
            // 0.
            if (k == 0 && with_list) {
                if (params.empty() && !variable)
                    ty_mkparm(r, TY_VOID, 0);
                for (Type p : params)
                    ty_mkparm(r, p, 0);
                if (variable)
                    ty_mkparm(r, 0, 0);
            }
            // Function levels take no qualifier, so the qualifier bits of this level are skipped.
            continue;
        }
        // The qualifier words hold one bit per level, where the modifiers hold two; bit k belongs
        // to modifier pair k.
        Type q = ((t.volatile_levels >> k) & 1) ? TQ_VOLATILE : ((t.const_levels >> k) & 1) ? TQ_CONST : 0;
        if (q)
            r = ty_mkqual(r, q);
    }
    return r;
}

Type struct_type(std::uint32_t tag, bool is_union, int depth)
{
    auto key = std::make_tuple(cur.file, cur.module, tag);
    auto known = struct_types.find(key);
    if (known != struct_types.end())
        return known->second;
    auto def = struct_defs.find(key);
    if (def == struct_defs.end())
        return shared_tag(is_union);
    Old_object &o = objects[static_cast<std::size_t>(def->second)];
    int tag_sym = o.sym ? o.sym : new_sy(o.name);
    Type t = ty_mktag(is_union ? TY_UNION : TY_STRUCT, tag_sym);
    // Entered before the members are converted: a structure that points to itself then finds this
    // entry instead of recursing without end.
    struct_types.emplace(key, t);
    // Tells define that the tag symbol already has its type and must keep it.
    sy_entry(tag_sym).lint_flags |= SL_LOOSE;
    sy_entry(tag_sym).type = t;
    std::vector<Old_type> args = o.args;
    std::vector<std::string> names = o.member_names;
    // All member types are converted before any member is attached, so a nested structure is
    // finished before this one's list begins.
    std::vector<Type> types;
    for (const Old_type &a : args)
        types.push_back(convert(a, nullptr, false, false, depth + 1));
    std::vector<int> members;
    for (std::size_t i = 0; i < types.size(); ++i) {
        int m = new_sy(st_lookup(names[i].c_str()));
        sy_entry(m).sclass = is_union ? LC_UNIONMBR : LC_STRMBR;
        sy_entry(m).type = types[i];
        members.push_back(m);
    }
    if (members.empty())
        ty_mkmbr(t, 0);
    for (int m : members)
        ty_mkmbr(t, m);
    return t;
}

Type object_type(Old_object &o)
{
    if (!o.converted) {
        // A bare declaration with no arguments says nothing about parameters, so it stays without
        // a list; a definition with none is converted as taking void.
        bool with_list = !((o.flags & OF_DECL) && o.args.empty() && !o.variable);
        o.converted = convert(o.type, &o.args, o.variable, with_list, 0);
    }
    return o.converted;
}

// An object of the current module that may stand for record R, or a new one.
int find_object(const Old_record &r, const char *name)
{
    bool r_struct = r.flags & OF_STRUCT, r_local = r.flags & OF_LOCAL;
    for (int i : by_name[name]) {
        Old_object &o = objects[static_cast<std::size_t>(i)];
        bool o_struct = o.flags & OF_STRUCT;
        // Within one module the name and the kind, structure or not, are enough to match.
        if (o.file == cur.file && o.module == cur.module) {
            if (o_struct == r_struct)
                return i;
            continue;
        }
        // A local record never joins another module's object. It marks that object so that later
        // records from other modules stay apart from it too.
        if (r_local) {
            o.clash = true;
            continue;
        }
        if (!(o.flags & OF_LOCAL) && !r_struct && !o.clash && !(o_struct && (r.flags & OF_RETURNS)))
            return i;
    }
    return -1;
}

// Adding an object may move the others, so callers get an index and must fetch references afresh.
int new_object(const char *name)
{
    objects.emplace_back();
    objects.back().name = name;
    objects.back().file = cur.file;
    objects.back().module = cur.module;
    by_name[name].push_back(static_cast<int>(objects.size() - 1));
    return static_cast<int>(objects.size() - 1);
}

void define(Old_object &o);

// Overwrites the object with record R, gives it a symbol if it has none and notes any use. The
// type is left pending until define or check_use handles it.
void mark(int index, const Old_record &r)
{
    // A declaration still pending from an earlier record must be settled first, or overwriting it
    // would lose it.
    if (!objects[static_cast<std::size_t>(index)].processed)
        define(objects[static_cast<std::size_t>(index)]);
    Old_object &o = objects[static_cast<std::size_t>(index)];
    o.flags = r.flags;
    o.argc = r.argc >= 0 ? r.argc : -(r.argc + 1);
    o.variable = r.argc < 0;
    o.line = r.line;
    o.row = cur.row;
    o.file = cur.file;
    o.module = cur.module;
    o.type = r.type;
    o.args = r.args;
    o.member_names = r.member_names;
    o.converted = 0;
    o.processed = false;
    if (r.flags & OF_STRUCT)
        struct_defs[std::make_tuple(cur.file, cur.module, r.type.tag)] = index;
    int sym = o.sym;
    // Locals and tags get symbols of their own, while other names go through find_extname so that
    // declarations from different inputs meet in one symbol.
    if (!sym) {
        if (r.flags & OF_LOCAL) {
            sym = new_sy(o.name);
            sy_entry(sym).sclass = LC_LOCAL;
        } else if (r.flags & OF_STRUCT) {
            sym = new_sy(o.name);
            sy_entry(sym).sclass = LC_OLD_TAG;
        } else {
            sym = find_extname(o.name, true);
        }
        objects[static_cast<std::size_t>(index)].sym = sym;
    }
    Old_object &ob = objects[static_cast<std::size_t>(index)];
    Symbol &s = sy_entry(sym);
    // Done before the use test below, so a symbol first seen through a use takes that place as its
    // own and is not flagged as used from another file.
    if (s.coord.line == 0)
        s.coord = object_coord(ob);
    if (r.flags & OF_RETURNS)
        s.lint_flags |= SL_RETURNS;
    if (r.flags & (OF_USE_VALUE | OF_USE_IGNORED | OF_USE_OTHER)) {
        s.flags |= SF_USED;
        if (primary_of(cur.row) != primary_of(s.coord.file))
            s.lint_flags |= SL_OTHER_FILE;
        // Only the first use coordinate is kept.
        if (!(s.lint_flags & SL_USE_COORD)) {
            Lint_coord use = object_coord(ob);
            esy_getel_exp(sym).coord[2] = use;
            sy_entry(sym).lint_flags |= SL_USE_COORD;
        }
        if (r.flags & OF_USE_VALUE)
            sy_entry(sym).lint_flags |= SL_VALUE_USED;
        if (r.flags & OF_USE_IGNORED)
            sy_entry(sym).lint_flags |= SL_VALUE_IGNORED;
    }
}

int temporary_symbol()
{
    // One scratch symbol serves every comparison, because chk_compat_dcl takes symbol numbers; its
    // contents last only until the next compare.
    if (!tmp_symbol)
        tmp_symbol = new_sy(st_lookup(".SY_TMP."));
    return tmp_symbol;
}

// Makes the object's record the symbol's current declaration, replacing the type and coordinate.
void give(int sym, Old_object &o, Type t)
{
    Symbol &s = sy_entry(sym);
    s.type = t;
    s.coord = object_coord(o);
    if (o.variable) {
        esy_getel_exp(sym).annot_count = o.argc;
        sy_entry(sym).lint_flags |= SL_ANNOT_COUNT;
    }
    // For format functions the count is also the position of the format string: with a count of 2
    // the format is argument 2 and the checked values start at argument 3.
    if (o.flags & (OF_PRINTFLIKE | OF_SCANFLIKE)) {
        esy_getel_exp(sym).annot_count = o.argc;
        sy_entry(sym).lint_flags |= SL_ANNOT_COUNT |
                                    ((o.flags & OF_PRINTFLIKE) ? SL_PRINTFLIKE : SL_SCANFLIKE);
    }
}

void compare(int sym, const Lint_coord &coord, Type t)
{
    int tmp = temporary_symbol();
    Symbol &x = sy_entry(tmp);
    x.coord = coord;
    x.type = t;
    x.flags = 0;
    chk_compat_dcl(sym, tmp, false);
}

// Settles a pending record against its symbol. The first typed record supplies the declaration;
// after that a stronger record may take it over, a second definition is reported, and the rest are
// only compared.
void define(Old_object &o)
{
    o.processed = true;
    Type t = object_type(o);
    int sym = o.sym;
    if (o.flags & OF_STRUCT) {
        // A loose tag already got its type in struct_type.
        if (!(sy_entry(sym).lint_flags & SL_LOOSE))
            sy_entry(sym).type = t;
        return;
    }
    Symbol &s = sy_entry(sym);
    if (!s.type) {
        give(sym, o, t);
        if (o.flags & OF_DEF)
            sy_entry(sym).flags |= SF_DEFINED;
        if (o.flags & (OF_TENTATIVE | OF_REDECL))
            sy_entry(sym).flags |= SF_TENTATIVE;
        if (o.flags & OF_LIBDEF)
            sy_entry(sym).lint_flags |= SL_LIBRARY;
        return;
    }
    bool library = s.lint_flags & SL_LIBRARY;
    // Takes over the symbol and then, if asked, checks the former declaration against the new one.
    // The old type and coordinate are saved first because give overwrites them.
    auto give_compared = [&](bool compare_first) {
        Lint_coord old_coord = sy_entry(sym).coord;
        Type old_type = sy_entry(sym).type;
        give(sym, o, t);
        if (compare_first)
            compare(sym, old_coord, old_type);
    };
    if (!(s.flags & SF_DEFINED)) {
        if (o.flags & OF_DEF) {
            // A definition replaces whatever was known; the earlier declaration is compared only
            // if it came from a library.
            give_compared(library);
            sy_entry(sym).flags |= SF_DEFINED;
            return;
        }
        if (!library) {
            if (o.flags & OF_LIBDEF) {
                give(sym, o, t);
                sy_entry(sym).lint_flags |= SL_LIBRARY;
                return;
            }
            if (!(s.flags & SF_TENTATIVE) && (o.flags & OF_TENTATIVE)) {
                give_compared(true);
                sy_entry(sym).flags |= SF_TENTATIVE;
                return;
            }
            // A redeclaration may replace a function type that has no parameter list, since it may
            // bring one.
            if (!(s.flags & SF_TENTATIVE) && (o.flags & OF_REDECL) && ty_kind(s.type) == TY_FUNC &&
                s.type >= TY_NBASE && !ty_word(s.type, tw::params)) {
                give_compared(true);
                return;
            }
        }
    } else if (o.flags & OF_DEF) {
        // The first definition stays in force; the message names both places.
        Lint_coord sc = s.coord, oc = object_coord(o);
        msg_put_warn_new(E_NAME_MULTIPLY_DEF, "s", o.name, "#c", &sc, "#c", &oc, nullptr);
        return;
    }
    // The remaining records do not take over the declaration.
    compare(sym, object_coord(o), t);
}

// The call being checked, for the format callbacks.
struct Old_call {
    const Old_object *use = nullptr;
    int sym = 0;
    Lint_coord at{};
    bool reported_few = false;
};
Old_call old_call;

// The text of a string argument: the string table entry its type record names.
bool string_argument(const Old_type &t, std::string &text)
{
    // For a string argument the tag field is an offset into the module's string table.
    std::uint64_t at = cur.strings + t.tag;
    // Comparing the offset with the table's length, rather than adding first, limits it to the
    // current module's strings.
    if (!cur.data || t.tag >= cur.strings_end - cur.strings) {
        msg_put_err_new(E_F_INT_ERR, "0", "s", "cannot fseek string tables", nullptr);
        return false;
    }
    text.clear();
    // Stops at a zero byte, at the table's end or after 511 characters, so an unterminated string
    // cannot run into the next module.
    for (std::uint64_t i = at; i < cur.strings_end && text.size() < 511 && (*cur.data)[i]; ++i)
        text += static_cast<char>((*cur.data)[i]);
    return true;
}

// Folds code 12, which basic_of maps to TY_SLONG, into 10, TY_LONG; 9 becomes 7 in the same way.
int promote(int code) { return code == 9 ? 7 : code == 12 ? 10 : code; }

void old_type_cb(int number, int expected)
{
    const Old_object &o = *old_call.use;
    // The position just past the last argument is the first one missing. It is reported once per
    // call, and positions further on are ignored below.
    if (number == o.argc + 1) {
        if (!old_call.reported_few) {
            old_call.reported_few = true;
            msg_format(E_TOO_FEW_ARG_FOR_FORMAT, old_call.sym, old_call.at);
        }
        return;
    }
    if (number < 1 || number > o.argc)
        return;
    const Old_type &t = o.args[static_cast<std::size_t>(number - 1)];
    int code = t.code & 0x1f;
    // A single pointer is written as the negated code minus one, so a pointer to code 7 is -8 and
    // a pointer to code 10 is -11. Those two are accepted for each other below.
    code = t.modifiers == 1 ? -code - 1 : promote(code);
    if (generic(expected))
        code = mkgeneric(code);
    bool int_long = (code == -8 && expected == -11) || (code == -11 && expected == -8);
    if (code == expected || int_long)
        return;
    msg_format_arg(old_call.sym, number, old_convert_type(t, nullptr, false, false), expected, old_call.at);
}

void old_bits_cb(int number)
{
    const Old_object &o = *old_call.use;
    if (number < 1 || number > o.argc)
        return;
    std::string text;
    if (string_argument(o.args[static_cast<std::size_t>(number - 1)], text) && !fmt_bits_valid(text.c_str()))
        msg_format(E_BAD_FORMAT_STR, old_call.sym, old_call.at);
}

void old_format_check(const Old_object &o, int sym, int n, const Lint_coord &at)
{
    // No message here: check_use reports a call with too few arguments itself.
    if (o.argc < n || n < 1)
        return;
    std::string text;
    if (!string_argument(o.args[static_cast<std::size_t>(n - 1)], text))
        return;
    // The callbacks receive only argument numbers and types, so the call must be set up here
    // before the format is scanned.
    old_call = Old_call{&o, sym, at, false};
    max_args = o.argc;
    int r = (sy_entry(sym).lint_flags & SL_PRINTFLIKE) ? chkprintf(n + 1, text.c_str(), old_type_cb, old_bits_cb)
                                                        : chkscanf(n + 1, text.c_str(), old_type_cb);
    if (r)
        msg_format(r, sym, at);
}

bool has_list(Type t) { return t >= TY_NBASE && (ty_word(t) & TF_FUNC) && ty_word(t, tw::params); }

// Pass 3: a call checked against what is known of its function.
void check_use(Old_object &o)
{
    // Clears the pending state so that the use is not later taken for a declaration, unless the
    // test below calls define for it.
    o.processed = true;
    if (!(o.flags & (OF_USE_VALUE | OF_USE_IGNORED)) || (o.type.modifiers & 3) != 2)
        return;
    int sym = o.sym;
    Type st = sy_entry(sym).type;
    // With no type or no parameter list known, the call itself is offered as a declaration. The
    // type is then read again, since define may have replaced it.
    if (!st || (ty_kind(st) == TY_FUNC && st >= TY_NBASE && !has_list(st)))
        define(o);
    st = sy_entry(sym).type;
    if (st < TY_NBASE || !(ty_word(st) & TF_FUNC))
        return;
    Lint_coord at = object_coord(o);
    max_args = o.argc;
    unsigned lflags = sy_entry(sym).lint_flags;
    const Esy *e = esy_find(sym);
    int n = (lflags & SL_ANNOT_COUNT) && e ? e->annot_count : 0;
    if (n && (lflags & (SL_PRINTFLIKE | SL_SCANFLIKE)))
        old_format_check(o, sym, n, at);
    // With an annotated count n, at most n arguments are checked, and the general count messages
    // below are suppressed because n was tested here.
    int compared = o.argc;
    bool annotated = n != 0;
    if (annotated) {
        if (o.argc < n)
            msg_variable_args(sym, at);
        compared = std::min(compared, n);
    }
    Type list = ty_word(st, tw::params);
    if (ln_flag('S')) {
        int first = 0;
        // Arguments covered by the known parameter list are skipped; without a list, or for a
        // symbol neither defined nor tentative, checking starts at the first argument.
        if ((sy_entry(sym).flags & (SF_DEFINED | SF_TENTATIVE)) && list) {
            int code = static_cast<int>(ty_word(list));
            first = code > 0 ? code - 1 : -code - 1;
        }
        for (int i = first; i < o.argc; ++i) {
            const Old_type &t = o.args[static_cast<std::size_t>(i)];
            if ((t.code & 0x1f) == 21 || (t.code & 0x1f) == 22)
                if (t.modifiers == 0)
                    msg_struct_by_value(sym, i + 1, old_convert_type(t, nullptr, false, false), at);
        }
    }
    if (!list)
        return;
    // The list head holds the parameter count plus one, negated for a variable list: 3 means
    // exactly 2 parameters, -3 means at least 2.
    int code = static_cast<int>(ty_word(list));
    int fixed = code > 0 ? code - 1 : -code - 1;
    if (code < 0) {
        if (compared < fixed && !annotated)
            msg_variable_args(sym, at);
    } else if (compared != fixed && !annotated) {
        msg_variable_args(sym, at);
    }
    compared = std::min(compared, fixed);
    std::vector<Type> types;
    for (int i = 0; i < compared; ++i)
        types.push_back(old_convert_type(o.args[static_cast<std::size_t>(i)], nullptr, false, false));
    for (int i = 0; i < compared; ++i)
        chk_cur_arg(sym, types[static_cast<std::size_t>(i)], at, i + 1, false, false);
    if (o.flags & OF_USE_VALUE) {
        Old_type value = o.type;
        // Drops the outermost function level to get the type the call yields: modifiers 6 become
        // 1, a pointer. The qualifier words shift by one because they hold one bit per level.
        value.modifiers >>= 2;
        value.const_levels >>= 1;
        value.volatile_levels >>= 1;
        chk_ret_type(true, sym, old_convert_type(value, nullptr, false, false), at);
    }
}

void read_section(Ln_bytes &in, int pass)
{
    Old_record r;
    for (;;) {
        if (!read_record(in, r))
            return;
        if (r.flags & OF_FILE) {
            // With flag s the first of several consecutive file records decides the row; without
            // it the last one does.
            if (!(cur.after_file_record && ln_flag('s')))
                cur.row = source_row(r.name, cur.file);
            cur.after_file_record = true;
            continue;
        }
        cur.after_file_record = false;
        if (!(r.flags & pass_masks[pass]))
            throw Ln_bad{"record outside the pass"};
        // A record that comes before any file record is placed in a row with an empty name.
        if (cur.row < 0)
            cur.row = source_row("", cur.file);
        const char *name = st_lookup(r.name.c_str());
        int index = find_object(r, name);
        if (index < 0) {
            // A record that carries only OF_RETURNS adds to a known object and is not enough to
            // create one.
            if (r.flags == OF_RETURNS)
                continue;
            index = new_object(name);
        }
        mark(index, r);
        Old_object &o = objects[static_cast<std::size_t>(index)];
        if (pass == 2)
            define(o);
        else if (pass == 3)
            check_use(o);
    }
}
}

void tk_old_ln_file(Cln_file &f, int pass)
{
    std::size_t start = 0;
    cur = Cursor{};
    // The file number is found by pointer difference, so F must be an element of ln_files().
    cur.file = static_cast<int>(&f - ln_files().data());
    Ln_bytes in(&f.data);
    while (start < f.data.size()) {
        in.seek(start);
        std::uint64_t a = in.u32(), b = in.u32(), c = in.u32(), d = in.u32();
        int version = in.u16();
        cur.module = in.u16();
        if (version != 4) {
            msg_put_common(E_USED_UNKNOWN_LNFILE, AFATAL, nullptr);
            gotoL_endmain(10);
        }
        // The first length includes the header, so requiring 20 bytes also makes each round
        // advance. The sum is done in 64 bits and cannot wrap.
        if (a < module_header_size || start + a + b + c + d > f.data.size())
            throw Ln_bad{"module lengths"};
        // With lengths 120, 200, 80 and 40 the passes start at 20, 120 and 320, the strings at 400
        // and the next module at 440.
        std::uint64_t section = pass == 1 ? module_header_size : pass == 2 ? a : a + b;
        in.seek(start + section);
        cur.data = &f.data;
        cur.strings = start + a + b + c;
        cur.strings_end = cur.strings + d;
        // A later pass resumes with the source file this module last named, since its section may
        // begin without a file record.
        auto named = module_rows.find({cur.file, cur.module});
        cur.row = named == module_rows.end() ? -1 : named->second;
        cur.after_file_record = false;
        read_section(in, pass);
        module_rows[{cur.file, cur.module}] = cur.row;
        start += a + b + c + d;
    }
    if (pass == 1)
        old_ln_define_pending();
}

void old_ln_define_pending()
{
    // Nothing reached from define may add to objects, or this loop and the reference it passes
    // would become invalid.
    for (Old_object &o : objects)
        if (!o.processed)
            define(o);
}

// The symbol, type and row numbers kept here index the global tables, so they must not outlive
// those tables' contents.
void old_ln_reset()
{
    objects.clear();
    by_name.clear();
    struct_defs.clear();
    struct_types.clear();
    row_cache.clear();
    module_rows.clear();
    shared_tags[0] = shared_tags[1] = 0;
    tmp_symbol = 0;
    cur = Cursor{};
}

// Gives G, placed by an old record with no column, the column and token of S when both are on the
// same line and G's file name equals the last path component of S's: "a.c" matches "src/a.c".
void pos_num_old_lnf(int g, int s)
{
    Lint_coord gc = sy_entry(g).coord, sc = sy_entry(s).coord;
    if (gc.column != 0 || sc.column == 0 || gc.line != sc.line || gc.file < 0 || sc.file < 0 ||
        gc.file >= fl_rows() || sc.file >= fl_rows())
        return;
    std::string sname = fl_row(sc.file).name;
    std::size_t slash = sname.rfind('/');
    std::string base = slash == std::string::npos ? sname : sname.substr(slash + 1);
    if (fl_row(gc.file).name != base)
        return;
    // Both rows are copied because fl_new_file may move the table. A new row is made so that other
    // symbols on G's old row are unaffected; it joins S's names with G's place in the include
    // tree.
    File_row placed = fl_row(gc.file);
    File_row named = fl_row(sc.file);
    int row = fl_new_file(named.name.c_str());
    File_row &r = fl_row(row);
    r.realname = named.realname;
    r.directory = named.directory;
    r.level = placed.level;
    r.includer = placed.includer;
    r.primary = placed.primary;
    r.flags = placed.flags;
    Symbol &x = sy_entry(g);
    x.coord.file = row;
    x.coord.column = sc.column;
    x.coord.token = sc.token;
}

Type old_convert_type(const Old_type &t, const std::vector<Old_type> *args, bool variable, bool with_list)
{
    return convert(t, args, variable, with_list, 0);
}

// Type table: constructors, queries, compatibility, composites and the debug printer.
#include "types.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "cpass_msgs.h"
#include "err.h"
#include "i18n.h"
#include "sym.h"

// Represents each C type as an index into one growing table of words, where a type's first word
// holds its kind and flags and later words refer to other types by index. tt_init resets the table
// and makes a few common types; constructors then append entries, and queries read them back.
// Parameter and member lists are runs of consecutive words, so a list must be finished before
// anything else is appended. ty_eqtype grades how well two types match, and the composite
// functions merge two matching ones. Index 0 is no type and serves as "none" throughout.
int version = 2;
// When set, a function declared to return float effectively returns double, unless a visible
// parameter list makes ty_mkparm turn it back to float.
int float_return_double_flag = 0;
int char_is_signed = 1;
int Pack_align = 0;

namespace {
constexpr int typetab_initial = 282;

// One word per basic type, indexed by the type itself. Constructors copy the word of the pointer,
// array, function or tag kind from here as the start of a new entry's word.
Type typetab_words[typetab_initial] = {
    0x0,     0x21,   0x42,   0x63,    0x24,    0x45,    0x66,    0x27,    0x48,   0x69,   0x27,
    0x48,    0x2c,   0x4d,   0x6e,    0x2f,    0x50,    0x71,    0x8032,  0x4013, 0x4014, 0x4015,
    0x16,    0x10017, 0x20018, 0x2019, 0x4001a, 0x8001b, 0,      0,       0,      0,
};

// The shared pointer to, and array without bound of, each basic type.
Type basic_ptr[TY_NBASE];
// A 0 in either cache means not made yet. Both hold table indices, so tt_init must clear them when
// it empties the table.
Type basic_ary[TY_NBASE];

// Fetched afresh on each access, because the table starts in a fixed array and growing it has to
// move it. A pointer or reference into the table must not be kept across a call that can append.
Type *words() { return static_cast<Type *>(typetab.storage); }
Type word(Type t) { return words()[t]; }
int sword(Type t, int offset) { return static_cast<int>(words()[t + offset]); }

bool is_ptr(Type t) { return word(t) & TF_PTR; }
bool is_ary(Type t) { return word(t) & TF_ARY; }
bool is_func(Type t) { return word(t) & TF_FUNC; }
bool is_sue(Type t) { return word(t) & TF_SUE; }


// Strips qualifiers first, so that qualified and plain versions of a structure reach the same
// member list. The bare basic kinds have no list and are an internal error too.
Type sue_entry(Type t, const char *what)
{
    Type u = ty_base(t);
    if (!is_sue(u) || u < TY_NBASE)
        ac_cerror(what, static_cast<int>(t));
    return u;
}

// Member-qualifier bits that an element or member passes on to its array or aggregate.
Type member_quals(Type w)
{
    // Bits that the element or member has itself collected are kept, so a const member two
    // structures down still shows on the outermost one.
    Type m = w & TM_MASK;
    if (w & TQ_CONST)
        m |= TM_CONST;
    if (w & TQ_VOLATILE)
        m |= TM_VOLATILE;
    if (w & TQ_NOALIAS)
        m |= TM_NOALIAS;
    if (w & TQ_RESTRICT)
        m |= TM_RESTRICT;
    return m;
}

// The size is kept in bits as two words, low half first.
std::uint64_t stored_ary_size(Type a)
{
    return ty_word(a, tw::size_lo) | static_cast<std::uint64_t>(ty_word(a, tw::size_hi)) << 32;
}

// Size as known now, 0 for incomplete types (no internal error for void or functions).
std::uint64_t known_size(Type t)
{
    // The kind table answers first; its zeros mark kinds whose size depends on the entry or which
    // have none.
    Type k = ty_kind(t);
    if (_ty_size[k])
        return _ty_size[k];
    if (is_sue(t))
        return ty_base(t) < TY_NBASE ? 0 : ty_word(ty_base(t), tw::sue_size);
    if (is_ary(t) && t >= TY_NBASE)
        return ty_size(t);
    return 0;
}

// Stores the count and the size that follows from it. A negative count, or an element of unknown
// size, gives size 0, which ty_size_other takes as a request to measure again.
void set_count(Type a, int count)
{
    ty_word(a, tw::count) = static_cast<Type>(count);
    std::uint64_t esize = known_size(ty_word(a, tw::elem));
    std::uint64_t n = count < 0 ? 0 : static_cast<std::uint64_t>(count);
    // Dividing avoids overflow in the test itself. With 32-bit elements the limit is 134217727, so
    // a count of 134217728 is refused, and the element then counts as 1 bit so that the product
    // stays small.
    if (esize != 0 && n > UINT32_MAX / esize) {
#ifndef FORGEBAY_LINT
        ac_uerr(E_ARRAY_DIMENSION_TOO_BIG, 0);
#endif
        esize = 1;
    }
    std::uint64_t size = esize * n;
    ty_word(a, tw::size_lo) = static_cast<Type>(size);
    ty_word(a, tw::size_hi) = static_cast<Type>(size >> 32);
}

// Makes a new entry on each call, so equal arrays can have different indices and must be compared
// with ty_eqtype.
Type new_array(Type elem, int count, Type extra_flags)
{
    Type a = ty_newtype_nmb(typetab_words[TY_ARY] | member_quals(word(elem)) | extra_flags,
                            tw::ary_words);
    ty_word(a, tw::elem) = elem;
    set_count(a, count);
    return a;
}

// A pointer carries its qualifiers in its own word, unlike other types, whose qualified form is a
// separate entry referring to a base.
Type new_pointer(Type target, Type quals)
{
    Type p = ty_newtype_nmb(typetab_words[TY_PTR] | quals, tw::ptr_words);
    ty_word(p, tw::target) = target;
    return p;
}

// A copy of function F's entry with another return type.
Type new_function_like(Type f, Type ret)
{
    Type g = ty_newtype_nmb(word(f), tw::func_words);
    ty_word(g, tw::ret) = ret;
    ty_word(g, tw::eret) = ty_word(f, tw::eret);
    ty_word(g, tw::params) = ty_word(f, tw::params);
    return g;
}

// The type in which a value of return type R is really handed back. Narrow integers widen to int,
// but unsigned char and unsigned short widen to unsigned int when the low bit of version is set.
Type promoted_return(Type r)
{
    switch (ty_kind(r)) {
    case TY_CHAR: case TY_SCHAR: case TY_SHORT: case TY_SSHORT:
        return TY_INT;
    case TY_UCHAR: case TY_USHORT:
        return (version & 1) ? TY_UINT : TY_INT;
    case TY_FLOAT:
        return float_return_double_flag ? TY_DOUBLE : r;
    default:
        return r;
    }
}

// 0 when nothing is known about the parameters, which differs from a list saying there are none.
Type param_list(Type f) { return ty_word(f, tw::params); }
// The first word of a list: n + 1 for n parameters, -(n + 1) when "..." follows them, and 0 for a
// list only just started. So (void) is 1, (int, char) is 3 and (int, ...) is -2.
int count_code(Type list) { return sword(list, 0); }
int list_length(int code) { return code > 0 ? code - 1 : code < 0 ? -code - 1 : 0; }

Type function_entry(Type f, const char *what)
{
    if (!is_func(f))
        ac_cerror("%s", what);
    return f;
}

// Off with the default version of 2, whose low bit is clear.
bool transition_mode() { return version & 1; }

// Two integer types whose words differ (step 2 of the compatibility test).
int integer_compat(Type a, Type b)
{
    Type wa = word(a), wb = word(b);
    // Types of different size or with different qualifiers never match here, whatever their kinds.
    if (!(wa & 0x8060) || !(wb & 0x8060) || (wa & TQ_MASK) != (wb & TQ_MASK) ||
        _ty_size[wa & TY_KIND] != _ty_size[wb & TY_KIND])
        return 0;
    // Packs both kinds into one number. For example 7 * 28 + 9 = 205 is int against signed int,
    // and 259 is the same pair the other way round; these pairs differ only in an explicit
    // "signed". Plain char against signed char would be 31, which is not listed, so they stay
    // distinct.
    switch ((wa & TY_KIND) * 28 + (wb & TY_KIND)) {
    case 118: case 172: case 205: case 259: case 350: case 404: case 437: case 491:
        return 1;
    // The int and long pairs and their unsigned counterparts, which have the same size, match only
    // in transition mode.
    case 208: case 237: case 343: case 372:
        return transition_mode() ? -1 : 0;
    // Int against unsigned int. The test uses the type index because TY_AINT and TY_INT have the
    // same word, as do TY_AUINT and TY_UINT, so the kind cannot tell them apart.
    case 204:
        return a == TY_AINT || b == TY_AUINT ? -1 : 0;
    case 231:
        return a == TY_AUINT || b == TY_AINT ? -1 : 0;
    default:
        return 0;
    }
}

// Works on type indices, not kinds: 7 * 28 + 11 = 207 is TY_INT against TY_AUINT. param_compat
// lets such a pair pass with -1 and goes on, where another -1 ends the comparison.
bool is_promoted_pair(Type a, Type b)
{
    switch (a * 28 + b) {
    case 207: case 234: case 288: case 315:
        return true;
    default:
        return false;
    }
}

int mismatch(bool hidden, int running) { return hidden ? -2 : running == 1 ? 0 : -1; }

// Compares two parameter lists, or one list against the lack of one. Two functions that both have
// no list match with 1 through the first test.
int param_compat(Type a, Type b)
{
    Type la = param_list(a), lb = param_list(b);
    if (la == lb)
        return 1;
    bool hidden = (word(a) | word(b)) & TF_HIDDEN;
    if (la && lb) {
        // One comparison covers both the number of parameters and the "...", since (int) has code
        // 2 and (int, ...) has code -2.
        if (count_code(la) != count_code(lb))
            return hidden ? -2 : 0;
        int running = 1;
        for (int i = 1; i <= list_length(count_code(la)); ++i) {
            // Qualifiers on a parameter itself do not count, so a const int parameter matches an
            // int one.
            Type pa = ty_unqual(ty_word(la, i), TQ_MASK), pb = ty_unqual(ty_word(lb, i), TQ_MASK);
            int e = ty_eqtype(pa, pb);
            if (e == -1 && is_promoted_pair(pa, pb))
                running = -1;
            else if (e <= 0)
                return mismatch(hidden, running);
        }
        return running;
    }
    // Only one side has a list. The other side's callers would pass promoted arguments, so a float
    // parameter is a mismatch, char and short ones give a negative result, and "..." lowers the
    // result to -1.
    Type list = la ? la : lb;
    int running = count_code(list) < 0 ? -1 : 1;
    bool marked = false;
    for (int i = 1; i <= list_length(count_code(list)); ++i) {
        Type k = ty_kind(ty_unqual(ty_word(list, i), TQ_MASK));
        if (k == TY_FLOAT)
            return mismatch(hidden, running);
        if (k >= TY_CHAR && k <= TY_SSHORT)
            marked = true;
    }
    if (!marked)
        return running;
    return hidden ? -2 : -1;
}

// Both the return types and the parameters must match, and the weaker grade wins: 1 and -1 give
// -1, -1 and -2 give -2.
int function_compat(Type a, Type b)
{
    Type ra = ty_word(a, tw::ret), rb = ty_word(b, tw::ret);
    int r = ty_eqtype(ra, rb);
    auto is = [](Type t, Type basic) { return ty_eqtype(t, basic) > 0; };
    // Int against unsigned int as return types is tolerated here, although ty_eqtype by itself
    // refuses it.
    if (r == 0 && ((is(ra, TY_UINT) && is(rb, TY_INT)) || (is(ra, TY_INT) && is(rb, TY_UINT))))
        r = -1;
    int p = param_compat(a, b);
    // Must come before the minimum, because the smaller of 0 and -1 is -1 and a mismatch would
    // pass as a match.
    if (r == 0 || p == 0)
        return 0;
    return std::min(r, p);
}

Type composite(Type a, Type b, bool hidden_mode);

// Merges element types and counts, reusing A or B when the result equals one of them. An unknown
// count of -1 gives way to the other: -1 with 10 gives 10. A count of -2 gives way only to a real
// count, so -2 with -1 stays -2.
Type composite_array(Type a, Type b, bool hidden_mode)
{
    int ca = sword(a, tw::count), cb = sword(b, tw::count);
    int count = ca;
    if (ca == -1)
        count = cb;
    else if (ca == -2)
        count = (cb == -1 || cb == -2) ? -2 : cb;
    Type ea = ty_word(a, tw::elem), eb = ty_word(b, tw::elem);
    Type e = composite(ea, eb, hidden_mode);
    Type r;
    if (e == ea && count == ca)
        r = a;
    else if (e == eb && count == cb)
        r = b;
    else
        r = new_array(e, count, 0);
    // The flag goes on a new copy, since R may be A itself or an entry shared with other
    // declarations.
    if (hidden_mode && r != b && !(word(r) & TF_HIDDEN))
        r = new_array(ty_word(r, tw::elem), sword(r, tw::count), TF_HIDDEN);
    return r;
}

// The list of A or B when the composite parameter types are exactly theirs, else a fresh list
// with A's count code.
Type composite_list(Type la, Type lb)
{
    // The composites are collected first because building one can append entries to the table, and
    // these would land in the middle of the new list.
    std::vector<Type> params;
    for (int i = 1; i <= list_length(count_code(la)); ++i)
        params.push_back(composite(ty_word(la, i), ty_word(lb, i), false));
    for (Type list : {la, lb})
        if (std::equal(params.begin(), params.end(), words() + list + 1))
            return list;
    Type list = ty_newtype(static_cast<Type>(count_code(la)), 1);
    for (Type p : params)
        ty_newtype(p, 1);
    return list;
}

// Merges return types, then chooses the list. Outside hidden mode two lists are merged and a
// single one is taken over. In hidden mode B's list wins with its own flag, and a list that only A
// has is kept but marked hidden.
Type composite_function(Type a, Type b, bool hidden_mode)
{
    Type r = composite(ty_word(a, tw::ret), ty_word(b, tw::ret), hidden_mode);
    Type la = param_list(a), lb = param_list(b);
    Type list = la, hidden = 0, eret = promoted_return(r);
    if (!la) {
        list = lb;
        if (hidden_mode && lb && (word(b) & TF_HIDDEN))
            hidden = TF_HIDDEN;
    } else if (lb && !hidden_mode) {
        list = composite_list(la, lb);
        // Keeps a float return that ty_mkparm established; promoted_return could have made it
        // double again.
        if (ty_word(a, tw::eret) == TY_FLOAT)
            eret = TY_FLOAT;
    } else if (lb) {
        list = lb;
        hidden = word(b) & TF_HIDDEN;
        if (ty_word(b, tw::eret) == TY_FLOAT)
            eret = TY_FLOAT;
    } else if (hidden_mode) {
        hidden = TF_HIDDEN;
    }
    // Reuses an argument only when return type, list, flag and effective return type all agree,
    // which keeps the table from filling with duplicates.
    for (Type f : {a, b})
        if (ty_word(f, tw::ret) == r && param_list(f) == list && (word(f) & TF_HIDDEN) == hidden &&
            ty_word(f, tw::eret) == eret)
            return f;
    Type f = ty_mkfunc(r);
    ty_word(f, tw::eret) = eret;
    ty_word(f, tw::params) = list;
    ty_word(f) |= hidden;
    return f;
}

// Expects types that ty_eqtype accepts. It descends through pointers, arrays and functions, and
// gives back A or B itself whenever nothing new was learned; for other types A stands for both.
Type composite(Type a, Type b, bool hidden_mode)
{
    if (a == b)
        return a;
    if (is_ptr(a) && is_ptr(b)) {
        Type ta = ty_word(a, tw::target), tb = ty_word(b, tw::target);
        Type c = composite(ta, tb, hidden_mode);
        if (c == ta)
            return a;
        if (c == tb)
            return b;
        // The shared pointer from ty_mkptrto is unqualified, so outside hidden mode A's own
        // qualifiers are put back.
        Type p = ty_mkptrto(c);
        if (!hidden_mode && (word(a) & TQ_MASK))
            p = ty_mkqual(p, word(a) & TQ_MASK);
        return p;
    }
    if (is_ary(a) && is_ary(b))
        return composite_array(a, b, hidden_mode);
    if (is_func(a) && is_func(b))
        return composite_function(a, b, hidden_mode);
    return a;
}

// Indexed by type; a null name is printed as "BAD BASETYPE".
const char *const debug_names[TY_NBASE] = {
    nullptr, "char",   "uchar",  "schar",   "short",  "ushort", "sshort",  "int",
    "uint",  "sint",   "int",    "unsigned int", "long", "ulong", "slong",  "llong",
    "ullong", "sllong", "enum",  "float",   "double", "ldouble", "void",   "struct",
    "union", "pointer", "array", "function", nullptr, nullptr,  nullptr,   nullptr,
};

const char *tag_name(int tag)
{
    const char *n = tag ? sy_entry(tag).name : nullptr;
    return n ? n : "<FREED>";
}

void print_debug(Type t, int depth);

void print_members(Type u, int depth)
{
    // Members are listed only for the outermost type. Without this a structure that points to
    // itself would print for ever; instead a list node gives "struct list {pointer to struct list
    // {..} next}".
    if (depth > 0) {
        str_sprintf("..");
        return;
    }
    int n = ty_nelem(u);
    for (int i = 0; i < n; ++i) {
        int m = ty_g_mbr(u, i);
        if (i)
            str_sprintf(", ");
        print_debug(sy_entry(m).type, depth + 1);
        str_sprintf(" %s", tag_name(m));
#ifdef FORGEBAY_LINT
        // The width of a bit-field is in the low sy_wshift bits of its value.
        if (sy_entry(m).flags & SY_BITFIELD)
            str_sprintf(" :%d", sy_entry(m).value & ((1 << sy_wshift) - 1));
#endif
    }
}

// Appends the description to the message buffer in reading order, qualifiers first. DEPTH rises
// only on entering a member, not for pointers or elements, and controls whether member lists are
// expanded.
void print_debug(Type t, int depth)
{
    Type w = word(t);
    if (w & TQ_CONST)
        str_sprintf("const ");
    if (w & TQ_VOLATILE)
        str_sprintf("volatile ");
    if (w & TQ_RESTRICT)
        str_sprintf("_Restrict ");
    if (w & TQ_NOALIAS)
        str_sprintf("noalias ");
    if (!(w & TF_PTR))
        t = ty_base(t);
    if (t < TY_NBASE) {
        str_sprintf("%s", debug_names[t] ? debug_names[t] : "BAD BASETYPE");
        return;
    }
    w = word(t);
    if (w & TF_PTR) {
        str_sprintf("pointer to ");
        print_debug(ty_word(t, tw::target), depth);
    } else if (w & TF_ARY) {
        str_sprintf("array[%ld] of ", static_cast<long>(sword(t, tw::count)));
        print_debug(ty_word(t, tw::elem), depth);
    } else if (w & TF_FUNC) {
        str_sprintf("function(");
        if (Type list = param_list(t)) {
            int code = count_code(list);
            for (int i = 1; i <= list_length(code); ++i) {
                if (i > 1)
                    str_sprintf(", ");
                print_debug(ty_word(list, i), depth);
            }
            if (code < 0)
                str_sprintf(list_length(code) ? ", ..." : "...");
            else if (code == 1)
                str_sprintf("void");
        }
        str_sprintf(") returning ");
        print_debug(ty_word(t, tw::ret), depth);
    } else if (w & (TF_STRUCT | TF_UNION)) {
        str_sprintf(w & TF_STRUCT ? "struct" : "union");
        const char *tag = tag_name(sword(t, tw::sue_tag));
        if (tag[0] != '.')
            str_sprintf(" %s", tag);
        if (w & TM_MASK)
            str_sprintf(" (%s%s%s%s)", w & TM_CONST ? "const" : "", w & TM_VOLATILE ? "volatile" : "",
                        w & TM_RESTRICT ? "_Restrict" : "", w & TM_NOALIAS ? "noalias" : "");
        str_sprintf(" {");
        print_members(t, depth);
        str_sprintf("}");
    } else if (w & TF_ENUM) {
#ifdef FORGEBAY_LINT
        const char *tag = tag_name(sword(t, tw::sue_tag));
        str_sprintf(tag[0] == '.' ? "enum {" : "enum %s {", tag);
#else
        str_sprintf("enum %s {", tag_name(sword(t, tw::sue_tag)));
#endif
        int n = ty_nelem(t);
        for (int i = 0; i < n; ++i) {
            int m = ty_g_mbr(t, i);
            str_sprintf("%s%s(%d)", i ? ", " : "", tag_name(m), sy_entry(m).value);
        }
        str_sprintf("}");
    } else {
        str_sprintf("BAD TYPE %d, (%#x)", static_cast<int>(t), w);
    }
}
}

// Bits by kind, 0 where the entry must be consulted or no size exists.
unsigned _ty_size[32] = {0,  8,  8,  8,  16, 16, 16, 32, 32, 32, 32, 32, 32, 32, 32, 64,
                               64, 64, 0,  32, 64, 96, 0,  0,  0,  32, 0,  0,  0,  0,  0,  0};
// Bits by kind. Nothing is aligned beyond 32, so 64-bit integers and double need only 4-byte
// alignment.
unsigned _ty_align[32] = {0,  8,  8,  8,  16, 16, 16, 32, 32, 32, 32, 32, 32, 32, 32, 32,
                                32, 32, 0,  32, 32, 32, 0,  0,  0,  32, 0,  0,  0,  0,  0,  0};

Table_desc typetab = {typetab_initial, TY_NBASE, sizeof(Type), TD_ZERO, typetab_words,
                      "type table"};
// Set by tt_init: a function returning int with unknown parameters, float(float), double(double),
// and the pointer to void.
Type ty_frint, ty_frfloat, ty_frdouble, ty_voidstar;

// Only a qualified basic or tagged type has a separate base. Pointers, arrays and functions come
// back unchanged, with their qualifiers.
Type ty_base(Type t)
{
    if (t >= TY_NBASE && (word(t) & TQ_MASK) && !(word(t) & (TF_PTR | TF_ARY | TF_FUNC)))
        return ty_word(t, tw::base);
    return t;
}

// Appends N words and returns the index of the first. They are cleared here because tt_init only
// resets the fill mark and leaves old words behind it; a cleared slot then reads as "none".
Type ty_newtype(Type word, int n)
{
    if (typetab.used + n > typetab.capacity)
        td_enlarge(&typetab, typetab.used + n);
    Type t = static_cast<Type>(typetab.used);
    typetab.used += n;
    std::fill(words() + t, words() + t + n, 0);
    words()[t] = word;
    return t;
}

#ifdef FORGEBAY_LINT
namespace {
std::vector<Type> lint_numbered;  // type-table index of lint type number 32 + i
}

// Numbers run on from TY_NBASE in the order of creation and restart with tt_init.
Type ty_unqnmb(Type t)
{
    lint_numbered.push_back(t);
    Type number = TY_NBASE + static_cast<Type>(lint_numbered.size() - 1);
    ty_word(t, tw::number) = number;
    return number;
}

const std::vector<Type> &ty_lint_numbered() { return lint_numbered; }

Type ty_newtype_nmb(Type word, int n)
{
    Type t = ty_newtype(word, n);
    ty_unqnmb(t);
    return t;
}
#else
Type ty_newtype_nmb(Type word, int n) { return ty_newtype(word, n); }
#endif

// The caches must be emptied before the first constructor runs, or ty_mkptrto would return an
// index from the previous use of the table.
void tt_init()
{
    typetab.used = TY_NBASE;
    std::fill(std::begin(basic_ptr), std::end(basic_ptr), 0);
    std::fill(std::begin(basic_ary), std::end(basic_ary), 0);
#ifdef FORGEBAY_LINT
    lint_numbered.clear();
#endif
    ty_frint = ty_mkfunc(TY_INT);
    ty_frfloat = ty_mkfunc(TY_FLOAT);
    ty_mkparm(ty_frfloat, TY_FLOAT, 0);
    ty_frdouble = ty_mkfunc(TY_DOUBLE);
    ty_mkparm(ty_frdouble, TY_DOUBLE, 0);
    ty_voidstar = ty_mkptrto(TY_VOID);
}

// Returns the one unqualified pointer to T, kept in a slot of T's entry or in basic_ptr, so
// repeated requests yield the same index.
Type ty_mkptrto(Type t)
{
    Type &cache = t < TY_NBASE ? basic_ptr[t] : ty_word(t, tw::ptr);
    if (cache)
        return cache;
    // The slot is looked up again for the store, because new_pointer may move the table and leave
    // the reference dangling.
    Type p = new_pointer(t, 0);
    (t < TY_NBASE ? basic_ptr[t] : ty_word(t, tw::ptr)) = p;
    return p;
}

// Only unbounded arrays of basic types are shared.
Type ty_mkaryof(Type t, int count)
{
    if (count == -1 && t < TY_NBASE) {
        if (!basic_ary[t])
            basic_ary[t] = new_array(t, -1, 0);
        return basic_ary[t];
    }
    return new_array(t, count, 0);
}

Type ty_mkfunc(Type ret)
{
    Type f = ty_newtype_nmb(typetab_words[TY_FUNC], tw::func_words);
    ty_word(f, tw::ret) = ret;
    ty_word(f, tw::eret) = promoted_return(ret);
#ifndef FORGEBAY_LINT
    if (ty_kind(ret) == TY_VOID && (word(ret) & TQ_MASK))
        ac_werr(E_BAD_QUALIFIERS_WITH_VOID, 0);
#endif
    return f;
}

// Adds one parameter to F. Call it once per parameter in order, then with P of 0 for a closing
// "..."; TY_VOID alone stands for (void). HIDDEN takes effect when the list is started. For (int,
// char) the code word goes 0, 2, 3, and a "..." would then make it -3.
void ty_mkparm(Type f, Type p, int hidden)
{
    function_entry(f, "ty_mkparm():  not a function");
    if (!param_list(f)) {
        Type list = ty_newtype(0, 1);
        ty_word(f, tw::params) = list;
        if (hidden)
            ty_word(f) |= TF_HIDDEN;
    }
    // With a visible parameter list the function returns a real float, even though ty_mkfunc had
    // widened it to double.
    if (float_return_double_flag && !hidden && ty_word(f, tw::eret) == TY_DOUBLE &&
        ty_word(f, tw::ret) == TY_FLOAT)
        ty_word(f, tw::eret) = TY_FLOAT;
    Type list = param_list(f);
    int code = count_code(list);
    if (code < 0)
        ac_cerror("already have start of ... arguments");
    if (code == 1)
        ac_cerror("adding parameters after f(void)");
    int n = list_length(code);
    if (p == 0) {
        ty_word(list) = static_cast<Type>(-(n + 1));
        return;
    }
    // Parameters are consecutive words, so the list must still end where the table ends. Types for
    // later parameters therefore have to exist before the first call.
    if (static_cast<int>(list) + 1 + n != typetab.used)
        ac_cerror("ty_mkfunc() and ty_mkparm() out of sync");
    if (p == TY_VOID) {
        if (n > 0)
            ac_cerror("f(...,void)");
        ty_word(list) = 1;
        return;
    }
    ty_newtype(p, 1);
    ty_word(list) = static_cast<Type>(n + 2);
}

Type ty_erettype(Type f) { return ty_word(function_entry(f, "ty_erettype():  not a function"), tw::eret); }

// On an array the qualifiers go to the element, on a function to the return type, and a pointer
// gets Q in place of its own. Any other type gets a new entry.
Type ty_mkqual(Type t, Type q)
{
    Type w = word(t);
    if ((w & TQ_MASK) == q)
        return t;
    if (w & TF_PTR)
        return new_pointer(ty_word(t, tw::target), q);
    if (w & TF_ARY) {
        Type e = ty_word(t, tw::elem);
        Type qe = ty_mkqual(e, q);
        return qe == e ? t : new_array(qe, sword(t, tw::count), w & TF_HIDDEN);
    }
    if (w & TF_FUNC)
        return new_function_like(t, ty_mkqual(ty_word(t, tw::ret), q));
    Type v = ty_newtype_nmb(w | q, tw::qual_words);
    // Refers to the unqualified entry directly, so qualified entries never chain, and a structure
    // completed later is complete through them as well.
    ty_word(v, tw::base) = ty_base(t);
    return v;
}

// Removes only the qualifiers in MASK. Taking const from a const volatile int goes down to int,
// then makes a volatile int for what is left.
Type ty_unqual(Type t, Type mask)
{
    Type w = word(t);
    if (!(w & mask & TQ_MASK))
        return t;
    Type base = (w & TF_PTR) ? ty_mkptrto(ty_word(t, tw::target)) : ty_base(t);
    Type rest = w & TQ_MASK & ~mask;
    return rest ? ty_mkqual(base, rest) : base;
}

// The new type is incomplete: its cleared member slot reads as no list until ty_mkmbr or ty_e_sue
// fills it.
Type ty_mktag(Type kind, int tag)
{
    if (kind != TY_STRUCT && kind != TY_UNION && kind != TY_ENUM)
        ac_cerror("bad type to ty_mktag()");
    Type t = ty_newtype_nmb(typetab_words[kind], tw::sue_words);
    ty_word(t, tw::sue_tag) = static_cast<Type>(tag);
    return t;
}

// Members are symbol numbers in consecutive words from sue_first up to, but not including,
// sue_end. No other entry may be made between two calls, so member types must be built beforehand.
void ty_mkmbr(Type t, int member)
{
    Type first = ty_word(t, tw::sue_first);
    if (member == 0) {
        if (first)
            ac_cerror("confused ty_mkmbr()");
        // An empty list needs a nonzero start, so that ty_haslist reports a list while the equal
        // ends make ty_nelem 0.
        ty_word(t, tw::sue_first) = ty_word(t, tw::sue_end) = TY_STRUCT;
        return;
    }
    if (first && static_cast<int>(ty_word(t, tw::sue_end)) != typetab.used)
        ac_cerror("confused ty_mkmbr(2)");
    Type m = ty_newtype(static_cast<Type>(member), 1);
    if (!first)
        ty_word(t, tw::sue_first) = m;
    ty_word(t, tw::sue_end) = m + 1;
    // Lets a query on the whole structure find a const or volatile member without walking the
    // list.
    ty_word(t) |= member_quals(word(sy_entry(member).type));
}

// Completes a tagged type. One without members gets the empty list, so it no longer counts as
// incomplete.
void ty_e_sue(Type t, unsigned size, unsigned align, int pack)
{
    if (!ty_word(t, tw::sue_first))
        ty_mkmbr(t, 0);
    ty_word(t, tw::sue_size) = size;
    ty_word(t, tw::sue_align) = align;
    ty_word(t, tw::sue_pack) = static_cast<Type>(pack);
}

namespace {
// An array whose size was 0 when it was made: measured again once its count is known and its
// element has a size.
std::uint64_t ty_sizesub(Type t)
{
    int count = sword(t, tw::count);
    // An array of 4 structures declared before the structure is complete stores 0. Once the
    // structure has 64 bits, the first request stores 256 here.
    if (count > 0 && known_size(ty_word(t, tw::elem)))
        set_count(t, count);
    return stored_ary_size(t);
}
}  // namespace

// Handles kinds without a fixed size. An incomplete structure or array yields 0, while void and
// functions are an internal error.
std::uint64_t ty_size_other(Type t)
{
    Type k = ty_kind(t);
    if (is_sue(t))
        return known_size(t);
    if (is_ary(t) && t >= TY_NBASE) {
        std::uint64_t size = stored_ary_size(t);
        return size ? size : ty_sizesub(t);
    }
    if (k == TY_VOID)
        ac_cerror("compiler takes size of %s", "void");
    if (k == TY_FUNC)
        ac_cerror("compiler takes size of %s", "function");
    return 0;
}

unsigned ty_align_other(Type t)
{
    // An array is aligned like its innermost element, so int[2][3] gives 32.
    while (is_ary(t) && t >= TY_NBASE)
        t = ty_word(t, tw::elem);
    Type k = ty_kind(t);
    if (_ty_align[k])
        return _ty_align[k];
    if (is_sue(t) && ty_base(t) >= TY_NBASE)
        return ty_word(ty_base(t), tw::sue_align);
    ac_cerror("compiler takes alignment of function or void");
}

// For an array this is its count, which is negative while the bound is unknown.
int ty_nelem(Type t)
{
    if (is_ary(t) && t >= TY_NBASE)
        return sword(t, tw::count);
    Type u = sue_entry(t, "bad type %d in ty_nelem()");
    return static_cast<int>(ty_word(u, tw::sue_end) - ty_word(u, tw::sue_first));
}

int ty_haslist(Type t)
{
    Type u = ty_base(t);
    if (!is_sue(u) || u < TY_NBASE)
        ac_cerror("ty_haslist() called with bad type");
    return ty_word(u, tw::sue_first) != 0;
}

// An index past the end yields 0, and so does any index when there is no list, because both ends
// are then 0.
int ty_g_mbr(Type t, int i)
{
    Type u = sue_entry(t, "bad type %d in ty_g_mbr()");
    Type first = ty_word(u, tw::sue_first);
    if (i < 0 || first + i >= ty_word(u, tw::sue_end))
        return 0;
    return sword(first, i);
}

int ty_suembr(Type t, const char *name)
{
    Type u = ty_base(t);
    if (!is_sue(u) || u < TY_NBASE)
        ac_cerror("not s/u/e in ty_suembr()");
    // Names are compared by address, so NAME must be the very pointer stored in the symbol, not an
    // equal string.
    for (Type m = ty_word(u, tw::sue_first); m && m < ty_word(u, tw::sue_end); ++m)
        if (sy_entry(sword(m, 0)).name == name)
            return sword(m, 0);
    return 0;
}

int ty_suetag(Type t)
{
    Type u = ty_base(t);
    if (!is_sue(u) || u < TY_NBASE)
        ac_cerror("not s/u/e in ty_suetag()");
    return sword(u, tw::sue_tag);
}

// -1 means the parameters are unknown, 0 that there are no named ones.
int ty_nparam(Type f)
{
    function_entry(f, "bad type in ty_nparam()");
    Type list = param_list(f);
    return list ? list_length(count_code(list)) : -1;
}

int ty_isvararg(Type f)
{
    function_entry(f, "bad type in ty_isvararg()");
    Type list = param_list(f);
    return list && count_code(list) < 0;
}

Type ty_proprm(Type f, int i)
{
    function_entry(f, "non-function in ty_proprm()");
    Type list = param_list(f);
    if (!list || i < 0 || i >= list_length(count_code(list)))
        ac_cerror("invalid parameter number %d in ty_proprm()", i);
    return ty_word(list, 1 + i);
}

// A hidden list does not count as a prototype here; ty_hashidden reports that case.
int ty_hasproto(Type f)
{
    function_entry(f, "non-function in ty_hasproto()");
    return param_list(f) && !(word(f) & TF_HIDDEN);
}

int ty_hashidden(Type f)
{
    function_entry(f, "non-function in ty_hasproto()");
    return param_list(f) && (word(f) & TF_HIDDEN);
}

// The target must have a known size, so pointers to void, to functions and to incomplete types are
// refused.
int ty_isptrobj(Type t)
{
    if (!is_ptr(t))
        return 0;
    Type target = ty_word(t, tw::target);
    Type k = ty_kind(target);
    return k != TY_VOID && k != TY_FUNC && known_size(target) != 0;
}

int ty_isunsigned(Type t) { return (word(t) & TS_MASK) == TS_UNSIGNED; }
int ty_issigned(Type t) { return (word(t) & TS_MASK) == TS_PLAIN || (word(t) & TS_MASK) == TS_SIGNED; }

// Returns 1 for matching types, 0 for different ones, -1 for a match that holds only under relaxed
// rules and -2 for a conflict involving hidden information. Callers that want a strict match must
// test for more than 0, since negative results are also true.
int ty_eqtype(Type a, Type b)
{
    for (;;) {
        if (a == b)
            return 1;
        Type wa = word(a), wb = word(b);
        if ((wa ^ wb) & ~Type{0x501c00})
            return integer_compat(a, b);
        Type k = wa & TY_KIND;
        if (k < TY_ENUM || (k >= TY_FLOAT && k <= TY_VOID))
            return 1;
        if (wa & TF_SUE) {
            // Two different unqualified entries are different types even if their members agree.
            // Qualified ones are reduced to their bases and compared once more.
            if (!(wa & TQ_MASK))
                return 0;
            a = ty_base(a);
            b = ty_base(b);
            continue;
        }
        if (wa & TF_PTR) {
            Type ta = ty_word(a, tw::target), tb = ty_word(b, tw::target);
            // In transition mode char * and void * match, but only with -1.
            if (transition_mode() &&
                ((ta == TY_CHAR && tb == TY_VOID) || (ta == TY_VOID && tb == TY_CHAR)))
                return -1;
            a = ta;
            b = tb;
            continue;
        }
        if (wa & TF_ARY) {
            int ca = sword(a, tw::count), cb = sword(b, tw::count);
            Type ea = ty_word(a, tw::elem), eb = ty_word(b, tw::elem);
            // An unknown bound of -1 fits any count, leaving the element types to decide.
            if (ca == cb || ca == -1 || cb == -1) {
                a = ea;
                b = eb;
                continue;
            }
            if (!((wa | wb) & TF_HIDDEN))
                return 0;
            return ty_eqtype(ea, eb) ? -2 : 0;
        }
        if (wa & TF_FUNC)
            return function_compat(a, b);
        return 0;
    }
}

Type ty_mkcomposite(Type a, Type b)
{
    if (ty_eqtype(a, b) == 0)
        ac_cerror("non-equivalent types in ty_mkcomposite");
    return composite(a, b, false);
}

// Moves what A adds over B out of plain sight. Without B, a counterpart lacking that information
// is made first: a function loses its list, so the merge returns A's list marked hidden and
// ty_hasproto becomes false.
Type ty_mkhidden(Type a, Type b)
{
    if (b == 0) {
        Type w = word(a);
        if (w & TF_PTR)
            b = ty_mkptrto(ty_word(a, tw::target));
        else if (w & TF_ARY)
            b = new_array(ty_word(a, tw::elem), sword(a, tw::count), 0);
        else if (w & TF_FUNC)
            b = ty_mkfunc(ty_word(a, tw::ret));
        else
            return a;
    } else if (ty_eqtype(a, b) == 0) {
        ac_cerror("non-equivalent types in ty_mkhidden");
    }
    return composite(a, b, true);
}

// Reports a type unfit for an object. In FLAGS, 1 refuses void and returns int instead, 2 warns of
// an array without bound, and 4 rejects an incomplete structure, union or enum. For a function its
// return type is examined.
Type ty_chksize(Type t, const char *name, int flags, int line, const char *file)
{
    const char *shown = name ? name : get_msg(E_FORMAT_SY_NOSYM);
    Type k = ty_kind(t);
    if (k == TY_VOID) {
        if (flags & 1) {
            ulerr(line, E_CANT_HAVE_VOID_OBJECT, shown);
            return TY_INT;
        }
        return t;
    }
    Type object = k == TY_FUNC ? ty_word(t, tw::ret) : t;
    if (ty_kind(object) == TY_VOID || ty_kind(object) == TY_FUNC || known_size(object) != 0)
        return t;
    if ((flags & 2) && is_ary(object) && sword(object, tw::count) == -1)
        wflerr(line, file, E_NULL_DIMENSION, shown);
    if (flags & 4) {
        Type e = object;
        while (is_ary(e) && e >= TY_NBASE)
            e = ty_word(e, tw::elem);
        Type u = ty_base(e);
        if (is_sue(u) && u >= TY_NBASE && !ty_haslist(u)) {
            int tag = ty_suetag(u);
            ulerr(line, E_INCOMPLETE_STRUCT_UNION_ENUM, tag_name(tag), shown);
            // Completing the tag after the message stops the same error from repeating. It is done
            // only for a tag of the current level.
            if (tag && sy_entry(tag).level == sy_getlev()) {
                if (word(u) & TF_ENUM)
                    ty_e_sue(u, _ty_size[TY_INT], 32, 0);
                else
                    ty_e_sue(u, 0, 8, Pack_align);
            }
        }
    }
    return t;
}

Type ty_mkfloatmap(Type) { return 0; }

Type ty_wchar_t() { return TY_LONG; }

const char *ty_print_s(Type t)
{
    str_buf_init();
    print_debug(t, 0);
    return str_buf_cont();
}

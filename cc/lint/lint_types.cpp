/*
 * Sets the sizes of basic types, writes a type as a C declaration and decides whether two
 * declarations agree. Printing goes through print_decl, which puts out the base type, then the
 * pointers, the name and the suffixes, and comes back to itself for members and parameters.
 * Comparison starts in eq_type, which settles qualifiers and kinds and leaves the structure to
 * compare_kind, whose helpers call eq_type again. Two tables of counters mark the types under
 * comparison, so that types referring to themselves come to an end.
 */
#include "lint_types.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "err.h"
#include "lintpass.h"
#include "lsym.h"
#include "sym.h"

const Lntt_row lntt_portable[18] = {
    {TY_CHAR, 8, 8},    {TY_UCHAR, 8, 8},   {TY_SCHAR, 8, 8},   {TY_SHORT, 16, 16},
    {TY_USHORT, 16, 16}, {TY_SSHORT, 16, 16}, {TY_INT, 16, 16},  {TY_UINT, 16, 16},
    {TY_SINT, 16, 16},  {TY_AINT, 16, 16},  {TY_AUINT, 16, 16}, {TY_LONG, 32, 32},
    {TY_ULONG, 32, 32}, {TY_SLONG, 32, 32}, {TY_FLOAT, 32, 32}, {TY_DOUBLE, 64, 64},
    {TY_LDOUBLE, 64, 64}, {TY_PTR, 16, 16},
};

const Lntt_row lntt_default[18] = {
    {TY_CHAR, 8, 8},    {TY_UCHAR, 8, 8},   {TY_SCHAR, 8, 8},   {TY_SHORT, 16, 16},
    {TY_USHORT, 16, 16}, {TY_SSHORT, 16, 16}, {TY_INT, 32, 32},  {TY_UINT, 32, 32},
    {TY_SINT, 32, 32},  {TY_AINT, 32, 32},  {TY_AUINT, 32, 32}, {TY_LONG, 32, 32},
    {TY_ULONG, 32, 32}, {TY_SLONG, 32, 32}, {TY_FLOAT, 32, 32}, {TY_DOUBLE, 64, 32},
    {TY_LDOUBLE, 96, 32}, {TY_PTR, 32, 32},
};

// Only the types named in the rows change; the long long types, for example, are in neither table
// and keep the sizes they had.
int lntt_init(const Lntt_row *rows, int count)
{
    for (int i = 0; i < count; ++i) {
        _ty_size[rows[i].type] = rows[i].size;
        _ty_align[rows[i].type] = rows[i].align;
    }
    return count;
}

namespace {
const char *const basic_names[TY_NBASE] = {
    nullptr,  "char",  "unsigned char", "signed char", "short", "unsigned short",
    "signed short", "int", "unsigned int", "signed int", "int", "int", "long", "unsigned long",
    "signed long", "long long", "unsigned long long", "signed long long", nullptr, "float",
    "double", "long double", "void",
};

Type word_of(Type t) { return ty_word(t); }
bool is_ptr(Type t) { return word_of(t) & TF_PTR; }
bool is_ary(Type t) { return t >= TY_NBASE && (word_of(t) & TF_ARY); }
bool is_func(Type t) { return t >= TY_NBASE && (word_of(t) & TF_FUNC); }
// A derived type keeps its inner type in word 2: the pointer's target, the array's element or the
// function's result. The printing walks depend on that shared position.
bool is_derived(Type t) { return t >= TY_NBASE && (word_of(t) & (TF_PTR | TF_ARY | TF_FUNC)); }

void quals_before(Type w)
{
    if (w & TQ_CONST) str_sprintf("const ");
    if (w & TQ_VOLATILE) str_sprintf("volatile ");
    if (w & TQ_RESTRICT) str_sprintf("_Restrict ");
    if (w & TQ_NOALIAS) str_sprintf("noalias ");
}

const char *symbol_name(int sym)
{
    const char *n = sym ? sy_entry(sym).name : nullptr;
    return n ? n : "<FREED>";
}

void print_decl(Type t, int options, int member);

void print_sue(Type u, int options)
{
    Type w = word_of(u);
    // A tag that begins with a dot is left out of the output, and a basic type without a symbol
    // gets "." to take the same path.
    const char *tag = u >= TY_NBASE ? symbol_name(static_cast<int>(ty_word(u, tw::sue_tag))) : ".";
    if (w & TF_ENUM) {
        str_sprintf("enum");
        if (tag[0] != '.')
            str_sprintf(" %s", tag);
        if (options & PF_ENUMERATORS) {
            str_sprintf(" {");
            int n = u >= TY_NBASE ? ty_nelem(u) : 0;
            // Enumerators are put out from the highest index down, so the first one printed is n -
            // 1 and is the one without a comma.
            for (int i = n - 1; i >= 0; --i) {
                int m = ty_g_mbr(u, i);
                str_sprintf("%s%s(%d)", i == n - 1 ? "" : ", ", symbol_name(m), sy_entry(m).value);
            }
            str_sprintf("}");
        }
        return;
    }
    str_sprintf(w & TF_STRUCT ? "struct" : "union");
    if (tag[0] != '.')
        str_sprintf(" %s", tag);
    // A type without a first member is incomplete and prints as keyword and tag alone, even under
    // PF_MEMBERS.
    if (!(options & PF_MEMBERS) || u < TY_NBASE || !ty_word(u, tw::sue_first))
        return;
    str_sprintf(" {");
    if (options & PF_DOTS) {
        str_sprintf("..");
    } else {
        // PF_NESTED_DOTS turns into PF_DOTS one level down: the outer body lists its members,
        // while a struct inside it prints as {..}. This also stops the descent when a member
        // points back to the outer struct.
        int inner = options | PF_NAME | ((options & PF_NESTED_DOTS) ? PF_DOTS : 0);
        int n = ty_nelem(u);
        for (int i = 0; i < n; ++i) {
            int m = ty_g_mbr(u, i);
            if (i)
                str_sprintf("; ");
            print_decl(sy_entry(m).type, inner, m);
            // The low sy_wshift bits of the value hold the field's width; the bits above them are
            // masked off.
            if (sy_entry(m).flags & SY_BITFIELD)
                str_sprintf(" :%d", sy_entry(m).value & ((1 << sy_wshift) - 1));
        }
    }
    str_sprintf("}");
}

void print_base(Type t, int options)
{
    Type b = t;
    while (is_derived(b))
        b = ty_word(b, 2);
    // The qualifiers are read before ty_base goes on to the unqualified type.
    quals_before(word_of(b));
    b = ty_base(b);
    Type w = word_of(b);
    if (b < TY_NBASE && !(w & TF_SUE))
        str_sprintf("%s", basic_names[b] ? basic_names[b] : "BAD BASETYPE");
    else if (w & TF_SUE)
        print_sue(b, options);
    else
        str_sprintf("BAD TYPE %d, (%#x)", static_cast<int>(b), w);
    str_sprintf(" ");
}

void print_prefix(Type t)
{
    if (!is_derived(t))
        return;
    Type inner = ty_word(t, 2);
    // The inner type goes first, so the pointer nearest the base is printed first. A pointer to an
    // array or function opens a parenthesis that print_suffix closes: for a pointer to an array of
    // 3 int the steps give "int ", "(*", ")" and "[3]", that is int (*)[3].
    print_prefix(inner);
    if (!is_ptr(t))
        return;
    str_sprintf(is_ary(inner) || is_func(inner) ? "(*" : "*");
    Type w = word_of(t);
    if (w & TQ_CONST) str_sprintf(" const");
    if (w & TQ_VOLATILE) str_sprintf(" volatile");
    if (w & TQ_RESTRICT) str_sprintf(" _Restrict");
    if (w & TQ_NOALIAS) str_sprintf(" noalias");
    if (w & TQ_MASK)
        str_sprintf(" ");
}

void print_params(Type f, int options)
{
    str_sprintf("(");
    Type list = ty_word(f, tw::params);
    if (list) {
        int code = static_cast<int>(ty_word(list));
        // The first word of a list is the number of parameters plus one, negated when variable
        // arguments follow. So 3 means two parameters, -2 means one and then "...", and 1 prints
        // as (void). A function without a list prints as ().
        int n = code > 0 ? code - 1 : -code - 1;
        for (int i = 1; i <= n; ++i) {
            // PF_NAME is taken out because parameters have no symbol here; symbol 0 would print as
            // <FREED>.
            print_decl(ty_word(list, i), options & ~PF_NAME, 0);
            if (i < n || code < 0)
                str_sprintf(", ");
        }
        if (code < 0)
            str_sprintf("...");
        else if (n == 0)
            str_sprintf("void");
    }
    str_sprintf(")");
}

void print_suffix(Type t, int options)
{
    if (!is_derived(t))
        return;
    Type inner = ty_word(t, 2);
    if (is_ptr(t)) {
        if (is_ary(inner) || is_func(inner))
            str_sprintf(")");
    } else if (is_ary(t)) {
        int count = static_cast<int>(ty_word(t, tw::count));
        if ((options & PF_NO_COUNTS) || count == -1)
            str_sprintf("[]");
        else
            str_sprintf("[%d]", count);
    } else if (options & PF_NO_PARAMS) {
        str_sprintf("()");
    } else {
        print_params(t, options);
    }
    // Suffixes run from the outside in, the reverse of print_prefix, as C declarators need.
    print_suffix(inner, options);
}

void print_decl(Type t, int options, int member)
{
    print_base(t, options);
    print_prefix(t);
    if (options & PF_NAME)
        str_sprintf(" %s", symbol_name(member));
    print_suffix(t, options);
}

std::vector<std::uint16_t> guard_first, guard_second;

// The reference lasts until the same table grows again. ch_recurs_type can hold two at once
// because they point into different tables.
std::uint16_t &guard_slot(std::vector<std::uint16_t> &table, Type n)
{
    if (n >= table.size())
        table.resize(std::max<std::size_t>(n + 1, table.size() * 2), 0);
    return table[n];
}

bool has_qualifiers(Type t) { return word_of(t) & TQ_MASK; }

int eq_member_lists(Type a, Type b, int options)
{
    a = ty_base(a);
    b = ty_base(b);
    auto first = [](Type t) { return t >= TY_NBASE ? ty_word(t, tw::sue_first) : 0; };
    // A side without a first member counts as having none. When the counts differ, such an
    // incomplete side still matches; two complete lists of different length do not.
    int na = first(a) ? ty_nelem(a) : 0, nb = first(b) ? ty_nelem(b) : 0;
    if (na != nb || (word_of(a) & TF_ENUM))
        return first(a) == 0 || first(b) == 0 ? EQ_ALIKE : EQ_DIFFERENT;
    auto loose = [](Type t) {
        int tag = t >= TY_NBASE ? static_cast<int>(ty_word(t, tw::sue_tag)) : 0;
        return tag && (sy_entry(tag).lint_flags & SL_LOOSE);
    };
    // One loose tag on either side is enough, and the relaxed options are handed down to the types
    // of the members too.
    if (loose(a) || loose(b))
        options |= EQ_INT_ENUM | EQ_NO_BITFIELDS | EQ_NO_COUNTS;
    bool is_union = word_of(a) & TF_UNION;
    for (int i = 0; i < na; ++i) {
        int ma = ty_g_mbr(a, i);
        int mb = ty_g_mbr(b, i);
        // Struct members are matched by position, union members by name in whatever order. Names
        // are compared by address, which relies on equal names sharing one string.
        if (is_union && sy_entry(mb).name != sy_entry(ma).name) {
            mb = 0;
            for (int j = 0; j < nb && !mb; ++j)
                if (sy_entry(ty_g_mbr(b, j)).name == sy_entry(ma).name)
                    mb = ty_g_mbr(b, j);
            if (!mb)
                return EQ_DIFFERENT;
        }
        const Symbol &sa = sy_entry(ma);
        const Symbol &sb = sy_entry(mb);
        if (sa.name != sb.name)
            return EQ_DIFFERENT;
        if (!(options & EQ_NO_BITFIELDS)) {
            bool fa = sa.flags & SY_BITFIELD, fb = sb.flags & SY_BITFIELD;
            if (fa != fb || (fa && sa.value != sb.value))
                return EQ_DIFFERENT;
        }
        Type ta = sa.type, tb = sb.type;
        // An array of unknown size in one of the members is accepted, since just the EQ_DIFFERENT
        // bit is tested.
        if (eq_type(ta, tb, options) & EQ_DIFFERENT)
            return EQ_DIFFERENT;
    }
    return EQ_ALIKE;
}

int eq_func_types(Type a, Type b, int options)
{
    int which = (lint_opts.cl_opt[1] & CL_READING_SYMBOLS) ? tw::ret : tw::eret;
    int r = eq_type(ty_word(a, which), ty_word(b, which), options);
    if (r & EQ_DIFFERENT)
        return r;
    Type la = ty_word(a, tw::params), lb = ty_word(b, tw::params);
    // A declaration without a parameter list agrees with whatever parameters the other has once
    // the results agree.
    if (!la || !lb)
        return EQ_ALIKE;
    int code = static_cast<int>(ty_word(la));
    // Equal codes mean the same number of parameters and the same use of "...", so one count
    // serves both lists below.
    if (code != static_cast<int>(ty_word(lb)))
        return EQ_DIFFERENT;
    int n = code > 0 ? code - 1 : -code - 1;
    for (int i = 1; i <= n && !(r & EQ_DIFFERENT); ++i)
        r |= eq_type(ty_word(la, i), ty_word(lb, i), options);
    return r;
}

// Expects both types to be of one kind, which eq_type has checked; the word of A therefore chooses
// the case for both.
int compare_kind(Type a, Type b, int options)
{
    Type w = word_of(a);
    if (w & TF_SUE)
        return eq_member_lists(a, b, options);
    if (w & TF_PTR)
        return eq_type(ty_word(a, tw::target), ty_word(b, tw::target), options);
    if (w & TF_ARY) {
        int ca = static_cast<int>(ty_word(a, tw::count)), cb = static_cast<int>(ty_word(b, tw::count));
        int elems = eq_type(ty_word(a, tw::elem), ty_word(b, tw::elem), options);
        if (ca == cb || (options & EQ_NO_COUNTS))
            return EQ_ALIKE | elems;
        // With int elements, [3] against [] gives EQ_UNKNOWN_COUNT | EQ_ALIKE, or 3. Callers that
        // test the EQ_DIFFERENT bit accept this, and callers that compare with EQ_ALIKE do not.
        // [3] against [4] is different.
        if (ca == -1 || cb == -1)
            return EQ_UNKNOWN_COUNT | elems;
        return EQ_DIFFERENT;
    }
    if (w & TF_FUNC)
        return eq_func_types(a, b, options);
    return EQ_DIFFERENT;
}
}

const char *ty_print_s_fmt(Type t, int options)
{
    str_buf_init();
    print_decl(t, options & ~PF_NAME, 0);
    return str_buf_cont();
}

Type lint_type_number(Type t) { return t < TY_NBASE ? t : ty_word(t, tw::number); }

int ch_recurs_type(Type a, Type b)
{
    // A return of 1 means both types are already being compared, and nothing was counted. Just a
    // return of 0 must be paired with up_recurs_type on the same two numbers.
    std::uint16_t &fa = guard_slot(guard_first, a);
    std::uint16_t &fb = guard_slot(guard_second, b);
    if (fa && fb)
        return 1;
    ++fa;
    ++fb;
    return 0;
}

void up_recurs_type(Type a, Type b)
{
    --guard_slot(guard_first, a);
    --guard_slot(guard_second, b);
}

bool recurs_type_balanced()
{
    auto zero = [](const std::vector<std::uint16_t> &v) {
        return std::all_of(v.begin(), v.end(), [](std::uint16_t c) { return c == 0; });
    };
    return zero(guard_first) && zero(guard_second);
}

void recurs_type_reset()
{
    // Emptying the tables also drops counts that an unfinished comparison left behind.
    guard_first.clear();
    guard_second.clear();
}

int eq_type(Type a, Type b, int options)
{
    if (a == b)
        return EQ_ALIKE;
    if (has_qualifiers(a)) {
        // Qualifiers have to be the same set on both sides; they are then stripped so that the
        // rest compares bare types.
        if ((word_of(a) & TQ_MASK) != (word_of(b) & TQ_MASK))
            return EQ_DIFFERENT;
        a = ty_unqual(a, TQ_MASK);
        b = ty_unqual(b, TQ_MASK);
        if (a == b)
            return EQ_ALIKE;
    } else if (has_qualifiers(b)) {
        return EQ_DIFFERENT;
    }
    Type ka = ty_kind(a), kb = ty_kind(b);
    if (ka != kb) {
        auto intlike = [](Type k) { return k == TY_INT || k == TY_SINT || k == TY_ENUM; };
        return (options & EQ_INT_ENUM) && intlike(ka) && intlike(kb) ? EQ_ALIKE : EQ_DIFFERENT;
    }
    // Two different basic indexes can share a kind, and they still do not match.
    if (a < TY_NBASE && b < TY_NBASE && !(word_of(a) & TF_SUE))
        return EQ_DIFFERENT;
    Type na = lint_type_number(a), nb = lint_type_number(b);
    // A pair already under comparison is taken as alike, and the outer comparison decides. For
    // struct node { struct node *next; } in two files, the member leads to the pointers and back
    // to the same two structs, where the walk stops.
    if (ch_recurs_type(na, nb))
        return EQ_ALIKE;
    int r = compare_kind(a, b, options);
    up_recurs_type(na, nb);
    return r;
}

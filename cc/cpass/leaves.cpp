// Leaves of expression trees: constants, strings, names, type names, sizeof and casts.
#include "leaves.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "cb_enter.h"
#include "cb_expr.h"
#include "cpass_msgs.h"
#include "err.h"
#include "errarg.h"
#include "lex.h"
#include "options.h"
#include "sym.h"

namespace {
// Odd values of version select the older promotion rules.
bool kr_rules() { return version & 1; }

// The warning of a constant whose type is wider or more unsigned than its suffix says.
int promotion_message(int rank, bool is_unsigned)
{
    // Indexed by rank: 0 int, 1 long, 2 long long. A signed rank 0 does not reach the function,
    // since tr_int_const reports only a type that differs from the suffix.
    static const int unsigned_msgs[] = {E_CONST_PROMOTED_UNSIGNED_INT, E_CONST_PROMOTED_UNSIGNED_LONG,
                                        E_CONST_PROMOTED_UNSIGNED_LL};
    if (is_unsigned)
        return unsigned_msgs[rank];
    return rank == 1 ? E_CONST_PROMOTED_LONG : E_CONST_PROMOTED_LONG_LONG;
}

// A decimal constant of up to 18 digits without a suffix (0 alone included).
bool decimal_digits_only(const std::string &s)
{
    // Eighteen digits stay below 10^18, which fits in 64 bits. A leading 0 is refused because it
    // announces octal or hexadecimal.
    if (s.empty() || s.size() > 18 || (s[0] == '0' && s.size() > 1))
        return false;
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}
}

ND1 *tr_icon(std::int64_t value)
{
    ND1 *p = tr_newnode(ICON);
    p->type = TY_INT;
    p->value = value;
    return p;
}

// Reads the value first, then the suffix letters, then picks the type from both. The rank used
// throughout is 0 for int, 1 for long and 2 for long long.
ND1 *tr_int_const(const char *text, std::size_t length)
{
    std::string s(text, length);
    errno = 0;
    const char *end = nullptr;
    std::uint64_t v = 0;
    if (decimal_digits_only(s)) {  // most constants: read here, far below any overflow
        for (char c : s)
            v = v * 10 + static_cast<unsigned>(c - '0');
        end = s.c_str() + s.size();
    } else {
        char *stop = nullptr;
        // Base 0 takes the radix from the prefix and stops at the first character that doesn't
        // belong, normally the suffix.
        v = std::strtoull(s.c_str(), &stop, 0);
        end = stop;
    }
    bool suffix_ignored = false;
    // A constant that is too large loses its suffix, and its type then follows from the value
    // alone.
    if (errno == ERANGE || (version == 6 && v > 0xFFFFFFFFu)) {
        ac_werr(E_INTEGRAL_CONSTANT_TOO_LARGE, 0);
        suffix_ignored = true;
    }
    const char *p = end;
    // An octal constant stopped at an 8 or 9. It is read again with those digits at face value:
    // 019 gives 1 * 8 + 9 = 17. The pointer ends after the digits, where the suffix scan goes on.
    if (*p == '8' || *p == '9') {
        v = 0;
        for (p = s.c_str(); *p >= '0' && *p <= '9'; ++p) {
            if (*p > '7' && transition_flag)
                ac_werr(E_BAD_OCTAL_DIGIT, 0, *p);
            v = v * 8 + static_cast<unsigned>(*p - '0');
        }
    }
    int longs = 0;
    bool is_u = false;
    bool has_suffix = *p != '\0';
    for (; *p; ++p) {
        if (*p == 'l' || *p == 'L')
            ++longs;
        else if (*p == 'u' || *p == 'U')
            is_u = true;
        else
            ac_cerror("bad int modifier");
    }
    if (suffix_ignored) {
        longs = 0;
        is_u = false;
    }
    ND1 *n = tr_newnode(ICON);
    int rank;
    bool uns;
    if (v > 0x7FFFFFFFFFFFFFFFu) {
        rank = 2;
        uns = true;
    } else if (v > 0xFFFFFFFFu) {
        // Beyond 32 bits the type is long long whatever the suffix: 5000000000 is TY_LLONG, or
        // TY_ULLONG with a u.
        rank = 2;
        uns = is_u;
    } else {
        rank = longs;
        uns = is_u;
        // Values with bit 31 set don't fit a signed int. 3000000000 becomes long under the older
        // rules and unsigned int otherwise; under the older rules 0x80000000 keeps the rank of its
        // suffix.
        if (v > 0x7FFFFFFFu && longs < 2 && !is_u) {
            n->flags |= NF_CONSTTYPE;
            if (kr_rules()) {
                if (s[0] != '0')
                    rank = 1;
            } else {
                uns = true;
            }
        }
    }
    static const Type types[3][2] = {{TY_INT, TY_UINT}, {TY_LONG, TY_ULONG}, {TY_LLONG, TY_ULLONG}};
    // Three or more l letters on a small value would index past the table.
    if (rank > 2)
        ac_cerror("bad int modifier");
    n->type = types[rank][uns];
    n->value = tr_truncate(static_cast<std::int64_t>(v), n->type);
    if (verbose && has_suffix && !suffix_ignored && (rank != longs || uns != is_u))
        ac_werr(promotion_message(rank, uns), 0);
    return n;
}

// Converts at long double precision, then narrows to the type chosen by the suffix, so overflow is
// tested both in the reading and in the narrowing.
ND1 *tr_fcon(const char *text, std::size_t length)
{
    std::string s(text, length);
    ND1 *n = tr_newnode(FCON);
    errno = 0;
    long double v = 0;
    std::sscanf(s.c_str(), "%Lf", &v);
    // ERANGE may also report underflow; only an infinite result counts as overflow.
    bool overflow = errno == ERANGE && std::isinf(v);
    char last = length ? s[length - 1] : '\0';
    int message;
    // With float_const an unsuffixed constant becomes float too, provided it is within the range
    // of float.
    if (last == 'f' || last == 'F' || (float_const && !(std::fabs(static_cast<double>(v)) > FLT_MAX) &&
                                       last != 'l' && last != 'L')) {
        n->type = TY_FLOAT;
        message = E_CONV_CONST_FP_FLOAT_OUT_RANGE;
        float f = static_cast<float>(v);
        // A finite value that turns infinite has overflowed: 1e39f does so as a float.
        overflow = overflow || (std::isinf(f) && !std::isinf(v));
        v = f;
    } else if (last == 'l' || last == 'L') {
        n->type = TY_LDOUBLE;
        message = E_CNV_CNST_FP_LONG_DBL_OUTRANGE;
    } else {
        n->type = TY_DOUBLE;
        message = E_CONV_CONST_FP_DBL_OUT_RANGE;
        double d = static_cast<double>(v);
        overflow = overflow || (std::isinf(d) && !std::isinf(v));
        v = d;
    }
    if (overflow) {
        ac_uerr(message, 0);
        // Stands in after the error, so that no infinity gets into the tree.
        v = 1.0L;
    }
    n->fvalue = v;
    return n;
}

// Matches the exact name and returns null for any other, which callers have to test.
ND1 *tr_builtin_fcon(const char *name)
{
    struct Builtin {
        const char *name;
        Type type;
        long double value;
    };
    static const Builtin builtins[] = {
        {"__forgebay_inf", TY_DOUBLE, std::numeric_limits<long double>::infinity()},
        {"__forgebay_inff", TY_FLOAT, std::numeric_limits<long double>::infinity()},
        {"__forgebay_infl", TY_LDOUBLE, std::numeric_limits<long double>::infinity()},
        {"__forgebay_nanf", TY_FLOAT, std::numeric_limits<long double>::quiet_NaN()},
    };
    for (const Builtin &b : builtins)
        if (std::strcmp(name, b.name) == 0) {
            ND1 *n = tr_newnode(FCON);
            n->type = b.type;
            n->fvalue = b.value;
            return n;
        }
    return nullptr;
}

ND1 *tr_ccon(const char *bytes, std::size_t count, bool wide)
{
    if (wide) {
        // Extra wide characters only cause a warning; the first is the one converted. An empty
        // constant is 0.
        if (count > 1)
            ac_werr(E_CHAR_CONST_TOO_LONG, 0);
        std::int64_t v = 0;
        if (count)
            v = static_cast<std::int32_t>(lx_mbtowc(bytes));
        ND1 *n = tr_icon(v);
        n->type = ty_wchar_t();
        return n;
    }
    const std::size_t room = 4;
    if (count > room) {
        ac_werr(E_CHAR_CONST_TOO_LONG, 0);
        count = room;
    }
    // Treats each byte as a TY_CHAR, so the sign follows that type.
    auto extend = [](char c) { return tr_truncate(static_cast<unsigned char>(c), TY_CHAR); };
    std::int64_t v = count ? extend(bytes[0]) : 0;
    for (std::size_t i = 1; i < count; ++i) {
        if (version == 9) {
            // Here the first character ends up highest: 'ab' is 0x6162.
            v = static_cast<std::int64_t>(static_cast<std::uint64_t>(v) << 8) | static_cast<unsigned char>(bytes[i]);
        } else {
            unsigned shift = static_cast<unsigned>(8 * i);
            // Here the first character ends up lowest: 'ab' is 0x6261. The mask drops the sign
            // bits of the earlier characters, which would otherwise cover the new one; the sign of
            // the last character remains.
            v = (v & ((std::int64_t{1} << shift) - 1)) |
                static_cast<std::int64_t>(static_cast<std::uint64_t>(extend(bytes[i])) << shift);
        }
    }
    return tr_icon(tr_truncate(v, TY_INT));
}

// LENGTH is in characters and one more than the count kept in value: 3 gives an array of 3 with
// value 2. The sym field serves as the wide flag here, not as a symbol.
ND1 *tr_string(const char *bytes, std::size_t length, bool wide)
{
    ND1 *p = tr_newnode(STRING);
    p->type = ty_mkaryof(wide ? ty_wchar_t() : TY_CHAR, static_cast<int>(length));
    p->value = static_cast<std::int64_t>(length) - 1;
    p->sym = wide ? 1 : 0;
    std::size_t bytes_each = wide ? 4 : 1;
    p->extra = const_cast<char *>(st_nlookup(bytes, static_cast<int>(length * bytes_each)));
    return p;
}

ND1 *tr_name(const char *name, int cbline)
{
    static const char prefix[] = "__builtin_";
    const std::size_t plen = sizeof prefix - 1;
    int s = sy_lookup(name, SY_NORMAL, 0);
    bool builtin = false;
    // Tried only when the full name is unknown, so a symbol declared with the prefix wins. The
    // test of name[plen] keeps out the bare prefix.
    if (!s && std::strncmp(name, prefix, plen) == 0 && name[plen]) {
        s = sy_lookup(st_lookup(name + plen), SY_NORMAL, 0);
        builtin = s != 0;
    }
    if (!s)
        s = sy_lookup(name, SY_NORMAL, 1);
    ND1 *p = tr_symbol(s);
    if (builtin)
        p->flags |= NF_BUILTIN;
    if (cb_flag)
        p->cbline = cbline;
    return p;
}

// Marks the symbol as referenced, so it should be called only for real uses. An enumeration
// constant gets type int whatever its symbol's type.
ND1 *tr_symbol(int sym)
{
    ND1 *p = tr_newnode(NAME);
    p->sym = sym;
    Symbol &e = sy_entry(sym);
    p->type = e.sclass == SC_ENUMCONST ? TY_INT : e.type;
    Type w = ty_word(p->type);
    // An array carries the volatility of its elements in a separate bit.
    if ((w & TQ_VOLATILE) || ((w & TF_ARY) && (w & TM_VOLATILE)))
        p->flags |= NF_VOLATILE;
    e.flags |= SY_REFERENCED;
    return p;
}

ND1 *tr_type(Type t)
{
    ND1 *p = tr_newnode(TYPE);
    p->type = t;
    return p;
}

ND1 *tr_dotdotdot(bool written)
{
    ND1 *p = tr_name(st_lookup("..."), 0);
    if (version == 6 && !written)
        ac_werr(E_AND_DOT_DOT_DOT_INVALID, 0);
    p = tr_chkname(p, false);
    return tr_generic(UNARY_AND, p, ty_voidstar);
}

// Folds the tree and frees it, so the caller must not use it again. An ICON tied to a symbol is
// refused like any other non-constant, and the result is then 1; a constant of non-integral type
// is reported but keeps its value.
std::int64_t tr_inconex(ND1 *tree)
{
    std::int64_t v = 1;
    tree = op_init(tree);
    if (tree && tree->op == ICON && tree->sym == 0) {
        v = tree->value;
        if (!ty_isintegral(tree->type))
            ac_uerr(E_INTEGRAL_CONST_EXP_EXPECTED, 0);
    } else {
        ac_uerr(E_INTEGRAL_CONST_EXP_EXPECTED, 0);
    }
    t1free(tree);
    return v;
}

namespace {

// The size in bytes of TREE's type as an unsigned int ICON; TYPE_NAME reports the operand to the
// browser as a type name rather than an expression. The tree is freed.
ND1 *sizeof_node(ND1 *tree, bool type_name)
{
    Type t = tree->type;
    // Stays 0 for functions, void and bit-fields, so sizeof yields 0 after those messages.
    std::uint64_t bits = 0;
    if (ty_isfunc(t)) {
        if (tree->op == NAME && tree->sym)
            ac_uerr(E_CANT_TAKE_SIZEOF_FUNC_N, 0, err_arg_get_sym(tree->sym));
        else
            ac_uerr(E_CANT_TAKE_SIZEOF_FUNC, 0);
    } else if (ty_isvoid(t)) {
        ac_uerr(E_CANT_TAKE_SIZEOF_VOID, 0);
    } else if ((tree->op == DOT || tree->op == STREF) && (tree->flags & NF_BITFIELD)) {
        ac_werr(E_CANT_TAKE_SIZEOF_BIT_FIELD, 0, err_arg_get_sym(tree->right->sym));
    } else {
        t = ty_chksize(t, "sizeof()", 7, er_getline(), er_curname());
        bits = ty_size(t);
    }
    // The browser calls read the tree and so have to come before it is freed.
    if (type_name)
        cb_sizeof_type(tree);
    else
        cb_expr_sizeof(tree);
    t1free(tree);
    ND1 *n = tr_icon(static_cast<std::int64_t>(bits / 8));
    n->type = TY_UINT;
    return n;
}

}

ND1 *tr_sizeof(ND1 *tree) { return sizeof_node(tree, tree->op == TYPE); }

// Reports the operand as an expression even if its node is a TYPE, where tr_sizeof would decide by
// the node.
ND1 *tr_sizeof_expr(ND1 *tree) { return sizeof_node(tree, false); }

ND1 *tr_cast_e(ND1 *type_node, ND1 *expr)
{
    cb_cast_type(type_node);
    return tr_build(CAST, type_node, expr);
}

/*
 * Checks a call against what is known of the called function and posts the mismatches.
 * chk_call_arg drives the work: it sets max_args, checks the use of the result, then a format
 * string, then the arguments one by one. The format scanners turn conversions into type codes and
 * hand them to callbacks, which find the call in the shared fmt and compare the codes with the
 * actual types. chk_fmtinit has to fill the code tables before a format is checked. A function
 * without a parameter list takes its list from the first call seen, and later calls are compared
 * with that.
 */
#include "lncall.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "cpass_msgs.h"
#include "lint_types.h"
#include "lintpass.h"
#include "lsym.h"
#include "msgbuf.h"
#include "sym.h"
#include "tr_core.h"

int max_args = 0;

namespace {
constexpr int OP_CONV = 104;

// Expected codes per conversion letter: plain, h, l, ll, L.
struct Fmt_row {
    const char *letters;
    // A code names a type as type_fmt lists them, and -n - 1 is a pointer to the type of code n:
    // -24 is a pointer to code 23, char. Zero marks a modifier that the letter doesn't take.
    int codes[5];
};
// The h column of the integer letters holds the code of int, because a short argument is promoted
// when passed.
const Fmt_row printf_rows[] = {
    {"b", {26, 0, 0, 0, 0}},       {"diouxX", {25, 25, 26, 27, 0}}, {"feEgG", {18, 0, 0, 0, 19}},
    {"c", {25, 0, 0, 0, 0}},       {"s", {-24, 0, 0, 0, 0}},        {"p", {-21, 0, 0, 0, 0}},
    {"n", {-26, -25, -27, -28, 0}},
};
// Here the arguments are pointers and no promotion hides the width: %f wants -18, a pointer to
// float (17), and %lf wants -19, a pointer to double (18).
const Fmt_row scanf_rows[] = {
    {"din", {-26, -25, -27, -28, 0}}, {"ouxX", {-9, -6, -12, -28, 0}},
    {"eEfgG", {-18, 0, -19, 0, -20}}, {"s[c", {-24, 0, 0, 0, 0}}, {"p", {-21, 0, 0, 0, 0}},
};
enum { PLAIN, H, L, LL, BIG_L, COLUMNS };
int printf_codes[COLUMNS][128], scanf_codes[COLUMNS][128];

void spread(const Fmt_row *rows, std::size_t n, int (&codes)[COLUMNS][128])
{
    // Letters without a row stay 0, which the scanners reject as a bad format.
    std::memset(codes, 0, sizeof codes);
    for (std::size_t r = 0; r < n; ++r)
        for (const char *c = rows[r].letters; *c; ++c)
            for (int col = 0; col < COLUMNS; ++col)
                codes[col][static_cast<unsigned char>(*c)] = rows[r].codes[col];
}

int code_at(const int (&codes)[COLUMNS][128], int column, char letter)
{
    auto c = static_cast<unsigned char>(letter);
    return c < 128 ? codes[column][c] : 0;
}

// The length modifier at P (advanced past it) and the conversion letter after it.
int modifier(const char *&p)
{
    // Must come before the single l, or %lld would be read as %l followed by the letter l.
    if (p[0] == 'l' && p[1] == 'l') {
        p += 2;
        return LL;
    }
    switch (*p) {
    case 'h': ++p; return H;
    case 'l': ++p; return L;
    case 'L': ++p; return BIG_L;
    default: return PLAIN;
    }
}

// The call whose format is being checked, for the callbacks.
struct Format_context {
    const Call_expr *call = nullptr;
    int sym = 0;
    Lint_coord at{};
    bool reported_few = false;
};
// The callbacks receive just an argument number and a code, so the rest of the call reaches them
// through this one object. chk_format_call sets it before scanning.
Format_context fmt;

Type unqual(Type t) { return ty_unqual(t, TQ_MASK); }
bool is_ptr(Type t) { return t >= TY_NBASE && (ty_word(t) & TF_PTR); }
bool is_ary(Type t) { return t >= TY_NBASE && (ty_word(t) & TF_ARY); }
bool is_func(Type t) { return t >= TY_NBASE && (ty_word(t) & TF_FUNC); }
bool is_integral(Type t) { return ty_word(t) & 0x8060; }
Type param_list(Type f) { return is_func(f) ? ty_word(f, tw::params) : 0; }

int annotation(int sym)
{
    // Zero means no annotation. For a format function the count is also the position of the
    // format: with 2, the format is argument 2 and its values start at argument 3.
    if (!(sy_entry(sym).lint_flags & SL_ANNOT_COUNT))
        return 0;
    const Esy *e = esy_find(sym);
    return e ? e->annot_count : 0;
}

Lint_coord declared_at(int sym) { return sy_entry(sym).coord; }

const char *fmt_string_arg(const Call_expr &call, int number)
{
    if (number < 1 || number > static_cast<int>(call.args.size()) || !call.records)
        return nullptr;
    // Yields text only for an argument whose starting record is a constant array of char; other
    // formats give null and go unchecked. The text belongs to the record, so the pointer lasts no
    // longer than that.
    const Call_arg &a = call.args[static_cast<std::size_t>(number - 1)];
    if (a.object_class != 0 || !is_ptr(a.type) || a.start < 0 ||
        a.start >= static_cast<int>(call.records->size()))
        return nullptr;
    const Ref &r = (*call.records)[static_cast<std::size_t>(a.start)];
    if (r.kind != RFCONST || !is_ary(r.type) || ty_kind(ty_word(r.type, tw::elem)) != TY_CHAR)
        return nullptr;
    return r.text.c_str();
}

void post_format(int n) { msg_format(n, fmt.sym, fmt.at); }

void fmt_type_cb(int number, int expected)
{
    // The first missing argument is reported once for the whole format; further missing ones fall
    // through to the silent return below.
    if (number == max_args + 1) {
        if (!fmt.reported_few) {
            fmt.reported_few = true;
            post_format(E_TOO_FEW_ARG_FOR_FORMAT);
        }
        return;
    }
    if (number > max_args || number < 1)
        return;
    Type t = fmt.call->args[static_cast<std::size_t>(number - 1)].type;
    int actual = type_code_of(t);
    // A generic code ignores signedness. For %d the expected code is 25 and an unsigned int has
    // code 8, which mkgeneric turns into 23 + 7 / 3 = 25, so they match.
    if (generic(expected))
        actual = mkgeneric(actual);
    if (static_cast<std::int16_t>(actual) == static_cast<std::int16_t>(expected))
        return;
    msg_format_arg(fmt.sym, number, t, expected, fmt.at);
}

void fmt_bits_cb(int number)
{
    if (number > max_args)
        return;
    // Just a literal can be examined; a missing argument was already handled by the type callback,
    // which runs first.
    const char *text = fmt_string_arg(*fmt.call, number);
    if (text && !fmt_bits_valid(text))
        post_format(E_BAD_FORMAT_STR);
}

void chk_format_call(const Call_expr &call, int sym, const Lint_coord &at)
{
    int n = annotation(sym);
    if (max_args < n)
        return;
    const char *text = fmt_string_arg(call, n);
    if (!text)
        return;
    fmt = Format_context{&call, sym, at, false};
    // The callbacks post type mismatches during the scan, so those messages come before the one
    // for the returned error.
    int r = (sy_entry(sym).lint_flags & SL_PRINTFLIKE) ? chkprintf(n + 1, text, fmt_type_cb, fmt_bits_cb)
                                                        : chkscanf(n + 1, text, fmt_type_cb);
    if (r)
        post_format(r);
}

bool arg_is_const_expr(const Call_expr &call, const Call_arg &a)
{
    if (!is_integral(a.type) || a.object_class != 0)
        return false;
    // The records of an argument run from start down to, but not including, end. An empty range
    // counts as constant; otherwise just constants and operators may occur in it.
    if (a.start <= a.end)
        return true;
    for (int i = a.start; i > a.end; --i) {
        if (i < 0 || i >= static_cast<int>(call.records->size()))
            return false;
        int k = (*call.records)[static_cast<std::size_t>(i)].kind;
        if (k != RFCONST && k != RFBOPER && k != RFUOPER)
            return false;
    }
    return true;
}

bool arg_is_zero_literal(const Call_expr &call, const Call_arg &a)
{
    if (!is_integral(a.type) || a.object_class != 0 || !call.records)
        return false;
    int i = a.start;
    auto at = [&](int n) -> const Ref * {
        return n >= 0 && n < static_cast<int>(call.records->size()) ? &(*call.records)[static_cast<std::size_t>(n)]
                                                                   : nullptr;
    };
    // The literal may sit under a conversion, whose operand is the record before it. The empty
    // text keeps string constants from passing as 0.
    const Ref *r = at(i);
    if (r && r->kind == RFUOPER && r->operand == OP_CONV)
        r = at(i - 1);
    return r && r->kind == RFCONST && r->operand == 0 && r->text.empty();
}

void record_call_params(int sym, const Call_expr &call, int k, const Lint_coord &at)
{
    Type f = ty_mkfunc(ty_word(sy_entry(sym).type, tw::ret));
    // The count word and the types must lie next to each other, since readers index from the list.
    // No other type may be created between these calls. Two arguments give the words 3, t1, t2.
    Type list = ty_newtype(static_cast<Type>(k + 1), 1);
    for (int i = 0; i < k; ++i)
        ty_newtype(call.args[static_cast<std::size_t>(i)].type, 1);
    ty_word(f, tw::params) = list;
    sy_entry(sym).type = f;
    // Later mismatches then name this call as the place of the declaration.
    sy_entry(sym).coord = at;
}

bool one_of(Type k, std::initializer_list<Type> kinds)
{
    for (Type x : kinds)
        if (k == x)
            return true;
    return false;
}

// Pointers or arrays, descended in step to the innermost types.
bool pointers_agree(Type p, Type t)
{
    // Arrays count as pointers here, and qualifiers are dropped at each level. If one side has
    // more levels than the other, the final comparison sees a pointer against a plain type.
    while ((is_ptr(p) || is_ary(p)) && (is_ptr(t) || is_ary(t))) {
        p = unqual(ty_word(p, 2));
        t = unqual(ty_word(t, 2));
    }
    if ((version & 1) && one_of(ty_kind(p), {TY_CHAR, TY_VOID}) && one_of(ty_kind(t), {TY_CHAR, TY_VOID}))
        return true;
    return !(eq_type(p, t, 0) & EQ_DIFFERENT);
}

bool argument_fits(Type p, Type t, bool constant, bool zero)
{
    // Equal types and assignable pointers are accepted first; the rules after that loosen the
    // match by kind.
    if (ty_eqtype(p, t) > 0)
        return true;
    if (is_ptr(p) && is_ptr(t) && tr_ptr_assignable(p, t))
        return true;
    Type kp = ty_kind(p), ka = ty_kind(t);
    // Without -p a constant expression fits whichever int or long kind the parameter has, such as
    // 5 for a long. With -p the shortcut is left just for int to unsigned int and long to unsigned
    // long, and the table below decides the rest.
    if (constant && one_of(kp, {TY_INT, TY_UINT, TY_SINT, TY_LONG, TY_ULONG, TY_SLONG})) {
        if (!ln_flag('p'))
            return true;
        if ((kp == TY_UINT && ka == TY_INT) || (kp == TY_ULONG && ka == TY_LONG))
            return true;
    }
    // Arguments of the same signedness that are no wider than the parameter fit within the int
    // group: a short fits an int, but a long does not. Long and long long accept just their own
    // width.
    switch (kp) {
    case TY_CHAR: case TY_SCHAR:
        return one_of(ka, {TY_CHAR, TY_SCHAR});
    case TY_SHORT: case TY_SSHORT:
        return one_of(ka, {TY_CHAR, TY_SCHAR, TY_SHORT, TY_SSHORT});
    case TY_USHORT:
        return one_of(ka, {TY_UCHAR, TY_USHORT});
    case TY_INT: case TY_SINT:
        return one_of(ka, {TY_CHAR, TY_SCHAR, TY_SHORT, TY_SSHORT, TY_INT, TY_SINT, TY_ENUM});
    case TY_UINT:
        return one_of(ka, {TY_UCHAR, TY_USHORT, TY_UINT});
    case TY_LONG: case TY_SLONG:
        return one_of(ka, {TY_LONG, TY_SLONG});
    case TY_LLONG: case TY_SLLONG:
        return one_of(ka, {TY_LLONG, TY_SLLONG});
    case TY_ENUM:
        return one_of(ka, {TY_CHAR, TY_SHORT, TY_INT, TY_SINT, TY_ENUM});
    case TY_STRUCT: case TY_UNION: case TY_FUNC:
        return ka == kp && !(eq_type(p, t, 0) & EQ_DIFFERENT);
    // A literal 0 fits as a null pointer, whatever the parameter points to.
    case TY_PTR:
        return zero || ((is_ptr(t) || is_ary(t)) && pointers_agree(p, t));
    case TY_ARY:
        return zero || ((is_ptr(t) || is_ary(t)) &&
                        pointers_agree(unqual(ty_word(p, tw::elem)), unqual(ty_word(t, 2))));
    case TY_UCHAR: case TY_ULONG: case TY_ULLONG: case TY_FLOAT: case TY_DOUBLE: case TY_LDOUBLE:
    case TY_VOID:
        return ka == kp;
    default:
        return false;
    }
}
}

void msg_variable_args(int sym, const Lint_coord &at)
{
    Lint_coord call = at, decl = declared_at(sym);
    msg_put_warn_new(E_FUNC_USED_VAR_ARG, "!c", &call, "y", sym, "c", &decl, "c", &call, "!c", &decl,
                     nullptr);
}

void msg_format(int n, int sym, const Lint_coord &at)
{
    Lint_coord call = at;
    msg_put_warn_new(n, "!c", &call, "y", sym, "c", &call, nullptr);
}

void msg_format_arg(int sym, int number, Type arg, int expected, const Lint_coord &at)
{
    Lint_coord call = at;
    // The code becomes a real type so that the message can print expected and actual in the same
    // way.
    Type named = type_fmt(expected);
    msg_put_warn_new(E_BAD_FORMAT_ARG_TYPE, "!c", &call, "y", sym, "d", number, "T",
                     static_cast<int>(arg), 0, "T", static_cast<int>(named), 0, "c", &call, nullptr);
}

void msg_struct_by_value(int sym, int number, Type arg, const Lint_coord &at)
{
    Lint_coord call = at;
    msg_put_warn_new(E_STRUCT_BY_VALUE, "!c", &call, "y", sym, "d", number, "c", &call, "T",
                     static_cast<int>(arg), 0, nullptr);
}

// Expects a valid symbol in the call. K is the number of leading arguments to compare with the
// parameter list; the steps below reduce it but leave max_args at the full count, which the format
// check needs.
void chk_call_arg(bool used, const Call_expr &call, const Lint_coord &at)
{
    int sym = call.sym;
    if (!is_func(sy_entry(sym).type))
        return;
    max_args = static_cast<int>(call.args.size());
    int k = max_args;
    const Ref *next = call.records && call.record + 1 < static_cast<int>(call.records->size())
                          ? &(*call.records)[static_cast<std::size_t>(call.record + 1)]
                          : nullptr;
    // A cast to void directly after the call discards the result on purpose, so the value is
    // neither marked as ignored nor checked.
    if (!(next && next->kind == RFUOPER && next->type == TY_VOID))
        chk_ret_type(used, sym, call.value_type, at);
    int n = annotation(sym);
    bool annotated = n != 0;
    if (annotated) {
        if (sy_entry(sym).lint_flags & (SL_PRINTFLIKE | SL_SCANFLIKE))
            chk_format_call(call, sym, at);
        if (max_args < n)
            msg_variable_args(sym, at);
        else if (max_args > n)
            k = n;
    }
    Type list = param_list(sy_entry(sym).type);
    if (ln_flag('S')) {
        // With a list on a defined or tentative function the test starts after its fixed
        // parameters: list code 3 means two of them, so it begins at argument 3. Otherwise it
        // covers all arguments.
        int first = 0;
        if ((sy_entry(sym).flags & (SF_DEFINED | SF_TENTATIVE)) && list) {
            int code = static_cast<int>(ty_word(list));
            first = code > 0 ? code - 1 : -code - 1;
        }
        for (int i = first; i < max_args; ++i) {
            Type t = call.args[static_cast<std::size_t>(i)].type;
            if (ty_word(t) & (TF_STRUCT | TF_UNION))
                msg_struct_by_value(sym, i + 1, t, at);
        }
    }
    // The first call has nothing to be compared with, so its own arguments become the list.
    if (!list) {
        record_call_params(sym, call, k, at);
        return;
    }
    int code = static_cast<int>(ty_word(list));
    if (code < 0) {
        // For variable arguments just the fixed part is compared, and too few arguments are an
        // error. An annotated function had its count judged above and isn't reported twice.
        int fixed = -code - 1;
        if (k < fixed) {
            if (!annotated)
                msg_variable_args(sym, at);
        } else {
            k = fixed;
        }
    } else if (k != code - 1) {
        if (!annotated)
            msg_variable_args(sym, at);
        // After a wrong count the common part is still compared: three parameters against five
        // arguments leave k at 3.
        k = std::min(k, code - 1);
    }
    for (int i = 1; i <= k; ++i) {
        const Call_arg &a = call.args[static_cast<std::size_t>(i - 1)];
        chk_cur_arg(sym, a.type, at, i, arg_is_const_expr(call, a), arg_is_zero_literal(call, a));
    }
}

void chk_cur_arg(int sym, Type arg, const Lint_coord &at, int number, bool constant, bool zero)
{
    Type list = param_list(sy_entry(sym).type);
    if (!list)
        return;
    // Word 0 is the count code, so the 1-based argument number indexes the types directly. The
    // caller must keep the number within the list.
    Type stored = ty_word(list, number);
    Type p = unqual(stored), t = unqual(arg);
    if (argument_fits(p, t, constant, zero))
        return;
    Lint_coord call = at, decl = declared_at(sym);
    msg_put_warn_new(E_INCONS_ARG_USED, "!c", &call, "y", sym, "d", number, "c", &decl, "T",
                     static_cast<int>(stored), 0, "c", &call, "T", static_cast<int>(arg), 0, "!c", &decl,
                     nullptr);
}

void chk_ret_type(bool used, int sym, Type value, const Lint_coord &at)
{
    Type f = sy_entry(sym).type;
    Type r = ty_word(f, tw::eret);
    if (!used) {
        // Both marks are gathered on the symbol over many calls, so a function can carry the
        // ignored and the used mark together.
        if (r != TY_VOID)
            sy_entry(sym).lint_flags |= SL_VALUE_IGNORED;
        return;
    }
    sy_entry(sym).lint_flags |= SL_VALUE_USED;
    // Stricter than the argument check: a result of unknown array size also leads on to the
    // message.
    if (eq_type(value, r, 0) == EQ_ALIKE)
        return;
    if ((sy_entry(sym).flags & 0x10000) && r == TY_UINT && value == TY_INT)
        return;
    // The used type is wrapped in a function type so that both sides print in the same form. The
    // 16 equals PF_NO_PARAMS, which leaves the parameters out.
    Type returning = ty_mkfunc(value);
    Lint_coord call = at, decl = declared_at(sym);
    msg_put_warn_new(E_INCONS_VAL_TYPE_USED, "!c", &call, "y", sym, "c", &decl, "T",
                     static_cast<int>(sy_entry(sym).type), 16, "c", &call, "T", static_cast<int>(returning),
                     16, "!c", &decl, nullptr);
}

void chk_fmtinit()
{
    spread(printf_rows, sizeof printf_rows / sizeof *printf_rows, printf_codes);
    spread(scanf_rows, sizeof scanf_rows / sizeof *scanf_rows, scanf_codes);
}

// A is the number of the first argument after the format and moves on with each one consumed. The
// scan stops at the first bad conversion and returns its message number, or 0 if the format holds
// up.
int chkprintf(int a, const char *text, Fmt_type_cb type_cb, Fmt_bits_cb bits_cb)
{
    for (const char *p = text; *p;) {
        if (*p != '%') {
            ++p;
            continue;
        }
        if (p[1] == '%') {
            p += 2;
            continue;
        }
        ++p;
        unsigned seen = 0;
        // The flag's place in the string gives its bit: # is 0x2 and 0 is 0x10, as tested below. A
        // repeated flag is an error. The test of *p is needed because strchr would also find the
        // terminating null.
        for (const char *f; *p && (f = std::strchr(" #+-0", *p)) != nullptr; ++p) {
            unsigned bit = 1u << (f - " #+-0");
            if (seen & bit)
                return E_BAD_FORMAT_STR;
            seen |= bit;
        }
        if (*p == '*') {
            // A star takes an int argument of its own before the value. With a = 2, "%*d" asks for
            // int at 2 and at 3 and leaves a at 4.
            type_cb(a++, 25);
            ++p;
        } else {
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        bool precision = false;
        if (*p == '.') {
            precision = true;
            ++p;
            if (*p == '*') {
                type_cb(a++, 25);
                ++p;
            } else {
                while (*p >= '0' && *p <= '9')
                    ++p;
            }
        }
        int column = modifier(p);
        char letter = *p;
        // A format that ends inside a conversion has no letter, gets code 0 and is rejected below.
        int code = letter ? code_at(printf_codes, column, letter) : 0;
        if ((seen & 0x2) && !(letter && std::strchr("eEfgGoxX", letter)))
            return E_BAD_FORMAT_STR;
        if ((seen & 0x10) && !(letter && std::strchr("diouxXeEfgG", letter)))
            return E_BAD_FORMAT_STR;
        if (precision && !(letter && std::strchr("diouxXeEfgGs", letter)))
            return E_BAD_FORMAT_STR;
        if (code == 0)
            return E_BAD_FORMAT_STR;
        type_cb(a++, code);
        // %b takes two arguments, the value and a string describing its bits. The number stays put
        // until both callbacks have seen the string.
        if (letter == 'b') {
            type_cb(a, -24);
            bits_cb(a);
            ++a;
        }
        ++p;
    }
    // A is now the first number not consumed, so a value within max_args means arguments are left
    // over.
    return a <= max_args ? E_TOO_MANY_ARG_FOR_FMT : 0;
}

int chkscanf(int a, const char *text, Fmt_type_cb type_cb)
{
    for (const char *p = text; *p;) {
        if (*p != '%') {
            ++p;
            continue;
        }
        if (p[1] == '%') {
            p += 2;
            continue;
        }
        ++p;
        // A suppressed conversion consumes no argument, but its letter must still be valid.
        bool suppressed = *p == '*';
        if (suppressed)
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        int column = modifier(p);
        int code;
        if (*p == '[') {
            ++p;
            if (*p == '^')
                ++p;
            // A ] directly after [ or [^ belongs to the set. In "%[^]a]" it is skipped here, and
            // the loop ends at the last bracket.
            if (*p == ']')
                ++p;
            while (*p && *p != ']')
                ++p;
            if (!*p)
                return E_BAD_FORMAT_STR;
            // A scan set takes no length modifier.
            code = column == PLAIN ? code_at(scanf_codes, PLAIN, '[') : 0;
        } else {
            code = *p ? code_at(scanf_codes, column, *p) : 0;
        }
        if (code == 0)
            return E_BAD_FORMAT_STR;
        if (!suppressed)
            type_cb(a++, code);
        ++p;
    }
    return a <= max_args ? E_TOO_MANY_ARG_FOR_FMT : 0;
}

bool generic(int code) { return (code >= 23 && code <= 27) || (code >= -28 && code <= -24); }

int mkgeneric(int code)
{
    // Pointers are unwrapped, converted and wrapped again: -8, a pointer to int, becomes 7, then
    // 25, then -26. Codes outside 1 to 15 come back unchanged.
    if (code < 0)
        return -mkgeneric(-code - 1) - 1;
    if (code >= 1 && code <= 15)
        return 23 + (code - 1) / 3;
    return code;
}

Type type_fmt(int code)
{
    if (code < 0)
        return ty_mkptrto(type_fmt(-code - 1));
    static const Type named[] = {
        0, TY_CHAR, TY_UCHAR, TY_SCHAR, TY_SHORT, TY_USHORT, TY_SSHORT, TY_INT, TY_UINT, TY_SINT,
        TY_LONG, TY_ULONG, TY_SLONG, TY_LLONG, TY_ULLONG, TY_SLLONG, 0, TY_FLOAT, TY_DOUBLE,
        TY_LDOUBLE, TY_VOID, 0, 0, TY_CHAR, TY_SHORT, TY_INT, TY_LONG, TY_LLONG,
    };
    // Codes without a type of their own, such as 16, are reported as an internal error and yield
    // 0.
    if (code < static_cast<int>(sizeof named / sizeof *named) && named[code])
        return named[code];
    msg_put_err_new(E_F_INT_ERR, "0", "s", "type_fmt", nullptr);
    return 0;
}

int type_code_of(Type t)
{
    // Arrays are passed as pointers and get the same code. A char array gives -2, which mkgeneric
    // turns into -24, the code %s expects. An unknown target makes the whole code 0.
    if (is_ptr(t) || is_ary(t)) {
        int target = type_code_of(ty_word(t, 2));
        return target == 0 ? 0 : -target - 1;
    }
    switch (ty_kind(ty_base(t))) {
    case TY_CHAR: return 1;
    case TY_UCHAR: return 2;
    case TY_SCHAR: return 3;
    case TY_SHORT: return 4;
    case TY_USHORT: return 5;
    case TY_SSHORT: return 6;
    case TY_INT: case TY_SINT: case TY_AINT: case TY_ENUM: return 7;
    case TY_UINT: case TY_AUINT: return 8;
    case TY_LONG: case TY_SLONG: return 10;
    case TY_ULONG: return 11;
    case TY_LLONG: return 13;
    case TY_ULLONG: return 14;
    case TY_SLLONG: return 15;
    case TY_FLOAT: return 17;
    case TY_DOUBLE: return 18;
    case TY_LDOUBLE: return 19;
    case TY_VOID: return 20;
    case TY_STRUCT: return 21;
    case TY_UNION: return 22;
    default: return 0;
    }
}

bool fmt_bits_valid(const char *text)
{
    auto u = [](char c) { return static_cast<unsigned char>(c); };
    // The first byte must be a number from 2 to 16, so an empty string fails while that byte alone
    // passes.
    if (u(text[0]) < 2 || u(text[0]) > 16)
        return false;
    for (const char *p = text + 1; *p;) {
        // After it come groups of one byte from 1 to 31 and at least one from 32 to 127. The bytes
        // 8, 1, 'A', 'B', 2, 'C' pass, but 8, 1, 2 fails because no name follows the 1.
        if (u(*p) < 1 || u(*p) > 31)
            return false;
        ++p;
        if (u(*p) < 32 || u(*p) > 127)
            return false;
        while (u(*p) >= 32 && u(*p) <= 127)
            ++p;
    }
    return true;
}

/*
 * Folds operators over constants by rewriting the left operand in place and releasing the operator
 * node; where folding is refused, the node itself comes back, so callers must go on with the
 * returned pointer. Integers are computed as wrapping 64-bit values and then cut to the node's
 * type, with signed operators tested for overflow first. Floating values are computed in long
 * double and then rounded to the node's precision. Range errors travel from the conversion helpers
 * to their callers through errno, which therefore has to be cleared before each test.
 */
#include "fold.h"

#include <cerrno>
#include <cmath>
#include <limits>

#include "cpass_msgs.h"
#include "err.h"
#include "tr_core.h"

// While nonzero, a zero divisor folds to 0 and inexact floating results are kept instead of
// leaving the operator in the tree.
int op_in_init = 0;
#ifdef FORGEBAY_LINT
void (*op_lint_warning)(int number, ND1 *node) = nullptr;
#endif

namespace {
constexpr std::int64_t most_negative = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t most_positive = std::numeric_limits<std::int64_t>::max();

bool is64(Type t) { return ty_size(t) == 64; }
bool fits(std::int64_t r, Type t) { return tr_truncate(r, t) == r; }
// Arithmetic goes through unsigned because it wraps there, while signed overflow is undefined in
// C++.
std::uint64_t u(std::int64_t v) { return static_cast<std::uint64_t>(v); }
std::int64_t s(std::uint64_t v) { return static_cast<std::int64_t>(v); }

bool add_overflows(std::int64_t l, std::int64_t r, std::int64_t sum, Type t)
{
    // Below 64 bits the sum of two values of T is exact, so this test suffices: int 2147483647 + 1
    // gives 2147483648, which does not fit.
    if (!fits(sum, t))
        return true;
    if (op_isneg64(l) == op_isneg64(r) && op_isneg64(sum) != op_isneg64(l))
        return true;
    if (!is64(t))
        return false;
    // ~l is the room above l: for l = 2^64-1 it is 0, so adding 1 overflows.
    if (ty_isunsigned(t))
        return u(r) > ~u(l);
    if (op_isneg64(l) != op_isneg64(r))
        return false;
    return l >= 0 ? r > most_positive - l : r < most_negative - l;
}

bool sub_overflows(std::int64_t l, std::int64_t r, std::int64_t diff, Type t)
{
    if (!fits(diff, t))
        return true;
    bool differ = op_isneg64(l) != op_isneg64(r);
    if (differ && op_isneg64(diff) != op_isneg64(l))
        return true;
    if (!is64(t) || ty_isunsigned(t) || !differ)
        return false;
    // Signs differ here, so neither bound can itself overflow: r is non-negative when
    // most_negative is added and negative when most_positive is.
    return l < 0 ? l < r + most_negative : l > r + most_positive;
}

bool mul_overflows(std::int64_t l, std::int64_t r, std::int64_t product, Type t)
{
    if (!fits(product, t))
        return true;
    if (!is64(t) || l == 0 || r == 0)
        return false;
    if (ty_isunsigned(t))
        return u(r) > std::numeric_limits<std::uint64_t>::max() / u(l);
    if (op_isneg64(l) == op_isneg64(r)) {
        // Tested before the negations below, since most_negative has no positive counterpart;
        // times another negative number it overflows even for -1.
        if (l == most_negative || r == most_negative)
            return true;
        std::int64_t al = l < 0 ? -l : l, ar = r < 0 ? -r : r;
        return ar > most_positive / al;
    }
    std::int64_t neg = l < 0 ? l : r, pos = l < 0 ? r : l;
    // Dividing by the positive factor avoids most_negative / -1, and rounding toward zero keeps
    // the limit exact: for pos = 3 it is -3074457345618258602, whose product still fits, while one
    // less overflows.
    return neg < most_negative / pos;
}

// The quotient in 64 bits, tested before dividing: the most negative value by -1 wraps.
std::int64_t quotient(std::int64_t l, std::int64_t r, bool uns)
{
    if (uns)
        return s(u(l) / u(r));
    if (l == most_negative && r == -1)
        return most_negative;
    return l / r;
}

std::int64_t remainder_of(std::int64_t l, std::int64_t r, bool uns)
{
    if (uns)
        return s(u(l) % u(r));
    // Division by -1 leaves no remainder, and computing most_negative % -1 would be undefined. The
    // caller must have excluded r == 0.
    return r == -1 ? 0 : l % r;
}

std::int64_t shift_right(std::int64_t l, std::int64_t count, bool uns)
{
    unsigned c = static_cast<unsigned>(count) & 63;
    return uns ? s(u(l) >> c) : l >> c;
}

bool is_unsigned_node(const ND1 *node) { return ty_isunsigned(node->type) != 0; }

void warn_or_error(bool error, int number, ND1 *node, const char *arg = nullptr)
{
#ifdef FORGEBAY_LINT
    // The hook takes warnings only, and without ARG; errors, and warnings while no hook is set, go
    // to ac_uerr and ac_werr.
    if (!error && op_lint_warning) {
        op_lint_warning(number, node);
        return;
    }
#else
    (void)node;
#endif
    if (error)
        ac_uerr(number, 0, arg);
    else
        ac_werr(number, 0, arg);
}

bool is_float_type(Type t)
{
    Type k = ty_kind(t);
    return k == TY_FLOAT || k == TY_DOUBLE || k == TY_LDOUBLE;
}

// The value converted to T's floating precision; OUT_OF_RANGE tells of ERANGE.
long double to_precision(long double v, Type t, bool *out_of_range)
{
    // Cleared first so that ERANGE can only come from this conversion, and again below so that it
    // does not reach a caller's later test.
    errno = 0;
    if (ty_kind(t) == TY_FLOAT)
        v = op_ldtofp(v);
    else if (ty_kind(t) == TY_DOUBLE)
        v = op_ldtodp(v);
    *out_of_range = errno == ERANGE;
    errno = 0;
    return v;
}

int range_message(Type t)
{
    return ty_kind(t) == TY_FLOAT ? E_CONV_TO_FLOAT_OUT_OF_RANGE : E_CONV_TO_DOUBLE_OUT_OF_RANGE;
}
}

// The node (and its right operand) is freed; the left operand, taking the node's type, is the result.
ND1 *op_keep_left(ND1 *node)
{
    ND1 *l = node->left;
    if (node->right && (pcc_dope[node->op] & DOPE_DYADIC))
        t1free(node->right);
    l->type = node->type;
    // Overwritten only after the dyadic test above has read the operator; the caller must not use
    // the node again.
    node->op = FREE;
    return l;
}

int op_isneg64(std::int64_t value) { return value < 0; }

int op_oflow_check(int op, std::int64_t left, std::int64_t right, std::int64_t *slot, Type t)
{
    std::int64_t r = 0;
    bool over = false;
    bool uns = ty_isunsigned(t) != 0;
    switch (op) {
    case UNARY_MINUS:
        r = s(0 - u(left));
        // In 64 bits the negated most_negative is itself and would pass the fit test, so it is
        // named separately.
        over = !fits(r, t) || (is64(t) && !uns && left == most_negative);
        break;
    case PLUS:
        r = s(u(left) + u(right));
        over = add_overflows(left, right, r, t);
        break;
    case MINUS:
        r = s(u(left) - u(right));
        over = sub_overflows(left, right, r, t);
        break;
    case MUL:
        r = s(u(left) * u(right));
        over = mul_overflows(left, right, r, t);
        break;
    case DIV:
        if (right == 0)
            return 0;
        r = quotient(left, right, uns);
        over = !fits(r, t) || (!uns && left == most_negative && right == -1);
        break;
    case LS:
        if (right < 0 || right > 63)
            return 0;
        r = s(u(left) << right);
        // A 64-bit result always fits, so it is shifted back instead: 2^62 << 2 gives 0, which
        // does not return to 2^62.
        over = !fits(r, t) || (is64(t) && shift_right(r, right, uns) != left);
        break;
    default:
        return 0;
    }
    if (!over)
        return 0;
    // The slot is written only on overflow; after a 0 the caller computes the value itself.
    if (slot)
        *slot = tr_truncate(r, t);
    return 1;
}

int op_int_oflow(ND1 *node)
{
    ND1 *l = node->left;
    bool dyadic = (pcc_dope[node->op] & DOPE_DYADIC) != 0;
    std::int64_t right = dyadic ? node->right->value : l->value;
#ifdef FORGEBAY_LINT
    // Lint only asks: an overflowing expression stays unfolded, without a message.
    std::int64_t wrapped = 0;
    return op_oflow_check(node->op, l->value, right, &wrapped, node->type);
#else
    // The operands are passed by value, so the left constant can also be the slot for the wrapped
    // result.
    if (!op_oflow_check(node->op, l->value, right, &l->value, node->type))
        return 0;
    ac_werr(E_INTEGER_OVERFLOW_DETECTED, 0, opst[node->op]);
    return 1;
#endif
}

ND1 *op_iconfold(ND1 *node)
{
    ND1 *l = node->left;
    bool uns = is_unsigned_node(node);
    std::int64_t a = l->value, v = 0;
    if (!(pcc_dope[node->op] & DOPE_DYADIC)) {
        if (l->sym)
            return node;
        if (!uns && (node->op == UNARY_MINUS) && op_int_oflow(node))
            return op_keep_left(node);
        switch (node->op) {
        case UNARY_MINUS: v = s(0 - u(a)); break;
        case NOT: v = !a; break;
        case COMPL: v = ~a; break;
        case UPLUS: v = a; break;
        default: return node;
        }
        l->value = tr_truncate(v, node->type);
        return op_keep_left(node);
    }
    ND1 *r = node->right;
    if (l->sym && r->sym) {
        // Two addresses fold only as a difference within one symbol: (a + 8) - (a + 3) is 5, with
        // no symbol left. Symbols are changed only for PLUS and MINUS, which the switch below does
        // fold, so a node returned unfolded keeps its operands intact.
        if (l->sym != r->sym || node->op != MINUS)
            return node;
        l->sym = 0;
    } else if (r->sym) {
        if (node->op != PLUS)
            return node;
        l->sym = r->sym;
    } else if (l->sym && node->op != PLUS && node->op != MINUS) {
        return node;
    }
    std::int64_t b = r->value;
    if (!uns && op_int_oflow(node))
        return op_keep_left(node);
    switch (node->op) {
    case PLUS: v = s(u(a) + u(b)); break;
    case MINUS: v = s(u(a) - u(b)); break;
    case MUL: v = s(u(a) * u(b)); break;
    case DIV:
    case MOD:
        if (b == 0) {
            if (!op_in_init)
                return node;
            v = 0;
        } else {
            v = node->op == DIV ? quotient(a, b, uns) : remainder_of(a, b, uns);
        }
        break;
    case EQ: v = a == b; break;
    case NE: v = a != b; break;
    case LT: v = a < b; break;
    case LE: v = a <= b; break;
    case GT: v = a > b; break;
    case GE: v = a >= b; break;
    // Signedness comes from the operator here, not from the node's type: -1 < 1 holds for LT, but
    // ULT sees 2^64-1 and yields 0.
    case ULT: v = u(a) < u(b); break;
    case ULE: v = u(a) <= u(b); break;
    case UGT: v = u(a) > u(b); break;
    case UGE: v = u(a) >= u(b); break;
    case ANDAND: v = a && b; break;
    case OROR: v = a || b; break;
    case AND: v = a & b; break;
    case OR: v = a | b; break;
    case ER: v = a ^ b; break;
    case LS: v = s(u(a) << (static_cast<unsigned>(b) & 63)); break;
    case RS: v = shift_right(a, b, uns); break;
    default: return node;
    }
    l->value = tr_truncate(v, node->type);
    return op_keep_left(node);
}

long double op_ldtofp(long double value)
{
    // The volatile store forces rounding to float even where the hardware computes with extra
    // precision.
    volatile float f = static_cast<float>(value);
    long double r = f;
    // Out of range means a finite value became infinite (1e39) or a nonzero one became 0 (1e-50);
    // an infinite input is no error.
    if ((std::isinf(r) && !std::isinf(value)) || (value != 0 && r == 0))
        errno = ERANGE;
    return r;
}

long double op_ldtodp(long double value)
{
    volatile double d = static_cast<double>(value);
    long double r = d;
    if ((std::isinf(r) && !std::isinf(value)) || (value != 0 && r == 0))
        errno = ERANGE;
    return r;
}

std::uint64_t op_ldtoull(long double value)
{
    constexpr long double two64 = 18446744073709551616.0L;
    // Range is tested before the cast, which would be undefined outside it. errno is set but never
    // cleared here, so callers clear it beforehand.
    if (std::isnan(value) || value < 0) {
        errno = ERANGE;
        return 0;
    }
    if (value >= two64) {
        errno = ERANGE;
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(value);
}

std::int64_t op_ldtoll(long double value)
{
    constexpr long double two63 = 9223372036854775808.0L;
    if (value > -two63 - 1 && value < two63)
        return static_cast<std::int64_t>(value);
    errno = ERANGE;
    // A NaN fails both comparisons above and ends here as most_negative.
    return value >= two63 ? most_positive : most_negative;
}

ND1 *op_fconfold(ND1 *node)
{
    ND1 *l = node->left;
    errno = 0;
    if (!(pcc_dope[node->op] & DOPE_DYADIC)) {
        switch (node->op) {
        case UNARY_MINUS: l->fvalue = -l->fvalue; break;
        case NOT:
            l->op = ICON;
            l->value = l->fvalue == 0.0L;
            l->sym = 0;
            break;
        case UPLUS: break;
        default: return node;
        }
        return op_keep_left(node);
    }
    ND1 *r = node->right;
    // The left operand may be an integer constant, but the right one is always read as floating.
    long double a = l->op == ICON ? static_cast<long double>(l->value) : l->fvalue, b = r->fvalue,
                v = 0;
    bool arithmetic = true, logical = (pcc_dope[node->op] & DOPE_LOGICAL) != 0;
    switch (node->op) {
    case PLUS: v = a + b; break;
    case MINUS: v = a - b; break;
    case MUL: v = a * b; break;
    case DIV:
        if (b == 0) {
            if (!op_in_init)
                return node;
            v = 0;
        } else if (a == 0) {
            v = a;
            // Lets this quotient fold outside initialisers too, since nothing had to be computed.
            arithmetic = false;
        } else {
            v = a / b;
        }
        break;
    case EQ: v = a == b; break;
    case NE: v = a != b; break;
    case LE: v = a <= b; break;
    case LT: v = a < b; break;
    case GE: v = a >= b; break;
    case GT: v = a > b; break;
    default: return node;
    }
    if (!logical && std::isinf(v) && !std::isinf(a) && !std::isinf(b))
        errno = ERANGE;
    if (errno) {
        warn_or_error(op_in_init, E_FP_CONST_CALC_OUT_OF_RANGE, node, opst[node->op]);
        errno = 0;
    }
    if (logical) {
        // op_keep_left is not used because it would give the constant the node's type, while a
        // comparison yields int.
        l->op = ICON;
        l->type = TY_INT;
        l->sym = 0;
        l->value = static_cast<std::int64_t>(v);
        t1free(r);
        node->op = FREE;
        return l;
    }
    bool out_of_range = false;
    v = to_precision(v, node->type, &out_of_range);
    if (out_of_range)
        warn_or_error(false, range_message(node->type), node);
    // Outside initialisers the result served only for the range warnings; the operands are still
    // untouched, so the operation stays in the tree.
    if (!op_in_init && arithmetic)
        return node;
    l->op = FCON;
    l->fvalue = v;
    return op_keep_left(node);
}

ND1 *op_conv(ND1 *node)
{
    ND1 *o = node->left;
    Type t = node->type, from = o->type;
    if (o->op == ICON && o->sym == 0 && ty_isintegral(t)) {
        o->value = tr_truncate(o->value, t);
        return op_keep_left(node);
    }
    if (o->op == ICON && o->sym == 0 && is_float_type(t)) {
        long double v = ty_isunsigned(from) ? static_cast<long double>(u(o->value))
                                            : static_cast<long double>(o->value);
        bool out_of_range = false;
        v = to_precision(v, t, &out_of_range);
        if (!op_in_init) {
            errno = 0;
            // Only a conversion that survives the way back is folded: 16777217 becomes 16777216 as
            // a float, so that node stays.
            bool same = ty_isunsigned(from) ? s(op_ldtoull(v)) == o->value : op_ldtoll(v) == o->value;
            if (out_of_range || errno || !same) {
                errno = 0;
                return node;
            }
        }
        o->op = FCON;
        o->fvalue = v;
        return op_keep_left(node);
    }
    if (o->op != FCON)
        return node;
    if (ty_isintegral(t)) {
        errno = 0;
        std::int64_t v = ty_isunsigned(t) ? s(op_ldtoull(o->fvalue)) : op_ldtoll(o->fvalue);
        if (errno == ERANGE) {
            errno = 0;
            // In an initialiser this is an error and the saturated value is folded anyway;
            // elsewhere it is a warning and the conversion stays.
            warn_or_error(op_in_init, E_CONV_DOUBLE_INTEGRAL_OUT_RNGE, node);
            if (!op_in_init)
                return node;
        }
        o->op = ICON;
        o->sym = 0;
        // Only the 64-bit range was tested, so a narrower type cuts silently: 300.0 becomes 44 as
        // an unsigned char.
        o->value = tr_truncate(v, t);
        return op_keep_left(node);
    }
    if (!is_float_type(t))
        return node;
    bool out_of_range = false;
    long double v = to_precision(o->fvalue, t, &out_of_range);
    if (out_of_range)
        warn_or_error(op_in_init, range_message(t), node);
    // Outside initialisers only exact conversions fold: 0.5 does, but an extended 0.1 going to
    // float does not.
    if (!op_in_init && v != o->fvalue)
        return node;
    o->fvalue = v;
    return op_keep_left(node);
}

// The optimiser's rewrites of operations with constant operands: simplification by a constant
// on either side, cascades of constants, multiplication by powers of two, additions with the
// pointer distribution.
#include <cstdint>

#include "cpass_msgs.h"
#include "err.h"
#include "fold.h"
#include "optim.h"
#include "regs.h"
#include "sym.h"
#include "tr_core.h"
#include "tree_build.h"

namespace {
bool is_asgop(const ND1 *p) { return pcc_dope[p->op] & DOPE_ASGOP; }
bool volatile_type(Type t) { return ty_word(t) & TQ_VOLATILE; }
bool is_address_constant(const ND1 *p) { return p->op == ICON && p->sym != 0; }

// An error inside an initialiser, a warning elsewhere.
void report(int number)
{
    if (op_in_init)
        ac_uerr(number, 0);
    else
        ac_werr(number, 0);
}

// The ICON holding VALUE, of type T.
ND1 *int_constant(std::int64_t value, Type t)
{
    ND1 *c = tr_icon(tr_truncate(value, t));
    c->type = t;
    return c;
}

// KEPT standing for a node of type T. A bit-field's value keeps its own type, which tells a
// signed field from a plain (unsigned) one: it is converted to T instead.
ND1 *retyped(ND1 *kept, Type t)
{
    bool field = kept->op == FLD || (kept->flags & NF_BITFIELD);
    if (field && ty_kind(kept->type) != ty_kind(t)) {
        ND1 *c = tr_node(CONV, kept, nullptr, t);
        c->flags = kept->flags & (NF_SIDEEFFECT | NF_VOLATILE);
        return c;
    }
    kept->type = t;
    return kept;
}

// A "?" with constant condition P->left: the chosen branch, in the ":" node's type.
ND1 *choose_branch(ND1 *p, bool take_left)
{
    ND1 *colon = p->right;
    ND1 *kept = take_left ? colon->left : colon->right;
    t1free(take_left ? colon->right : colon->left);
    t1free(p->left);
    Type t = colon->type;
    colon->op = FREE;
    p->op = FREE;
    return retyped(kept, t);
}

// A plain integer of type long standing for the whole of P.
ND1 *long_result(ND1 *p, std::int64_t value)
{
    ND1 *c = int_constant(value, TY_LONG);
    c->flags |= NF_OPTIMISED;
    t1free(p);
    return c;
}

// The node is replaced by its operand KEPT (the other operand is freed), in the node's type.
ND1 *keep(ND1 *p, ND1 *kept)
{
    t1free(kept == p->left ? p->right : p->left);
    p->op = FREE;
    return retyped(kept, p->type);
}

// ",OP" (operand, 0): the operand is evaluated for its side effects, the value is 0.
ND1 *comma_zero(ND1 *p, ND1 *operand)
{
    ND1 *zero = operand == p->left ? p->right : p->left;
    if (!zero || zero->op != ICON) {
        t1free(zero);
        zero = int_constant(0, p->type);
    }
    zero->value = 0;
    zero->sym = 0;
    zero->type = p->type;
    p->op = COMOP;
    p->left = operand;
    p->right = zero;
    p->flags &= ~NF_OPTIMISED;
    return p;
}

// The assignment's left operand without its SCONV.
void strip(ND1 *p)
{
    if (is_asgop(p) && p->left->op == CONV) {
        ND1 *c = p->left;
        p->left = c->left;
        c->op = FREE;
    }
}

// The left operand (stripped) stands for the whole node; non-assignments give it their type.
ND1 *left_result(ND1 *p)
{
    if (!is_asgop(p))
        return keep(p, p->left);
    strip(p);
    ND1 *l = p->left;
    t1free(p->right);
    p->op = FREE;
    return l;
}

// An assignment that stores the constant 0: "=" with the 0 taking the node's type.
ND1 *assign_zero(ND1 *p)
{
    strip(p);
    p->op = ASSIGN;
    p->right->value = 0;
    p->right->type = p->type;
    return p;
}

// The operand of an assignment's left SCONV, or the left operand itself.
const ND1 *assigned(const ND1 *p)
{
    return is_asgop(p) && p->left->op == CONV ? p->left->left : p->left;
}

// Whether a multiplication or division of P by 2^K may become a shift by K: an op= is done in
// the common type, which may be wider than its left operand, while the shift would work on the
// left operand; a count below the left's width gives the same low bits.
bool shift_stands_for(const ND1 *p, int k)
{
    return k > 0 && static_cast<std::uint64_t>(k) < ty_size(assigned(p)->type);
}

// A logical operand that is a constant: the int 1 when non-zero (or not a number), else 0.
void to_truth_value(ND1 *c)
{
    bool nonzero = c->op == FCON ? !(c->fvalue == 0.0L) : (c->sym != 0 || c->value != 0);
    c->op = ICON;
    c->type = TY_INT;
    c->sym = 0;
    c->value = nonzero;
}

ND1 *right_zero(ND1 *p)
{
    switch (p->op) {
    case PLUS: case ASG_PLUS: case OR: case ASG_OR: case ER: case ASG_ER:
    case LS: case ASG_LS: case RS: case ASG_RS: case MINUS: case ASG_MINUS:
        return left_result(p);
    case MUL: case AND:
        return p->left->op == ICON ? keep(p, p->right) : comma_zero(p, p->left);
    case ASG_MUL: case ASG_AND:
        return assign_zero(p);
    case DIV: case ASG_DIV:
        report(E_DIVISION_BY_ZERO);
        return p;
    case MOD: case ASG_MOD:
        report(E_MODULUS_BY_ZERO);
        return p;
    default:
        return p;
    }
}

ND1 *right_integer(ND1 *p)
{
    ND1 *r = p->right;
    bool unsigned_left = ty_isunsigned(assigned(p)->type) != 0;
    int k = op_log2(r->value);
    switch (p->op) {
    case MUL: case ASG_MUL: case DIV: case ASG_DIV:
        if (r->value == 1)
            return left_result(p);
        if ((p->op == DIV || p->op == ASG_DIV) && unsigned_left && shift_stands_for(p, k)) {
            p->op += RS - DIV;
            r->value = k;
        }
        return p;
    case MOD: case ASG_MOD:
        // The remainder is taken in the right operand's type, an op='s common type.
        if (r->value == 1 || (r->value == -1 && !ty_isunsigned(r->type))) {
            r->value = 0;
            if (p->op == ASG_MOD)
                return assign_zero(p);
            return p->left->op == ICON ? keep(p, r) : comma_zero(p, p->left);
        }
        if (unsigned_left && k >= 0) {
            p->op -= MOD - AND;
            r->value -= 1;
        }
        return p;
    case LS: case ASG_LS: case RS: case ASG_RS: {
        auto bits = static_cast<std::int64_t>(ty_size(assigned(p)->type));
        if (r->value < 0 || r->value >= bits) {
            ac_werr(E_SHIFT_CNT_NEG_TOO_BIG_L, 0, opst[p->op], static_cast<long long>(r->value));
            if (r->value < 0) {
                r->value = 0;
                return right_zero(p);
            }
        }
        return p;
    }
    default:
        return p;
    }
}

// Combines R's constant into L's for the operator pair (N, L); false when the pair does not combine.
bool combine(int n_op, ND1 *l, std::int64_t r, Type t)
{
    auto bits = static_cast<std::int64_t>(ty_size(t));
    std::int64_t &c = l->right->value;
    auto u = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
    auto in_range = [&](std::int64_t count) { return count >= 0 && count < bits; };
    switch (n_op * 256 + l->op) {
    case PLUS * 256 + PLUS: case MINUS * 256 + MINUS: c = static_cast<std::int64_t>(u(c) + u(r)); return true;
    case PLUS * 256 + MINUS: c = static_cast<std::int64_t>(u(c) - u(r)); return true;
    case MUL * 256 + MUL: c = static_cast<std::int64_t>(u(c) * u(r)); return true;
    case MUL * 256 + LS:
        if (!in_range(c))
            return false;
        // The count was an int; the factor has the product's type.
        l->op = MUL;
        l->right->type = t;
        c = static_cast<std::int64_t>((std::uint64_t{1} << c) * u(r));
        return true;
    case LS * 256 + MUL:
        if (!in_range(r))
            return false;
        c = static_cast<std::int64_t>(u(c) << r);
        return true;
    case LS * 256 + LS: case RS * 256 + RS:
        if (!in_range(c + r))
            return false;
        c += r;
        return true;
    case AND * 256 + AND: c &= r; return true;
    case OR * 256 + OR: c |= r; return true;
    case ER * 256 + ER: c ^= r; return true;
    default: return false;
    }
}

bool additive(int op) { return op == PLUS || op == MINUS; }

// N = L + R of pointer type, R = (a +- c) or (a +- c) * k (or << k).
ND1 *op_ptrdist(ND1 *n)
{
    ND1 *l = n->left, *r = n->right;
    ND1 *sum = r, *scale = nullptr;
    if ((r->op == MUL || r->op == LS) && op_is_plain_int(r->right) && additive(r->left->op)) {
        sum = r->left;
        scale = r->right;
    }
    if (!additive(sum->op) || !op_is_plain_int(sum->right))
        return n;
    ND1 *a = sum->left, *c = sum->right;
    if (scale) {
        // c * k and a * k; the scaled node R is reused for a * k.
        c = op_walk(tr_node(r->op, c, tr_copy(scale), scale->type));
        r->left = a;
        a = r;
    }
    bool address = is_address_constant(l) || (l->op == UNARY_AND && l->left->op == NAME);
    int sign_op = sum->op;
    sum->op = FREE;
    if (address) {
        n->left = op_walk(tr_node(sign_op, l, c, n->type));
        n->right = a;
        return n;
    }
    n->left = op_walk(tr_node(PLUS, l, a, n->type));
    n->op = sign_op;
    n->right = c;
    return n;
}

// U& of an automatic or a parameter plus a plain integer: the name's offset grows.
ND1 *address_offset(ND1 *p)
{
    ND1 *addr = p->left, *c = p->right;
    ND1 *name = addr->left;
    if (op_oflow_check(MUL, c->value, 8, nullptr, p->type))
        return p;
    unsigned char sclass = sy_entry(name->sym).sclass;
    if (sclass != SC_AUTO && sclass != SC_PARAM)
        ac_cerror("op_plus:  unexpected class %d", sclass);
    name->value = off_incr(sclass == SC_AUTO ? AUTO : PARAM, static_cast<int>(name->value),
                           static_cast<int>(c->value * 8));
    return keep(p, addr);
}

// + and - flip when the right operand is a negation or a negative plain integer.
void flip_sign(ND1 *p)
{
    static const int flipped[][2] = {{PLUS, MINUS}, {ASG_PLUS, ASG_MINUS}, {MINUS, PLUS}, {ASG_MINUS, ASG_PLUS}};
    int to = 0;
    for (const auto &f : flipped)
        if (f[0] == p->op)
            to = f[1];
    if (!to)
        return;
    ND1 *r = p->right;
    if (r->op == UNARY_MINUS) {
        p->right = r->left;
        r->op = FREE;
        p->op = to;
    } else if (op_is_plain_int(r) && r->value < 0 &&
               (ty_isunsigned(p->type) || !op_oflow_check(UNARY_MINUS, r->value, 0, nullptr, p->type))) {
        r->value = -r->value;
        p->op = to;
    }
}
}

bool op_is_plain_int(const ND1 *p) { return p && p->op == ICON && p->sym == 0; }

int op_log2(std::int64_t value)
{
    if (value <= 0 || (value & (value - 1)))
        return -1;
    int k = 0;
    while (value >>= 1)
        ++k;
    return k;
}

ND1 *op_lconst(ND1 *p)
{
    ND1 *l = p->left;
    bool dyadic = (pcc_dope[p->op] & DOPE_DYADIC) != 0;
    if (dyadic && p->right && volatile_type(p->right->type))
        return p;
    bool logical = p->op == QUEST || p->op == ANDAND || p->op == OROR || p->op == NOT || p->op == CBRANCH;
    if (logical && l->op == FCON)
        to_truth_value(l);
    if (p->op == COMOP)
        return keep(p, p->right);
    bool zero = op_is_plain_int(l) && l->value == 0;
    if (!zero) {
        switch (p->op) {
        case QUEST: return choose_branch(p, true);
        case ANDAND:
        case NOT:
            to_truth_value(l);
            return p;
        case OROR: return long_result(p, 1);
        case CBRANCH:
            if (l->op == ICON && l->sym && sy_entry(l->sym).sclass == SC_EXTERN)
                return p;
            return long_result(p, 0);
        default: return p;
        }
    }
    switch (p->op) {
    case PLUS: case OR: case ER: return keep(p, p->right);
    case MINUS:
        t1free(l);
        p->op = UNARY_MINUS;
        p->left = p->right;
        p->right = nullptr;
        return p;
    case MUL: case AND: case LS: case RS: return comma_zero(p, p->right);
    case QUEST: return choose_branch(p, false);
    case ANDAND: return long_result(p, 0);
    default: return p;
    }
}

ND1 *op_rconst(ND1 *p)
{
    ND1 *r = p->right;
    if (volatile_type(p->left->type))
        return p;
    if (r->op == FCON) {
        if (p->op == ANDAND || p->op == OROR)
            to_truth_value(r);
        else if ((p->op == DIV || p->op == ASG_DIV) && r->fvalue == 0.0L)
            report(E_DIVISION_BY_ZERO);
        return p;
    }
    if (r->sym) {
        if (p->op == ANDAND || p->op == OROR)
            to_truth_value(r);
        return p;
    }
    return r->value == 0 ? right_zero(p) : right_integer(p);
}

ND1 *op_cascade(ND1 *n)
{
    ND1 *l = n->left, *r = n->right;
    if (!(pcc_dope[l->op] & DOPE_DYADIC) || is_asgop(l) || l->right->op != ICON || is_asgop(n))
        return n;
    if (op_is_plain_int(r)) {
        if (l->right->sym && !additive(l->op))
            return n;
        if (!combine(n->op, l, r->value, n->type))
            return n;
        l->right->value = tr_truncate(l->right->value, l->right->type);
        ND1 *result = keep(n, l);
        return op_rconst(result);
    }
    bool same = n->op == l->op && (n->op == PLUS || n->op == MUL || n->op == AND || n->op == OR || n->op == ER);
    if (same && l->right->type == r->type) {
        n->right = l->right;
        l->right = r;
        l->flags &= ~NF_OPTIMISED;
        n->left = op_walk(l);
        return n;
    }
    if (n->op == MUL && l->op == LS && op_is_plain_int(l->right)) {
        n->left = l->left;
        l->left = n;
        l->type = n->type;
        return l;
    }
    return n;
}

ND1 *op_mul_pow2(ND1 *p)
{
    if (p->op == MUL) {
        bool swap = (p->left->op == ICON && p->right->op != ICON) || (p->left->op == FCON && p->right->op != FCON);
        if (swap)
            std::swap(p->left, p->right);
    }
    ND1 *r = p->right;
    if (op_is_plain_int(r)) {
        int k = op_log2(r->value);
        if (k == 0 && !(p->op == ASG_MUL && volatile_type(p->left->type)))
            return left_result(p);
        if (shift_stands_for(p, k)) {
            p->op += LS - MUL;
            r->value = k;
        }
    }
    return op_cascade(p);
}

ND1 *op_minus(ND1 *p)
{
    ND1 *r = p->right;
    p->op = p->op == MINUS ? PLUS : ASG_PLUS;
    if (r->op == FCON)
        r->fvalue = -r->fvalue;
    else if (op_is_plain_int(r) && !op_oflow_check(UNARY_MINUS, r->value, 0, nullptr, p->type))
        r->value = tr_truncate(-r->value, r->type);
    else
        p->right = tr_node(UNARY_MINUS, r, nullptr, r->type);
    return op_plus(p);
}

ND1 *op_plus(ND1 *p)
{
    if (p->op == PLUS && op_is_plain_int(p->left) && !op_is_plain_int(p->right))
        std::swap(p->left, p->right);
    ND1 *l = p->left;
    if (l->op == UNARY_AND && l->left->op == NAME && op_is_plain_int(p->right) && p->op == PLUS)
        return address_offset(p);
    if (p->op == PLUS && ty_isptr(p->type)) {
        p = op_ptrdist(p);
        if (p->op == PLUS && is_address_constant(p->left) && !is_address_constant(p->right))
            std::swap(p->left, p->right);
    }
    p = op_cascade(p);
    flip_sign(p);
    if ((p->op == PLUS || p->op == MINUS) && ty_isptr(p->type) && !op_is_plain_int(p->right) &&
        p->left->op == MINUS && op_is_plain_int(p->left->right)) {
        // (q - c) + e becomes (q + e) - c.
        ND1 *inner = p->left;
        std::swap(inner->right, p->right);
        std::swap(inner->op, p->op);
        inner->flags &= ~NF_OPTIMISED;
    }
    return p;
}

// The tree optimiser: rewrites a tree bottom-up, folding constants and simplifying operations
// with constant operands.
#include <cstdint>

#include "cpass_msgs.h"
#include "err.h"
#include "fold.h"
#include "sym.h"
#include "tr_core.h"
#include "tree_build.h"

namespace {
bool is_const(const ND1 *p) { return p && (p->op == ICON || p->op == FCON); }
bool is_plain_int(const ND1 *p) { return p && p->op == ICON && p->sym == 0; }
unsigned node_class(const ND1 *p) { return pcc_dope[p->op] & DOPE_CLASS; }

// An error inside an initialiser, a warning elsewhere.
void report(int number)
{
    if (op_in_init)
        ac_uerr(number, 0);
    else
        ac_werr(number, 0);
}

// A "?" with constant condition P->left: the chosen branch, retyped to the ":" node's type.
ND1 *choose_branch(ND1 *p, bool take_left)
{
    ND1 *colon = p->right;
    ND1 *kept = take_left ? colon->left : colon->right;
    t1free(take_left ? colon->right : colon->left);
    t1free(p->left);
    kept->type = colon->type;
    colon->op = FREE;
    p->op = FREE;
    return kept;
}

// A plain integer of type long standing for the whole of P.
ND1 *long_result(ND1 *p, std::int64_t value)
{
    ND1 *c = tr_icon(value);
    c->type = TY_LONG;
    c->flags |= NF_OPTIMISED;
    t1free(p);
    return c;
}

// The node's left operand is a constant.
ND1 *left_constant(ND1 *p)
{
    ND1 *l = p->left;
    bool logical = p->op == QUEST || p->op == ANDAND || p->op == OROR;
    if (!logical)
        return p;
    if ((pcc_dope[p->op] & DOPE_DYADIC) && p->right && (ty_word(p->right->type) & TQ_VOLATILE))
        return p;
    if (l->op == FCON) {
        bool nonzero = !(l->fvalue == 0.0L);
        l->op = ICON;
        l->type = TY_INT;
        l->sym = 0;
        l->value = nonzero;
    }
    bool nonzero = l->sym != 0 || l->value != 0;
    switch (p->op) {
    case QUEST: return choose_branch(p, nonzero);
    case ANDAND:
        if (!nonzero)
            return long_result(p, 0);
        l->sym = 0;
        l->value = 1;
        return p;
    default:  // OROR
        return nonzero ? long_result(p, 1) : p;
    }
}

// K when VALUE is 2 to the K (K > 0 or VALUE 1), else -1.
int log2_of(std::int64_t value)
{
    if (value <= 0 || (value & (value - 1)))
        return -1;
    int k = 0;
    while (value >>= 1)
        ++k;
    return k;
}

// The operand of an assignment's left SCONV, or the left operand itself.
const ND1 *assigned(const ND1 *p)
{
    return (pcc_dope[p->op] & DOPE_ASGOP) && p->left->op == CONV ? p->left->left : p->left;
}

// The node's right operand is a constant; the node or what replaces it.
ND1 *right_constant(ND1 *p)
{
    ND1 *r = p->right;
    if (ty_word(p->left->type) & TQ_VOLATILE)
        return p;
    if (r->op == FCON) {
        if ((p->op == DIV || p->op == ASG_DIV) && r->fvalue == 0.0L)
            report(E_DIVISION_BY_ZERO);
        return p;
    }
    if (!is_plain_int(r))
        return p;
    bool unsigned_left = ty_isunsigned(assigned(p)->type) != 0;
    int k = log2_of(r->value);
    switch (p->op) {
    case DIV:
    case ASG_DIV:
        if (r->value == 0)
            report(E_DIVISION_BY_ZERO);
        if (p->op == DIV && r->value == 1)
            return op_keep_left(p);
        if (unsigned_left && k > 0) {
            p->op = p->op == DIV ? RS : ASG_RS;
            r->value = k;
        }
        break;
    case MOD:
    case ASG_MOD:
        if (r->value == 0)
            report(E_MODULUS_BY_ZERO);
        if (unsigned_left && k >= 0) {
            p->op = p->op == MOD ? AND : ASG_AND;
            r->value -= 1;
        }
        break;
    case LS:
    case ASG_LS:
    case RS:
    case ASG_RS: {
        const ND1 *shifted = p->left;
        if ((pcc_dope[p->op] & DOPE_ASGOP) && shifted->op == CONV)
            shifted = shifted->left;
        auto bits = static_cast<std::int64_t>(ty_size(shifted->type));
        if (r->value < 0 || r->value >= bits) {
            ac_werr(E_SHIFT_CNT_NEG_TOO_BIG_L, 0, opst[p->op], static_cast<long long>(r->value));
            if (r->value < 0)
                r->value = 0;
        }
        break;
    }
    default:
        break;
    }
    return p;
}

// A multiplication by a plain integer: by 1 the left operand, by 2 to the K a shift by K.
ND1 *mul_pow2(ND1 *p)
{
    ND1 *r = p->right;
    if (!is_plain_int(r) || (ty_word(p->left->type) & TQ_VOLATILE))
        return p;
    int k = log2_of(r->value);
    if (k == 0 && p->op == MUL)
        return op_keep_left(p);
    if (k > 0) {
        p->op = p->op == MUL ? LS : ASG_LS;
        r->value = k;
    }
    return p;
}

ND1 *fold(ND1 *p)
{
    ND1 *l = p->left;
    if (node_class(p) == DOPE_UNARY) {
        if (p->op == CONV)
            return op_conv(p);
        if (l->op == ICON)
            return op_iconfold(p);
        return l->op == FCON ? op_fconfold(p) : p;
    }
    ND1 *r = p->right;
    if (l->op == ICON && r->op == ICON)
        return op_iconfold(p);
    if (r->op == FCON && (l->op == FCON || (l->op == ICON && (pcc_dope[p->op] & DOPE_LOGICAL))))
        return op_fconfold(p);
    return p;
}

ND1 *walk(ND1 *p)
{
    if (!p || (p->flags & NF_OPTIMISED))
        return p;
    if (p->op == NAME && p->sym && sy_entry(p->sym).sclass == SC_ENUMCONST) {
        p->op = ICON;
        p->value = sy_entry(p->sym).value;
        p->sym = 0;
        p->type = TY_INT;
    }
    unsigned cls = node_class(p);
    if (cls == DOPE_UNARY || cls == DOPE_DYADIC) {
        p->left = walk(p->left);
        if (is_const(p->left)) {
            ND1 *q = left_constant(p);
            if (q != p)
                return walk(q);
        }
    }
    if (cls == DOPE_DYADIC) {
        p->right = walk(p->right);
        if (is_const(p->right)) {
            ND1 *q = right_constant(p);
            if (q != p)
                return walk(q);
        }
    }
    if (cls == DOPE_UNARY && is_const(p->left))
        p = fold(p);
    else if (cls == DOPE_DYADIC && is_const(p->left) && is_const(p->right))
        p = fold(p);
    if (p->op == MUL || p->op == ASG_MUL) {
        ND1 *q = mul_pow2(p);
        if (q != p)
            return walk(q);
    }
    p->flags |= NF_OPTIMISED;
    return p;
}
}

ND1 *op_optim(ND1 *tree) { return walk(tree); }

ND1 *op_init(ND1 *tree)
{
    int outer = op_in_init;
    op_in_init = 1;
    tree = walk(tree);
    op_in_init = outer;
    return tree;
}

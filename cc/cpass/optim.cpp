// The tree optimiser's walk: every node bottom-up, operands first, then the constant
// simplifications, folding and the rewrite of its operator.
#include "optim.h"

#include "fold.h"
#include "sym.h"
#include "tr_core.h"
#include "tree_build.h"

namespace {
bool is_const(const ND1 *p) { return p && (p->op == ICON || p->op == FCON); }
unsigned node_class(const ND1 *p) { return pcc_dope[p->op] & DOPE_CLASS; }
bool is_enum(Type t) { return ty_word(t) & TF_ENUM; }

// An enum type counts as int; an enum bit-field as unsigned int.
void retype_enum(ND1 *p)
{
    if (!is_enum(p->type))
        return;
    bool field = p->flags & NF_BITFIELD;
    Type q = ty_word(p->type) & TQ_MASK;
    Type to = field ? TY_UINT : TY_INT;
    p->type = q ? ty_mkqual(to, q) : to;
    // This runs before the right operand's own walk, which could otherwise make it int under a
    // node that is now unsigned int.
    if (field && (pcc_dope[p->op] & DOPE_DYADIC) && p->right && is_enum(p->right->type))
        p->right->type = TY_UINT;
}

// A constant operand was simplified: the result when it is another tree, else null.
ND1 *rewritten(ND1 *p, ND1 *(*simplify)(ND1 *))
{
    // The old operator is saved because simplify may change the node in place: 0 - x comes back as
    // the same node, now UNARY_MINUS, and must be walked again as a unary. A null result can still
    // mean that operands were changed.
    int op = p->op;
    ND1 *q = simplify(p);
    return q != p || q->op != op ? op_walk(q) : nullptr;
}

ND1 *fold(ND1 *p)
{
    ND1 *l = p->left;
    if (node_class(p) == DOPE_UNARY) {
        if (l->op == ICON)
            return op_iconfold(p);
        return l->op == FCON ? op_fconfold(p) : p;
    }
    ND1 *r = p->right;
    if (l->op == ICON && r->op == ICON)
        return op_iconfold(p);
    // An integer on the left of a floating constant folds only under a DOPE_LOGICAL operator. The
    // reverse pair, floating left and integer right, is left alone.
    if (r->op == FCON && (l->op == FCON || (l->op == ICON && (pcc_dope[p->op] & DOPE_LOGICAL))))
        return op_fconfold(p);
    return p;
}

bool builtin_callee(const ND1 *callee) { return callee->op == ICON && callee->sym && (callee->flags & NF_BUILTIN); }

// Step by operator, once the operands are walked.
ND1 *rewrite(ND1 *p)
{
    switch (p->op) {
    case ARG: return ty_issu(p->type) ? op_su(p, STARG) : p;
    case CONV: return op_sconv(p);
    case PLUS: case ASG_PLUS: return op_plus(p);
    case MINUS: case ASG_MINUS: return op_minus(p);
    case MUL: case ASG_MUL: return op_mul_pow2(p);
    case STAR: return op_indirect(p);
    case AND: case OR: case ER: case LS: case RS:
        return op_is_plain_int(p->right) ? op_cascade(p) : p;
    case UNARY_AND: return op_address(p);
    case ASSIGN: return ty_issu(p->type) ? op_su(p, STASG) : op_asgop(p);
    case DOT: case STREF: return op_member(p);
    case CALL: case UCALL:
        if (ty_issu(p->type))
            return op_su(p, p->op == CALL ? STCALL : USTCALL);
        return !op_in_init && builtin_callee(p->left) ? op_builtin(p) : p;
    default: return p;
    }
}
}

ND1 *op_asgop(ND1 *p)
{
    ND1 *l = p->left, *r = p->right;
    if (l->op != NAME)
        return p;
    ND1 *outer = r->op == CONV ? r : nullptr;
    ND1 *operation = outer ? r->left : r;
    int op = operation->op;
    bool any_type = op == PLUS || op == MINUS || op == MUL || op == DIV;
    bool integral = op == AND || op == OR || op == ER || op == LS || op == RS;
    if (!any_type && !(integral && !ty_isfloat(l->type)))
        return p;
    const ND1 *x = operation->left;
    // Under an outer conversion the accepted form is x = (T)((S)x op y), so x must be converted
    // too. That inner conversion stays as the left operand of the op=, where op_asg_sconv may move
    // it to the right.
    if (outer) {
        if (x->op != CONV)
            return p;
        x = x->left;
    }
    // Symbol, offset and type must all agree, or the two names are not the same place.
    if (x->op != NAME || x->sym != l->sym || x->value != l->value || x->type != l->type)
        return p;
    // In the enum each accepted operator is directly followed by its assignment form: PLUS is 6
    // and ASG_PLUS is 7.
    operation->op += 1;
    operation->type = l->type;
    operation->flags |= NF_SIDEEFFECT | (p->flags & NF_VOLATILE);
    t1free(l);
    if (outer)
        outer->op = FREE;
    p->op = FREE;
    return operation;
}

ND1 *op_walk(ND1 *p)
{
    // The flag keeps a finished subtree from being rewritten twice; a rewrite that needs a node
    // walked again has to clear it first.
    if (!p || (p->flags & NF_OPTIMISED))
        return p;
    retype_enum(p);
    if (p->op == NAME && p->sym > 0 && sy_entry(p->sym).sclass == SC_ENUMCONST) {
        p->op = ICON;
        p->value = sy_entry(p->sym).value;
        // With no symbol left, the constant counts as a plain integer for op_is_plain_int.
        p->sym = 0;
        p->type = TY_INT;
    }
    unsigned cls = node_class(p);
    if (cls == DOPE_UNARY || cls == DOPE_DYADIC) {
        p->left = op_walk(p->left);
        // The right operand has not been walked yet, so 0 && y can be discarded without spending a
        // walk on y.
        if (is_const(p->left))
            if (ND1 *q = rewritten(p, op_lconst))
                return q;
    }
    if (cls == DOPE_DYADIC) {
        p->right = op_walk(p->right);
        if (is_const(p->right))
            if (ND1 *q = rewritten(p, op_rconst))
                return q;
    }
    if ((cls == DOPE_UNARY && is_const(p->left)) || (cls == DOPE_DYADIC && is_const(p->left) && is_const(p->right)))
        p = fold(p);
    // When folding declines, the node still goes through its operator's rewrite; a constant needs
    // no more work.
    if (p->op != ICON && p->op != FCON)
        p = op_asg_sconv(rewrite(p));
    p->flags |= NF_OPTIMISED;
    return p;
}

ND1 *op_optim(ND1 *tree)
{
    tree = op_walk(tree);
    // A structure value leaves the walk as STAR over its address, as op_su builds it. At the root
    // only the address is wanted, so STAR over STASG yields the STASG.
    if (tree && tree->op == STAR && ty_issu(tree->type)) {
        ND1 *address = tree->left;
        tree->op = FREE;
        return address;
    }
    return tree;
}

ND1 *op_init(ND1 *tree)
{
    // The previous value is restored rather than cleared, so nested calls keep the outer setting.
    // While it is set, rewrite leaves built-in calls as they are.
    int outer = op_in_init;
    op_in_init = 1;
    tree = op_optim(tree);
    op_in_init = outer;
    return tree;
}

// Operator trees: one builder per operator family, lvalues and the two-token op= form.
#include "cpass_msgs.h"
#include "err.h"
#include "errarg.h"
#include "i18n.h"
#include "options.h"
#include "sym.h"
#include "tree_build.h"

namespace {
// Builds and type-checks the tree node for one operator applied to operands that are already
// built. tr_build and tr_init_build go through build, which checks the code and void operands, and
// dispatch then picks the builder for the operator's family. A builder usually decays arrays and
// functions with tr_contotptr, promotes, balances to a common type and then sets type and flags.
// Mistakes are reported but a node still comes back, so the caller can go on. Builders lean on
// each other: compound reuses arithmetic and bitwise, and the storing operators ask tr_lvalue
// whether the target may change.
void incompatible(int msg, const ND1 *l, int op, const ND1 *r, bool error = true)
{
    // The strings are named so that the text behind c_str() lives until the message call is done.
    std::string lt = ty_print_s(l->type), rt = ty_print_s(r->type);
    if (error)
        ac_uerr(msg, 0, lt.c_str(), opst[op], rt.c_str());
    else
        ac_werr(msg, 0, lt.c_str(), opst[op], rt.c_str());
}

// A value that modification may not reach; the message names OP.
bool modifiable(ND1 *p, int op)
{
    // Only 2 from tr_lvalue will do: 1 is an lvalue that is const, 0 is no lvalue at all.
    if (tr_lvalue(p) == 2)
        return true;
    if (p->op == CONV)
        ac_uerr(E_CAST_DOESNT_YIELD_LVALUE, 0);
    else if (op == INCR || op == DECR)
        ac_uerr(E_OPERAND_NOT_MODIFIABLE_LVALUE, 0, opst[op]);
    else
        ac_uerr(E_L_OPERAND_NOT_MODIFIABLE_LVAL, 0, opst[op]);
    return false;
}

// Either bit makes the type unfit for storing: a const object, or a structure that has const
// members.
bool const_type(Type t) { return ty_word(t) & (TQ_CONST | TM_CONST); }

// Grades an lvalue by its type alone: 0 for arrays and functions, which cannot be stored to, 1 for
// const, 2 for modifiable.
int type_lvalue(Type t)
{
    if (ty_isary(t) || ty_isfunc(t))
        return 0;
    return const_type(t) ? 1 : 2;
}

// Flags of a node over two operands, with the semantic check when either carries one.
unsigned operand_flags(int op, ND1 *l, ND1 *r)
{
    unsigned f = (l->flags | r->flags) & NF_INHERITED;
    // Once the check runs, its result replaces the inherited type flags; only the side-effect bit
    // of the operands is carried over.
    if ((l->flags | r->flags) & (NF_UPROMOTED | NF_CONSTTYPE))
        f = (f & NF_SIDEEFFECT) | tr_semchk(op, l, r);
    return f;
}

// ty_size counts bits, so a size of 32 gives 4 here. Void, functions and types of size 0 give 0
// with *known false, and the caller must test that.
Type object_size_bytes(Type t, bool *known)
{
    *known = !ty_isvoid(t) && !ty_isfunc(t) && ty_size(t) != 0;
    return *known ? static_cast<Type>(ty_size(t) / 8) : 0;
}

// Handles both the plain and the op= codes. Pointer operands are settled first, with offsets
// scaled to bytes; what remains must be arithmetic and is promoted and balanced.
ND1 *arithmetic(int op, ND1 *l, ND1 *r)
{
    // An op= code lies one above its plain operator, so ASG_PLUS is examined as PLUS. The node
    // itself is still made with op.
    int base = (pcc_dope[op] & DOPE_ASGOP) ? op - 1 : op;
    l = tr_contotptr(l);
    r = tr_contotptr(r);
    // Puts the pointer on the left, so 3 + p becomes p + 3 and the pointer code below needs to
    // handle one order only.
    if (base == PLUS && ty_isptr(r->type) && !ty_isptr(l->type))
        std::swap(l, r);
    if (ty_isptr(l->type) && (base == PLUS || base == MINUS)) {
        bool known;
        Type size = object_size_bytes(ty_target(l->type), &known);
        if (!known)
            ac_uerr(E_PTR_ARITH_MUST_KNOW_SIZE, 0);
        if (ty_isptr(r->type) && base == MINUS) {
            Type a = ty_plain(ty_target(l->type)), b = ty_plain(ty_target(r->type));
            // Pointers to different types are an error when the element sizes differ, but just a
            // warning when the sizes agree, as the quotient is then the same whichever type is
            // used.
            if (ty_eqtype(a, b) <= 0) {
                bool known_b;
                if (object_size_bytes(b, &known_b) == size)
                    ac_werr(E_BAD_POINTER_SUBTRACTION, 0);
                else
                    ac_uerr(E_BAD_POINTER_SUBTRACTION, 0);
            }
            // The difference is first taken in bytes as an int and then divided by the element
            // size: addresses 12 apart with 4-byte elements give 3.
            ND1 *diff = tr_node(MINUS, l, r, TY_INT);
            diff->flags = (l->flags | r->flags) & NF_SIDEEFFECT;
            return arithmetic(DIV, diff, tr_icon(size));
        }
        if (!ty_isintegral(r->type)) {
            incompatible(E_OPERANDS_INCOMPATIBLE_TYPE, l, op, r);
            // After the error the operand is forced to long, so that the scaling below has an
            // integer to work on.
            r = tr_generic(CONV, r, TY_LONG);
        } else if (ty_kind(r->type) == TY_LLONG || ty_kind(r->type) == TY_ULLONG) {
            r = tr_generic(CONV, r, TY_LONG);
        }
        // Scales the index to bytes: with 4-byte elements p + 3 adds 12. Going through arithmetic
        // gives the index its usual promotion.
        r = arithmetic(MUL, r, tr_icon(size));
        ND1 *p = tr_node(op, l, r, l->type);
        p->flags = (l->flags | r->flags) & NF_SIDEEFFECT;
        return p;
    }
    if (base == MOD) {
        if (!ty_isintegral(l->type) || !ty_isintegral(r->type))
            ac_uerr(E_OPERAND_MUST_BE_INTEGRAL_TYPE, 0, opst[op]);
    } else if (!ty_isarith(l->type) || !ty_isarith(r->type)) {
        if (base == PLUS || base == MINUS)
            incompatible(E_OPERANDS_INCOMPATIBLE_TYPE, l, op, r);
        else
            ac_uerr(E_OPERAND_MUST_BE_ARITH_TYPE, 0, opst[op]);
    }
    l = tr_promote(l);
    r = tr_promote(r);
    // The flags are worked out on the promoted operands before tr_balance, so the semantic check
    // still sees the two types apart.
    unsigned f = operand_flags(op, l, r);
    tr_balance(&l, &r);
    ND1 *p = tr_node(op, l, r, l->type);
    p->flags = f;
    return p;
}

// Shifts differ from the other bit operators: they are not balanced, so the result has the left
// operand's promoted type, and the right operand is converted to int. They also run the semantic
// check whatever flags the operands carry.
ND1 *bitwise(int op, ND1 *l, ND1 *r)
{
    if (!ty_isintegral(l->type) || !ty_isintegral(r->type))
        ac_uerr(E_OPERAND_MUST_BE_INTEGRAL_TYPE, 0, opst[op]);
    l = tr_promote(l);
    r = tr_promote(r);
    bool shift = pcc_dope[op] & DOPE_SHIFT;
    unsigned f = (l->flags | r->flags) & NF_INHERITED;
    if (shift || ((l->flags | r->flags) & (NF_UPROMOTED | NF_CONSTTYPE)))
        f = (f & NF_SIDEEFFECT) | tr_semchk(op, l, r);
    if (shift) {
        if (ty_eqtype(ty_plain(r->type), TY_INT) <= 0)
            r = tr_generic(CONV, r, TY_INT);
    } else {
        tr_balance(&l, &r);
    }
    ND1 *p = tr_node(op, l, r, l->type);
    p->flags = f;
    return p;
}

// Checks the target, lets the plain builder work out the computation, then puts the original left
// operand back under the node. When the target is refused, the right operand is freed and the left
// alone is the result.
ND1 *compound(int op, ND1 *l, ND1 *r)
{
    if (!modifiable(l, op)) {
        t1free(r);
        return l;
    }
    if (ty_issu(l->type) || ty_issu(r->type)) {
        incompatible(E_OPERANDS_INCOMPATIBLE_TYPES, l, op, r);
        t1free(r);
        return l;
    }
    // A pointer target accepts only += and -= with an integer. Otherwise the right operand is
    // relabelled int after the error, so the builder can carry on.
    if (ty_isptr(l->type) && !((op == ASG_PLUS || op == ASG_MINUS) && ty_isintegral(r->type))) {
        incompatible(E_OPERANDS_INCOMPATIBLE_TYPES, l, op, r);
        r->type = TY_INT;
    }
    // The arithmetic builder would swap a pointer to the left, and the stored-to operand with it.
    if (op == ASG_PLUS && !ty_isptr(l->type)) {
        // The conversion comes before the test because an array on the right shows up as a pointer
        // only after it.
        r = tr_contotptr(r);
        if (ty_isptr(r->type)) {
            incompatible(E_OPERANDS_INCOMPATIBLE_TYPES, l, op, r);
            r->type = TY_INT;
        }
    }
    bool shift = op == ASG_LS || op == ASG_RS;
    bool bits = shift || op == ASG_AND || op == ASG_OR || op == ASG_ER;
    ND1 *p = bits ? bitwise(op, l, r) : arithmetic(op, l, r);
    // The left operand stays as written: the node computes in the balanced type and stores back.
    // A shift computes in the left's promoted type, kept as the left's conversion where it has the
    // left's size and the other sign (a plain field as wide as int is unsigned).
    ND1 *promoted = p->left, *left = l;
    if (shift && promoted != l && ty_size(promoted->type) == ty_size(l->type) &&
        ty_isunsigned(promoted->type) != ty_isunsigned(l->type))
        left = promoted;
    // Frees the conversions stacked above the operand that is kept. Each link is cut before t1free
    // so that the operand below survives. The walk needs the kept node to be reachable through
    // left links, which a swap of the operands would break.
    for (ND1 *c = p->left; c != left;) {
        ND1 *inner = c->left;
        c->left = nullptr;
        t1free(c);
        c = inner;
    }
    // The node's type is the target's, not the balanced one: for a char c, c += 1 may compute in
    // int but has type char.
    p->left = left;
    p->type = l->type;
    p->flags |= (l->flags & NF_BITFIELD) | NF_SIDEEFFECT;
    return p;
}

// NOT takes any scalar, pointers included, and yields int. The other operators promote first and
// take the promoted type.
ND1 *unary(int op, ND1 *l)
{
    if (op == NOT) {
        l = tr_contotptr(l);
        if (!ty_isscalar(l->type))
            ac_uerr(E_OPERAND_MUST_BE_SCALAR_TYPE, 0, opst[op]);
        ND1 *p = tr_node(op, l, nullptr, TY_INT);
        p->flags = l->flags & NF_SIDEEFFECT;
        return p;
    }
    l = tr_promote(l);
    if (op == COMPL) {
        if (!ty_isintegral(l->type))
            ac_uerr(E_OPERAND_MUST_BE_INTEGRAL_TYPE, 0, opst[op]);
    } else if (!ty_isarith(l->type)) {
        // The operator table names these codes U- and UPLUS, so the message gets its wording here.
        ac_uerr(E_OPERAND_MUST_BE_ARITH_TYPE, 0, op == UNARY_MINUS ? "UNARY -" : "UNARY +");
    }
    ND1 *p = tr_node(op, l, nullptr, l->type);
    p->flags = l->flags & NF_INHERITED;
    return p;
}

ND1 *indirection(ND1 *l)
{
    l = tr_contotptr(l);
    if (ty_isptr(l->type))
        return tr_generic(STAR, l, ty_target(l->type));
    // The node is still built, with the operand's own type standing in for the missing target
    // type.
    ac_uerr(E_CANT_DEREF_NON_POINTER_TYPE, 0);
    return tr_generic(STAR, l, l->type);
}

// Each refusal only reports; the UNARY_AND node is made in any case. Arrays and functions pass
// although tr_lvalue gives 0 for them, since their address may be taken.
ND1 *address(ND1 *l)
{
    if ((l->op == DOT || l->op == STREF) && (l->flags & NF_BITFIELD)) {
        ac_uerr(E_CANT_TAKE_ADDRESS_BIT_FIELD, 0, err_arg_get_sym(l->right->sym));
    } else if (tr_lvalue(l) == 0 && !ty_isary(l->type) && !ty_isfunc(l->type)) {
        ac_uerr(E_BAD_OPERAND_FOR_UNARY_AND, 0);
    } else if (l->op == NAME && l->sym && (sy_entry(l->sym).flags & SY_REGISTER)) {
        ac_uerr(E_CANT_TAKE_ADDRESS_REGISTER, 0, err_arg_get_sym(l->sym));
    }
    // Marks the symbol even after the register error above.
    if (l->op == NAME && l->sym)
        sy_entry(l->sym).flags |= SY_ADDRTAKEN;
    ND1 *p = tr_node(UNARY_AND, l, nullptr, ty_mkptrto(l->type));
    p->flags = l->flags & NF_SIDEEFFECT;
    return p;
}

Type qualifiers(Type t) { return ty_word(t) & TQ_MASK; }

// Finds the common type of the two arms of a conditional. The tests run from the most exact match
// to the loosest, and mismatched arms are reported and keep the first arm's type.
ND1 *colon(ND1 *a, ND1 *b)
{
    a = tr_contotptr(a);
    b = tr_contotptr(b);
    Type ta = a->type, tb = b->type, t = ta;
    unsigned f = 0;
    if (ty_isarith(ta) && ty_isarith(tb)) {
        a = tr_promote(a);
        b = tr_promote(b);
        tr_balance(&a, &b);
        t = a->type;
        f = (a->flags | b->flags) & (NF_CONSTTYPE | NF_UPROMOTED);
    } else if (ty_eqtype(ty_plain(ta), ty_plain(tb)) > 0) {
        t = ta;
    } else if (ty_isptr(ta) && ty_isptr(tb)) {
        Type pa = ty_target(ta), pb = ty_target(tb);
        Type q = qualifiers(pa) | qualifiers(pb);
        int e = ty_eqtype(ty_plain(pa), ty_plain(pb));
        // Nonzero means the targets can be merged, and a negative value adds a warning. The result
        // keeps the qualifiers of both sides: const int * with int * gives const int *.
        if (e) {
            if (e < 0)
                incompatible(E_OPERANDS_INCOMPATIBLE_TYPES, a, COLON, b, false);
            t = ty_mkptrto(ty_mkqual(ty_mkcomposite(ty_plain(pa), ty_plain(pb)), q));
        } else if (ty_isvoid(pa) && tr_isnullptr(&a)) {
            // A null void pointer takes the other arm's type, so c ? (void *)0 : ip is an int *
            // for an int pointer ip. This must be tried before the general void case below, which
            // would give void *.
            a->type = t = tb;
        } else if (ty_isvoid(pb) && tr_isnullptr(&b)) {
            b->type = t = ta;
        } else if ((ty_isvoid(pa) && !ty_isfunc(pb)) || (ty_isvoid(pb) && !ty_isfunc(pa))) {
            // Void with an object pointer gives a pointer to void carrying the qualifiers of both
            // targets. Function pointers are kept out and fall to the error.
            t = ty_mkptrto(ty_mkqual(TY_VOID, q));
            a->type = b->type = t;
        } else {
            incompatible(E_OPERANDS_INCOMPATIBLE_TYPES, a, COLON, b);
        }
    } else if (ty_isptr(ta) && ty_isintegral(tb)) {
        if (!tr_isnullptr(&b))
            ac_werr(E_BAD_PTR_INT_COMBINATION, 0, opst[COLON]);
        // The integer arm is relabelled with the pointer's type. A null constant does this
        // silently, as in c ? p : 0; another integer draws the warning.
        b->type = t = ta;
    } else if (ty_isptr(tb) && ty_isintegral(ta)) {
        if (!tr_isnullptr(&a))
            ac_werr(E_BAD_PTR_INT_COMBINATION, 0, opst[COLON]);
        a->type = t = tb;
    } else {
        incompatible(E_OPERANDS_INCOMPATIBLE_TYPES, a, COLON, b);
    }
    ND1 *p = tr_node(COLON, a, b, t);
    p->flags = f | ((a->flags | b->flags) & NF_SIDEEFFECT);
    return p;
}

// Expects the COLON node to be built already and takes its type from there. Constant and promotion
// flags come from the arms alone, side effects from the condition too.
ND1 *quest(ND1 *c, ND1 *colon_node)
{
    c = tr_contotptr(c);
    if (!ty_isscalar(c->type))
        ac_uerr(E_FIRST_OPERAND_SCALAR_TYPE, 0);
    ND1 *p = tr_node(QUEST, c, colon_node, colon_node->type);
    p->flags = (colon_node->flags & (NF_CONSTTYPE | NF_UPROMOTED)) | ((c->flags | colon_node->flags) & NF_SIDEEFFECT);
    return p;
}

ND1 *logical(int op, ND1 *l, ND1 *r)
{
    l = tr_contotptr(l);
    r = tr_contotptr(r);
    if (!ty_isscalar(l->type) || !ty_isscalar(r->type))
        ac_uerr(E_OPERAND_MUST_BE_SCALAR_TYPE, 0, opst[op]);
    // No flags are set here; build adds the side effects of the operands.
    return tr_node(op, l, r, TY_INT);
}

bool unknown_size(Type t) { return (ty_word(t) & TF_SUE) && ty_size(t) == 0; }

// INITIAL: the store of an initial or returned value, which a const object or const members
// of a structure do not refuse.
ND1 *assign(ND1 *l, ND1 *r, bool initial = false)
{
    if (unknown_size(r->type))
        ac_uerr(E_UNKNOWN_OPERAND_SIZE, 0, opst[ASSIGN]);
    // A first store may go to a const target, which tr_lvalue grades 1. A target graded 0 is
    // refused even then.
    if (!(initial && tr_lvalue(l) == 1) && !modifiable(l, ASSIGN)) {
        t1free(r);
        return l;
    }
    r = tr_contotptr(r);
    // Read before the conversion below, which may replace r by a node whose type no longer shows
    // the volatile.
    bool volatile_operand = (ty_word(l->type) | ty_word(r->type)) & TQ_VOLATILE;
    if (ty_eqtype(ty_plain(l->type), ty_plain(r->type)) <= 0)
        r = tr_conv(r, l->type, {E_ASSIGNMENT_TYPE_MISMATCH, get_msg(E_ASSIGNMENT_TYPE_MISMATCH)}, CONV_ASSIGN);
    ND1 *p = tr_node(ASSIGN, l, r, l->type);
    p->flags = (l->flags & NF_BITFIELD) | NF_SIDEEFFECT;
    if (volatile_operand)
        p->flags |= NF_VOLATILE;
    return p;
}

// The prefix form becomes += or -= with a constant step, while the postfix form keeps INCR or
// DECR. A refused operand is returned unchanged.
ND1 *increment(int op, ND1 *operand, bool prefix)
{
    Type t = operand->type;
    if (ty_isptr(t) && (ty_isvoid(ty_target(t)) || ty_isfunc(ty_target(t)) || ty_size(ty_target(t)) == 0)) {
        ac_uerr(E_UNKNOWN_OPERAND_SIZE, 0, opst[op]);
        return operand;
    }
    if (!ty_isscalar(t)) {
        ac_uerr(E_OPERAND_MUST_BE_SCALAR_TYPE, 0, opst[op]);
        return operand;
    }
    if (!modifiable(operand, op))
        return operand;
    ND1 *step;
    if (ty_isptr(t)) {
        // The node is made directly by tr_node, so nothing scales the step later and it must be in
        // bytes already: 4 for a pointer to a 32-bit target.
        step = tr_icon(static_cast<std::int64_t>(ty_size(ty_target(t)) / 8));
    } else if (ty_isfloat(t)) {
        step = tr_newnode(FCON);
        step->fvalue = 1.0L;
        step->type = ty_plain(t);
    } else {
        step = tr_icon(1);
        step->type = prefix ? ty_plain(t) : t;
    }
    ND1 *p = tr_node(prefix ? (op == INCR ? ASG_PLUS : ASG_MINUS) : op, operand, step, t);
    p->flags = (operand->flags & NF_BITFIELD) | NF_SIDEEFFECT | (prefix ? NF_PREFIX : 0);
    return p;
}

// Brings both sides to comparable types and yields int. Mixed pointer and integer operands end
// with the integer converted to the pointer's type.
ND1 *comparison(int op, ND1 *l, ND1 *r)
{
    l = tr_contotptr(l);
    r = tr_contotptr(r);
    Type tl = l->type, tr = r->type;
    bool equality = op == EQ || op == NE;
    unsigned f = 0;
    if (ty_isarith(tl) && ty_isarith(tr)) {
        auto is_enum = [](const ND1 *p) {
            return p->op == NAME && ((p->sym && sy_entry(p->sym).sclass == SC_ENUMCONST) || (ty_word(p->type) & TF_ENUM));
        };
        if (verbose && is_enum(l) && is_enum(r)) {
            // An enumeration constant is judged by the type of its symbol, as its node need not
            // carry the enumeration type.
            auto declared = [](const ND1 *p) {
                return p->sym && sy_entry(p->sym).sclass == SC_ENUMCONST ? sy_entry(p->sym).type : p->type;
            };
            bool both_consts = sy_entry(l->sym).sclass == SC_ENUMCONST && sy_entry(r->sym).sclass == SC_ENUMCONST;
            if (both_consts) {
                if (!ty_eqtype(declared(l), declared(r)))
                    ac_werr(E_ENUM_CONSTS_HAVE_DIFF_TYPES, 0, opst[op]);
            } else if (!(ty_word(l->type) & TF_ENUM)) {
                tr_enumchk(l, r->type, op);
            } else {
                tr_enumchk(r, l->type, op);
            }
        }
        l = tr_promote(l);
        r = tr_promote(r);
        f = operand_flags(op, l, r) & ~NF_SIDEEFFECT;
        tr_balance(&l, &r);
    } else if (ty_isptr(tl) && ty_isintegral(tr)) {
        // A null constant is accepted silently for == and != only; p < 0 still warns.
        if (!(equality && tr_isnullptr(&r)))
            ac_werr(E_BAD_PTR_INT_COMBINATION, 0, opst[op]);
        r = tr_generic(CONV, r, tl);
    } else if (ty_isptr(tr) && ty_isintegral(tl)) {
        if (!(equality && tr_isnullptr(&l)))
            ac_werr(E_BAD_PTR_INT_COMBINATION, 0, opst[op]);
        l = tr_generic(CONV, l, tr);
    } else if (ty_isptr(tl) && ty_isptr(tr)) {
        Type a = ty_plain(ty_target(tl)), b = ty_plain(ty_target(tr));
        int e = ty_eqtype(a, b);
        if (equality) {
            if (e <= 0) {
                // With one side void *, the object pointer is converted to it. A function pointer
                // matches void * only if the void side is a null constant, which the next two
                // tests cover.
                if (ty_isvoid(a) && !ty_isfunc(b))
                    r = tr_generic(CONV, r, tl);
                else if (ty_isvoid(b) && !ty_isfunc(a))
                    l = tr_generic(CONV, l, tr);
                else if (ty_isvoid(a) && tr_isnullptr(&l))
                    l = tr_generic(CONV, l, tr);
                else if (ty_isvoid(b) && tr_isnullptr(&r))
                    r = tr_generic(CONV, r, tl);
                else
                    ac_werr(E_OPERANDS_INCOMPAT_PTR_TYPES, 0, opst[op]);
            }
        } else if (e <= 0 || ty_isfunc(a)) {
            // Ordering two function pointers warns even when their types agree.
            ac_werr(E_OPERANDS_INCOMPAT_PTR_TYPES, 0, opst[op]);
        }
    } else {
        incompatible(E_OPERANDS_INCOMPATIBLE_TYPE, l, op, r);
    }
    // Switches to the unsigned comparison, so LE becomes ULE and GT becomes UGT; this needs the
    // unsigned codes to lie four above in the same order. It is tested after the conversions,
    // since balancing may have made both sides unsigned.
    if (!equality && (ty_isunsigned(l->type) || ty_isunsigned(r->type) || ty_isptr(l->type) || ty_isptr(r->type)))
        op += 4;
    ND1 *p = tr_node(op, l, r, TY_INT);
    p->flags = f | ((l->flags | r->flags) & NF_SIDEEFFECT);
    return p;
}

ND1 *cbranch(ND1 *c, ND1 *label)
{
    if (ty_isary(c->type))
        c = tr_contotptr(c);
    if (!ty_isscalar(c->type)) {
        ac_uerr(E_CNTRL_EXP_MUST_BE_SCALAR_TYPE, 0);
        // Relabelled after the error so that the branch has a scalar condition.
        c->type = TY_INT;
    }
    return tr_node(CBRANCH, c, label, c->type);
}

ND1 *cast(ND1 *type_node, ND1 *expr)
{
    ND1 *p = tr_conv(expr, type_node->type, {E_INVALID_CAST_EXPRESSION, get_msg(E_INVALID_CAST_EXPRESSION)}, CONV_CAST);
    // Clearing these two flags keeps an explicit cast from triggering the semantic check in
    // operand_flags later.
    p->flags = (p->flags & ~(NF_UPROMOTED | NF_CONSTTYPE)) | NF_CAST;
    t1free(type_node);
    return p;
}

// False for operators where a void operand can be legitimate, such as a call, a comma or a cast,
// or is left to the operator's own builder.
bool void_checked(int op)
{
    switch (op) {
    case UNARY_AND: case QUEST: case COLON: case CM: case COMOP: case CALL: case UCALL: case INCR:
    case DECR: case CAST:
        return false;
    default:
        return true;
    }
}

ND1 *dispatch(int op, ND1 *l, ND1 *r)
{
    switch (op) {
    case PLUS: case MINUS: case MUL: case DIV: case MOD:
        return arithmetic(op, l, r);
    case ASG_PLUS: case ASG_MINUS: case ASG_MUL: case ASG_AND: case ASG_OR: case ASG_ER: case ASG_DIV:
    case ASG_MOD: case ASG_LS: case ASG_RS:
        return compound(op, l, r);
    case UNARY_MINUS: case NOT: case COMPL: case UPLUS:
        return unary(op, l);
    case STAR:
        return indirection(l);
    case AND: case OR: case ER: case LS: case RS:
        return bitwise(op, l, r);
    case UNARY_AND:
        return address(l);
    case QUEST:
        return quest(l, r);
    case COLON:
        return colon(l, r);
    case ANDAND: case OROR:
        return logical(op, l, r);
    case LB:
        // a[i] is built as *(a + i) through the full entry point, so scaling and checks apply, and
        // 2[a] works through the operand swap in arithmetic.
        return tr_build(STAR, tr_build(PLUS, l, r), nullptr);
    case CM:
        return tr_node(CM, l, r, TY_INT);
    case COMOP: {
        // the value is the right operand's: a field's is promoted as the field is
        r = tr_contotptr(r);
        ND1 *p = tr_node(COMOP, l, r, r->type);
        p->flags = r->flags & NF_BITFIELD;
        return p;
    }
    case ASSIGN:
        return assign(l, r);
    case DOT: case STREF:
        return tr_member(op, l, r);
    case CALL: case UCALL:
        return tr_call(op, l, r);
    case INCR: case DECR:
        // The operand's position tells the forms apart: on the left it is prefix, on the right,
        // with a null left, postfix.
        return l ? increment(op, l, true) : increment(op, r, false);
    case EQ: case NE: case LE: case LT: case GE: case GT: case ULE: case ULT: case UGE: case UGT:
        return comparison(op, l, r);
    case CBRANCH:
        return cbranch(l, r);
    case CAST:
        return cast(l, r);
    default:
        ac_cerror("can't handle OP %s", op >= 0 && op < DSIZE && opst[op] ? opst[op] : "?");
    }
}

ND1 *build(int op, ND1 *l, ND1 *r, bool initial)
{
    if (op < PLUS || op > UPLUS)
        ac_cerror("can't handle OP %s", op >= 0 && op < DSIZE && opst[op] ? opst[op] : "?");
    // The right operand is looked at only for two-operand codes. After the error the build
    // continues.
    if (void_checked(op) &&
        ((l && ty_isvoid(l->type)) || ((pcc_dope[op] & DOPE_DYADIC) && r && ty_isvoid(r->type))))
        ac_uerr(E_OPERAND_CANT_BE_VOID_TYPE, 0, opst[op]);
    ND1 *p = initial ? assign(l, r, true) : dispatch(op, l, r);
    // Side effects of both operands are added here for all builders, which is why some of them
    // leave the bit out. Either operand may be null.
    unsigned side = ((l ? l->flags : 0) | (r ? r->flags : 0)) & NF_SIDEEFFECT;
    if (p->op != FREE)
        p->flags |= side;
    return p;
}
}

ND1 *tr_build(int op, ND1 *l, ND1 *r) { return build(op, l, r, false); }

ND1 *tr_init_build(ND1 *target, ND1 *value) { return build(ASSIGN, target, value, true); }

ND1 *tr_asg_build(int op, ND1 *l, ND1 *r)
{
    if (version == 9)
        ac_werr(E_WHITESPACE_IN_CHAR_ASSIGN_OPS, 0);
    else
        ac_uerr(E_WHITESPACE_IN_CHAR_ASSIGN_OPS, 0);
    // The op= code follows its plain operator, so PLUS + 1 is ASG_PLUS and the tree equals that of
    // the joined spelling.
    return tr_build(op + 1, l, r);
}

// Gives 0 for no lvalue, 1 for a const one and 2 for a modifiable one. It is more than a query: it
// can warn, and for a DOT it can clear NF_NOTLVALUE, after which the same node is graded 0 if its
// left is still no lvalue.
int tr_lvalue(ND1 *p)
{
    switch (p->op) {
    case NAME:
        if (p->sym && sy_entry(p->sym).sclass == SC_ENUMCONST)
            return 0;
        return type_lvalue(p->type);
    case RNODE:
    case STAR:
    case STREF:
        return type_lvalue(p->type);
    case DOT:
        // A member selected with a dot is an lvalue only if the structure is; NF_NOTLVALUE lets an
        // exception through with a warning.
        if (tr_lvalue(p->left) == 0) {
            if (!(p->flags & NF_NOTLVALUE))
                return 0;
            ac_werr(E_L_OPERAND_DOT_NOT_LVALUE_NOW, 0);
            p->flags &= ~NF_NOTLVALUE;
        }
        return type_lvalue(p->type);
    case CONV: {
        Type a = p->type, b = p->left->type;
        // A cast that changes neither kind, size nor signedness still counts as its operand: with
        // an int n, (int)n may be stored to with a warning, while (char)n may not.
        bool same = ((ty_isintegral(a) && ty_isintegral(b)) || (ty_isptr(a) && ty_isptr(b))) &&
                    ty_size(a) == ty_size(b) && ty_isunsigned(a) == ty_isunsigned(b);
        if (same && tr_lvalue(p->left) == 2) {
            ac_werr(E_CAST_DOESNT_YIELD_LVALUE, 0);
            return 2;
        }
        return 0;
    }
    default:
        return 0;
    }
}

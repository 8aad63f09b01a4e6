// The optimiser's conversions: SCONVs that change nothing are dropped, variables and constants
// are narrowed in place, two conversions in a row become one where the value cannot differ,
// and an assignment operator's left conversion moves to its right operand.
#include "err.h"
#include "fold.h"
#include "optim.h"
#include "options.h"
#include "regs.h"
#include "sym.h"
#include "tr_core.h"

namespace {
bool is_dyadic(const ND1 *p) { return pcc_dope[p->op] & DOPE_DYADIC; }

// The operand of SCONV P stands for it, with P's type.
ND1 *retype_operand(ND1 *p)
{
    ND1 *o = p->left;
    if (o->op == ICON && o->sym == 0)
        o->value = tr_truncate(o->value, p->type);
    o->type = p->type;
    p->op = FREE;
    return o;
}

// A pointer against an integral type counts as int.
Type as_integral(Type t, Type other) { return ty_isptr(t) && ty_isintegral(other) ? TY_INT : t; }

// The place of NAME O read as the narrower type T, when the storage module has one.
ND1 *narrow_name(ND1 *p)
{
    ND1 *o = p->left;
    int region = NAME;
    if (o->sym > 0) {
        const Symbol &e = sy_entry(o->sym);
        if ((e.flags & SY_REGISTER) && e.reg != -1)
            return p;
        switch (e.sclass) {
        case SC_AUTO: region = AUTO; break;
        case SC_PARAM: region = PARAM; break;
        case SC_EXTERN: case SC_STATIC: region = NAME; break;
        default: ac_cerror("strange NAME in op_conv()");
        }
    }
    int offset = off_conv(region, static_cast<int>(o->value), o->type, p->type);
    if (offset == off_error(region))
        return p;
    o->value = offset;
    return retype_operand(p);
}

bool is_unsigned(Type t) { return ty_isunsigned(t) != 0; }

// Whether S, of higher rank than I, holds every value of I: a floating type every floating
// value, an integer type every integer unless a signed one becomes unsigned. An integer made
// floating may lose digits, a floating value made integer its fraction.
bool holds_every_value(Type s, Type i)
{
    if (ty_isfloat(s) || ty_isfloat(i))
        return ty_isfloat(s) && ty_isfloat(i);
    return !is_unsigned(s) || is_unsigned(i);
}

// T (S (I)) as T (I) where the middle conversion cannot change the value: S holds every value
// of I, or all three are integers and T keeps no more bits than S (two cuts are one).
ND1 *double_conversion(ND1 *p)
{
    ND1 *middle = p->left, *inner = middle->left;
    Type t = p->type, s = middle->type, i = inner->type;
    if (!ty_isarith(t) || !ty_isarith(s) || !ty_isarith(i))
        return p;
    if (op_tysize(s) <= op_tysize(i))
        return p;
    bool integers = !ty_isfloat(t) && !ty_isfloat(s) && !ty_isfloat(i);
    bool wider = op_tysize(t) > op_tysize(s);
    if (!holds_every_value(s, i) && !(integers && !wider))
        return p;
    // A widening after a change of signedness stays as written.
    if (wider && is_unsigned(i) != is_unsigned(s))
        return p;
    p->left = inner;
    middle->op = FREE;
    p->flags &= ~NF_OPTIMISED;
    return op_walk(p);
}
}

unsigned op_tysize(Type t)
{
    switch (ty_kind(ty_plain(t))) {
    case TY_CHAR: case TY_UCHAR: case TY_SCHAR: case TY_SHORT: case TY_USHORT: case TY_SSHORT:
    case TY_INT: case TY_UINT: case TY_SINT: case TY_AINT: case TY_AUINT: case TY_LONG:
    case TY_ULONG: case TY_SLONG: case TY_LLONG: case TY_ULLONG: case TY_SLLONG: case TY_ENUM:
    case TY_PTR:
        return static_cast<unsigned>(ty_size(t));
    case TY_FLOAT: return static_cast<unsigned>(ty_size(TY_LONG)) + 1;
    case TY_DOUBLE: return static_cast<unsigned>(ty_size(TY_LONG)) + 2;
    case TY_LDOUBLE: return static_cast<unsigned>(ty_size(TY_LONG)) + 3;
    default: ac_cerror("op_tysize:  bad type");
    }
}

ND1 *op_sconv(ND1 *p)
{
    ND1 *o = p->left;
    if (p->type == o->type)
        return retype_operand(p);
    Type t = as_integral(p->type, o->type), s = as_integral(o->type, p->type);
    bool pointer = t != p->type || s != o->type;
    bool integral = (ty_isintegral(t) && ty_isintegral(s)) || (ty_isptr(t) && ty_isptr(s));
    if (integral) {
        bool equal = ty_size(t) == ty_size(s);
        bool narrower_constant = ty_size(t) < ty_size(s) && o->op == ICON && o->sym == 0;
        bool same_sign = pointer || ty_isptr(t) || (ty_isunsigned(t) != 0) == (ty_isunsigned(s) != 0);
        if ((equal || narrower_constant) && same_sign && o->op != CONV && o->op != FLD && !is_dyadic(o))
            return retype_operand(p);
    }
    if (ty_isptr(o->type) || ty_isary(o->type))
        return p;
    if (o->op == NAME) {
        if (ir_one_pass && ty_isintegral(p->type) && ty_isintegral(o->type) &&
            op_tysize(p->type) <= op_tysize(o->type) && (ty_isunsigned(p->type) != 0) == (ty_isunsigned(o->type) != 0))
            return narrow_name(p);
        return p;
    }
    if (o->op == ICON || o->op == FCON)
        return op_conv(p);
    if (o->op == CONV)
        return double_conversion(p);
    return p;
}

ND1 *op_asg_sconv(ND1 *p)
{
    ND1 *c = p->left;
    if (!(pcc_dope[p->op] & DOPE_ASGOP) || c->op != CONV)
        return p;
    ND1 *o = c->left;
    if (!ty_isarith(c->type) || ty_isfloat(c->type) || !ty_isarith(o->type) || op_tysize(c->type) < op_tysize(o->type))
        return p;
    bool moves = p->op == ASG_PLUS || p->op == ASG_MINUS || p->op == ASG_MUL ||
                 ((p->op == ASG_AND || p->op == ASG_OR || p->op == ASG_ER) && !ty_isfloat(o->type));
    if (!moves)
        return p;
    p->left = o;
    c->left = p->right;
    c->type = p->type;
    c->flags &= ~NF_OPTIMISED;
    ND1 *r = op_walk(c);
    if (r->op == ICON)
        r->flags &= ~NF_VOLATILE;
    p->right = r;
    return p;
}

// Conversions inserted into expression trees: promotions, balancing, assignment, argument and
// cast conversions, and the checks of meanings that changed between K&R C and ANSI C.
#include <cstdio>

#include "cpass_msgs.h"
#include "err.h"
#include "errarg.h"
#include "options.h"
#include "sym.h"
#include "tree_build.h"

int tr_argno = 0;

namespace {
bool kr_rules() { return version & 1; }

const unsigned carried = NF_INHERITED;

// The known-non-negative test of the semantic-change check.
bool non_negative(const ND1 *value)
{
    const ND1 *p = value->op == CONV ? value->left : value;
    if ((p->op == AND || p->op == OR || p->op == ER) && p->left->op == CONV && p->right->op == CONV &&
        p->left->type == p->right->type)
        p = p->left->left;
    // a call counts with its function's declared return type
    Type t = p->op == CALL || p->op == UCALL ? ty_word(ty_target(p->left->type), tw::ret) : p->type;
    Type k = ty_kind(t);
    if (p->op == ICON && p->sym == 0 && p->value >= 0)
        return true;
    if (k == TY_UCHAR || k == TY_USHORT)
        return true;
    if (k == TY_INT && (pcc_dope[p->op] & DOPE_LOGICAL))
        return true;
    if ((p->op == DOT || p->op == STREF) && (p->flags & NF_BITFIELD)) {
        if (k == TY_CHAR || k == TY_SHORT || k == TY_INT || k == TY_ENUM)
            return true;
        if ((k == TY_UCHAR || k == TY_USHORT || k == TY_UINT) && (p->flags & (NF_UPROMOTED | NF_CONSTTYPE)))
            return true;
    }
    return !char_is_signed && value->op == CONV && ty_kind(value->left->type) == TY_CHAR;
}

bool flagged(const ND1 *p) { return p && (p->flags & (NF_UPROMOTED | NF_CONSTTYPE)); }

ND1 *sconv(ND1 *p, Type t) { return tr_generic(CONV, p, t); }

// The type an enumeration constant counts with: its declared enum type.
Type enum_type_of(const ND1 *p)
{
    if (p->op == NAME && p->sym && sy_entry(p->sym).sclass == SC_ENUMCONST)
        return sy_entry(p->sym).type;
    return p->type;
}

[[noreturn]] void bad_mode() { ac_cerror("illegal argument to tr_conv()"); }

void report(bool error, const Conv_msg &msg, Type target, Type source)
{
    std::string to = ty_print_s(target), from = ty_print_s(source);
    if (error)
        uerrmsg(msg.number, msg.format.c_str(), to.c_str(), from.c_str());
    else
        werrmsg(msg.number, msg.format.c_str(), to.c_str(), from.c_str());
}

ND1 *retype(ND1 *p, Type t)
{
    p->type = t;
    return p;
}

// The width of the bit-field whose value P (flagged NF_BITFIELD) is: the field's node is found
// through the stored-to operand of =, op=, ++ and --, and the value of ",OP".
unsigned field_width(const ND1 *p)
{
    const ND1 *m = p;
    while (m && m->op != DOT && m->op != STREF)
        m = m->op == COMOP ? m->right : m->left;
    if (!m)
        ac_cerror("tr_promote(): ND1NIL in tree walk");
    const Symbol &f = sy_entry(m->right->sym);
    if (!(f.flags & SY_BITFIELD))
        ac_cerror("SY_FLDUPACK():  not a field");
    return static_cast<unsigned>(f.value) & ((1u << sy_wshift) - 1);
}

// The unsigned type of a plain char, short, int, long or enum bit-field of kind K.
Type plain_unsigned(Type k)
{
    switch (k) {
    case TY_CHAR:
        return TY_UCHAR;
    case TY_SHORT:
        return TY_USHORT;
    case TY_LONG:
        return TY_ULONG;
    default:
        return TY_UINT;
    }
}

bool full_plain_field(const ND1 *p)
{
    Type k = ty_kind(p->type);
    return (p->flags & NF_BITFIELD) && (k == TY_CHAR || k == TY_SHORT || k == TY_INT || k == TY_LONG || k == TY_ENUM) &&
           field_width(p) == ty_size(p->type);
}

// A plain field as wide as its type is unsigned: converted to a wider or a floating type T, its
// value is taken as its unsigned type's first.
ND1 *plain_field_unsigned(ND1 *p, Type t)
{
    if (!full_plain_field(p) || (!ty_isfloat(t) && !(ty_isintegral(t) && ty_size(t) > ty_size(p->type))))
        return p;
    return sconv(p, plain_unsigned(ty_kind(p->type)));
}
}

Type tr_value_type(const ND1 *p) { return full_plain_field(p) ? plain_unsigned(ty_kind(p->type)) : p->type; }

ND1 *tr_generic(int op, ND1 *operand, Type t)
{
    ND1 *p = tr_newnode(op);
    p->left = operand;
    p->type = t;
    p->flags = operand->flags & carried;
    if (op == CONV) {
        if (flagged(operand))
            p->flags = (p->flags & ~(NF_UPROMOTED | NF_CONSTTYPE)) | tr_semchk(CONV, operand, p);
        if (operand->flags & NF_VOLATILE)
            p->flags |= NF_VOLATILE;
    } else if (op == STAR && (ty_word(t) & TQ_VOLATILE)) {
        p->flags |= NF_VOLATILE;
    }
    return p;
}

ND1 *tr_contotptr(ND1 *p)
{
    Type t = p->type;
    if (!ty_isary(t) && !ty_isfunc(t))
        return p;
    if (p->op == DOT && !(p->flags & NF_NOTLVALUE) && tr_lvalue(p->left) == 0)
        ac_cerror("tr_contotptr():  . not lvalue");
    if (p->op == NAME && p->sym) {
        Symbol &e = sy_entry(p->sym);
        if (e.flags & SY_REGISTER) {
            ac_werr(E_CANT_TAKE_ADDRESS_OF_REGISTER, 0, err_arg_get_sym(p->sym));
            e.flags |= SY_ADDRTAKEN;
        }
    }
    Type pt = ty_mkptrto(ty_isary(t) ? ty_target(t) : t);
    ND1 *n = tr_newnode(UNARY_AND);
    n->left = p;
    n->type = pt;
    n->flags = p->flags & carried;
    return n;
}

ND1 *tr_promote(ND1 *p)
{
    Type k = ty_kind(p->type);
    if (!(p->flags & NF_BITFIELD)) {
        switch (k) {
        case TY_CHAR:
        case TY_SCHAR:
        case TY_SHORT:
        case TY_SSHORT:
            return sconv(p, TY_INT);
        case TY_UCHAR:
        case TY_USHORT:
            p->flags |= NF_UPROMOTED;
            return sconv(p, kr_rules() ? TY_UINT : TY_INT);
        case TY_FLOAT:
            return kr_rules() && !fsingleflag ? sconv(p, TY_DOUBLE) : p;
        default:
            return p;
        }
    }
    unsigned width = field_width(p);
    switch (k) {
    case TY_CHAR:
    case TY_SHORT:
        // a plain field as wide as its type holds its unsigned type's values
        if (width == ty_size(p->type))
            return tr_promote(sconv(p, plain_unsigned(k)));
        return sconv(p, TY_INT);
    case TY_SCHAR:
    case TY_SSHORT:
        return sconv(p, TY_INT);
    case TY_UCHAR:
    case TY_USHORT:
    case TY_UINT:
        if (width < 32) {
            if (!(p->flags & NF_CAST))
                p->flags |= NF_UPROMOTED;
            if (!kr_rules())
                return sconv(p, TY_INT);
            return k == TY_UINT ? p : sconv(p, TY_UINT);
        }
        return p;
    case TY_INT:
    case TY_LONG:
    case TY_ENUM:
        if (width == ty_size(p->type))
            return sconv(p, plain_unsigned(k));
        return p;
    default:
        return p;
    }
}

namespace {
// The common kind of the usual arithmetic conversions; TY_NONE when nothing changes. Long and
// signed long are one C type.
Type common_kind(Type a, Type b)
{
    auto either = [&](Type k) { return a == k || b == k; };
    auto is_long = [](Type k) { return k == TY_LONG || k == TY_SLONG; };
    for (Type k : {TY_LDOUBLE, TY_DOUBLE, TY_FLOAT, TY_ULLONG, TY_LLONG, TY_ULONG})
        if (either(k))
            return k;
    if ((is_long(a) && b == TY_UINT) || (is_long(b) && a == TY_UINT))
        return TY_ULONG;
    for (Type k : {TY_LONG, TY_SLONG, TY_UINT})
        if (either(k))
            return k;
    return TY_NONE;
}
}

void tr_balance(ND1 **left, ND1 **right)
{
    Type a = ty_kind((*left)->type), b = ty_kind((*right)->type);
    Type c = common_kind(a, b);
    if (c == TY_NONE)
        return;
    if (a != c)
        *left = sconv(*left, c);
    if (b != c)
        *right = sconv(*right, c);
}

unsigned tr_semchk(int op, ND1 *left, ND1 *right)
{
    const ND1 *culprit = nullptr;
    bool shift = op == LS || op == RS || op == ASG_LS || op == ASG_RS;
    if (op == CONV) {
        if (ty_isfloat(right->type) && !non_negative(left))
            culprit = left;
    } else if (shift) {
        if (!flagged(left))
            return 0;
        if ((left->flags & NF_CONSTTYPE) && (right->flags & NF_UPROMOTED))
            return 0;
        right->flags &= ~NF_CONSTTYPE;
        if ((op == RS || op == ASG_RS) && !non_negative(left))
            culprit = left;
    } else {
        // Either operand may be one whose value changes meaning: a flagged one first (a constant
        // typed anew), then one that meets a flagged operand (a signed value made unsigned). An
        // unsigned operand at least as wide as the other is unsigned under both rules.
        auto unsigned_anyway = [](const ND1 *p, const ND1 *other) {
            Type k = ty_kind(p->type);
            return !flagged(p) && ((k == TY_UINT && ty_size(other->type) <= ty_size(p->type)) || k == TY_ULONG);
        };
        for (bool first : {true, false})
            for (const ND1 *p : {left, right})
                if (!culprit && flagged(p) == first && !non_negative(p) &&
                    !unsigned_anyway(p, p == left ? right : left))
                    culprit = p;
    }
    if (culprit && transition_flag) {
        const char *name = opst[op];
        if (culprit->flags & NF_CONSTTYPE)
            ac_werr(E_ANSI_CONST_UNSIGNED_OP, 0, name);
        else
            ac_werr(E_SEMANTICS_OF_OP_CHG_IN_ANSI_C, 0, name);
        return 0;
    }
    return ((left ? left->flags : 0) | (op == CONV ? 0 : right->flags)) & (NF_UPROMOTED | NF_CONSTTYPE);
}

bool tr_isnullptr(ND1 **slot)
{
    auto is_null = [](const ND1 *p) {
        if (p->op == ICON && p->sym == 0 && p->value == 0 && ty_isintegral(p->type))
            return true;
        if (p->op == NAME && p->sym && sy_entry(p->sym).sclass == SC_ENUMCONST && sy_entry(p->sym).value == 0)
            return true;
        return p->op == CONV && p->type == ty_voidstar && p->left->op == ICON && p->left->sym == 0 &&
               p->left->value == 0 && ty_isintegral(p->left->type);
    };
    ND1 *p = *slot;
    if (is_null(p))
        return true;
    ND1 *copy = op_optim(tr_copy(p));
    if (is_null(copy)) {
        ND1 *old = t1alloc();
        *old = *p;
        t1free(old);
        *p = *copy;
        copy->op = FREE;
        return true;
    }
    t1free(copy);
    return false;
}

void tr_enumchk(ND1 *source, Type t, int op)
{
    Type st = enum_type_of(source);
    bool mismatch = (ty_word(st) & TF_ENUM) ? !ty_eqtype(ty_plain(st), ty_plain(t))
                                             : !ty_isarith(st) && !ty_eqtype(ty_plain(st), ty_plain(t));
    if (!mismatch)
        return;
    if (op < 0)
        ac_werr(E_ENUM_TYPE_MISMATCH_ARG, 0, tr_argno + 1);
    else
        ac_werr(E_ENUM_TYPE_MISMATCH_OP, 0, opst[op]);
}

ND1 *tr_conv(ND1 *p, Type t, const Conv_msg &msg, int mode)
{
    p = plain_field_unsigned(tr_contotptr(p), ty_plain(t));
    Type s = ty_plain(p->type), to = ty_plain(t);
    if (mode == CONV_CAST) {
        if (ty_isvoid(to))
            return sconv(p, t);
        if (ty_isvoid(s)) {
            ac_uerr(E_BAD_CAST_OF_VOID_EXP, 0);
            return sconv(p, t);
        }
        bool scalar_pair = ty_isscalar(s) && ty_isscalar(to) &&
                           ((ty_isarith(s) && ty_isarith(to)) || (ty_isptr(s) && (ty_isptr(to) || ty_isintegral(to))) ||
                            (ty_isintegral(s) && ty_isptr(to)) || ty_eqtype(s, to) ||
                            (ty_isptr(to) && ty_isvoid(ty_plain(ty_target(to)))));
        if (scalar_pair)
            return sconv(p, t);
        report(true, msg, t, p->type);
        return retype(p, t);
    }
    if (mode != CONV_ASSIGN && mode != CONV_ARG)
        bad_mode();
    if (ty_eqtype(s, to))
        return p;
    // a structure or void value converts to no enum: that is the mismatch error below
    if ((ty_word(to) & TF_ENUM) && ty_isscalar(s)) {
        tr_enumchk(p, t, mode == CONV_ARG ? -1 : ASSIGN);
        return sconv(p, t);
    }
    if (ty_isarith(s) && ty_isarith(to))
        return sconv(p, t);
    // (void *)0 is a null pointer constant too: a function pointer takes it silently.
    bool void_to_function = s == ty_voidstar && ty_isptr(to) && ty_isfunc(ty_target(to));
    if (ty_isptr(to) && (!ty_isptr(s) || void_to_function) && tr_isnullptr(&p))
        return sconv(p, t);
    if (ty_isptr(s) && ty_isptr(to)) {
        if (!tr_ptr_assignable(to, s))
            report(false, msg, t, p->type);
        return sconv(p, t);
    }
    if ((ty_isptr(s) && ty_isintegral(to)) || (ty_isintegral(s) && ty_isptr(to))) {
        if (mode == CONV_ARG)
            ac_werr(E_BAD_PTR_INT_COMB_ARG, 0, tr_argno + 1);
        else
            ac_werr(E_BAD_PTR_INT_COMBINATION, 0, "=");
        return sconv(p, t);
    }
    report(true, msg, t, p->type);
    return retype(p, t);
}

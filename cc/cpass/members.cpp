// Members, identifier checks, calls, returns and the va_arg step.
#include <cstdio>
#include <cstring>
#include <string>

#include "allo.h"
#include "cb_enter.h"
#include "cb_expr.h"
#include "cpass_msgs.h"
#include "decl.h"
#include "err.h"
#include "errarg.h"
#include "i18n.h"
#include "options.h"
#include "sym.h"
#include "tree_build.h"

namespace {
bool volatile_type(Type t) { return ty_word(t) & TQ_VOLATILE; }

// The member's extent in bits: offset plus width or size.
std::uint64_t member_end(const Symbol &m)
{
    // For a bit-field, value packs two numbers, one from bit sy_wshift up and one in the bits
    // below it. Their sum is the end of the field, so parts of 3 and 5 give 8.
    if (m.flags & SY_BITFIELD) {
        unsigned v = static_cast<unsigned>(m.value);
        return (v >> sy_wshift) + (v & ((1u << sy_wshift) - 1));
    }
    // An ordinary member keeps its bit offset in value. Functions and void contribute no extent,
    // so their size is never asked for.
    return static_cast<std::uint64_t>(m.value) + (ty_isfunc(m.type) || ty_isvoid(m.type) ? 0 : ty_size(m.type));
}

// Tells whether the left side of a "." is a computed value and not an object. A DOT passes on the
// mark that tr_member gave it, so in f().a.b the call makes f().a a non-lvalue and that in turn
// marks .b.
bool not_lvalue_source(const ND1 *p)
{
    switch (p->op) {
    case QUEST: case ASSIGN: case COMOP: case CALL: case UCALL:
        return true;
    case DOT:
        return p->flags & NF_NOTLVALUE;
    default:
        return false;
    }
}

// Size 0 counts as unknown only for types that carry TF_SUE. Both argument() and the result check
// in tr_call depend on this.
bool unknown_size(Type t) { return (ty_word(t) & TF_SUE) && ty_size(t) == 0; }

struct Callee {
    Type func;
    int nparams;  // -1 unknown
    bool proto;
    int sym;
};

// Argument groups of the remembered-type check: kinds that pass for one another.
int argument_group(Type t)
{
    if (ty_isptr(t))
        return 4;
    switch (ty_kind(t)) {
    case TY_INT: case TY_UINT: case TY_SINT: case TY_ENUM:
        return 1;
    case TY_LONG: case TY_ULONG: case TY_SLONG:
        return 2;
    case TY_LLONG: case TY_ULLONG: case TY_SLLONG:
        return 3;
    // 0 means no group, and matches_remembered then leaves the decision to ty_eqtype.
    default:
        return 0;
    }
}

// Compares a promoted argument with the parameter type remembered from an unprototyped function.
// TY_INT against TY_UINT passes because both are in group 1, while TY_INT against TY_LONG (1 and
// 2) passes only if ty_eqtype says so.
bool matches_remembered(Type remembered, Type arg)
{
    Type r = ty_plain(remembered), a = ty_plain(arg);
    int g = argument_group(r);
    if (g == 4)
        return argument_group(a) == 4 && tr_ptr_assignable(r, a);
    // Group 0 must not match itself, or two unrelated ungrouped types would pass for one another.
    return (g && g == argument_group(a)) || ty_eqtype(r, a) > 0;
}

// Converts the argument at zero-based position tr_argno and wraps it in an ARG node. After an
// error it comes back without the wrapper, but arguments() still counts it.
ND1 *argument(ND1 *a, const Callee &c)
{
    a = tr_contotptr(a);
    if (ty_isvoid(a->type)) {
        ac_uerr(E_VOID_EXP_MAY_NOT_BE_ARGS, 0, tr_argno + 1);
        return a;
    }
    if (unknown_size(a->type)) {
        ac_uerr(E_ARG_CANT_BE_UNKNOWN_SIZE, 0, tr_argno + 1);
        return a;
    }
    // Only parameters the prototype lists get a conversion to their type. Arguments beyond them,
    // and those of unprototyped functions, take the default promotions: float becomes double and
    // the rest go through tr_promote.
    if (c.proto && tr_argno < c.nparams) {
        // The message text is built before the conversion because tr_conv takes it ready-made,
        // with the argument number counted from one and the place where the callee's symbol was
        // declared.
        const char *file = c.sym ? sy_entry(c.sym).file : get_msg(UNKNOWN_FUNCTION);
        int line = c.sym ? sy_entry(c.sym).line : 0;
        char format[1024];
        std::snprintf(format, sizeof format, get_msg(E_ARG_INCOMPATIBLE_WITH_ARG), tr_argno + 1, file ? file : "", line);
        a = tr_conv(a, ty_proprm(c.func, tr_argno), {E_ARG_INCOMPATIBLE_WITH_ARG, format}, CONV_ARG);
    } else if (ty_kind(a->type) == TY_FLOAT) {
        a = tr_generic(CONV, a, TY_DOUBLE);
    } else {
        a = tr_promote(a);
    }
    // This runs after promotion, so the promoted type is what is compared. An nparams of -1 is
    // never above tr_argno, which skips the check when nothing is remembered.
    if (!c.proto && verbose && c.nparams > tr_argno && !matches_remembered(ty_proprm(c.func, tr_argno), a->type))
        ac_werr(E_ARG_NOT_MATCH_REMEMBERED_TYPE, 0, tr_argno + 1);
    ND1 *arg = tr_generic(ARG, a, a->type);
    // For a prototype f(int, ...) called as f(1, 2), the first argument gets NF_PROTOARG and the
    // second NF_VARARG.
    if (ir_fparam && c.proto)
        arg->flags |= tr_argno < c.nparams ? NF_PROTOARG : NF_VARARG;
    return arg;
}

// The "," list, left operand first; returns the converted list and counts the arguments.
ND1 *arguments(ND1 *list, const Callee &c)
{
    // The list leans left: a, b, c is CM(CM(a, b), c). Visiting the left side first therefore
    // numbers the arguments 0, 1, 2 in source order.
    if (list->op == CM) {
        list->left = arguments(list->left, c);
        list->right = arguments(list->right, c);
        list->flags |= (list->left->flags | list->right->flags) & NF_SIDEEFFECT;
        return list;
    }
    ND1 *a = argument(list, c);
    // The counter moves on only after argument() has used it as the position. When the recursion
    // ends it holds the number of arguments, which tr_call compares with the parameter count.
    ++tr_argno;
    return a;
}
}

// Finds the symbol of a member name in up to three steps: among the members of the object's own
// structure, then by name alone, then through an entry that is diagnosed. A NAME node comes back
// in every case, so tr_member has a symbol to work with even after an error.
ND1 *tr_su_mbr(int op, ND1 *object, const char *member, int cbline)
{
    Type t = object->type;
    // Only STREF looks through a pointer or array. With a DOT the pointer type stays, so su is
    // false and the member is sought by name alone.
    if (op == STREF && (ty_isptr(t) || ty_isary(t)))
        t = ty_target(t);
    bool su = ty_issu(t);
    int m = su && ty_base(t) >= TY_NBASE ? ty_suembr(t, member) : 0;
    if (!m) {
        m = sy_lookup(member, SY_MEMBER, 0);
        if (m && su) {
            // A member found outside this structure is still used; version decides whether that is
            // an error or a warning.
            if (version == 2 || version == 6)
                ac_uerr(E_IMPROPER_MEMBER_USE, 0, member);
            else
                ac_werr(E_IMPROPER_MEMBER_USE, 0, member);
        }
    }
    if (!m) {
        m = sy_lookup(member, SY_MEMBER, 1);
        Symbol &e = sy_entry(m);
        // An entry that is not yet visible is a name nobody declared. It becomes a visible int
        // member at offset 0, so the expression gets a type and this branch is not taken again
        // while the entry stays visible.
        if (!(e.flags & SY_VISIBLE)) {
            ac_uerr(E_UNDEFINED_STRUCT_UNION_MEMBER, 0, member);
            e.flags |= SY_VISIBLE;
            e.sclass = SC_STRMBR;
            e.type = TY_INT;
            e.value = 0;
        } else if (su) {
            ac_uerr(E_IMPROPER_MEMBER_USE, 0, member);
        } else {
            ac_uerr(op == STREF ? E_NON_UNIQUE_REQRS_S_U_PTR : E_NON_UNIQUE_REQRS_S_U_OBJ, 0, member);
        }
    }
    ND1 *p = tr_newnode(NAME);
    p->sym = m;
    p->type = sy_entry(m).type;
    // Volatility of either the member or its container makes the access volatile.
    if (volatile_type(p->type) || volatile_type(t))
        p->flags |= NF_VOLATILE;
    if (cb_flag)
        p->cbline = cbline;
    return p;
}

// Builds the "." or "->" node from an object and the member node of tr_su_mbr. Type errors are
// reported here, but a node is built regardless.
ND1 *tr_member(int op, ND1 *object, ND1 *member)
{
    const Symbol &m = sy_entry(member->sym);
    Type container;
    if (op == DOT) {
        container = object->type;
        if (!ty_issu(container)) {
            bool enum_name = object->op == NAME && ((ty_word(object->type) & TF_ENUM) ||
                                                    (object->sym && sy_entry(object->sym).sclass == SC_ENUMCONST));
            // These left operands are plain errors. Any other non-structure draws a warning and is
            // accepted if the member lies within the object.
            if (ty_isary(container) || ty_isfunc(container) || object->op == CALL || object->op == UCALL ||
                enum_name || ty_isptr(container)) {
                ac_uerr(E_DOT_L_OPERAND_NOT_STRUCT_U, 0);
            } else {
                ac_werr(E_DOT_L_OPERAND_NOT_STRUCT_U, 0);
                std::uint64_t size = ty_isvoid(container) ? 0 : ty_size(container);
                // Both sides are in bits: on a 32-bit object a 32-bit member at offset 0 ends at
                // 32 and is accepted, while one at offset 32 ends at 64 and is an error.
                if (member_end(m) > size)
                    ac_uerr(E_CANT_ACCESS_MBR_NON_STRUCT_U, 0);
            }
        }
    } else {
        object = tr_contotptr(object);
        if (ty_isptr(object->type)) {
            container = ty_target(object->type);
            if (!ty_issu(container)) {
                if (ty_isvoid(container))
                    ac_uerr(E_LEFT_MUST_BE_PTR_TO_STRUCT_U, 0);
                else
                    ac_werr(E_LEFT_MUST_BE_PTR_TO_STRUCT_U, 0);
            }
        } else {
            ac_uerr(E_LEFT_MUST_BE_PTR_TO_STRUCT_U, 0);
            container = object->type;
            // After the error the operand is given a pointer type, so the "->" node still has a
            // pointer on its left.
            object->type = ty_mkptrto(object->type);
        }
    }
    Type q = ty_word(container) & TQ_MASK;
    ND1 *p = tr_newnode(op);
    p->left = object;
    p->right = member;
    // Qualifiers of the container pass to the member and join its own: an int member of a volatile
    // structure is a volatile int. The member's own type node is left unchanged.
    p->type = q ? ty_mkqual(member->type, q | (ty_word(member->type) & TQ_MASK)) : member->type;
    p->flags = (member->flags | object->flags) & NF_VOLATILE;
    p->flags |= object->flags & NF_SIDEEFFECT;
    if (m.flags & SY_BITFIELD)
        p->flags |= NF_BITFIELD;
    // This applies to DOT alone, since "->" names an object in memory however its pointer was
    // computed.
    if (op == DOT && not_lvalue_source(object))
        p->flags |= NF_NOTLVALUE;
    return p;
}

// Settles what symbol a name refers to when it is used, declaring it on the spot if nothing
// visible exists. The returned node may carry a different symbol from before, so callers must read
// p->sym afterwards.
ND1 *tr_chkname(ND1 *p, bool call)
{
    if (p->op != NAME || !p->sym)
        return p;
    int s = p->sym;
    const Symbol &e = sy_entry(s);
    if ((e.flags & SY_VISIBLE) && e.sclass != SC_NONE) {
        // The declaration belongs to a scope that has ended. The use is moved to a fresh visible
        // copy without SY_KEPT. The warning is dropped for a call to a function equal to ty_frint
        // without a prototype, as that is just what an implicit declaration would give.
        if (e.flags & SY_KEPT) {
            Type t = e.type;
            bool quiet = call && ty_isfunc(t) && ty_eqtype(t, ty_frint) > 0 && !ty_hasproto(t) && !ty_hashidden(t);
            if (!quiet)
                ac_werr(E_USING_OUT_OF_SCOPE_DECL, 0, err_arg_get_sym(s));
            int copy = sy_hide(s);
            Symbol &c = sy_entry(copy);
            c.flags = (c.flags & ~SY_KEPT) | SY_VISIBLE;
            p->sym = copy;
        }
        if (call)
            cb_call_edge(p);
        return p;
    }
    const char *name = e.name;
    Type t;
    // An undeclared name that is called becomes an external function of type ty_frint. Any other
    // use is an error, and an automatic int is declared so that the expression still has a type.
    if (call) {
        if (verbose)
            ac_werr(E_IMPLICIT_DECL_FUNC_RETURN_INT, 0, err_arg_get_sym(s));
        t = ty_frint;
        if (cb_flag)
            p->flags |= NF_IMPLICIT;
    } else {
        ac_uerr(E_UNDEFINED_SYMBOL, 0, err_arg_get_sym(s));
        t = TY_INT;
    }
    sy_entry(s).type = t;  // the undeclared entry stays invisible; its scope still ends
    p->sym = dcl_defid(name, t, DN_DECL, call ? SC_EXTERN : SC_AUTO);
    p->type = sy_entry(p->sym).type;
    sy_entry(p->sym).flags |= SY_REFERENCED;
    if (call)
        cb_call_edge(p);
    return p;
}

namespace {
// With -xintrinsic and -O2 or more, fabs of one float or double argument becomes the intrinsic
// of that precision: the callee takes the prototyped type.
void intrinsic_fabs(ND1 *callee, const ND1 *args)
{
    // A CM node at the top means more than one argument, which rules the intrinsic out. For UCALL,
    // tr_call passes null and nothing happens either.
    if (!intrinsic_flag || optimization_level < 2 || callee->op != NAME || !callee->sym || !args ||
        args->op == CM || std::strcmp(sy_entry(callee->sym).name, "fabs") != 0)
        return;
    Type k = ty_kind(args->type);
    if (k != TY_FLOAT && k != TY_DOUBLE)
        return;
    // For a float argument the new type is float(float), so argument() converts to float and does
    // not promote to double.
    Type f = ty_mkfunc(k);
    ty_mkparm(f, k, 0);
    callee->type = f;
    callee->flags |= k == TY_FLOAT ? NF_FABSF : NF_FABS;
}
}

namespace {
// A call of F whose value is returned promoted (a char or short result comes back as an int)
// has the declared type: the caller narrows the register itself, as other compilers' callers
// do, so a callee that leaves the upper bits unextended is read right, and sizeof gives the
// declared size.
ND1 *as_declared(ND1 *call, Type f)
{
    Type declared = ty_plain(ty_word(f, tw::ret));
    // A short result that the call node types as int differs in size and gets a conversion back to
    // short. Equal sizes and non-arithmetic results leave the call as it is.
    if (!ty_isarith(declared) || ty_size(declared) == ty_size(call->type))
        return call;
    return tr_generic(CONV, call, declared);
}
}

ND1 *tr_call(int op, ND1 *callee, ND1 *args)
{
    // This has to come before the callee's address is formed, because the pointer type below is
    // made from the callee's type as it stands then.
    intrinsic_fabs(callee, op == CALL ? args : nullptr);
    // A function designator is turned into its address, so calls by name and calls through a
    // pointer have the same shape from here on.
    if (!ty_isptr(callee->type)) {
        ND1 *a = tr_newnode(UNARY_AND);
        a->left = callee;
        a->type = ty_mkptrto(callee->type);
        a->flags = callee->flags & NF_INHERITED;
        callee = a;
    }
    Type f = ty_target(callee->type);
    if (!ty_isfunc(f)) {
        ac_uerr(E_FUNC_DESIGNATOR_NOT_FUNC_TYPE, 0);
        // The argument tree will not be attached to anything, so it is freed; the caller gets the
        // callee back and not a call node.
        t1free(args);
        return callee;
    }
    const ND1 *named = callee->op == UNARY_AND && callee->left->op == NAME ? callee->left : nullptr;
    Callee c{f, ty_nparam(f), ty_hasproto(f) != 0, named ? named->sym : 0};
    ND1 *p = tr_newnode(op);
    p->left = callee;
    // The counter is shared by the whole argument pass and must start at 0 for each call.
    tr_argno = 0;
    if (op == CALL && args)
        p->right = arguments(args, c);
    int count = tr_argno;
    // An nparams of -1 skips the check. A prototype f(int, ...) accepts one argument or more but
    // not none; without a prototype a wrong count is only a warning, and only under verbose.
    if (c.nparams >= 0 && count != c.nparams) {
        if (c.proto) {
            if (!(ty_isvararg(f) && count >= c.nparams))
                ac_uerr(count == 1 ? E_PROTOTYPE_MISMATCH_ARG : E_PROTOTYPE_MISMATCH_ARGS, 0, count, c.nparams);
        } else if (verbose) {
            ac_werr(count == 1 ? E_ARG_MISMATCH : E_ARGS_MISMATCH, 0, count, c.nparams);
        }
    }
    Type r = ty_erettype(f);
    // #pragma int_to_unsigned: the call is unsigned int under -Xa and -Xc and keeps its old int
    // type under -Xt and -Xs; either way its value is marked as one whose meaning changed.
    bool int_to_unsigned = c.sym && (sy_entry(c.sym).flags & SY_INT_TO_UNSIGNED);
    if (int_to_unsigned)
        r = (version & 1) ? TY_INT : TY_UINT;  // -Xt and -Xs are the odd versions
    p->type = r;
    if (int_to_unsigned || (ty_isunsigned(r) && (ty_kind(r) == TY_UCHAR || ty_kind(r) == TY_USHORT)))
        p->flags |= NF_UPROMOTED;
    if (unknown_size(r))
        ac_uerr(E_CANT_RETURN_INCOMPLETE_TYPE, 0);
    p->flags |= NF_SIDEEFFECT;
    p->extra = al_g_regs();
    return int_to_unsigned ? p : as_declared(p, f);
}

// Turns the returned expression into an initialization of an RNODE that stands for the return
// value. A return without an expression passes null through.
ND1 *tr_return(ND1 *expr, Type function)
{
    if (!expr)
        return expr;
    Type declared = ty_word(function, tw::ret);
    if (ty_isvoid(declared)) {
        ac_uerr(E_VOID_CANT_RETURN_VALUE, 0);
        return expr;
    }
    Type returned = ty_plain(ty_erettype(function));
    // The value goes to the declared type first and then to the type it is returned in. With a
    // 16-bit short, returning 70000 gives 4464 and then that value as an int; without the first
    // step the int would stay 70000.
    expr = tr_conv(expr, declared, {E_RETURN_VALUE_TYPE_MISMATCH, get_msg(E_RETURN_VALUE_TYPE_MISMATCH)}, CONV_ASSIGN);
    expr = tr_conv(expr, returned, {E_SM_RETURN, get_msg(E_SM_RETURN)}, CONV_ASSIGN);
    ND1 *slot = tr_newnode(RNODE);
    slot->type = returned;
    return tr_init_build(slot, expr);
}

Va_arg_record *va_arg_alloc(ND1 *type_node, ND1 *operand)
{
    // There is a single record, overwritten by each call, so its contents must be used before the
    // next va_arg_alloc.
    static Va_arg_record record;
    record = {type_node, operand};
    return &record;
}

// Builds the tree that advances the argument pointer and yields a pointer to the argument.
// type_node must carry a pointer to the wanted type, as the step is computed from its target.
ND1 *tr_va_arg_incr(ND1 *type_node, Va_arg_record *record)
{
    ND1 *list = record->operand;
    Type p = type_node->type;
    list->type = p;
    Type k = ty_isptr(p) ? ty_kind(ty_target(p)) : TY_NONE;
    // Variable arguments arrive promoted, float as double and char or short as int, so the pointer
    // has to step and point at the promoted type.
    if (k == TY_FLOAT)
        p = ty_mkptrto(TY_DOUBLE);
    else if (k == TY_CHAR || k == TY_UCHAR || k == TY_SCHAR || k == TY_SHORT || k == TY_USHORT || k == TY_SSHORT)
        p = ty_mkptrto(TY_INT);
    type_node->type = list->type = p;
    ND1 *step = tr_newnode(INCR);
    step->left = list;
    // every argument takes a whole number of words on the stack
    std::int64_t bytes = static_cast<std::int64_t>(ty_size(ty_target(p)) / 8);
    // Sizes are in bits, hence the division by 8, and are rounded up to 4 bytes: a 6-byte
    // structure steps (6 + 3) & ~3 = 8 bytes, a 4-byte int steps 4.
    step->right = tr_icon((bytes + 3) & ~std::int64_t{3});
    step->type = p;
    step->flags = NF_SIDEEFFECT;
    ND1 *c = tr_newnode(CAST);
    c->left = type_node;
    c->right = step;
    c->type = p;
    c->flags = NF_VAARG | NF_SIDEEFFECT;
    t1free(record->type_node);
    return c;
}

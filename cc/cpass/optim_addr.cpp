// The optimiser's address forms: indirection and address-of cancel, names become address
// constants, member access becomes address arithmetic (bit-fields FLD), structure operations
// work on addresses.
#include "optim.h"

#include "err.h"
#include "sym.h"
#include "tr_core.h"
#include "tree_build.h"

namespace {
bool volatile_type(Type t) { return ty_word(t) & TQ_VOLATILE; }

// The operand of unary P stands for it, with P's type.
ND1 *drop(ND1 *p)
{
    ND1 *o = p->left;
    // In drop(drop(p)) the outermost type is handed down through both steps to the operand that
    // remains.
    o->type = p->type;
    p->op = FREE;
    return o;
}

// A bit-field member of the structure at address P->left: FLD over the unit that holds it.
ND1 *op_field(ND1 *p)
{
    const Symbol &m = sy_entry(p->right->sym);
    if (!(m.flags & SY_BITFIELD))
        ac_cerror("SY_FLDUPACK():  not a field");
    auto v = static_cast<unsigned>(m.value);
    // The member's value packs the width in its low sy_wshift bits and the bit position above
    // them.
    unsigned width = v & ((1u << sy_wshift) - 1), bit = v >> sy_wshift;
    unsigned align = ty_align(m.type);
    // The position is rounded down to the member type's alignment; an alignment of 0 gives unit 0
    // and avoids a division by zero. With align 32 and bit 37, unit is 32, so 4 bytes are added to
    // the address and the field starts at bit 5 of that unit.
    unsigned unit = align ? bit / align * align : 0;
    Type mt = m.type;
    unsigned vol = p->flags & NF_VOLATILE;
    t1free(p->right);
    ND1 *addr = p->left;
    if (unit) {
        p->op = PLUS;
        p->right = tr_icon(unit / 8);
    } else {
        p->op = FREE;
        p = addr;
    }
    p->type = ty_mkptrto(mt);
    ND1 *word = tr_node(STAR, p, nullptr, mt);
    word->flags |= vol;
    word = op_walk(word);
    // A field that fills its whole type, and is at least as wide as int, is an ordinary access and
    // needs no FLD.
    if (width >= ty_size(TY_INT) && width == ty_size(mt))
        return word;
    ND1 *f = tr_node(FLD, word, nullptr, mt);
    // FLD carries its place in sym as start times 64 plus width: start 5 and width 3 give 323.
    f->sym = static_cast<int>((bit - unit) * 64 + width);
    f->flags |= vol;
    return f;
}
}

ND1 *op_indirect(ND1 *p)
{
    ND1 *o = p->left;
    if (o->op == UNARY_AND)
        return drop(drop(p));
    // The symbol and offset stay in place, so only the operator changes from address to object. A
    // function's address keeps its STAR.
    if (o->op == ICON && o->sym && !(o->sym > 0 && ty_isfunc(sy_entry(o->sym).type))) {
        o->op = NAME;
        o->type = p->type;
        // The STAR is about to be freed, so a volatile access must be recorded on the name itself.
        if (volatile_type(p->type))
            o->flags |= NF_VOLATILE;
        p->op = FREE;
        return o;
    }
    return p;
}

ND1 *op_address(ND1 *p)
{
    ND1 *o = p->left;
    switch (o->op) {
    case NAME:
        if (o->sym > 0) {
            unsigned char c = sy_entry(o->sym).sclass;
            // The address of an automatic or parameter is not a constant, so U& stays; op_plus
            // later adds constant offsets into the name beneath it.
            if (c == SC_AUTO || c == SC_PARAM)
                return p;
        }
        o->op = ICON;
        return drop(p);
    case STRING:
        o->sym |= 2;
        return drop(p);
    case STAR:
        return drop(drop(p));
    default:
        return p;
    }
}

ND1 *op_propagate_type(ND1 *tree, Type pointer)
{
    switch (tree->op) {
    // The address is taken inside both branches, since the "?" itself has no place in memory: c ?
    // a : b becomes c ? &a : &b.
    case QUEST: {
        ND1 *colon = tree->right;
        colon->left = op_propagate_type(colon->left, pointer);
        colon->right = op_propagate_type(colon->right, pointer);
        colon->type = tree->type = pointer;
        return tree;
    }
    case COMOP:
        // Only the right operand gives the comma its value, so the left one is untouched.
        tree->right = op_propagate_type(tree->right, pointer);
        tree->type = pointer;
        return tree;
    case NAME:
        // The symbol is marked before the walk, which may turn the name into an address constant.
        if (tree->sym > 0)
            sy_entry(tree->sym).flags |= SY_ADDRTAKEN;
        [[fallthrough]];
    default:
        return op_walk(tr_node(UNARY_AND, tree, nullptr, pointer));
    }
}

ND1 *op_member(ND1 *p)
{
    if (p->op == DOT) {
        // a.m is handled as (&a)->m, so both forms share the code below.
        p->left->flags |= p->right->flags & NF_VOLATILE;
        p->left = op_propagate_type(p->left, ty_mkptrto(p->left->type));
        p->op = STREF;
    }
    Type su = ty_target(p->left->type);
    bool volatile_su = volatile_type(su);
    const Symbol &m = sy_entry(p->right->sym);
    if (m.flags & SY_BITFIELD) {
        if (volatile_su)
            p->flags |= NF_VOLATILE;
        return op_field(p);
    }
    // The structure's qualifiers are added to the member's own: an int member of a const structure
    // is read as const int.
    Type q = ty_word(su) & TQ_MASK;
    Type mt = q ? ty_mkqual(m.type, q | (ty_word(m.type) & TQ_MASK)) : m.type;
    Type mptr = ty_mkptrto(m.type);
    int offset = m.value;
    t1free(p->right);
    ND1 *addr = p->left;
    // Offsets are held in bits and added in bytes, so 64 adds 8. At offset 0 no PLUS is built and
    // the node is freed.
    if (offset) {
        p->op = PLUS;
        p->right = tr_icon(offset / 8);
        p->type = mptr;
        // The reused node is now an address, so flags that described the member access must not
        // remain on it.
        p->flags &= ~(NF_VOLATILE | NF_BITFIELD | NF_NOTLVALUE);
        addr = p;
    } else {
        p->op = FREE;
    }
    // The pointer must target the fully qualified member type; at offset 0 it may still point to
    // the structure.
    if (ty_target(addr->type) != mt)
        addr = tr_node(CONV, addr, nullptr, ty_mkptrto(mt));
    ND1 *r = tr_node(STAR, addr, nullptr, mt);
    if (volatile_su || volatile_type(mt))
        r->flags |= NF_VOLATILE;
    return op_walk(r);
}

ND1 *op_su(ND1 *p, int op)
{
    Type su = p->type;
    Type pointer = ty_mkptrto(su);
    bool volatile_right = false;
    switch (op) {
    case STASG:
        // This is read first because op_propagate_type replaces the right operand with its
        // address.
        volatile_right = volatile_type(p->right->type) || (p->right->flags & NF_VOLATILE);
        p->right = op_propagate_type(p->right, pointer);
        if (p->left->op != RNODE)
            p->left = op_propagate_type(p->left, pointer);
        break;
    case STARG:
        p->left = op_propagate_type(p->left, pointer);
        break;
    case STCALL:
    case USTCALL:
        break;
    default:
        ac_cerror("confused op_su(), op %d", p->op);
    }
    p->op = op;
    p->type = pointer;
    if (volatile_right || (ty_word(su) & (TQ_VOLATILE | TM_VOLATILE)))
        p->flags |= NF_VOLATILE;
    // The operands are already walked, so the flag stops a later walk from processing this node
    // again.
    p->flags |= NF_OPTIMISED;
    if (op == STARG)
        return p;
    // The operation yields an address, so STAR gives the parent a structure value again; taking
    // the address of that value later simply cancels the STAR.
    ND1 *r = tr_node(STAR, p, nullptr, su);
    r->flags |= (p->flags & NF_VOLATILE) | NF_OPTIMISED;
    return r;
}

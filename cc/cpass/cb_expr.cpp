/*
 * Walks expression trees and enters the names it finds in the cb table, under a tag chosen from
 * how and where each is used. cb_expr_walk passes a mode and a context down, changing them at
 * operators, until a NAME hands them to enter. Type names go another way: cb_enter_type_word
 * enters the word and keeps its entry in cb_type_tag, cb_type_name attaches that to the node, and
 * cb_sizeof_type or cb_cast_type then adjusts its tag. Those steps must run in that order.
 */
#include "cb_expr.h"

#include <initializer_list>
#include <utility>

#include "cb_enter.h"
#include "cb_lang.h"
#include "decl.h"
#include "sym.h"
#include "tr_core.h"

int cb_expr_supress = 0;
std::uint32_t *cb_type_tag = nullptr;

namespace {
// What a use does with the name.
enum Mode { M_VALUE, M_INDEX, M_STORED, M_MODIFIED, M_OTHER, M_SIZEOF };
// Where the name stands.
enum Context { C_PLAIN0, C_BITFIELD, C_MEMBER, C_CALLEE, C_PLAIN, C_CALLEE_DISCARDED, C_UNION_MEMBER };

cb_type *call_type() { return cb_aux_ansi_c[0]; }

// A tag by mode, for the contexts whose tag depends only on the mode.
int by_mode(int context, int mode)
{
    // The columns follow the order of Mode, so a change to that enum must be made here too. A
    // stored bit-field, for example, is bitfield[2], or 101.
    static const int bitfield[] = {100, 100, 101, 102, 102, 103};
    static const int member[] = {95, 95, 96, 97, 98, 99};
    static const int union_member[] = {113, 113, 114, 115, 116, 117};
    static const int other[] = {158, 158, 159, 160, 161, 162};
    switch (context) {
    case C_BITFIELD: return bitfield[mode];
    case C_MEMBER: return member[mode];
    case C_UNION_MEMBER: return union_member[mode];
    default: return other[mode];
    }
}

// The pair of tags of a callee or a function: the second for a name from a macro expansion.
struct Pair {
    int tag, expanded;
};

void enter(const ND1 *p, int mode, int context)
{
    if (!p->sym || p->sym < 0)
        return;
    const Symbol &e = sy_entry(p->sym);
    bool function = ty_isfunc(p->type) || ty_isfunc(e.type);
    bool callee = context == C_CALLEE || context == C_CALLEE_DISCARDED;
    Pair pair{0, 0};
    int tag = 0;
    if (callee) {
        bool discarded = context == C_CALLEE_DISCARDED;
        if (p->flags & NF_IMPLICIT)
            pair = discarded ? Pair{177, 178} : Pair{175, 176};
        else if (function)
            pair = discarded ? Pair{187, 188} : Pair{185, 186};
        else
            pair = discarded ? Pair{193, 194} : Pair{191, 192};
    } else if ((context == C_PLAIN0 || context == C_PLAIN) && e.sclass == SC_ENUMCONST) {
        tag = mode == M_SIZEOF ? 83 : 82;
    } else if ((context == C_PLAIN0 || context == C_PLAIN) && function) {
        pair = {189, 190};
    } else if (context == C_PLAIN && ty_isary(p->type) && (mode == M_VALUE || mode == M_INDEX)) {
        // An array name used for its value gets the same tag as M_OTHER, the mode given to a
        // variable whose address is taken.
        tag = 161;
    } else {
        tag = by_mode(context, mode);
    }
    int line = p->cbline;
    if (pair.tag) {
        tag = line < 0 ? pair.expanded : pair.tag;
        line = line < 0 ? -line : line;
    }
    if (line > 0)
        cb_enter_symbol(e.name, line, tag);
}

bool is_union(Type t) { return ty_word(t) & TF_UNION; }

void cb_expr_walk(const ND1 *p, int mode, int context);

void member(const ND1 *p, int mode, Type container)
{
    const ND1 *m = p->right;
    // Being in a union outweighs being a bit-field.
    int context = is_union(container) ? C_UNION_MEMBER : (p->flags & NF_BITFIELD) ? C_BITFIELD : C_MEMBER;
    cb_expr_walk(m, mode, context);
}

// U* over "+": an indexing.
void indexing(const ND1 *sum, int mode, int context)
{
    // In a[i] the base keeps the mode of the whole expression, while i is an index whether the
    // element is read or stored. Under sizeof both sides stay M_SIZEOF.
    const ND1 *l = sum->left;
    if (l->op == NAME)
        cb_expr_walk(l, mode, context);
    else if (l->op == UNARY_AND && l->left->op == NAME)
        cb_expr_walk(l->left, mode, C_PLAIN0);
    else
        cb_expr_walk(l, mode == M_VALUE ? M_INDEX : mode, C_PLAIN0);
    cb_expr_walk(sum->right, mode == M_SIZEOF ? M_SIZEOF : M_INDEX, context);
}

void cb_expr_walk(const ND1 *p, int mode, int context)
{
    if (!p)
        return;
    switch (p->op) {
    case NAME: enter(p, mode, context); return;
    case CONV: cb_expr_walk(p->left, mode, context); return;
    case ASSIGN:
        cb_expr_walk(p->left, M_STORED, C_PLAIN);
        cb_expr_walk(p->right, M_VALUE, C_PLAIN);
        return;
    case INCR: case DECR:
        cb_expr_walk(p->left, M_MODIFIED, C_PLAIN);
        return;
    case DOT:
        // The object shares the member's mode: s.x = 1 stores into s as well as x.
        cb_expr_walk(p->left, mode, C_PLAIN);
        member(p, mode, p->left->type);
        return;
    case STREF: {
        // The pointer is only read, whatever happens to the member: in p->x = 1, a plain variable
        // p gets tag 158 and x, an ordinary struct member, gets 96.
        cb_expr_walk(p->left, mode == M_SIZEOF ? M_SIZEOF : M_VALUE, C_PLAIN);
        Type t = p->left->type;
        member(p, mode, ty_isptr(t) || ty_isary(t) ? ty_target(t) : t);
        return;
    }
    case CALL:
        cb_expr_walk(p->left, M_VALUE, context == C_CALLEE_DISCARDED ? C_CALLEE_DISCARDED : C_CALLEE);
        cb_expr_walk(p->right, M_VALUE, C_PLAIN);
        return;
    case UCALL:
        cb_expr_walk(p->left, mode, context == C_CALLEE_DISCARDED ? C_CALLEE_DISCARDED : C_CALLEE);
        return;
    case STAR:
        if (p->left->op == PLUS)
            indexing(p->left, mode, context);
        else
            cb_expr_walk(p->left, mode == M_SIZEOF ? M_SIZEOF : M_VALUE, C_PLAIN);
        return;
    case UNARY_AND:
        // A callee under an address operator is still a callee. Otherwise plain and modifying uses
        // become M_OTHER, while index, store and sizeof modes pass through.
        if (context == C_CALLEE || context == C_CALLEE_DISCARDED)
            cb_expr_walk(p->left, mode, context);
        else
            cb_expr_walk(p->left, mode == M_INDEX || mode == M_STORED || mode == M_SIZEOF ? mode : M_OTHER, C_PLAIN);
        return;
    default:
        break;
    }
    unsigned cls = pcc_dope[p->op] & DOPE_CLASS;
    // Compound assignments are caught before the general case, which would give both operands the
    // same mode. Leaves other than NAME match neither test and enter nothing.
    if (pcc_dope[p->op] & DOPE_ASGOP) {
        cb_expr_walk(p->left, M_MODIFIED, C_PLAIN);
        cb_expr_walk(p->right, M_VALUE, C_PLAIN);
        return;
    }
    if (cls == DOPE_UNARY || cls == DOPE_DYADIC)
        cb_expr_walk(p->left, mode, C_PLAIN);
    if (cls == DOPE_DYADIC)
        cb_expr_walk(p->right, mode, C_PLAIN);
}

// The kind of the type name's specifier entry becomes the one of its use; false when it is
// none of the kinds the table knows.
bool adjust(const ND1 *type_node, std::initializer_list<std::pair<int, int>> table)
{
    // The kind is the low 12 bits of the word. With cb_flag off or no word there is nothing to
    // adjust, and true keeps the caller from reporting a bad tag. A pair such as {76, 76} accepts
    // a kind without changing it.
    auto *word = static_cast<std::uint32_t *>(type_node->extra);
    if (!cb_flag || !word)
        return true;
    int kind = static_cast<int>(*word & 0xfff);
    for (auto [from, to] : table) {
        if (from == kind) {
            if (to != from)
                cb_enter_adjust_tag2(word, to);
            return true;
        }
    }
    return false;
}

// Conversions are looked through, so a call cast to void still counts as one.
bool is_call(const ND1 *p) { return p->op == CALL || p->op == UCALL || (p->op == CONV && is_call(p->left)); }
}

void cb_expr(ND1 *tree)
{
    if (!cb_flag || cb_expr_supress || !tree)
        return;
    // A call at the root has its result discarded: for a declared function f, the statement f();
    // gives tag 187, while x = f(); gives 185.
    cb_expr_walk(tree, M_VALUE, is_call(tree) ? C_CALLEE_DISCARDED : C_PLAIN);
}

void cb_expr_init(ND1 *tree, bool other)
{
    // Unlike cb_expr, this and cb_expr_sizeof ignore cb_expr_supress.
    if (cb_flag && tree)
        cb_expr_walk(tree, other ? M_OTHER : M_VALUE, C_PLAIN);
}

void cb_expr_sizeof(ND1 *tree)
{
    if (cb_flag && tree)
        cb_expr_walk(tree, M_SIZEOF, C_PLAIN);
}

void cb_enter_type_word(const char *name, int line)
{
    // A line of 0 enters nothing and leaves cb_type_tag at the previous word.
    if (cb_flag && line)
        cb_type_tag = cb_enter_symbol(name, line < 0 ? -line : line, line < 0 ? 126 : 125);
}

ND1 *cb_type_name(ND1 *type_node)
{
    // Takes the word entered last, so it must be called before another type word is entered.
    type_node->extra = cb_flag ? cb_type_tag : nullptr;
    return type_node;
}

void cb_sizeof_type(const ND1 *type_node)
{
    // A kind missing from the table leaves a visible "Bad tag E" entry, whereas cb_cast_type
    // ignores the result and leaves such a kind as it is.
    if (!adjust(type_node, {{108, 110}, {75, 77}, {88, 90}, {121, 123}, {125, 127}, {76, 76}, {84, 84},
                            {89, 89}, {109, 109}, {122, 122}, {126, 126}}))
        cb_enter_symbol("Bad tag E", 1, 251);
}

void cb_cast_type(const ND1 *type_node)
{
    adjust(type_node, {{75, 74}, {88, 87}, {108, 107}, {121, 120}, {125, 124}});
}

cb_type *cb_function_type() { return cb_aux_ansi_c[2]; }

void cb_call_edge(const ND1 *callee)
{
    int f = getcurrfun();
    // An edge needs a current function to start from and a named callee with a line; the sign of
    // the line is dropped, so calls from macros count too.
    if (!cb_flag || !f || !callee->sym || callee->sym < 0 || callee->cbline == 0)
        return;
    int line = callee->cbline < 0 ? -callee->cbline : callee->cbline;
    cb_enter_graph_edge(sy_entry(f).name, cb_function_type(), sy_entry(callee->sym).name, cb_function_type(), call_type(),
                        line);
}

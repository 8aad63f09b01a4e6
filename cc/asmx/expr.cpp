/*
 * Builds expression values while the source is parsed. exp_abs and exp_symbol make the starting
 * values, exp_binary and exp_negate combine them, and exp_operand makes the final check. What is
 * known is folded at once in wrapping 32-bit arithmetic; what depends on an unknown symbol, or on
 * the distance between two labels, becomes a tree for tree_eval. An illegal operation is reported
 * and yields absolute 0, so parsing can go on.
 */
#include "expr.h"

#include <climits>
#include <deque>

#include "asdiag.h"
#include "sdi.h"
#include "sect.h"
#include "sym.h"

namespace {
// A deque keeps its elements in place when it grows at the end, so node pointers handed out
// earlier stay valid.
std::deque<tree_node> tree_arena;  // nothing is freed before exit

// Indexed by binop, so the texts must stay in the order of that enum.
const char *const illegal_text[] = {
    "Illegal addition", "Illegal subtraction", "Illegal multiplication", "Illegal division",
    "Illegal logical and", "Illegal logical or", "Illegal right shift", "Illegal left shift",
    "Illegal modulo division", "Illegal bang", "Illegal XOR",
};

exp_value illegal(int op)
{
    yyerror(illegal_text[op]);
    return exp_abs(0);
}

std::int32_t wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }

std::int32_t fold(int op, std::int32_t a, std::int32_t b)
{
    auto ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
    switch (op) {
    case OP_ADD: return wrap(ua + ub);
    case OP_SUB: return wrap(ua - ub);
    case OP_MUL: return wrap(ua * ub);
    case OP_DIV:
    case OP_MOD:
        if (b == 0) {
            yyerror("Division by zero");
            return 0;
        }
        // The quotient does not fit in 32 bits and the division could trap; the wrapped quotient
        // and the remainder 0 are given instead.
        if (a == INT_MIN && b == -1)
            return op == OP_DIV ? INT_MIN : 0;
        return op == OP_DIV ? a / b : a % b;
    case OP_AND: return a & b;
    case OP_OR: return a | b;
    // Shifting by 32 or more is undefined in C++, so the result is spelled out: -8 >> 40 gives -1
    // and 8 >> 40 gives 0. A negative count looks large as unsigned and ends up here too.
    case OP_RSH: return ub >= 32 ? (a < 0 ? -1 : 0) : a >> ub;
    case OP_LSH: return ub >= 32 ? 0 : wrap(ua << ub);
    // Clears in the left side the bits set in the right: 0xF with 0x3 gives 0xC.
    case OP_BANG: return a & ~b;
    default: return a ^ b;
    }
}

exp_value deferred(tree_node *tree, std::uint16_t modifier)
{
    exp_value v{nullptr, tree, X_UNKNOWN, 0, modifier};
    return v;
}

int tree_op_of(int op)
{
    switch (op) {
    case OP_ADD: return T_ADD;
    case OP_SUB: return T_SUB;
    case OP_MUL: return T_MUL;
    default: return T_DIV;
    }
}

// One side absolute, the other unknown or deferred: the constant joins the other side's leaf.
bool merge(exp_value &into, std::int32_t constant)
{
    if (!into.tree) {
        into.value = wrap(static_cast<std::uint32_t>(into.value) + static_cast<std::uint32_t>(constant));
        return true;
    }
    if (into.tree->leaf) {
        into.tree->value = wrap(static_cast<std::uint32_t>(into.tree->value) + static_cast<std::uint32_t>(constant));
        return true;
    }
    // The root is an operator node with no constant of its own; the caller then builds a new node
    // above it.
    return false;
}
}

exp_value exp_abs(std::int32_t value)
{
    exp_value v{nullptr, nullptr, X_ABS, value, 0};
    return v;
}

exp_value exp_symbol(symbol *sym)
{
    if (sym == dot) {
        // The label pins the current location, so the value still means this place once the
        // location has moved on.
        sym = temp_label(".DOT-%d");
        deflab(sym);
    }
    if (sym->section == SEC_ABS)
        return exp_abs(static_cast<std::int32_t>(sym->value));
    exp_value v{sym, nullptr, sym->defined() ? X_REL : X_UNKNOWN, 0, 0};
    return v;
}

tree_node *treeleaf(const exp_value &v)
{
    if (v.tree)
        return v.tree;
    // An absolute value leaves no symbol in its leaf, which is how tree_eval recognizes a
    // constant.
    tree_arena.push_back(tree_node{true, 0, nullptr, nullptr, v.value, v.cls == X_ABS ? nullptr : v.sym, 0});
    return &tree_arena.back();
}

tree_node *treenode(int op, tree_node *left, tree_node *right)
{
    tree_arena.push_back(tree_node{false, op, left, right, 0, nullptr, 0});
    return &tree_arena.back();
}

exp_value exp_binary(int op, const exp_value &a, const exp_value &b)
{
    // Modifiers of both sides are joined, so <s> on one operand marks the whole expression.
    std::uint16_t modifier = a.modifier | b.modifier;
    bool pending = a.cls == X_UNKNOWN || b.cls == X_UNKNOWN || a.tree || b.tree;
    // Relies on the enum order: the operators from OP_AND on have no tree form, so they cannot be
    // deferred and need two absolute sides.
    if (op >= OP_AND) {
        if (!a.absolute() || !b.absolute())
            return illegal(op);
        exp_value v = exp_abs(fold(op, a.value, b.value));
        v.modifier = modifier;
        return v;
    }
    if (pending) {
        // A constant joins the leaf of the other side: on the right of "+" or "-", or on the left of "+".
        if ((op == OP_ADD || op == OP_SUB) && b.absolute()) {
            exp_value v = a;
            // Subtraction is merged as adding the negated constant: x - 3 adds -3 to the offset of
            // x.
            if (merge(v, op == OP_ADD ? b.value : fold(OP_SUB, 0, b.value))) {
                v.modifier = modifier;
                return v;
            }
        } else if (op == OP_ADD && a.absolute()) {
            exp_value v = b;
            if (merge(v, a.value)) {
                v.modifier = modifier;
                return v;
            }
        }
        return deferred(treenode(tree_op_of(op), treeleaf(a), treeleaf(b)), modifier);
    }
    exp_value v = exp_abs(0);
    switch (op) {
    case OP_ADD:
        if (a.cls == X_REL && b.cls == X_REL)
            return illegal(op);
        // At most one side is relocatable here, and it supplies the symbol: label+4 plus 8 gives
        // label+12.
        v = a.cls == X_REL ? a : b;
        v.value = fold(OP_ADD, a.value, b.value);
        break;
    case OP_SUB:
        if (a.cls == X_REL && b.cls == X_ABS) {
            v = a;
            v.value = fold(OP_SUB, a.value, b.value);
        } else if (a.cls == X_ABS && b.cls == X_ABS) {
            v.value = fold(OP_SUB, a.value, b.value);
        } else if (a.cls == X_REL && b.cls == X_REL && a.sym->section == b.sym->section) {
            // The distance between two labels of one section is left to tree_eval, which reads the
            // symbols' values then.
            return deferred(treenode(T_SUB, treeleaf(a), treeleaf(b)), modifier);
        } else {
            return illegal(op);
        }
        break;
    default:
        if (a.cls == X_REL || b.cls == X_REL)
            return illegal(op);
        v.value = fold(op, a.value, b.value);
    }
    v.modifier = modifier;
    return v;
}

exp_value exp_operand(const exp_value &v)
{
    // A deferred value holds 0 in its value field, so it passes this test whatever constants its
    // tree contains.
    if (!(v.modifier & XM_SEG) || !v.value)
        return v;
    yyerror("Can't relocate segment fixup");
    exp_value kept = v;
    kept.value = 0;
    return kept;
}

exp_value exp_negate(const exp_value &a)
{
    if (a.cls == X_REL && !a.tree) {
        yyerror("Illegal unary minus");
        return exp_abs(0);
    }
    // T_NEG keeps its operand on the right and has a null left side, which tree_eval checks before
    // descending.
    if (!a.absolute())
        return deferred(treenode(T_NEG, nullptr, treeleaf(a)), a.modifier);
    exp_value v = exp_abs(fold(OP_SUB, 0, a.value));
    v.modifier = a.modifier;
    return v;
}

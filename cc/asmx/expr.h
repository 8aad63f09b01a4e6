// Expression values of the parser and the deferred trees that keep what pass 1 cannot compute.
#pragma once
#include <cstdint>

struct symbol;

enum exp_class : int { X_UNKNOWN = 0, X_ABS = 1, X_REL = 2 };

enum : std::uint16_t {
    RK_GOT = 3, RK_PLT = 4, RK_GOTOFF = 5, RK_REL = 31,  // relocation kinds after "@"
    RK_MASK = 0x3F,
    XM_SEG = 0x40,    // <s>
    XM_OFFSET = 0x80  // <o>
};

enum tree_op : int { T_NEG = 1, T_ADD = 2, T_SUB = 3, T_MUL = 4, T_DIV = 5 };

struct tree_node {
    bool leaf;
    int op;
    tree_node *left;   // absent for T_NEG
    tree_node *right;
    std::int32_t value;
    symbol *sym;
    int cls;           // once evaluated
};

// Plain data: it lives in the parser's value stack (pointers first, so that it packs).
struct exp_value {
    symbol *sym;          // the relocatable or unknown symbol
    tree_node *tree;      // non-null: a deferred expression
    int cls;
    std::int32_t value;   // constant, or the offset from SYM
    std::uint16_t modifier;

    bool deferred() const { return tree != nullptr; }
    bool absolute() const { return cls == X_ABS && !tree; }
};

enum binop : int { OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_AND, OP_OR, OP_RSH, OP_LSH, OP_MOD, OP_BANG, OP_XOR };

exp_value exp_abs(std::int32_t value);
exp_value exp_symbol(symbol *sym);  // "." makes a temporary label at the current location
exp_value exp_binary(int op, const exp_value &a, const exp_value &b);
exp_value exp_negate(const exp_value &a);
// The expression of an operand or data item: a <s> part with a non-zero constant cannot be
// relocated (reported; the constant is dropped).
exp_value exp_operand(const exp_value &v);

tree_node *treeleaf(const exp_value &v);
tree_node *treenode(int op, tree_node *left, tree_node *right);

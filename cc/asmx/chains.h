// The .set and .size requests that pass 1 cannot settle, resolved once everything is read.
#pragma once
#include <cstdint>
#include <vector>

struct symbol;
struct tree_node;

enum chain_kind { CK_DONE = 0, CK_TREE = 1, CK_SYMBOL = 2, CK_BUSY = 3, CK_SIZE_OF = 4 };

struct chain_node {
    symbol *sym;       // the symbol being defined or sized
    int kind;
    tree_node *tree;   // CK_TREE
    symbol *target;    // CK_SYMBOL, CK_SIZE_OF
    std::uint32_t line;
};

enum which_chain { SIZE_CHAIN = 0, SET_CHAIN = 1 };
// Newest last: the head of a chain is its back.
extern std::vector<chain_node> s_chain, size_chain;

void remember_set_or_size(symbol *sym, tree_node *tree, symbol *target, int kind, which_chain which);

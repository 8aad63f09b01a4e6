// Evaluation of deferred trees and the resolution of the .set and .size chains after pass 1.
#pragma once

struct symbol;
struct tree_node;
struct chain_node;

// Evaluates T in place: it becomes a leaf with a class, a constant and maybe a symbol.
void tree_eval(tree_node *t);
void correctallsets();
void correctallsizes();
// The .set node that defines SYM through another symbol, if any.
const chain_node *set_target_node(const symbol *sym);

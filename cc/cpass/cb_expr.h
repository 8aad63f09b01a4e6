// Browser entries of expressions: every name an expression uses, tagged by what the use is,
// and the call edges of function bodies.
#pragma once
#include "trees.h"

extern int cb_expr_supress;  // expressions make no entries (a loop's end is being produced)

void cb_expr(ND1 *tree);                  // an expression statement
void cb_expr_init(ND1 *tree, bool other);  // an initialiser (OTHER: not a value use)
void cb_expr_sizeof(ND1 *tree);           // the operand of sizeof
struct cb_type;
cb_type *cb_function_type();  // the unit type of functions

// A call of the function named by CALLEE (a NAME) inside the current function's body.
void cb_call_edge(const ND1 *callee);

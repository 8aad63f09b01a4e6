// Browser entries of expressions: every name an expression uses, tagged by what the use is,
// and the call edges of function bodies.
#pragma once
#include <cstdint>

#include "trees.h"

extern int cb_expr_supress;  // expressions make no entries (a loop's end is being produced)

// The entry of the last type word, typedef name or tag reference: a type name's specifier,
// whose kind changes when the type name turns out to be a cast's or sizeof's.
extern std::uint32_t *cb_type_tag;
// A keyword or type word of the type specifiers at LINE (negative: from a macro expansion).
void cb_enter_type_word(const char *name, int line);
ND1 *cb_type_name(ND1 *type_node);  // the TYPE node keeps the entry of its specifier
void cb_sizeof_type(const ND1 *type_node);
void cb_cast_type(const ND1 *type_node);

void cb_expr(ND1 *tree);                  // an expression statement
void cb_expr_init(ND1 *tree, bool other);  // an initialiser (OTHER: not a value use)
void cb_expr_sizeof(ND1 *tree);           // the operand of sizeof
struct cb_type;
cb_type *cb_function_type();  // the unit type of functions

// A call of the function named by CALLEE (a NAME) inside the current function's body.
void cb_call_edge(const ND1 *callee);

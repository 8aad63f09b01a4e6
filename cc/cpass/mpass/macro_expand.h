// Expansion details beyond expand.h, for the #if evaluator and the predicates.
//
// ex_condexpr(list) expands an #if or #elif expression (the operands after the directive name,
// ending with the line's newline token): macros are expanded without reading further lines;
// `defined NAME` and `defined ( NAME )` (white space but no newline between the parts) become
// the integer token 1 or 0 (tk_bool); any other form of `defined` is error 96 and the tokens
// from it to the end of the expression become a single 1 (the final newline token stays); an
// identifier that is not a macro stays as it is (its value is 0). A "#" is handed to
// ex_predicate when it is set. The list returned belongs to the caller (tk_rml).
#pragma once

struct tk_token;

// The predicate test of #if expressions: takes the list from the "#" on and returns the list
// with the test replaced by its value token, whose next is the rest of the expression. The
// expansion goes on after the first token returned. Null: "#" stays as it is.
extern tk_token *(*ex_predicate)(tk_token *sharp);


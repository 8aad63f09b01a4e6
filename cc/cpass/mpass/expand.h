// Macro expansion in its three contexts.
//
// ex_input gets every list of lx_gettokens (compile mode, not for .i input) and of lx_input
// (output mode), and returns the list to use; the caller returns that list to the pool. In
// output mode a list starts at the first token that needed processing and ends after a macro
// call (the rest of the line comes as the next list) or with the line's newline token; a call
// that needs more reads the rest of a cut line first, then further lines (see buf.h). ex_directive serves #ident,
// #pragma (not after "weak") and, later, #include and #line; ex_condexpr the #if handlers.
#pragma once

struct tk_token;

void ex_init();
// An ordinary line (lx_gettokens, lx_input): may read further lines of a call with
// bf_tokenize(nullptr, bf_findparen / bf_inargs, list).
tk_token *ex_input(tk_token *list);
tk_token *ex_directive(tk_token *list);  // directive operands: no further lines
tk_token *ex_condexpr(tk_token *list);   // #if expressions

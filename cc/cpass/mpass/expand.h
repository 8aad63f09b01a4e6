// Macro expansion in its three contexts.
#pragma once

struct tk_token;

void ex_init();
// An ordinary line (lx_gettokens, lx_input): may read further lines of a call with
// bf_tokenize(nullptr, bf_findparen / bf_inargs, list).
tk_token *ex_input(tk_token *list);
tk_token *ex_directive(tk_token *list);  // directive operands: no further lines
tk_token *ex_condexpr(tk_token *list);   // #if expressions

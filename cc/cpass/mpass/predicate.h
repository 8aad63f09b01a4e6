// Predicates: #assert, #unassert, -A.
#pragma once

struct tk_token;

void pd_init();
void pd_builtins();                 // the built-in predicates (end of options)
void pd_argassert(const char *text);  // -A (not "-")
tk_token *pd_assert(tk_token *operands, int mode);
tk_token *pd_unassert(tk_token *operands, int mode);

// Macro expansion (stand-in: with no macros every list stays as it is).
#include "expand.h"

void ex_init() {}
tk_token *ex_input(tk_token *list) { return list; }
tk_token *ex_directive(tk_token *list) { return list; }
tk_token *ex_condexpr(tk_token *list) { return list; }

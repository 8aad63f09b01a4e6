// Predicates (stand-in): #assert, #unassert and -A drop what they are given.
#include "predicate.h"

void pd_init() {}
void pd_builtins() {}
void pd_argassert(const char *) {}
tk_token *pd_assert(tk_token *operands, int) { return operands; }
tk_token *pd_unassert(tk_token *operands, int) { return operands; }

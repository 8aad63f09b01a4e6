// Conditional groups (stand-in): every line is in a true group; the directives drop their line.
#include "group.h"

void gr_init() {}
int gr_truepart() { return 1; }
void gr_check() {}
tk_token *gr_if(tk_token *operands, int) { return operands; }
tk_token *gr_ifdef(tk_token *operands, int) { return operands; }
tk_token *gr_ifndef(tk_token *operands, int) { return operands; }
tk_token *gr_elif(tk_token *operands, int) { return operands; }
tk_token *gr_else(tk_token *operands, int) { return operands; }
tk_token *gr_endif(tk_token *operands, int) { return operands; }

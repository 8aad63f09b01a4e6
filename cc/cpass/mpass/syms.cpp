// Macro table (stand-in): nothing is a macro; #define, #undef, -D and -U change nothing.
#include "syms.h"

void st_init(int) {}
st_macro *st_ismacro(const tk_token *) { return nullptr; }
tk_token *st_define(tk_token *operands, int) { return operands; }
tk_token *st_undef(tk_token *operands, int) { return operands; }
void st_argdef(const char *) {}
void st_argundef(const char *) {}
void pp_dump_macros() {}

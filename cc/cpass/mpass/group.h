// Conditional groups.
//
// gr_truepart is asked for every line before it is scanned, and by the dispatcher; the six
// handlers are called in false groups too (the operands of a skipped #if line are tokenized,
// other directives of a false group are dropped before they reach a handler). gr_check is
// called once per file when the line tokenizer reads its end, before fl_prev pops it.
// pp_init calls gr_init: reset the stack there.
#pragma once

struct tk_token;

void gr_init();
// 1 when the current line lies in a true group.
int gr_truepart();
// At the end of the current file (called once per file by the line tokenizer): unterminated
// groups opened in it.
void gr_check();
tk_token *gr_if(tk_token *operands, int mode);
tk_token *gr_ifdef(tk_token *operands, int mode);
tk_token *gr_ifndef(tk_token *operands, int mode);
tk_token *gr_elif(tk_token *operands, int mode);
tk_token *gr_else(tk_token *operands, int mode);
tk_token *gr_endif(tk_token *operands, int mode);

// Directive dispatch and the handlers of #error, #file, #ident and #pragma.
//
// A handler is called as handler(operands, mode): OPERANDS is the list after the directive
// name and the white space that follows it (for # <number>: from the number on), ending with
// the line's newline token, or null when nothing but white space follows; MODE is bf_output,
// bf_compile or bf_inargs. It returns null or a list for the pool. Outside a true group only
// the conditional handlers (0-5) are called. Tokens point into the input buffer: copy texts
// that must outlive the line.
#pragma once

struct tk_token;
using bf_handler = tk_token *(*)(tk_token *operands, int mode);

extern const bf_handler bf_dirtab[18];
int bf_dirlookup(const char *name, int length);
// Dispatches the directive line LINE (all its tokens); INCLUDE_LINE: the name was "include".
void bf_directive(tk_token *line, int mode, bool include_line);

tk_token *fl_error(tk_token *operands, int mode);
tk_token *bf_file(tk_token *operands, int mode);
tk_token *bf_ident(tk_token *operands, int mode);
tk_token *bf_pragma(tk_token *operands, int mode);

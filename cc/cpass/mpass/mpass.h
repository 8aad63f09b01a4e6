// Entry points of the preprocessor mpass that the rest of cpass calls.
#pragma once
#include <cstdio>

struct tk_token;
// The directive callback of the front end: code 0 #ident (the literal), 1 #file (the literal),
// 2 #line or # <number> with a name (the literal of the new name), 3 #pragma (its operands, or
// null). Called in compile mode only.
using pp_callback = int (*)(int code, tk_token *tokens);

extern unsigned pp_flags;  // the flags word, cleared by pp_init
extern FILE *mout;         // alternate output stream (change_output), null until made

// Initialises every module; also resets a preprocessor that ran before (unit tests).
int pp_init(const char *argv0, pp_callback callback);
const char *pp_optstring();
// An option LETTER with its ARGUMENT, or an operand (letter -1), or the end of the options
// (-1, null: opens the input). 0 when the letter is the preprocessor's, else -1.
int pp_opt(int letter, const char *argument);
void pp_nodefaults();
int lx_input();            // preprocess-only output of the whole input
// The next list of expanded tokens (one logical line, or several for a macro call), null at
// the end; whitespace and newline tokens included. Valid until the next call.
tk_token *lx_gettokens();
int lx_dotifile();
int fl_dotisource();
long bf_curline();
const char *fl_curname();  // null before the first file
int fl_numerrors();
void change_output();
int pp_cleanup();

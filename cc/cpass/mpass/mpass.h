// Entry points of the preprocessor mpass that the rest of cpass calls.
#pragma once
#include <cstdio>

struct tk_token;
// The directive callback of the front end: code 0 #ident, 1 #file, 2 #line with a name,
// 3 #pragma; TOKENS the directive's tokens (null when none).
using pp_callback = int (*)(int code, tk_token *tokens);

extern unsigned pp_flags;  // the flags word, cleared by pp_init
extern FILE *mout;         // alternate output stream (change_output), null until made

int pp_init(const char *argv0, pp_callback callback);
const char *pp_optstring();
// An option LETTER with its ARGUMENT, or an operand (letter -1), or the end of the options
// (-1, null: opens the input). 0 when the letter is the preprocessor's, else -1.
int pp_opt(int letter, const char *argument);
void pp_nodefaults();
int lx_input();            // preprocess-only output of the whole input
tk_token *lx_gettokens();  // next list of expanded tokens, null at the end
int lx_dotifile();
int fl_dotisource();
int bf_curline();
const char *fl_curname();  // null before the first file
int fl_numerrors();
void change_output();
int pp_cleanup();

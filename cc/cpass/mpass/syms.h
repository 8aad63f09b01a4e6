// The macro table: #define, #undef, -D, -U and the -xD dump.
//
// Order of calls: st_argdef/st_argundef while the options are read (queued), st_init at the
// end of the options (it starts from an empty table), st_ismacro on every
// identifier of a true-group line in output mode (the line tokenizer) and wherever expansion
// needs it, st_define/st_undef from the directive table (in bf_inargs too), pp_dump_macros from
// pp_cleanup under -xD. Replacement texts must be copied into the character store: the
// operands point into the input buffer.
#pragma once

struct tk_token;
struct st_macro;

// Fills the table at the end of the options: predefined and special macros, then the queued
// -D and -U options. NODEFAULTS non-zero: no i386.
void st_init(int nodefaults);
// The record when the identifier TOKEN names a defined macro, else null. Used by the line
// tokenizer on identifiers of output lines; TOKEN may be a temporary outside the pool.
st_macro *st_ismacro(const tk_token *token);
tk_token *st_define(tk_token *operands, int mode);
tk_token *st_undef(tk_token *operands, int mode);
void st_argdef(const char *text);    // -D
void st_argundef(const char *text);  // -U
void pp_dump_macros();               // -xD, from pp_cleanup

// The macro table: #define, #undef, -D, -U and the -xD dump.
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

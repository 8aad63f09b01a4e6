// The pragmas the front end recognises. Each handler reads the tokens after the pragma's name;
// a malformed pragma is warned about and ignored from the malformed point on.
#pragma once
#include <functional>

class Sh_cursor;
struct tk_token;

// Symbol-naming pragmas (sh_names.cpp).
void sh_weak(Sh_cursor &in);
void sh_redefine_extname(Sh_cursor &in);
void sh_init(Sh_cursor &in);
void sh_fini(Sh_cursor &in);
void sh_int_to_unsigned(Sh_cursor &in);
// Error 375 when SYM, now being defined at file scope, is a weak name given a value.
void sh_check_weak_alias(int sym);

// List pragmas (sh_lists.cpp).
void sh_unknown_control_flow(Sh_cursor &in);
// The function attributes: no_side_effect, inline, no_inline, ... (NAME is the pragma's).
bool sh_is_function_attribute(const char *name);
void sh_function_attribute(const char *name, Sh_cursor &in);
void sh_opt(Sh_cursor &in);
void sh_align(Sh_cursor &in);
void sh_error_messages(Sh_cursor &in);
void sh_unroll(Sh_cursor &in);
void sh_pipeloop(Sh_cursor &in);
void sh_nomemorydepend(Sh_cursor &in);

// Shared by the handlers: "( id [, id ...] )", EACH called on every identifier in turn; false
// when the list is malformed (items before the fault keep their effect).
bool sh_list(Sh_cursor &in, const std::function<void(tk_token *)> &each);
// The visible ordinary symbol of the identifier (0 none); its browser entry (216).
int sh_named_symbol(tk_token *id);
extern int redefine_externs;  // a redefine_extname pragma was given

// The alignment request of #pragma align for NAME, in bits (0 none); the request is removed.
int align_use(const char *name);

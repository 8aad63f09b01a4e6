// The preprocessor's directive callback: #ident, #file, #line with a name, #pragma.
#pragma once

struct tk_token;
int sh_proc(int code, tk_token *tokens);

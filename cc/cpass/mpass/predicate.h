// Predicates: #assert, #unassert, -A, the built-in assertions and the #if test.
#pragma once
#include <string>

struct tk_token;

void pd_init();
void pd_preassert();                // cpu(i386), system(unix), machine(i386) (end of options)
void pd_option(const char *text);   // -A (its argument, "-" forms included)
tk_token *pd_assert(tk_token *operands, int mode);
tk_token *pd_unassert(tk_token *operands, int mode);
// The test "#" name "(" answer ")" at the start of LIST (from the "#" on): the list with the
// test replaced by the number token 1 or 0, whose next is the rest of the expression.
tk_token *pd_replace(tk_token *sharp);
// True when predicate NAME has ANSWER.
bool pd_has(const std::string &name, const std::string &answer);

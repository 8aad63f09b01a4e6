// Browser entries of declarations: declared names by storage class, place and context, typedef
// names used as types, tags and enumerators. A negative line marks a name from a macro
// expansion, which takes the second kind of its pair.
#pragma once
#include <cstdint>

namespace dcl {
void cb_declarator(const char *name, int line);
void cb_function_declarator();  // "(" follows the name just declared
void cb_not_function();         // a pointer or array declarator came between
void cb_function_definition();  // the function just declared gets its body
void cb_typedef_use(const char *name, int line);
// A struct, union or enum tag: defined (BODY) or referred to; SU is the specifier keyword.
void cb_tag(const char *name, int line, int su, bool body);
void cb_enumerator(const char *name, int line, bool has_value);
// SYM was declared with the typedef name TYPEDEF_SYM (0: none) as its type.
void cb_typedef_of(int sym, int typedef_sym);
// Up to three recorded kind words (null ones are passed over) take the one KIND.
void cb_bash_tags(int kind, std::uint32_t *a, std::uint32_t *b = nullptr, std::uint32_t *c = nullptr);
}

// Names and token texts as message arguments, and the parser's reports.
#pragma once
#include <cstddef>
#include <string>

#include "trees.h"

// Name of symbol INDEX: "<unnamed>" (message 1002) for 0 and for names beginning with "."
// other than "...".
const char *err_arg_get_sym(int index);
// The same kind of name for an interned identifier; a null identifier is fatal error 1005.
std::string err_arg_get_ident(const char *identifier);
// The symbol's name for a NAME node, the operator's name for any other node.
const char *err_arg_get_node(const ND1 *node);
// A token's text, at most 199 characters.
std::string err_arg_get_token(const char *text, std::size_t length);

// The parser's report: error 210 for "syntax error", else error 209, with the current token.
void yyerror(const char *text);
// Warning 208 when the current token is an identifier, once after each reported syntax error.
void undfmesg();

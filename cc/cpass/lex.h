// Lexer of the front end: the token the parser stopped at, for messages.
#pragma once
#include <cstddef>

// Text and length of the current token; "<EOF>" at the end of the input.
void lx_errtoken(const char **text, std::size_t *length);
// True when the current token is an identifier.
bool lx_errtoken_is_name();

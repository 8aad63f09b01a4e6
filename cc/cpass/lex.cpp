// Lexer (stand-in): there is no current token until the lexer reads the input.
#include "lex.h"

void lx_errtoken(const char **text, std::size_t *length)
{
    *text = "<EOF>";
    *length = 5;
}

bool lx_errtoken_is_name() { return false; }

// The lexer of pass 1: characters through a two-deep push-back, line markers, numbers,
// numeric labels, strings, registers and the operator words.
#pragma once
#include <cstdio>
#include <string>

// Starts reading IN at the start of a line (a new input).
void lex_start(std::FILE *in);
int yylex_as();
void lexcleanup();  // releases the grown token buffer (end of pass 1)

// The side door: directives from the front end to the code generator, as text on a stream or,
// with a null stream, as records queued for quarn.
#pragma once
#include <cstdio>

int sdOpen(FILE *stream);
void sdClose(int handle, int errors);
// .xstabs SECTION, TEXT, TYPE, OTHER, DESC, VALUE.
void sdXstabsN(int handle, const char *section, const char *text, int type, int other, int desc, int value);

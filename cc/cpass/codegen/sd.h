// The side door: directives from the front end to the code generator, as text on a stream or,
// with a null stream, as records queued for quarn.
#pragma once
#include <cstdio>

int sdOpen(FILE *stream);
void sdClose(int handle, int errors);

// The unit's data as assembly text: segments, stabs, init and fini calls, idents.
#pragma once
#include <cstdio>

void yFinishAssembly(FILE *out);
// With -R: segments in .data or .data1 move to .rodata.
void ySegReadOnly();

// Data segments built from the side door's records, and their assembly text.
#pragma once
#include <cstdio>

#include "sdcell.h"

// Executes the record at ROOT; false when it is outside what the segments take.
bool ySegExecute(const Sd_cell *cells, int root);
// The segments, init and fini calls and idents as assembly text.
void ySegPrint(FILE *out);
// The .weak and = lines (they make the assembler run: yForceAs).
void ySegPrintEndList(FILE *out);
// With -R: segments in .data or .data1 move to .rodata.
void ySegReadOnly();
void ySegRefresh();

// Data segments built from the side door's records, and their assembly text.
#pragma once
#include <cstdio>

#include "sdcell.h"

// Executes the record at ROOT; false when it is outside what the segments take.
bool ySegExecute(const Sd_cell *cells, int root);
// The segments, idents and end list as assembly text.
void ySegPrint(FILE *out);
// With -R: segments in .data or .data1 move to .rodata.
void ySegReadOnly();
void ySegRefresh();

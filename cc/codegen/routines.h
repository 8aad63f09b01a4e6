// The routine table: one record per procedure handed to yIR, translated into grist in that
// order.
#pragma once
#include "grist.h"

// Translates the routine held in yHeader, yFirstBlock, yFirstLeaf and yFirstSeg (sets yFsrFlag
// for "main").
void yToGrist(const char *name, int flags);
// Calls EXPAND for every non-empty block of the current routine in chain order, and AFTER
// for a block whose expansion set yFgFlag.
extern int yFgFlag;
void yFirstExpansion(void (*expand)(int block, int first, int last), void (*after)(int block));
// Forgets the invented labels and cached run-time entries of a compilation.
void yRefreshXlateState();

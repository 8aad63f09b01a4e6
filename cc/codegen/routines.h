// The routine table: one record per procedure handed to yIR, translated into grist in that
// order.
#pragma once
#include "grist.h"

// Translates the routine held in yHeader, yFirstBlock, yFirstLeaf and yFirstSeg (sets yFsrFlag
// for "main").
void yToGrist(const char *name, int flags);
// Forgets the invented labels and cached run-time entries of a compilation.
void yRefreshXlateState();

// The rewrites that options ask of every routine's finished grist, in their order: block
// coverage, _mcount profiling, return bracketing, position-independent code.
#pragma once
#include <cstdio>

// At start-up, after the options: the names and tables the rewrites share.
void yInstrumentInit();
// The current routine's grist, once it is complete.
void yInstrumentRoutine();
// After the last routine: the coverage tables' sizes and the .d file's lines on DOTD (when
// open), and the code-generator stabs moved into place.
void yInstrumentShutDown(FILE *dotd);

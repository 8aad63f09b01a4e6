// The checks of the reporting pass: the values a statement reads, writes or returns judged,
// and the message of their sure or possible form posted.
#pragma once
#include "lnstate.h"

// The possible form of a message follows its sure one.
constexpr int POSSIBLE = 3;

// A block-local object whose block has ended at RECORD, or a local of a unit that is done.
bool no_longer_exists(Obj o, int record);
// A read through a pointer (REF: VALS are the places) or a use of a pointer value at RECORD of
// node N; POINTER the pointer variable, CHAIN the callee's pending use. True when reported.
bool report_use(const Vals &vals, int n, int record, Type type, Obj pointer, bool ref, bool arith,
                int chain, bool only_possible, int test);
// Use before set, and use as another type, of the values read at RECORD as TYPE.
void check_value(const Vals &vals, int record, Obj obj, Type type);
// A write through a pointer into PLACES; CALLEE_SET the callee's setting applied (-1 none).
void report_write(const Vals &places, int n, int record, Obj pointer, int callee_set);
// The pointers a return hands back.
void report_return(const Vals &vals, int record);

// Stabs that the code generator adds while it translates (patch stabs inside a function),
// and their move behind the front end's stabs of their function at shutdown.
#pragma once
#include <vector>

#include "sasexec.h"

// The code-generator stabs, in the order made; a routine's first_stab and last_stab index
// them.
extern std::vector<yStabEntry> yCgStab;

// A stab without string for the current routine; returns its number in yCgStab.
int recordCgStabn(yStabField type, yStabField other, yStabField desc, yStabField value);
// An N_PATCH stab at LABEL + VALUE (LABEL -1: a new label); returns the label.
int yGenerateNpatchStab(int desc, int label, int value);
// The entry symbol a function stab of yStab describes, else -1.
int yGetFunStabSymNbr(int stab);
// Splices each routine's code-generator stabs into yStab after its function's stabs, their
// values made relative to the routine's first entry, and closes yStab with the ".stab.index"
// record when anything moved. Stabs of routines without a function stab are dropped.
void yFixStabs();
void yRefreshCgStabs();

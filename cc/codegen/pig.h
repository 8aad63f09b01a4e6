// Position-independent grist, _mcount profiling and return bracketing: rewrites of a
// routine's finished grist, and the unit-wide names they use.
#pragma once

// The external segment "_GLOBAL_OFFSET_TABLE_"; -1 until yPicInit.
extern int yGOT;
void yPicInit();
// Every absolute label, entry and segment address of the current routine computed from its
// base label or loaded through the GOT; %ebx set up at every entry.
void yGristToPIG();

void yProfInit();
// Declares ".L_mcountArray.N" of the current routine, one 4-byte slot per entry.
void yProf();
void yBrackInit();
// Declares ".L_lbrackArray.N" and calls __instr_func_end before every return.
void yBrack();
// The counter array of ROUTINE for its prologue's _mcount call; -1 when it has none.
int yProfArraySegment(int routine);

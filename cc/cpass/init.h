// Initialisers of declarations, driven by the parser: in_decl names the symbol, in_start and
// in_end enclose the initialiser, in_lc and in_rc its braces, in_init each value.
#pragma once
#include "trees.h"

void in_decl(int sym);
void in_start();
void in_lc();
void in_rc();
void in_init(ND1 *value);  // the value is consumed
void in_end();
// 1 (after reporting MESSAGE) when the constant VALUE does not fit T of WIDTH bits.
int in_chkval(ND1 *value, Type t, unsigned width, bool bitfield, int message);

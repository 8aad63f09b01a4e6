// Register variables of the current function, and the two allocation counters of the frame
// (automatics and temporaries) and of the argument area, with the offset arithmetic on places.
// Sizes and alignments are in bits, offsets in bytes; regions are tree operators (AUTO, TEMP,
// PARAM, NAME, ICON).
#pragma once
#include "types.h"

extern int regvar;  // register-variable mask
void regvar_init();

extern int arginit;  // first argument offset in bits

// A frame place of SIZE bits aligned on ALIGN (raised to the type's, except the size of a
// struct or union): a negative byte offset.
int next_temp(Type t, unsigned size, unsigned align);
void set_next_temp(int offset);
int max_temp();  // the high-water place
// An argument place: at least the size of long, aligned on long.
int next_arg(Type t, unsigned size);
void set_next_arg(int offset);

void off_init(int region);
int off_conv(int region, int offset, Type from, Type to);
int off_incr(int region, int offset, int bits);
int off_error(int region);  // the offset of a place that cannot be expressed

int tyreg(Type t);
int canbereg(Type t);

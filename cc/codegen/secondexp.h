// The second expansion: the current routine's allocated icode as final x86 code (prologue,
// frame, returns, calls and their pops, 64-bit sequences, division, x87 forms with the wait
// rule, jump tables), written as assembly text on yDots.
#pragma once

void ySecondExpansion();
// With -x: the routine the prologues call to fill their frames, once after the last routine.
void yTrashShutDown();
// Forgets what lives across routines (the pushed-argument count).
void yRefreshSecondExpansion();

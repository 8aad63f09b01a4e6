// The assembly text routines the second expansion leans on: jump tables, the labels around a
// call in an exception range, floating arguments, GOT loads, two-word operations; the start
// and end of the assembly output, and the buffer that holds the routines' text until the
// unit's data is known.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "icode.h"

// The table jumps met by the walk: the block and record of each Tjmp.
struct yJumpTable {
    int block, inst;
};
extern std::vector<yJumpTable> yJumpTables;

// Calls EMIT with every record of each queued table, from the one after its Tjmp (crossing
// into the following blocks) up to and including the ordinary label that ends it.
void yEmitJts(void (*emit)(const IcodeInst &));
// The text emitter of yEmitJts; any record but a table entry or the label is fatal.
void emitJtInst(const IcodeInst &in);

// A new label printed where the walk is; with START (a label number, -1 for none) the range
// from START to it is registered with the call's handler. Returns the new label.
int yEhLabel(const IcodeInst &call, int start);
// The push of a floating argument of SIZE bytes (4, 8, 12) by OP (Passf, Passd, Passx).
void floatPass(std::uint32_t op, const Opnd &operand, int size);
void yGotLoad(int base, int symbol, int destination);
// A 64-bit operation as two: FIRST on the low words, SECOND on the high words.
void lintBin(const char *first, const char *second, const IcodeInst &in);
// The operand's high word: a memory operand 4 bytes on, a register pair's second register.
Opnd yHighWord(const Opnd &o);

// Appends N in decimal, as %d prints it.
void yAppendDecimal(yTextLine &text, int n);

// The pushed-argument count: 32-bit words pushed since the last call.
extern int yArgWords;

// The assembly output. Routines are translated as they arrive, before the unit's data is
// known: yDotsInit points yDots at a buffer for their text (once per compilation),
// yRoutineTextWrite appends that text to OUT, the assembly file; yDotsShutDown ends OUT with
// the side door's end list and drops the buffer, as yRoutineTextDrop does alone.
void yDotsInit();
void yRoutineTextWrite(FILE *out);
void yDotsShutDown(FILE *out);
void yRoutineTextDrop();
// Opens the routine's own text section under -F (its name set when the routine was read).
void yInitFragText();

// The first expansion: a routine's grist into icode, block by block, through the operand map.
#pragma once
#include <cstdint>
#include <vector>

#include "icode.h"

// Takes the current routine through the first expansion and register allocation.
void yTranslateRoutine();
// The first expansion alone.
void yExpandRoutine();
void yTranslateToIcode(int block, int first, int last);
// Reverses every run of two or more argument passes in each block.
void iReversePasses();

// The operand map of the current routine (one entry per r-number) and its grist types.
extern std::vector<Opnd> yOpMap;
extern std::vector<std::uint8_t> yTypeMap;
extern int yScrRnbr;
void yMapIni();
void yMapFini();
// Labels that begin exception handlers, and whether the routine has any.
bool yIsHandler(int label);
extern bool yHasHandlers;
// Where the routine's entry instruction is: block, index.
extern int yEntryBlock, yEntryInst;

// Makes SRC's value available in a form MASK accepts, in DST's entry; 1 when it emitted.
int iMaterialize(int src, int dst, std::uint32_t mask);
void yMapQueryMat(int reg);
void printIMap();

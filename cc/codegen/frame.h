// The frame decisions both forms of a routine's code share: the final frame size and the
// callee-saved registers the prologue stores below it.
#pragma once
#include <vector>

// The current routine's final frame size F (frame size rounded to 4, plus a word for the stack
// pointer copy when the routine has handlers), computed once per routine and stored back.
int yFinalFrame();
// The callee-saved registers (%ebx, %esi, %edi, in that order) the current routine uses: those
// the allocator handed out and those its icode names (register variables), found once per
// routine after its allocation.
std::vector<int> ySavedRegisters();

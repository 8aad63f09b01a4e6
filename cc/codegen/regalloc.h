// The register allocator's state that outlives one allocation: the allocatable and withheld
// integer registers, the registers of register variables and the used flags of the routine.
#pragma once
#include <cstdint>

// Allocatable integer registers (eax, edx, ecx, ebx, esi, edi) and those set aside (ebx for
// the GOT pointer under -pic).
extern std::uint32_t yIntRegs, yWithheldRegs;
void yRAInit();

// The registers given out in the current routine.
extern bool yUsedRegs[16];
// Clears the used flags (ebx counts as used under -pic).
void yRANewRoutine();
// Gives every virtual integer register of the current routine's icode a machine register.
void yRegisterAllocation();

// A register variable in the front end's register CODE of SIZE bytes: 1 with its register
// number in yIntRegFoo (an allocatable one joins the routine's regvar_mask), or 0 with the
// frame offset of the 8-byte slot that stands for a withheld register.
extern int yIntRegFoo;
int yIntReg(int code, int size);
void yRefreshStandInTemp();

// "Assertion failed at line LINE of ../src/intel3.c".
[[noreturn]] void yRAAssert(int line);

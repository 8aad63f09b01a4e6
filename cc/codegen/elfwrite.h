// The ELF32 relocatable object of the Intel 386, written from the object module without an ELF
// library.
#pragma once
#include <cstdio>

// Applies the fix-ups, adds the string and symbol tables and the relocation sections, and
// writes the file to OUT (the object NAME, removed when a write fails). The caller closes OUT.
void yWriteObjectFile(FILE *out, const char *name);

// The side door: directives from the front end to the code generator, as lines of assembler
// text on a stream or, opened without a stream, as records of cells queued for quarn's
// executor. Two streams may be open at once.
#pragma once
#include <cstdint>
#include <cstdio>

int sdOpen(FILE *stream);
// Ends stream HANDLE; a queued stream's records are executed unless ERRORS is non-zero.
void sdClose(int handle, int errors);

void sdAlign(int handle, int alignment);
void sdAscii(int handle, const char *bytes, unsigned length);
void sdByte(int handle, int value);
void sdHalf(int handle, int value);
void sdLong(int handle, int value);
void sdWordN(int handle, int value);
void sdWordR(int handle, const char *name, int offset);
void sdWordP(int handle, const char *name, int offset);
void sdWordF(int handle, const char *name, int offset);
void sdWordDiff(int handle, const char *name1, const char *name2, int offset);
void sdCall(int handle, const char *name, int offset);
void sdNop(int handle);
void sdComment(int handle, const char *text);
void sdCommon(int handle, const char *name, std::uint64_t size, unsigned alignment);
void sdCommonShort(int handle, const char *name, unsigned size, unsigned alignment);
void sdEqu(int handle, const char *name, const char *value);
void sdFile(int handle, const char *file);
void sdIdent(int handle, const char *text);
void sdGlobal(int handle, const char *name);
void sdLocal(int handle, const char *name);
void sdWeak(int handle, const char *name);
void sdLabel(int handle, const char *name);
void sdType(int handle, const char *name, const char *type);
void sdSize(int handle, const char *name, std::uint64_t size);
void sdSizeShort(int handle, const char *name, unsigned size);
void sdSkip(int handle, std::uint64_t count);
void sdSkipShort(int handle, unsigned count);
// Section attribute BITS: 1 write, 2 allocate, 4 execute (text mode only).
void sdSection(int handle, const char *name, unsigned bits);
void sdPushSection(int handle, const char *name);
void sdPopSection(int handle);
void sdSeg(int handle, const char *name);
void sdStabsN(int handle, const char *text, int type, int other, int desc, int value);
void sdStabsR(int handle, const char *text, int type, int other, int desc, const char *sym, int offset);
void sdStabsD(int handle, const char *text, int type, int other, int desc, const char *sym1, const char *sym2,
              int offset);
// Stabs whose description and value are both symbol expressions: S1-S2+OFF1 and S3-S4+OFF2, or
// S3+OFF2.
void sdStabsDD(int handle, const char *text, int type, int other, const char *s1, const char *s2, int off1,
               const char *s3, const char *s4, int off2);
void sdStabsDR(int handle, const char *text, int type, int other, const char *s1, const char *s2, int off1,
               const char *s3, int off2);
void sdStabnN(int handle, int type, int other, int desc, int value);
void sdStabnR(int handle, int type, int other, int desc, const char *sym, int offset);
void sdStabnD(int handle, int type, int other, int desc, const char *sym1, const char *sym2, int offset);
// .xstabs SECTION, TEXT, TYPE, OTHER, DESC, VALUE.
void sdXstabsN(int handle, const char *section, const char *text, int type, int other, int desc, int value);

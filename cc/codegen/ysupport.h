// quarn's support services: fatal errors and counted errors, allocation, string images and
// formatting, byte swapping, symbols by first mention, the string pool, entries, and the
// receiving end of the side door.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sdcell.h"


extern int yDumpInput;  // -di: trace the side-door calls
extern int yDEVTRACE;   // -dtr: dump each record before it is executed

[[noreturn]] void yFatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
// HOOK runs first in every fatal error, before its message.
void ySetFatalHook(void (*hook)());
// Printed with a newline and counted; the twentieth is fatal.
void yErr(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Outputs that a fatal error removes.
void yRemoveOnFatal(const std::string &path);
void yKeptOnFatal(const std::string &path);
void *ySpace(void *p, std::size_t size);
// Writes COUNT items of SIZE bytes to the output NAME; a short write closes the stream, removes
// NAME and is fatal.
void yInfWriteDel(const void *buffer, std::size_t size, std::size_t count, FILE *stream, const char *name);
// Closes the output NAME; a failure (of the close or of an earlier buffered write) removes it
// and is fatal.
void yInfCloseDel(FILE *stream, const char *name);
// The part of PATH after its last "/" (all of it when there is none).
std::string yBaseName(const std::string &path);
// The quoted-string image of LENGTH bytes; six images may be in use at once.
const char *yStrImage(const char *bytes, std::size_t length);

// A growing text buffer of ySprintf; length counts the terminating NUL.
struct ySprintfBuffer {
    std::string text;
    std::size_t length() const { return text.size() + 1; }
};
// Formats %c %d %o %x %s %% into BUFFER: replacing its text when APPEND_TO is null, else
// appending, when APPEND_TO is the buffer's current text. Returns the text.
const char *ySprintf(ySprintfBuffer &buffer, const char *append_to, const char *format, ...);
// Reverses every UNIT-sized group of LENGTH bytes.
void ySwab(void *bytes, std::size_t length, std::size_t unit);

// LENGTH bytes on standard error as lines of 16, repeated lines elided; FLUSH restarts the
// running offset.
void yDmp(const void *bytes, std::size_t length, int flush);

int ySeSymbol(const char *name);
const char *ysymbol_name(int symbol);
std::uint32_t yInstallStr(const char *text);
std::uint32_t yInstallArbStr(const char *bytes, std::size_t n);
extern std::uint32_t yInstallStrLen;
const std::string &ystring_pool();
int yDefineEntry(int symbol);
const char *yEntryName(int entry);
int yEntrySymbol(int entry);
int yEntryCount();

// One line of assembler-subset text; 0 when it is rejected.
int ySas(const char *line, std::size_t length);
int ySasProcess(const Sd_cell *cells, int root);
void yDumpAst(const Sd_cell *cells, int root);
// The symbol, segment, entry (and, when FULL, label) tables on standard error.
void yDumpNames(int full);
// The dump name of register R ("ebx", "st0"; "r%d" from 16 on); overwritten by the next call.
const char *yRegImage(int r);

// Empties the symbol, string and entry tables (offset 0 stays the empty string).
void yRefreshTables();

// Test bookkeeping of the records ySasProcess receives.
struct Sas_record {
    std::vector<Sd_cell> cells;
};
std::vector<Sas_record> &sas_executed();  // the records kept while all are accepted, in order
void sas_reject(std::uint32_t op);         // ySasProcess answers 0 for records of directive OP
void sas_accept_all(bool on);              // records are kept and accepted, not executed

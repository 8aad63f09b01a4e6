// quarn's support services: fatal errors and counted errors, allocation, string images,
// symbols by first mention, the string pool, entries; the executor and dump of side-door
// records are stand-ins that record what they receive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sdcell.h"


extern int yDumpInput;  // -di: trace the side-door calls
extern int yDEVTRACE;   // -dtr: dump each record before it is executed

[[noreturn]] void yFatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Printed with a newline and counted; the twentieth is fatal.
void yErr(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Outputs that a fatal error removes.
void yRemoveOnFatal(const std::string &path);
void yKeptOnFatal(const std::string &path);
void *ySpace(void *p, std::size_t size);
// The quoted-string image of LENGTH bytes; six images may be in use at once.
const char *yStrImage(const char *bytes, std::size_t length);

int ySeSymbol(const char *name);
std::uint32_t yInstallStr(const char *text);
std::uint32_t yInstallArbStr(const char *bytes, std::size_t n);
extern std::uint32_t yInstallStrLen;
int yDefineEntry(int symbol);

// One line of assembler-subset text; 0 when it is rejected.
int ySas(const char *line, std::size_t length);
int ySasProcess(const Sd_cell *cells, int root);
void yDumpAst(const Sd_cell *cells, int root);

// Empties the symbol, string and entry tables (offset 0 stays the empty string).
void yRefreshTables();

// Stand-in bookkeeping for the tests.
struct Sas_record {
    std::vector<Sd_cell> cells;
    bool dumped = false;
};
std::vector<Sas_record> &sas_executed();
const std::vector<std::string> &sas_lines();  // the text lines ySas received  // the records ySasProcess received, in order
void sas_reject(std::uint32_t op);          // ySasProcess answers 0 for records of directive OP
const std::string &ystring_pool();
const char *ysymbol_name(int symbol);

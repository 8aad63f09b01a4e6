// Services of quarn that the side door uses (stand-ins until the code generator exists):
// fatal errors, allocation, string images, symbols by first mention, the string pool, entries,
// and the executor and dump of side-door records, which record what they receive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Sd_cell {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint32_t op = 0;
};

extern int yDumpInput;  // -di: trace the side-door calls
extern int yDEVTRACE;   // -dtr: dump each record before it is executed

[[noreturn]] void yFatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
void *ySpace(void *p, std::size_t size);
// The quoted-string image of LENGTH bytes; six images may be in use at once.
const char *yStrImage(const char *bytes, std::size_t length);

int ySeSymbol(const char *name);
std::uint32_t yInstallStr(const char *text);
std::uint32_t yInstallArbStr(const char *bytes, std::size_t n);
extern std::uint32_t yInstallStrLen;
int yDefineEntry(int symbol);

int ySasProcess(const Sd_cell *cells, int root);
void yDumpAst(const Sd_cell *cells, int root);

// Stand-in bookkeeping for the tests.
struct Sas_record {
    std::vector<Sd_cell> cells;
    bool dumped = false;
};
std::vector<Sas_record> &sas_executed();  // the records ySasProcess received, in order
void sas_reject(std::uint32_t op);          // ySasProcess answers 0 for records of directive OP
const std::string &ystring_pool();
const char *ysymbol_name(int symbol);

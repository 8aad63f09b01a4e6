// Sections, the location counter and the code records of pass 1.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sdi.h"

struct symbol;
struct tree_node;

enum : std::uint32_t { SA_WRITE = 1, SA_ALLOC = 2, SA_EXEC = 4, SA_NOT_USER = 0x100 };
enum : std::uint32_t { ST_PROGBITS = 1, ST_SYMTAB = 2, ST_STRTAB = 3, ST_NOTE = 7, ST_NOBITS = 8 };

struct code_rec {
    std::uint32_t value;
    symbol *sym;
    tree_node *tree;  // with ACT_DEFERRED
    std::uint32_t line;
    std::uint8_t action;
    std::uint8_t bits;
};

enum stab_kind { STAB_NONE = 0, STAB_ENTRIES = 1, STAB_STRINGS = 2 };

struct section {
    std::string name;
    symbol *sym = nullptr;       // the section symbol
    std::uint32_t type = 0;
    std::uint32_t attributes = 0;
    std::uint32_t location = 0;  // current size in bytes
    std::uint32_t alignment = 0;
    stab_kind stab = STAB_NONE;
    bool has_code = false;       // records are kept (not for no-bits sections)
    std::deque<code_rec> code;   // grows without moving what it holds
    std::uint32_t last_line = 0; // of the last record or line start in it; 0 for none
    bool has_jumps = false;      // a jump list was started
    std::vector<sdi_rec> jumps;  // span-dependent jumps and the labels among them
};

// Entry 0 means no section, entry 1 stands for the ELF string table.
extern std::vector<section> sectab;
extern std::uint32_t cursect;   // 0 before the first section
extern std::uint32_t prevsect;  // for .previous
extern std::uint32_t bitpos;    // bits used in the current byte

void sectinit();
// Creates or re-checks the section named by SYM (0 when it cannot be one); 0 attributes or
// type means none given.
std::uint32_t mksect(symbol *sym, std::uint32_t attributes, std::uint32_t type);
std::uint32_t mksect(const char *name, std::uint32_t attributes, std::uint32_t type);
void cgsect(std::uint32_t number);
std::uint32_t newdot();  // the byte address in the current section
void sync_dot();         // "." takes the current location

// A source line starts: pass 2 ends a section's records at the last line started in it.
void note_line();
// Appends a record to the current section and advances the location by BITS.
void Generate(unsigned bits, unsigned action, std::uint32_t value, symbol *sym = nullptr,
              tree_node *tree = nullptr);
// Runs BODY with section NUMBER current, keeping the current and previous sections.
template <class F> void in_section(std::uint32_t number, F body)
{
    std::uint32_t saved = cursect;
    cursect = number;
    body();
    cursect = saved;
}

void fill(std::uint32_t bytes);  // NOPs in executable sections, else zeros
void zero_bytes(std::uint32_t bytes);
// The padding at LOCATION to a multiple of N when TEST bytes from there would cross it (any
// TEST of at least N: always).
std::uint32_t align_padding(std::uint32_t location, std::uint32_t n, std::uint32_t test);
void align_to(std::uint32_t n);
void zalign_to(std::uint32_t n, std::uint32_t test);
void genstring(const std::string &raw);  // escapes interpreted, NUL appended
void comment(const std::string &raw);    // a string into ".comment"

// The instruction table: mnemonics, their internal variants, registers and pseudo-ops, with a
// hash index over the names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "instab_classes.h"

struct instr {
    char name[13];
    std::uint8_t kind;    // never 0 in a valid entry; 12 pseudo-op
    std::uint8_t cls;     // operand-form group, an ins_class; the parser token is cls + 256
    std::uint8_t bits;    // length of the opcode value
    std::uint32_t opcode; // the bytes right-aligned; for a register its number
};

extern const instr instab[];      // ends with an all-zero record
extern const std::size_t instab_count;

constexpr int class_token(int cls) { return cls + 256; }
// What the class CLS is (FAMILY_NONE for a number no class has).
constexpr class_family family_of(int cls) { return static_cast<class_family>(class_family_of[cls & 0xFF]); }

// The hash of names shared with the symbol table: h = 4h + c over the signed bytes, then
// 32 times the last character, modulo MODULUS (unsigned 32-bit arithmetic).
std::uint32_t ashash(const char *name, std::uint32_t modulus);

// Hash chains over a table of rows: every row is put at the head of its chain in table order,
// so of two equal names the later one is found.
class inst_index {
public:
    static constexpr std::uint32_t chains = 719;
    inst_index(const instr *rows, std::size_t count);
    const instr *find(const char *name) const;

private:
    const instr *rows_;
    std::vector<int> head_;  // per chain: row number, or -1
    std::vector<int> next_;  // per row
};

void mk_hashtab();                        // indexes instab (once, at the start of pass 1)
const instr *instlookup(const char *name);  // null when the name is no entry

bool is_register(const instr &entry);

// Encoders of instruction statements.
#pragma once
#include <cstdint>

#include "expr.h"

struct instr;

// The action of a value with MODIFIER: <o> 22, <s> 20, a relocation keyword its own, else DEFAULT.
unsigned actreloc(std::uint16_t modifier, unsigned default_action);

// Encodes the statement ENTRY with the operands collected while it was parsed.
void encode(const instr &entry);

void jmp2opgen(const instr &entry, const exp_value &target);  // jmp
void jmp1opgen(const instr &entry, const exp_value &target);  // conditional jumps
void loopgen(const instr &entry, const exp_value &target);    // loops, jcxz, jecxz
void callgen(const instr &entry, const exp_value &target);    // call

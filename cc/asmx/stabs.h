// Debugging stabs of pass 1 (.stabs, .stabn, .xstabs), the default index stabs of -xF and the
// fix-and-continue list of -F.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "expr.h"

struct symbol;

extern bool index_stabs_seen;  // an .xstabs was read

// SECTION: the .xstabs section name (null for .stabs and .stabn); TEXT: null for .stabn.
void stab_entry(const std::string *section, const std::string *text, const exp_value &type,
                const exp_value &other, const exp_value &desc, const exp_value &value);
// Writes the default index stabs for INPUT into OUT.
void create_default_xstabs(std::FILE *out, const std::string &input);
// NOP bytes before a label under -F: 8 when SYM's name is a recorded function string.
std::uint32_t fix_cont_addnops(const symbol &sym);

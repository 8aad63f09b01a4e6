// The old lint-record format: modules of definition, declaration and use records, read in
// three passes into lint's symbols and types.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "types.h"

struct Cln_file;

// Old-format type record (16 bytes).
struct Old_type {
    std::uint16_t code = 0;
    std::uint32_t modifiers = 0;
    std::uint16_t const_levels = 0;
    std::uint16_t volatile_levels = 0;
    std::uint32_t tag = 0;  // structure tag number, or a string's offset
};

struct Old_record {
    std::uint16_t flags = 0;
    std::int16_t argc = 0;
    std::uint32_t line = 0;
    Old_type type;
    std::string name;
    std::vector<Old_type> args;
    std::vector<std::string> member_names;
};

constexpr std::uint16_t OF_DEF = 0x1, OF_LIBDEF = 0x2, OF_TENTATIVE = 0x4, OF_DECL = 0x8,
                        OF_RETURNS = 0x10, OF_USE_VALUE = 0x20, OF_USE_IGNORED = 0x40,
                        OF_USE_OTHER = 0x80, OF_LOCAL = 0x100, OF_FILE = 0x200, OF_STRUCT = 0x400,
                        OF_REDECL = 0x800, OF_END = 0x1000, OF_PRINTFLIKE = 0x2000,
                        OF_SCANFLIKE = 0x4000;

// Reads F's records of PASS (1, 2 or 3); a malformed file throws Ln_bad.
void tk_old_ln_file(Cln_file &f, int pass);
// After a file's pass 1: every object not defined yet is defined.
void old_ln_define_pending();
void old_ln_reset();
// G takes S's file and column when G has none and both name one line of one file.
void pos_num_old_lnf(int g, int s);
// The type of an old type record with argument records ARGS (for a function, its list).
Type old_convert_type(const Old_type &t, const std::vector<Old_type> *args, bool variable, bool with_list);

// Loading lint files into one program: per-file records, the enhanced-format reader, the
// merging of declarations across files and the unit table.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lintpass.h"
#include "lnbytes.h"
#include "lnrecord.h"
#include "trees.h"
#include "types.h"

constexpr unsigned CLN_OLD = 0x1, CLN_LIBRARY = 0x2, CLN_TOKENS = 0x4;

// Head of an enhanced file (u32 fields by index).
enum Head_field {
    H_SYMBOLS, H_UNITS, H_TYPES, H_FILES, H_MESSAGES, H_MACROS, H_OUTSIDE, H_NSYMBOLS, H_NUNITS,
    H_NFILES, H_TYPE_LIMIT, H_NWORDS, H_NMESSAGES, H_NMACROS, H_LARGEST_UNIT, H_NRECORDS,
    H_NOUTSIDE, H_NFILE_BEG, H_NBLOCK_BEG, H_SPARE, H_FLAGS, H_TOKENS, H_NREGIONS, H_REGIONS,
    H_COUNT
};
constexpr std::size_t LEAD_SIZE = 28, HEAD_SIZE = 96;
constexpr std::uint32_t LN_STAMP = 0x19970901;

// One symbol record of an enhanced file, as read.
struct Ln_symbol {
    int sclass = 0;
    int class2 = 0;
    std::uint32_t size = 0;
    std::uint32_t lint_flags = 0;
    std::int32_t value = 0;
    std::uint32_t type = 0;      // basic index or the file's lint type number
    const char *name = nullptr;  // interned
    std::uint32_t fe_flags = 0;
    int duplicate_of = 0;        // a symbol number of this file
    Lint_coord coord{};          // in global rows and tokens
    bool has_use = false;
    Lint_coord use{};
    int annot_byte = -1;         // -1: absent
    int annot_count = -1;
};

struct Cln_file {
    std::string path;
    int version = 0;
    std::size_t head_size = HEAD_SIZE;
    std::uint32_t head_cln[H_COUNT] = {};
    unsigned flags = 0;
    long token_base = 0;
    std::vector<std::uint8_t> data;
    std::vector<int> file_map;           // file index -> row
    std::vector<int> sym_map;            // symbol number -> global symbol (0 unmapped)
    std::vector<std::uint32_t> words;    // type-table words from index 32 on
    std::vector<std::uint32_t> numbered; // lint type number - 32 -> table index
    std::vector<Ln_symbol> symbols;      // symbol number - 1
    std::vector<std::uint32_t> conv;     // table index - 32 -> global type (0 not yet)
    std::vector<unsigned char> converting;
};

// Where get_ref reads: a file's records and the running position.
struct Ref_reader {
    Cln_file *file_clnp = nullptr;  // the current file; in is its stream
    Ln_bytes in;
    Lint_coord at{};
    long token_base = 0;  // of token deltas, local to the file
    int depth = 0;
};
// Positions R at F's first unit record.
void open_cur_cln_file(Ref_reader &r, Cln_file &f);
// Reads the next record into REF in global numbering; true when it had the skip bit. A
// malformed record throws Ln_bad.
bool get_ref(Ref_reader &r, Ref &ref);

struct Unit {
    int file;   // per-file record
    long offset;
    int sym;
};

// Loads every input of lint_opts; writes the library under -o.
void take_ln_files();
std::vector<Cln_file> &ln_files();
long ln_token_count();  // tokens of the run: the sum of each enhanced file's count + 1
const std::vector<Unit> &ln_units();
const std::vector<int> &ln_init_units();  // the symbols of the .init pseudo-units
// The records of unit SYM (none when it has none), valid until the next call or CloseProgUnit.
// Records with the skip bit and RFNTOKEN records are left out.
const std::vector<Ref> &OpenProgUnit(int sym);
void CloseProgUnit();

// The compatibility check of declaration S against global G (FLAG: S's use coordinate is its
// own coordinate).
void chk_compat_dcl(int g, int s, bool flag);
void chk_compat_reset();

struct Ln_macro {
    const char *name;
    int params;
    unsigned flags;
    Lint_coord coord;
    std::string body;
};
struct Ln_region {
    int number;
    int mode;
    Lint_coord start, end;
};
// Calls SAVE on every macro loaded, in order; how many calls returned non-zero.
int ln_save_macros(const std::function<int(const Ln_macro &)> &save);
const std::vector<Ln_region> &ln_regions();
// The reset of everything loaded, at the start of a run.
void ln_reset();
// A bad or unreadable lint file: messages and the fatal-exit step.
[[noreturn]] void ln_bad_file(const std::string &path, bool old_format);

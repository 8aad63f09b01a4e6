// String table (interned names, compared by pointer), symbol table with scope levels, and the
// table of names that pragmas mention.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "types.h"
#ifdef FORGEBAY_LINT
#include "trees.h"
#endif

// Interning: equal byte strings give the same pointer. st_lookup keeps the terminating NUL in
// the length, so "abc" through st_lookup and through st_nlookup("abc", 3) are two entries.
const char *st_lookup(const char *text);
const char *st_nlookup(const char *bytes, int length);
// As st_lookup of the N bytes at BYTES, which need not be terminated.
const char *st_name(const char *bytes, std::size_t n);
// The interned name of the current file (er_curname); the last one is kept for the next call.
const char *st_current_file();
const char *st_save(const char *bytes, std::size_t length);  // a copy in the arena
std::size_t st_save_room();  // bytes left in the arena's current chunk
// The literal-pool label of an interned string: a new number on the first call (kept negated),
// the stored negative number afterwards; 0 when the string was never interned.
int st_label_lookup(const char *bytes, int length);
// Where an interned string sits: its block (0 the first) and slot; false when not interned.
bool st_position(const char *bytes, int length, int *block, int *slot);

// Storage classes.
enum : unsigned char {
    SC_NONE = 0, SC_AUTO = 19, SC_EXTERN = 20, SC_REGISTER = 21, SC_STATIC = 22, SC_TYPEDEF = 23,
    SC_ASM = 24, SC_STRMBR = 30, SC_STRTAG = 31, SC_UNIONMBR = 32, SC_UNIONTAG = 33,
    SC_ENUMCONST = 34, SC_ENUMTAG = 35, SC_LABEL = 36, SC_PARAM = 37
};
// Name spaces and flags of a symbol.
constexpr unsigned SY_NORMAL = 0, SY_TAG = 1, SY_MEMBER = 2, SY_LABEL = 8, SY_NAMESPACE = 0x0b;
constexpr unsigned SY_FLOATPARAM = 0x10, SY_BITFIELD = 0x20, SY_REGISTER = 0x40,
                   SY_VISIBLE = 0x80, SY_DEFINED = 0x100, SY_TENTATIVE = 0x200,
                   SY_MERGE = 0x400, SY_KEPT = 0x800, SY_DEBUGGED = 0x1000,
                   SY_ADDRTAKEN = 0x2000, SY_MERGED = 0x4000, SY_REFERENCED = 0x8000,
                   SY_RENAMED = 0x100000;  // given a new external name by a pragma
// Marks of pragmas that name a symbol.
constexpr unsigned SY_INT_TO_UNSIGNED = 1u << 16, SY_UNKNOWN_CONTROL_FLOW = 1u << 18,
                   SY_NO_SIDE_EFFECT = 1u << 22, SY_INLINE = 1u << 23, SY_NO_INLINE = 1u << 24,
                   SY_NO_GLOBAL_READS = 1u << 25, SY_NO_GLOBAL_WRITES = 1u << 26,
                   SY_RARELY_CALLED = 1u << 27, SY_NO_RETURN = 1u << 28, SY_NEW_MEMORY = 1u << 29;
constexpr int sy_wshift = 6;  // a bit-field member's value: offset << 6 | width

struct Symbol {
    const char *name;     // interned; null once freed
    int line;
    const char *file;     // interned
    Type type;
    unsigned char sclass;
    unsigned char optlevel;
    unsigned short level;
    unsigned flags;
    int reg;
    int outer;            // outer declaration of a block-scope declaration with linkage
    int scope_link;       // next in the scope chain (labels: the label chain)
    int hash_link;        // next in the bucket; also the free list
    int value;
    int ir_leaf;
    int ir_extra;
#ifdef FORGEBAY_LINT
    Lint_coord coord;        // lint's position of the name
    unsigned short class2;   // second class field of lint files
    unsigned lint_flags;     // SL_* of lint
    unsigned size;           // size word of lint files
    int ext;                 // extension record (0 none)
    int unit;                // unit table entry (0 none)
#endif
};
extern Table_desc td_stab;
// Entry INDEX; the reference is valid until the table grows.
inline Symbol &sy_entry(int index) { return static_cast<Symbol *>(td_stab.storage)[index]; }

// Calls out of the table, filled by later stages of the front end (null: nothing is done).
struct sym_hooks {
    void (*complete_tentative)(int sym) = nullptr;  // a pending tentative definition at file scope
    void (*scope_debug)(int sym) = nullptr;         // debug information when a symbol leaves scope
    const char *(*is_typedef)(int sym, Type t) = nullptr;  // typedef name SYM's declaration used for T
    void (*map_aliases)(int sym) = nullptr;         // IR alias mapping of a variable leaving a block
    int (*new_label)() = nullptr;                   // label for a string literal (null: a counter)
};
void sy_set_hooks(const sym_hooks &hooks);

int sy_lookup(const char *name, unsigned name_space, int create);
int sy_hide(int sym);
int sy_hidelev0(int sym);
int sy_chkfunext(int sym);
int sy_sumbr(const char *name);
void sy_inclev();
void sy_declev();
int sy_getlev();
// Removes every symbol of LEVEL or deeper.
void sy_clear(int level);
// Name of symbol INDEX, null when there is none.
const char *sy_name(int index);

// Pragma name table. Kinds of entries:
constexpr unsigned PF_RENAMED = 0x2, PF_NEW_NAME = 0x4, PF_WEAK_NAME = 0x8, PF_WEAK_VALUE = 0x10,
                   PF_INIT = 0x20, PF_FINI = 0x40;
// Flag bits of an entry: the weak value is a function; the weak name was given a value (the
// entry's other); a renaming was used; the new name was a narrow or wide string.
constexpr unsigned PF_FUNCTION = 0x80, PF_ALIASED = 0x100, PF_USED = 1u << 21, PF_NARROW_STRING = 1u << 22,
                   PF_WIDE_STRING = 1u << 23;
struct Pf_entry {
    const char *name;
    unsigned flags;
    const char *other;  // the new external name of a renamed name
    const char *file;
    int line;           // -1 none
    int hash_link;
};
extern Table_desc td_pf;
Pf_entry &pf_entry(int index);
int pf_lookup(const char *name, unsigned mask, int create);

// The C declaration of NAME (may be null) with type T; SYM is the declared symbol (0 none).
// PROMOTE prints char and short types as int and float as double.
std::string print_type(Type t, int sym, const char *name, bool promote);
// The -xP line of function FSYM with the parameter symbols PARAMS.
void dump_prototype(int fsym, const std::vector<int> &params, FILE *out);

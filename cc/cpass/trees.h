// Expression-tree nodes and their pool.
#pragma once
#include <cstdint>

#include "opst.h"
#include "types.h"

#ifdef FORGEBAY_LINT
// Lint's source position: file row, column, line (0: no position), token number.
struct Lint_coord {
    int file;
    int column;
    int line;
    int token;
};
#endif

struct ND1 {
    int op;               // FREE while the node is free
    Type type;
    ND1 *left;
    ND1 *right;
    std::int64_t value;   // ICON value, NAME offset in bytes, STRING length, SWCASE value
    int sym;              // NAME, ICON: symbol (-n: unnamed static of label n); STRING, FLD: bits
    long double fvalue;   // FCON
    unsigned flags;       // NF_*
    int aux[3];
    void *extra;          // STRING: interned text; CALL, UCALL: register-save information
    int spare[2];
    int cbline;           // NAME: line of the occurrence for the browser (negative: alternate tag)
#ifdef FORGEBAY_LINT
    Lint_coord coord;     // where lint places the node's messages
#endif
};

constexpr unsigned NF_BITFIELD = 0x2, NF_UPROMOTED = 0x4, NF_NOTLVALUE = 0x8,
                   NF_VOLATILE = 0x10, NF_CAST = 0x20, NF_CONSTTYPE = 0x40,
                   NF_OPTIMISED = 0x100, NF_PROTOARG = 0x200, NF_VARARG = 0x400,
                   NF_SIDEEFFECT = 0x800, NF_BUILTIN = 0x1000, NF_IMPLICIT = 0x2000,
                   NF_VAARG = 0x4000, NF_FABSF = 0x8000, NF_FABS = 0x10000,
                   NF_PREFIX = 0x1000000;
constexpr unsigned NF_INHERITED = NF_SIDEEFFECT | NF_CONSTTYPE | NF_UPROMOTED;

extern int is_in_init;  // an initialiser is being processed: op= in its trees is warning 420

// The operator's name in messages: "++" and "--" for the "+=" and "-=" of a prefix increment.
const char *tr_op_name(const ND1 *p);

constexpr int nodes_per_segment = 128;

ND1 *tr_newnode(int op);  // cleared, with OP
ND1 *tr_node(int op, ND1 *left, ND1 *right, Type t);  // cleared, with its operator, operands and type
ND1 *t1alloc();           // not cleared
void t1free(ND1 *tree);
// Leak check of the pool at the end of a function and of the unit: a live node in an older
// segment is the internal error "Wasted space". The newest segment is then handed out anew.
void t1check();
ND1 *tr_copy(const ND1 *tree);

// Debugging printers on standard output.
void print_x(std::uint32_t word);
void print_llx(std::uint32_t low, std::uint32_t high);
void print_str(const char *text);

// Lint's side of the type table: the portability sizes, the declarator printer of message
// arguments and the compatibility test of declarations across files.
#pragma once
#include "types.h"

struct Lntt_row {
    Type type;
    unsigned size;
    unsigned align;
};
// Stores the sizes and alignments of ROWS; returns COUNT.
int lntt_init(const Lntt_row *rows, int count);
extern const Lntt_row lntt_portable[18];  // -p
extern const Lntt_row lntt_default[18];   // the compiler's rows

// Options of ty_print_s_fmt.
constexpr int PF_NAME = 0x1, PF_MEMBERS = 0x2, PF_ENUMERATORS = 0x4, PF_NESTED_DOTS = 0x8,
              PF_NO_PARAMS = 0x10, PF_NO_COUNTS = 0x20, PF_DOTS = 0x400;
// T as a C declaration, in the shared string buffer.
const char *ty_print_s_fmt(Type t, int options);

// Results and options of eq_type.
constexpr int EQ_ALIKE = 1, EQ_UNKNOWN_COUNT = 2, EQ_DIFFERENT = 4;
constexpr int EQ_INT_ENUM = 2, EQ_NO_BITFIELDS = 4, EQ_NO_COUNTS = 8;
int eq_type(Type a, Type b, int options);

// The pair guard of recursive comparisons, keyed by basic index or lint type number.
int ch_recurs_type(Type a, Type b);
void up_recurs_type(Type a, Type b);
bool recurs_type_balanced();  // no pair is counted in
void recurs_type_reset();
// Basic index or lint type number of T.
Type lint_type_number(Type t);

// The writer of enhanced lint files: the lint library of -o.
#pragma once
#include "lnrecord.h"

// Starts the library PATH: the lead block and an empty head.
void init_clint(const char *path);
// Writes one record (queued as an outside record while cl_opt has CL_QUEUE_RECORDS).
void put_ref(bool skip, const Ref &r);
// Record builders: each makes its record at AT and hands it to put_ref (the first pass's
// interface; lintpass itself copies records).
void put_ref_sy(int kind, int sym, const Lint_coord &at);
void put_ref_file(int kind, int file, const Lint_coord &at);  // skip bit from ref_stat
void put_ref_call(int callee, int argc, Type type, const Lint_coord &at);  // callee 0: through an expression
void put_ref_oper(int kind, int op, Type type, const Lint_coord &at);
void put_ref_label(int kind, int label, const Lint_coord &at);
void put_ref_sw_lab(int kind, long value, long second, const Lint_coord &at);
void put_ref_iconst(Type type, long value, const Lint_coord &at);         // derived types as int
void put_ref_fconst(Type type, long double value, const Lint_coord &at);  // derived types as double
void put_ref_string(Type type, int length, const char *text, const Lint_coord &at);
void put_ref_in_cln(int kind, const Lint_coord &at);
// A directive: VARARGS, PRINTFLIKE and SCANFLIKE (codes 1-3) and code 14 become annotations of
// SYM; every other code is written as a record.
void put_ref_lndir(int code, int sym, long value, const Lint_coord &at);

// Writes the tables of everything loaded and puts the file in place (FLAG bit 0: every
// enhanced input had head flag bit 1); 0, or the failure of closing.
int close_clint(int flag);
// -o: the records of every enhanced input and the merged tables, into PATH.
void ln_write_library(const char *path);

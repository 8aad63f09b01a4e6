// The writer of enhanced lint files: the lint library of -o.
#pragma once
#include "lnrecord.h"

// Starts the library PATH: the lead block and an empty head.
void init_clint(const char *path);
// Writes one record (queued as an outside record while cl_opt has CL_QUEUE_RECORDS).
void put_ref(bool skip, const Ref &r);
// Writes the tables of everything loaded and puts the file in place (FLAG bit 0: every
// enhanced input had head flag bit 1); 0, or the failure of closing.
int close_clint(int flag);
// -o: the records of every enhanced input and the merged tables, into PATH.
void ln_write_library(const char *path);

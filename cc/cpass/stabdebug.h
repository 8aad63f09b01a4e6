// Stabs: the debugging information of the compilation (full with -dg), written through the side
// door; the index stabs of every compilation.
#pragma once
#include <string>
#include <vector>

#include "types.h"

// The source file (driver, or the preprocessor under -Xs) and the end of the compilation.
void db_s_file(const char *name);
void db_e_file();
// Brackets of an included file; the current file after a line marker; a statement's line.
void db_start_inc(const char *name);
void db_end_inc();
void change_curfile(const char *name);
void db_lineno(long line);
// A structure or union whose member list has ended; a function whose body begins.
void db_sue(Type t);
void db_begf(int function);
// A variable, parameter or typedef name being declared (file-scope variables at their definition); a symbol leaving its scope (the symbol table's hook).
void db_symbol(int sym);
void db_sy_clear(int sym);
// The calls made so far, as "db_start_inc NAME", "db_end_inc", ... (for tests).
std::vector<std::string> &db_calls();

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
// IN_DECLARATIONS: the line of an initialiser among a block's declarations.
void db_lineno(long line, bool in_declarations = false);
// Block brackets inside a function; the function's end code (its last line, then the end of
// its outermost block) and the end of its body.
void db_s_block();
// LOOP_BODY: the block is a for loop's body, whose end is written after the loop's iteration.
void db_e_block(bool loop_body = false);
// A for loop: its line (at its first expression), its iteration's line mark, its end.
void db_loop_top(long line);
void db_loop_iter_lineno();
void db_loop_end();
void db_e_fcode(long line);
void db_endf();
// A structure or union whose member list has ended; a function whose body begins.
void db_sue(Type t);
void db_begf(int function);
// A variable, parameter or typedef name being declared (file-scope variables at their definition); a symbol leaving its scope (the symbol table's hook).
void db_symbol(int sym, bool stabLCSYM = false);  // stabLCSYM: an object of the bss section
// The typedef symbol through which the declaration of SYM got its type (0: none); SYM itself
// for a typedef. The declaration code records the pair of every declaration (0 for one without
// a typedef); the symbol table's hook gives the typedef's name when its type is T.
void add_to_assoc_list(int sym, int typedef_sym);
int is_typedef(int sym);
const char *typedef_name_for(int sym, Type t);  // IN_BSS: a static placed in BSS
void db_sy_clear(int sym);
// The calls made so far while db_recording is set, as "db_start_inc NAME", "db_end_inc", ...
// (for tests).
extern bool db_recording;
std::vector<std::string> &db_calls();

// Stabs of the source file and of included files.
#pragma once
#include <string>
#include <vector>

void db_s_file(const char *name);
void db_e_file();
// Brackets of an included file; the current file of the front end; a line stab.
void db_start_inc(const char *name);
void db_end_inc();
void change_curfile(const char *name);
void db_lineno(long line);
// Stand-in: the calls made so far, as "db_start_inc NAME", "db_end_inc", ...
std::vector<std::string> &db_calls();

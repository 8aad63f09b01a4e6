// Stabs of the source file.
#pragma once

void db_s_file(const char *name);
void db_e_file();

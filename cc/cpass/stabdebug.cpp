// Stabs (stand-in).
#include "stabdebug.h"

void db_s_file(const char *) {}
void db_e_file() {}

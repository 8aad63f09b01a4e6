// Data and section output (stand-in).
#include "code.h"

void cg_filename(const char *) {}
void cg_begfile() {}
void cg_ident(const char *) {}

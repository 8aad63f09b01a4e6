// Symbol table (stand-in): it holds no symbols.
#include "sym.h"

void sy_clear(int) {}
const char *sy_name(int) { return nullptr; }

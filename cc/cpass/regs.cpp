#include "regs.h"

int regvar = 0;

void regvar_init() { regvar = 0; }

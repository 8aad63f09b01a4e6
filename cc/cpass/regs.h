// Register variables of the current function.
#pragma once

extern int regvar;  // register-variable mask
void regvar_init();

// The browser's prototype string of a function: marked pieces for the result type, the name
// and each parameter's type and name.
#pragma once
#include <string>

// The string of function symbol FSYM into OUT (emptied first); nothing for other symbols.
// PARAMS gives the parameter symbols of a definition (null: the types of its prototype).
void cb_gen_prototype_string(int fsym, std::string &out, const int *params = nullptr, int nparams = 0);

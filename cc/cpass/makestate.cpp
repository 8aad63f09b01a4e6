// Makestate record (stand-in).
#include "makestate.h"

void nqr_makestate_cpp_done() {}

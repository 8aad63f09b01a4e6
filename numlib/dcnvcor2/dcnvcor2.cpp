// Two-dimensional convolution and correlation, double real member, and its copy routine.
#include "numlib_cnvcor2_exports.h"

NUMLIB_CNVCOR2_MEMBER(d, z, double, double, "DCNVCO", 8)

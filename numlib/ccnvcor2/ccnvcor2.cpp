// Two-dimensional convolution and correlation, single complex member, and its copy routine.
#include "numlib_cnvcor2_exports.h"

NUMLIB_CNVCOR2_MEMBER(c, c, Complex<float>, float, "CCNVCO", 4)

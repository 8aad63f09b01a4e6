// Two-dimensional convolution and correlation, single real member, and its copy routine.
#include "numlib_cnvcor2_exports.h"

NUMLIB_CNVCOR2_MEMBER(s, c, float, float, "SCNVCO", 4)

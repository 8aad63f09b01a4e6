// Two-dimensional convolution and correlation, double complex member, and its copy routine.
#include "numlib_cnvcor2_exports.h"

NUMLIB_CNVCOR2_MEMBER(z, z, Complex<double>, double, "ZCNVCO", 8)

// The platform's plain dgemv under a name of its own, so the benchmark can switch between it
// and OpenBLAS behind the one name the object calls.
#define ___kerlib_pp_dgemv_ bench_plain_dgemv_
#include "pp_dgemv.cpp"

// Stand-ins for the outside routines of the numerical objects (tests and benchmarks only).
#ifndef NUMLIB_PLATFORM_H
#define NUMLIB_PLATFORM_H

#include <complex>
#include <cstddef>
#include <cstdint>

extern "C" {
void ___kerlib_pp_dgemv_(const char *trans, const int *m, const int *n, const double *alpha,
                         const double *a, const int *lda, const double *x, const int *incx,
                         const double *beta, double *y, const int *incy, std::size_t trans_len);

// Two-dimensional complex transforms, in place, unscaled. WORK holds the tables: they fit
// 2M + 15 reals when M = N, else 2(M + N) + 30; preparation makes the first real non-zero.
void ___kerlib_cfft2i_(const int *m, const int *n, float *work);
void ___kerlib_cfft2f_(const int *m, const int *n, std::complex<float> *a, const int *lda,
                       float *work, const int *lwork);
void ___kerlib_cfft2b_(const int *m, const int *n, std::complex<float> *a, const int *lda,
                       float *work, const int *lwork);
void ___kerlib_zfft2i_(const int *m, const int *n, double *work);
void ___kerlib_zfft2f_(const int *m, const int *n, std::complex<double> *a, const int *lda,
                       double *work, const int *lwork);
void ___kerlib_zfft2b_(const int *m, const int *n, std::complex<double> *a, const int *lda,
                       double *work, const int *lwork);

std::intptr_t ___kerlib_loc_(const void *a);
void ___kerlib_dss_memerr_(const char *name, const std::int64_t *count);

// Number of table preparations made so far (single, double precision).
long numlib_cfft2_preparations(void);
long numlib_zfft2_preparations(void);
// The length argument of the last forward or backward transform.
long numlib_fft2_last_lwork(void);
}

#endif

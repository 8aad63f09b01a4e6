// Plain column-major general matrix-vector product y := alpha op(A) x + beta y.
#include "numlib_platform.h"
#include <cstddef>

extern "C" void ___kerlib_pp_dgemv_(const char *trans, const int *m, const int *n,
                                    const double *alpha, const double *a, const int *lda,
                                    const double *x, const int *incx, const double *beta,
                                    double *y, const int *incy, std::size_t)
{
    // Anything but N or n selects the transpose, so C acts like T on these real matrices.
    const bool t = (*trans != 'N' && *trans != 'n');
    const long rows = *m, cols = *n, ld = *lda;
    // An empty matrix leaves y as it was; not even beta is applied.
    if (rows <= 0 || cols <= 0)
        return;
    const long lenx = t ? rows : cols, leny = t ? cols : rows;
    const long ix = *incx, iy = *incy;
    // A negative increment walks the vector backwards from its far end: three elements at
    // increment -2 start at offset 4 and finish at 0.
    const long kx = ix > 0 ? 0 : -(lenx - 1) * ix;
    const long ky = iy > 0 ? 0 : -(leny - 1) * iy;
    auto X = [&](long k) { return x[kx + k * ix]; };
    auto Y = [&](long k) -> double & { return y[ky + k * iy]; };

    // A zero beta stores zeros without reading y, which may hold NaN or unset values. This comes
    // before the alpha test, so a zero alpha still scales y.
    for (long k = 0; k < leny; ++k)
        Y(k) = (*beta == 0.0) ? 0.0 : *beta * Y(k);
    if (*alpha == 0.0)
        return;
    if (!t) {
        for (long j = 0; j < cols; ++j) {
            const double s = *alpha * X(j);
            const double *col = a + j * ld;
            for (long i = 0; i < rows; ++i)
                Y(i) += s * col[i];
        }
    } else {
        for (long j = 0; j < cols; ++j) {
            const double *col = a + j * ld;
            double s = 0.0;
            for (long i = 0; i < rows; ++i)
                s += col[i] * X(i);
            Y(j) += *alpha * s;
        }
    }
}

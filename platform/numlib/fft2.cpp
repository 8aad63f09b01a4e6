// Two-dimensional complex FFT: row-column, mixed radix, plain DFT for prime lengths.
#include "numlib_platform.h"

#include <cmath>
#include <complex>
#include <vector>

namespace {

// Count the calls of the two initialisers, including those with a size of zero or less, which fill
// no table.
long cprep = 0, zprep = 0;
// Shared by all four transforms; -1 until the first of them runs.
long last_lwork = -1;

int smallest_factor(int n)
{
    for (int p = 2; p * p <= n; ++p)
        if (n % p == 0)
            return p;
    return n;
}

// Table of one length: the n roots exp(2 pi i k / n) as (cos, sin) pairs.
template <class T> void fill_roots(T *t, int n)
{
    const long double two_pi = 6.283185307179586476925286766559L;
    for (int k = 0; k < n; ++k) {
        // Computed in long double and rounded once to T, so the error does not build up along the
        // table.
        const long double a = two_pi * k / n;
        t[2 * k] = static_cast<T>(std::cos(a));
        t[2 * k + 1] = static_cast<T>(std::sin(a));
    }
}

template <class T> struct Plan {
    int n;
    const T *roots;   // n pairs
    int sign;         // -1 forward, +1 backward
    // Root number k, which must not be negative; it wraps at n, so with n = 4, k = 5 gives root 1.
    // The sign conjugates the root, which lets both directions share one table.
    std::complex<T> w(long k) const
    {
        if (k >= n)
            k %= n;
        return {roots[2 * k], sign * roots[2 * k + 1]};
    }
};

// out[0..len) = transform of in[0], in[stride], ...; roots of len are every (n / len)-th root.
template <class T>
void fft(const Plan<T> &p, const std::complex<T> *in, long stride, std::complex<T> *out, int len,
         std::vector<std::complex<T>> &tmp)
{
    if (len == 1) {
        out[0] = in[0];
        return;
    }
    // With n = 12 and len = 4 the step is 3: roots 0, 3, 6 and 9 of the table are the four roots
    // of len.
    const long step = p.n / len;
    const int f = smallest_factor(len);
    // A prime length cannot be split, so the sum is done directly, in len * len steps.
    if (f == len) {
        for (int k = 0; k < len; ++k) {
            std::complex<T> s = 0;
            for (int j = 0; j < len; ++j)
                s += in[j * stride] * p.w(static_cast<long>(j) * k % len * step);
            out[k] = s;
        }
        return;
    }
    const int m = len / f;
    // Part r takes every f-th input starting at r and leaves its transform in out[r * m] onwards.
    // For len = 6, f is 2 and the parts are inputs 0, 2, 4 and 1, 3, 5.
    for (int r = 0; r < f; ++r)
        fft(p, in + r * stride, stride * f, out + r * m, m, tmp);
    std::complex<T> small[8];
    if (f > 8 && tmp.size() < static_cast<std::size_t>(f))
        tmp.resize(f);
    // Taken only after the recursive calls and the resize, since either may move the storage of
    // tmp. Factors up to 7 fit in small.
    std::complex<T> *t = f > 8 ? tmp.data() : small;
    if (f == 2) {
        for (int k = 0; k < m; ++k) {
            const std::complex<T> a = out[k], b = out[m + k] * p.w(static_cast<long>(k) * step);
            out[k] = a + b;
            out[m + k] = a - b;
        }
        return;
    }
    for (int k = 0; k < m; ++k) {
        // All f values are copied out first, because the loop below writes its results over the
        // same f cells.
        for (int r = 0; r < f; ++r)
            t[r] = out[r * m + k] * p.w(static_cast<long>(r) * k * step);
        for (int q = 0; q < f; ++q) {
            std::complex<T> s = 0;
            for (int r = 0; r < f; ++r)
                s += t[r] * p.w(static_cast<long>(r) * q * m % len * step);
            out[k + q * m] = s;
        }
    }
}

template <class T> void prepare(int m, int n, T *work)
{
    if (m <= 0 || n <= 0)
        return;
    work[0] = 1;
    fill_roots(work + 1, m);
    // The first table ends at work[2 * m], and the second needs 2 * n elements from 2 * m + 15.
    // With m = 4 and n = 8 it fills work[23] to work[38]. Equal sizes share the first table.
    if (m != n)
        fill_roots(work + 2 * m + 15, n);
}

// Work must have been prepared for the same m, n and precision, as the table positions depend on
// them. The matrix is stored by columns, lda elements apart, and is overwritten by its transform.
template <class T> void transform(int m, int n, std::complex<T> *a, int lda, const T *work, int sign)
{
    if (m <= 0 || n <= 0)
        return;
    const Plan<T> pm{m, work + 1, sign};
    const Plan<T> pn{n, m == n ? work + 1 : work + 2 * m + 15, sign};
    // The fft() step does not work in place, so each column or row is built in out and copied
    // back.
    std::vector<std::complex<T>> in(m > n ? m : n), out(in.size()), tmp;
    for (int j = 0; j < n; ++j) {
        std::complex<T> *col = a + static_cast<long>(j) * lda;
        fft(pm, col, 1, out.data(), m, tmp);
        for (int i = 0; i < m; ++i)
            col[i] = out[i];
    }
    for (int i = 0; i < m; ++i) {
        // A row is spread over memory lda elements apart; gathering it first lets fft() read
        // neighbouring elements.
        for (int j = 0; j < n; ++j)
            in[j] = a[i + static_cast<long>(j) * lda];
        fft(pn, in.data(), 1, out.data(), n, tmp);
        for (int j = 0; j < n; ++j)
            a[i + static_cast<long>(j) * lda] = out[j];
    }
}

} // namespace

extern "C" {

void ___kerlib_cfft2i_(const int *m, const int *n, float *work)
{
    ++cprep;
    prepare(*m, *n, work);
}

void ___kerlib_zfft2i_(const int *m, const int *n, double *work)
{
    ++zprep;
    prepare(*m, *n, work);
}

void ___kerlib_cfft2f_(const int *m, const int *n, std::complex<float> *a, const int *lda,
                       float *work, const int *lwork)
{
    last_lwork = *lwork;
    transform(*m, *n, a, *lda, work, -1);
}

void ___kerlib_cfft2b_(const int *m, const int *n, std::complex<float> *a, const int *lda,
                       float *work, const int *lwork)
{
    last_lwork = *lwork;
    // Neither direction scales, so forward then backward returns the input times m * n, for a 2 by
    // 3 matrix 6 times.
    transform(*m, *n, a, *lda, work, +1);
}

void ___kerlib_zfft2f_(const int *m, const int *n, std::complex<double> *a, const int *lda,
                       double *work, const int *lwork)
{
    last_lwork = *lwork;
    transform(*m, *n, a, *lda, work, -1);
}

void ___kerlib_zfft2b_(const int *m, const int *n, std::complex<double> *a, const int *lda,
                       double *work, const int *lwork)
{
    last_lwork = *lwork;
    transform(*m, *n, a, *lda, work, +1);
}

long numlib_cfft2_preparations(void) { return cprep; }
long numlib_zfft2_preparations(void) { return zprep; }
long numlib_fft2_last_lwork(void) { return last_lwork; }
}

// One radix-13 pass of a forward complex FFT (exponent -2 pi i / 13), passes' array layout.

namespace {

// cos(2 pi r / 13) and sin(2 pi r / 13) for r = 0..12, built from the six cosines and sines.
constexpr double C1 = 0.8854560256532099, C2 = 0.5680647467311558, C3 = 0.12053668025532305;
constexpr double C6 = 0.970941817426052, C5 = 0.7485107481711011, C4 = 0.3546048870425356;
constexpr double S1 = 0.46472317204376856, S2 = 0.8229838658936564, S3 = 0.992708874098054;
constexpr double S4 = 0.9350162426854148, S5 = 0.6631226582407952, S6 = 0.23931566428755777;
constexpr double COS[13] = {1.0, C1, C2, C3, -C4, -C5, -C6, -C6, -C5, -C4, C3, C2, C1};
constexpr double SIN[13] = {0.0, S1, S2, S3, S4, S5, S6, -S6, -S5, -S4, -S3, -S2, -S1};

// A complex value as a pair (real, imaginary): SSE2 works on both halves at once.
typedef double v2d __attribute__((vector_size(16)));

inline v2d load(const double *p) { return v2d{p[0], p[1]}; }
// (re, im) to (im, -re): a product by -i.
inline v2d times_minus_i(v2d v) { return v2d{v[1], -v[0]}; }

// The thirteen outputs of one element position.
inline void dft13(const double *cc, long jstride, v2d *x)
{
    v2d c[13];
    for (int j = 0; j < 13; ++j)
        c[j] = load(cc + j * jstride);
    v2d t[7], u[7];
    v2d sum = c[0];
    for (int q = 1; q <= 6; ++q) {
        t[q] = c[q] + c[13 - q];
        u[q] = times_minus_i(c[q] - c[13 - q]);
        sum += t[q];
    }
    x[0] = sum;
#pragma GCC unroll 6
    for (int m = 1; m <= 6; ++m) {
        v2d a = c[0], b = v2d{0.0, 0.0};
#pragma GCC unroll 6
        for (int q = 1; q <= 6; ++q) {
            const int r = (q * m) % 13;
            a += t[q] * COS[r];
            b += u[q] * SIN[r];
        }
        x[m] = a + b;
        x[13 - m] = a - b;
    }
}

} // namespace

extern "C" void ___kerlib_dpssf13_(const int *ido_p, const int *l1_p, const double *cc, double *ch,
                                   const double *wa1, const double *wa2, const double *wa3,
                                   const double *wa4, const double *wa5, const double *wa6,
                                   const double *wa7, const double *wa8, const double *wa9,
                                   const double *wa10, const double *wa11, const double *wa12)
{
    const long ido = *ido_p, l1 = *l1_p;
    const double *wa[13] = {nullptr, wa1, wa2, wa3, wa4, wa5, wa6, wa7, wa8, wa9, wa10, wa11, wa12};
    // CC(i, j, k) and CH(i, k, m), 1-based.
    auto CCp = [&](long i, long j, long k) { return cc + (i - 1) + ido * ((j - 1) + 13 * (k - 1)); };
    auto CH = [&](long i, long k, long m) -> double & { return ch[(i - 1) + ido * ((k - 1) + l1 * (m - 1))]; };
    v2d x[13];
    for (long k = 1; k <= l1; ++k) {
        if (ido == 2) {
            dft13(CCp(1, 1, k), ido, x);
            for (int m = 0; m < 13; ++m) {
                CH(1, k, m + 1) = x[m][0];
                CH(2, k, m + 1) = x[m][1];
            }
            continue;
        }
        for (long i = 2; i <= ido; i += 2) {
            dft13(CCp(i - 1, 1, k), ido, x);
            CH(i - 1, k, 1) = x[0][0];
            CH(i, k, 1) = x[0][1];
            for (int m = 1; m < 13; ++m) {
                const double wr = wa[m][i - 2], wi = wa[m][i - 1];
                CH(i - 1, k, m + 1) = x[m][0] * wr + x[m][1] * wi;
                CH(i, k, m + 1) = x[m][1] * wr - x[m][0] * wi;
            }
        }
    }
}

extern "C" void dpssf13_(const int *, const int *, const double *, double *, const double *,
                         const double *, const double *, const double *, const double *,
                         const double *, const double *, const double *, const double *,
                         const double *, const double *, const double *)
    __attribute__((weak, alias("___kerlib_dpssf13_")));

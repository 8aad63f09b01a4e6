// One radix-13 pass of a forward complex FFT (exponent -2 pi i / 13), passes' array layout.

namespace {

// cos(2 pi r / 13) and sin(2 pi r / 13) for r = 0..12, built from the six cosines and sines.
constexpr double C1 = 0.8854560256532099, C2 = 0.5680647467311558, C3 = 0.12053668025532305;
constexpr double C6 = 0.970941817426052, C5 = 0.7485107481711011, C4 = 0.3546048870425356;
constexpr double S1 = 0.46472317204376856, S2 = 0.8229838658936564, S3 = 0.992708874098054;
constexpr double S4 = 0.9350162426854148, S5 = 0.6631226582407952, S6 = 0.23931566428755777;
constexpr double COS[13] = {1.0, C1, C2, C3, -C4, -C5, -C6, -C6, -C5, -C4, C3, C2, C1};
constexpr double SIN[13] = {0.0, S1, S2, S3, S4, S5, S6, -S6, -S5, -S4, -S3, -S2, -S1};

// The thirteen outputs of one element position.
inline void dft13(const double *cc, long jstride, double *xr, double *xi)
{
    double cr[13], ci[13];
    for (int j = 0; j < 13; ++j) {
        cr[j] = cc[j * jstride];
        ci[j] = cc[j * jstride + 1];
    }
    double sr = cr[0], si = ci[0];
    for (int j = 1; j < 13; ++j) {
        sr += cr[j];
        si += ci[j];
    }
    xr[0] = sr;
    xi[0] = si;
    double tr[7], ti[7], ur[7], ui[7];
    for (int q = 1; q <= 6; ++q) {
        tr[q] = cr[q] + cr[13 - q];
        ti[q] = ci[q] + ci[13 - q];
        ur[q] = cr[q] - cr[13 - q];
        ui[q] = ci[q] - ci[13 - q];
    }
#pragma GCC unroll 6
    for (int m = 1; m <= 6; ++m) {
        double ar = cr[0], ai = ci[0], br = 0.0, bi = 0.0;
#pragma GCC unroll 6
        for (int q = 1; q <= 6; ++q) {
            const int r = (q * m) % 13;
            ar += tr[q] * COS[r];
            ai += ti[q] * COS[r];
            br += ui[q] * SIN[r];
            bi -= ur[q] * SIN[r];
        }
        xr[m] = ar + br;
        xi[m] = ai + bi;
        xr[13 - m] = ar - br;
        xi[13 - m] = ai - bi;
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
    double xr[13], xi[13];
    for (long k = 1; k <= l1; ++k) {
        if (ido == 2) {
            dft13(CCp(1, 1, k), ido, xr, xi);
            for (int m = 0; m < 13; ++m) {
                CH(1, k, m + 1) = xr[m];
                CH(2, k, m + 1) = xi[m];
            }
            continue;
        }
        for (long i = 2; i <= ido; i += 2) {
            dft13(CCp(i - 1, 1, k), ido, xr, xi);
            CH(i - 1, k, 1) = xr[0];
            CH(i, k, 1) = xi[0];
            for (int m = 1; m < 13; ++m) {
                const double wr = wa[m][i - 2], wi = wa[m][i - 1];
                CH(i - 1, k, m + 1) = xr[m] * wr + xi[m] * wi;
                CH(i, k, m + 1) = xi[m] * wr - xr[m] * wi;
            }
        }
    }
}

extern "C" void dpssf13_(const int *, const int *, const double *, double *, const double *,
                         const double *, const double *, const double *, const double *,
                         const double *, const double *, const double *, const double *,
                         const double *, const double *, const double *)
    __attribute__((weak, alias("___kerlib_dpssf13_")));

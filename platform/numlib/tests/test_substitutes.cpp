// The stand-ins for the numerical objects' outside routines: dgemv, 2-D FFT, loc, memerr and
// the Fortran run-time pieces.
#include "numlib_fortran_rt.h"
#include "numlib_platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Put into y where beta is zero: if the old contents entered the result, it would become NaN and
// fail the comparison.
const double NaN = std::numeric_limits<double>::quiet_NaN();

struct GemvCase {
    char trans;
    int m, n, incx, incy;
    double alpha, beta;
};

TEST(PpDgemv, MatchesNaiveProductForIncrementsAndBeta)
{
    const GemvCase cases[] = {
        {'N', 5, 3, 1, 1, 1.0, 0.0},  {'N', 5, 3, 2, -1, 1.0, 1.0}, {'n', 4, 6, -1, 3, 2.0, 0.5},
        {'T', 5, 3, 1, 1, 1.0, 0.0},  {'T', 5, 3, -2, -3, 1.0, 1.0}, {'t', 1, 7, 1, 2, -1.0, 0.0},
        {'N', 33, 32, 1, -1, 1.0, 1.0}, {'T', 32, 40, 1, -1, 1.0, 0.0},
    };
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> d(-1, 1);
    for (const GemvCase &c : cases) {
        const bool t = c.trans == 'T' || c.trans == 't';
        // Two spare rows per column keep lda different from m, so mixing the two up would pick
        // wrong elements. With T the lengths swap: x has m elements and y has n.
        const int lda = c.m + 2, lx = t ? c.m : c.n, ly = t ? c.n : c.m;
        // The smallest arrays that fit: five elements at increment -2 take 1 + 4 * 2 = 9 slots,
        // and logical element 0 is then x[8].
        std::vector<double> a(static_cast<std::size_t>(lda) * c.n), x(1 + (lx - 1) * std::abs(c.incx)),
            y(1 + (ly - 1) * std::abs(c.incy));
        for (double &v : a) v = d(rng);
        for (double &v : x) v = d(rng);
        for (double &v : y) v = c.beta == 0.0 ? NaN : d(rng);
        auto xe = [&](int k) { return x[(c.incx > 0 ? 0 : (lx - 1) * -c.incx) + k * c.incx]; };
        auto ye = [&](std::vector<double> &v, int k) -> double & {
            return v[(c.incy > 0 ? 0 : (ly - 1) * -c.incy) + k * c.incy];
        };
        std::vector<double> y0 = y;
        ___kerlib_pp_dgemv_(&c.trans, &c.m, &c.n, &c.alpha, a.data(), &lda, x.data(), &c.incx,
                            &c.beta, y.data(), &c.incy, 1);
        for (int k = 0; k < ly; ++k) {
            double s = 0;
            for (int l = 0; l < lx; ++l)
                s += (t ? a[l + k * lda] : a[k + l * lda]) * xe(l);
            const double want = c.alpha * s + (c.beta == 0.0 ? 0.0 : c.beta * ye(y0, k));
            EXPECT_NEAR(want, ye(y, k), 1e-13) << c.trans << c.m << "x" << c.n << " k " << k;
        }
    }
}

// Evaluates the transform straight from its definition, unscaled: sign -1 is forward, +1 backward.
// Results gather in a packed m by n buffer, since each output needs all the inputs. Only the first
// m rows of each column are written back, so padding rows keep their values.
template <class T>
void naive2d(int m, int n, std::vector<std::complex<T>> &a, int lda, int sign)
{
    const long double pi = 3.141592653589793238462643383279502884L;
    std::vector<std::complex<long double>> out(static_cast<std::size_t>(m) * n);
    for (int k = 0; k < m; ++k)
        for (int l = 0; l < n; ++l) {
            std::complex<long double> s = 0;
            for (int r = 0; r < m; ++r)
                for (int q = 0; q < n; ++q)
                    s += std::complex<long double>(a[r + q * lda]) *
                         std::polar(1.0L, sign * 2 * pi * ((long double)k * r / m + (long double)l * q / n));
            out[k + l * m] = s;
        }
    for (int k = 0; k < m; ++k)
        for (int l = 0; l < n; ++l)
            a[k + l * lda] = std::complex<T>(out[k + l * m]);
}

// Runs one precision through preparation and both directions. Each init must raise the counter by
// exactly one, and it comes before the transforms because they use its tables.
template <class T, class Init, class Tr>
void check_fft(Init init, Tr fwd, Tr bwd, double tol, long (*count)())
{
    struct { int m, n; } sizes[] = {{1, 1}, {4, 4}, {6, 10}, {13, 7}, {5, 1}, {12, 12}, {2, 9}, {49, 3}};
    std::mt19937 rng(5);
    std::uniform_real_distribution<T> d(-1, 1);
    for (auto s : sizes) {
        const int lda = s.m + 3;
        // Table limit in reals: 4x4 gives 2 * 4 + 15 = 23, and 6x10 gives 2 * 16 + 30 = 62. Eight
        // further slots hold -7 to reveal a write past the limit.
        const long thr = s.m == s.n ? 2L * s.m + 15 : 2L * (s.m + s.n) + 30;
        std::vector<T> work(thr + 8, T(-7));
        // Cleared so that the non-zero check after init proves that init wrote it.
        work[0] = 0;
        const long before = count();
        init(&s.m, &s.n, work.data());
        EXPECT_EQ(before + 1, count());
        EXPECT_NE(T(0), work[0]);
        for (long k = thr; k < thr + 8; ++k)
            EXPECT_EQ(T(-7), work[k]) << "tables beyond " << thr;
        for (int dir = 0; dir < 2; ++dir) {
            std::vector<std::complex<T>> a(static_cast<std::size_t>(lda) * s.n);
            for (auto &v : a) v = {d(rng), d(rng)};
            // Marks the padding rows. The copy in want carries the marks too, so comparing all lda
            // rows also catches writes outside the m by n block.
            for (int j = 0; j < s.n; ++j)
                for (int i = s.m; i < lda; ++i) a[i + j * lda] = {T(99), T(98)};
            std::vector<std::complex<T>> want = a;
            naive2d(s.m, s.n, want, lda, dir == 0 ? -1 : 1);
            const int lwork = 0;   // never trusted
            (dir == 0 ? fwd : bwd)(&s.m, &s.n, a.data(), &lda, work.data(), &lwork);
            for (int j = 0; j < s.n; ++j)
                for (int i = 0; i < lda; ++i) {
                    const auto got = a[i + j * lda], w = want[i + j * lda];
                    // The tolerance grows with the number of summed terms: 12x12 at 1e-14 allows
                    // 1.44e-12.
                    EXPECT_NEAR(w.real(), got.real(), tol * s.m * s.n) << s.m << "x" << s.n << " " << i << "," << j;
                    EXPECT_NEAR(w.imag(), got.imag(), tol * s.m * s.n) << s.m << "x" << s.n << " " << i << "," << j;
                }
        }
    }
    // Empty extents do nothing.
    std::vector<T> work(4, T(0));
    std::vector<std::complex<T>> a(4, {T(1), T(2)});
    const int zero = 0, two = 2, lwork = 4;
    // With a zero extent, init must leave the first work element at 0 and the transforms must
    // leave a alone.
    init(&zero, &two, work.data());
    fwd(&zero, &two, a.data(), &two, work.data(), &lwork);
    fwd(&two, &zero, a.data(), &two, work.data(), &lwork);
    EXPECT_EQ(T(0), work[0]);
    for (auto v : a) EXPECT_EQ(std::complex<T>(T(1), T(2)), v);
}

TEST(Fft2, DoubleMatchesNaiveTransform)
{
    check_fft<double>(___kerlib_zfft2i_, ___kerlib_zfft2f_, ___kerlib_zfft2b_, 1e-14,
                      numlib_zfft2_preparations);
}

TEST(Fft2, SingleMatchesNaiveTransform)
{
    check_fft<float>(___kerlib_cfft2i_, ___kerlib_cfft2f_, ___kerlib_cfft2b_, 2e-6,
                     numlib_cfft2_preparations);
}

TEST(Loc, ReturnsTheAddress)
{
    double v[2] = {};
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(&v[1]), ___kerlib_loc_(&v[1]));
}

TEST(DssMemerr, ReportsNameAndByteCount)
{
    // This is 2^60, beyond 32 bits, so a truncated count would show. Only the first six characters
    // of the name are expected in the message.
    const std::int64_t big = 1152921504606846976LL;
    testing::internal::CaptureStderr();
    ___kerlib_dss_memerr_("DCNVCOxyz", &big);
    EXPECT_EQ("DCNVCO: cannot allocate 1152921504606846976 bytes\n", testing::internal::GetCapturedStderr());
}

TEST(FortranRt, MessageLinesAndByteCounts)
{
    testing::internal::CaptureStdout();
    // The expected lines start with a blank, as in Fortran list-directed output. The character
    // directly follows the text, while the integer is set off by a blank.
    numlib_rt::write_text_char("ARGUMENT ERROR: CNVCOR ", 'x');
    numlib_rt::write_text_int("ARGUMENT ERROR: MX", -1);
    EXPECT_EQ(" ARGUMENT ERROR: CNVCOR x\n ARGUMENT ERROR: MX -1\n", testing::internal::GetCapturedStdout());

    std::int64_t b;
    // The third argument acts as a minimum: 0 * 16 becomes 8, but 2^56 * 16 stays 2^60 with
    // nothing added. 2^62 * 16 would be 2^66, too large for 64 bits, hence false.
    EXPECT_TRUE(numlib_rt::byte_count(0, 16, 8, &b));
    EXPECT_EQ(8, b);
    EXPECT_TRUE(numlib_rt::byte_count(std::int64_t(1) << 56, 16, 8, &b));
    EXPECT_EQ(std::int64_t(1) << 60, b);
    EXPECT_FALSE(numlib_rt::byte_count(std::int64_t(1) << 62, 16, 8, &b));
    EXPECT_EQ(nullptr, numlib_rt::allocate(b, false));
    void *p = numlib_rt::allocate(64, true);
    EXPECT_NE(nullptr, p);
    numlib_rt::release(p);

    const numlib_rt::Complex<double> x{1, 2}, y{3, -4};
    // (1 + 2i)(3 - 4i) = (3 + 8) + (6 - 4)i = 11 + 2i, exact in double, so plain equality works.
    const auto z = numlib_rt::mul(x, y);
    EXPECT_EQ(11.0, z.re);
    EXPECT_EQ(2.0, z.im);
    EXPECT_EQ(-2.0, numlib_rt::conj(x).im);
}

TEST(FortranRtDeathTest, StopAfterFailureExitsOne)
{
    // The call ends its process, so the death test runs it in a child and checks the exit status
    // there.
    EXPECT_EXIT(numlib_rt::stop_failure(), testing::ExitedWithCode(1), "");
}

} // namespace

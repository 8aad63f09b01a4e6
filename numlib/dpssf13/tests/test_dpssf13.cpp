// The radix-13 pass against a naive 13-point transform.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

// Compares the radix-13 pass with a direct 13-point sum in long double, and checks which array
// elements it reads and writes. `Pass` owns the input, output and twelve twiddle arrays, fills
// them from a seed, and calls the routine under either of its two names. Tests may overwrite
// inputs or twiddles between construction and `run`, then read results through the same 1-based
// indexing the routine uses. NaN marks values that must not be read, and a sentinel marks output
// that must not be written.
extern "C" void dpssf13_(const int *, const int *, const double *, double *, const double *,
                         const double *, const double *, const double *, const double *,
                         const double *, const double *, const double *, const double *,
                         const double *, const double *, const double *);
extern "C" void ___kerlib_dpssf13_(const int *, const int *, const double *, double *,
                                   const double *, const double *, const double *, const double *,
                                   const double *, const double *, const double *, const double *,
                                   const double *, const double *, const double *, const double *);

namespace {

// Any arithmetic on a NaN gives NaN, so one stray read shows up in the results.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double SENTINEL = -12345.5;
using cld = std::complex<long double>;

struct Pass {
    // Declaration order matters: `cc` is sized from these two members, and `ch` from `cc`.
    int ido, l1;
    std::vector<double> cc, ch;
    std::vector<std::vector<double>> wa;   // 12 arrays

    // Extents of zero count as 1 for the buffers, so empty passes still have memory in which a
    // stray write would show. `twiddle_fill` only survives when `random_wa` is false.
    Pass(int ido_, int l1_, unsigned seed, double twiddle_fill = 0.0, bool random_wa = true)
        : ido(ido_), l1(l1_), cc(static_cast<std::size_t>(ido > 0 ? ido : 1) * 13 * (l1 > 0 ? l1 : 1)),
          ch(cc.size(), SENTINEL), wa(12)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> d(-1.0, 1.0);
        for (double &v : cc)
            v = d(rng);
        for (auto &w : wa) {
            w.assign(ido > 0 ? ido : 1, twiddle_fill);
            if (random_wa)
                for (double &v : w)
                    v = d(rng);
        }
    }
    // Input keeps the 13 points of a group together, while output keeps the groups of one result
    // together. With ido = 2 and l1 = 3, CC(1, 2, 1) is element 2 and CH(1, 1, 2) is element 6.
    double &CC(int i, int j, int k) { return cc[(i - 1) + ido * ((j - 1) + 13 * (k - 1))]; }
    double &CH(int i, int k, int m) { return ch[(i - 1) + ido * ((k - 1) + l1 * (m - 1))]; }
    void run(bool plain = true)
    {
        auto f = plain ? dpssf13_ : ___kerlib_dpssf13_;
        f(&ido, &l1, cc.data(), ch.data(), wa[0].data(), wa[1].data(), wa[2].data(), wa[3].data(),
          wa[4].data(), wa[5].data(), wa[6].data(), wa[7].data(), wa[8].data(), wa[9].data(),
          wa[10].data(), wa[11].data());
    }
    // Naive X_m of position i (the real part's index) of group k, and sum of magnitudes.
    cld X(int i, int k, int m, long double &mag)
    {
        const long double pi = 3.141592653589793238462643383279502884L;
        cld s = 0;
        mag = 0;
        for (int j = 0; j < 13; ++j) {
            cld c(CC(i, j + 1, k), CC(i + 1, j + 1, k));
            s += c * std::polar(1.0L, -2 * pi * j * m / 13);
            mag += std::abs(c);
        }
        return s;
    }
};

// With ido = 2 the routine takes a separate branch that applies no twiddles, so NaN in all of them
// must leave the output finite.
TEST(Dpssf13, OneElementPerVectorIsThePlainTransformAndNeverReadsTwiddles)
{
    for (int l1 : {1, 3, 7}) {
        Pass p(2, l1, 100 + l1, NaN, false);
        p.run();
        for (int k = 1; k <= l1; ++k)
            for (int m = 0; m < 13; ++m) {
                long double mag;
                cld x = p.X(1, k, m, mag);
                const double tol = 13 * std::numeric_limits<double>::epsilon() * mag;
                EXPECT_NEAR(static_cast<double>(x.real()), p.CH(1, k, m + 1), tol) << l1 << " " << k << " " << m;
                EXPECT_NEAR(static_cast<double>(x.imag()), p.CH(2, k, m + 1), tol) << l1 << " " << k << " " << m;
            }
    }
}

// Output 0 is stored unscaled; output m is multiplied by the conjugate of the pair in wa[m - 1],
// found at i - 2 and i - 1 for the element ending at i.
TEST(Dpssf13, LongerVectorsApplyConjugateTwiddles)
{
    for (int ido : {4, 6, 10})
        for (int l1 : {1, 3}) {
            Pass p(ido, l1, 7 * ido + l1);
            p.run(false);
            for (int k = 1; k <= l1; ++k)
                for (int i = 2; i <= ido; i += 2)
                    for (int m = 0; m < 13; ++m) {
                        long double mag;
                        cld x = p.X(i - 1, k, m, mag);
                        if (m > 0)
                            x *= std::conj(cld(p.wa[m - 1][i - 2], p.wa[m - 1][i - 1]));
                        // Twice the plain tolerance, since a random twiddle can have magnitude up
                        // to about 1.41 and the product rounds again.
                        const double tol = 26 * std::numeric_limits<double>::epsilon() * mag;
                        EXPECT_NEAR(static_cast<double>(x.real()), p.CH(i - 1, k, m + 1), tol);
                        EXPECT_NEAR(static_cast<double>(x.imag()), p.CH(i, k, m + 1), tol);
                    }
        }
}

TEST(Dpssf13, UnitTwiddlesGiveTheOneElementValues)
{
    Pass p(10, 3, 5, 0.0, false);
    for (auto &w : p.wa)
        for (std::size_t i = 1; i < w.size(); i += 2)
            w[i - 1] = 1.0;
    p.run();
    for (int k = 1; k <= 3; ++k)
        for (int i = 2; i <= 10; i += 2) {
            Pass q(2, 1, 0, NaN, false);
            for (int j = 1; j <= 13; ++j) {
                q.CC(1, j, 1) = p.CC(i - 1, j, k);
                q.CC(2, j, 1) = p.CC(i, j, k);
            }
            q.run();
            for (int m = 1; m <= 13; ++m) {
                // Exact equality holds because both branches share the same 13-point kernel, and x
                // * 1 + y * 0 does not round.
                EXPECT_EQ(q.CH(1, 1, m), p.CH(i - 1, k, m));
                EXPECT_EQ(q.CH(2, 1, m), p.CH(i, k, m));
            }
        }
}

// Elements are taken in pairs ending at i = 2, 4 and so on. With ido = 5 the last pair is (3, 4),
// so position 5 is neither read, which the NaN shows, nor written, which the sentinel shows.
TEST(Dpssf13, OddLengthLeavesLastPositionAndEmptyPassesWriteNothing)
{
    for (int ido : {5, 7}) {
        Pass p(ido, 2, 9);
        for (int k = 1; k <= 2; ++k)
            for (int j = 1; j <= 13; ++j)
                p.CC(ido, j, k) = NaN;
        p.run();
        for (int k = 1; k <= 2; ++k)
            for (int m = 1; m <= 13; ++m) {
                EXPECT_EQ(SENTINEL, p.CH(ido, k, m));
                EXPECT_FALSE(std::isnan(p.CH(ido - 1, k, m)));
            }
    }
    // No groups in the first two cases, and no complete pair in the last two.
    struct { int ido, l1; } empty[] = {{2, 0}, {6, 0}, {0, 3}, {1, 3}};
    for (auto e : empty) {
        Pass p(e.ido, e.l1, 3);
        std::vector<double> ch0 = p.ch;
        p.run();
        EXPECT_EQ(0, std::memcmp(ch0.data(), p.ch.data(), ch0.size() * sizeof(double))) << e.ido << " " << e.l1;
    }
}

// Group 1 holds 13 equal values, so output 0 is 13 * (0.5, -0.25) = (6.5, -3.25) and the others
// cancel. Group 2 has a single 1 at index 1, so output m is the root of unity with angle -2 pi m /
// 13, which fixes the sign of the exponent. Running both in one call also shows that groups do not
// mix.
TEST(Dpssf13, EqualInputsAndUnitImpulse)
{
    Pass p(2, 2, 0, NaN, false);
    for (int j = 1; j <= 13; ++j) {
        p.CC(1, j, 1) = 0.5;
        p.CC(2, j, 1) = -0.25;
        p.CC(1, j, 2) = (j == 2) ? 1.0 : 0.0;
        p.CC(2, j, 2) = 0.0;
    }
    p.run();
    EXPECT_NEAR(6.5, p.CH(1, 1, 1), 1e-14);
    EXPECT_NEAR(-3.25, p.CH(2, 1, 1), 1e-14);
    for (int m = 1; m < 13; ++m) {
        EXPECT_NEAR(0.0, p.CH(1, 1, m + 1), 1e-14);
        EXPECT_NEAR(0.0, p.CH(2, 1, m + 1), 1e-14);
        EXPECT_NEAR(std::cos(-2 * M_PI * m / 13), p.CH(1, 2, m + 1), 1e-15);
        EXPECT_NEAR(std::sin(-2 * M_PI * m / 13), p.CH(2, 2, m + 1), 1e-15);
    }
}

} // namespace

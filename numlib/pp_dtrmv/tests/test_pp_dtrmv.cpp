// The partial triangular product against a dense evaluation of its defining sums.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

// The three trailing sizes are the hidden lengths of the CHARACTER arguments under the usual
// Fortran calling convention. Both call sites pass 1 for each of them, and the scalars go by
// address for the same reason.
extern "C" void ___kerlib_pp_dtrmv_(const char *uplo, const char *trans, const char *diag,
                                    const int *n, const double *a, const int *lda, double *x,
                                    const int *incx, const double *work, const int *j1,
                                    const int *j2, std::size_t, std::size_t, std::size_t);

namespace {

// Arithmetic on NaN gives NaN, so an element filled with it betrays a forbidden read by spoiling
// the result.
const double NaN = std::numeric_limits<double>::quiet_NaN();

struct Problem {
    char uplo, trans, diag;
    int n, lda, incx;
    std::vector<double> a;   // the named triangle; NaN where it must not be read
    std::vector<double> v;   // the input vector, logically ordered

    bool upper() const { return uplo == 'U' || uplo == 'u'; }
    bool tr() const { return !(trans == 'N' || trans == 'n'); }
    bool unit() const { return diag == 'U' || diag == 'u'; }
    // With a negative stride the vector lies backwards in X. For n = 4 and incx = -3, kx is 9, so
    // x(1) sits at 9 and x(4) at 0, inside the 10 elements that xlen() gives.
    long pos(int i) const   // 0-based location of x(i) in X
    {
        long kx = incx > 0 ? 0 : -static_cast<long>(n - 1) * incx;
        return kx + static_cast<long>(i - 1) * incx;
    }
    // The n = 0 case is split off because casting n - 1 = -1 to an unsigned size would wrap to a
    // huge count.
    std::size_t xlen() const { return n == 0 ? 1 : 1 + static_cast<std::size_t>(n - 1) * std::abs(incx); }
    double A(int i, int j) const { return a[(i - 1) + static_cast<std::size_t>(j - 1) * lda]; }
};

// lda = n + 3 leaves three rows under the matrix that stay NaN, so a kernel that confuses n with
// lda reads poison. The same seed and shape rebuild the same problem.
Problem make(char uplo, char trans, char diag, int n, int incx, unsigned seed)
{
    Problem p{uplo, trans, diag, n, n + 3, incx, {}, {}};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    p.a.assign(static_cast<std::size_t>(p.lda) * (n > 0 ? n : 1), NaN);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) {
            bool in = p.upper() ? i <= j : i >= j;
            // A unit diagonal is implied, not stored, so its places keep NaN and reading them
            // shows up.
            if (i == j && p.unit())
                in = false;
            if (in)
                p.a[(i - 1) + static_cast<std::size_t>(j - 1) * p.lda] = d(rng);
        }
    for (int i = 0; i < n; ++i)
        p.v.push_back(d(rng));
    return p;
}

// Element i of op(A) v, and the sum of the terms' magnitudes.
void reference(const Problem &p, int i, double &value, double &mag)
{
    long double s = 0;
    long double m = 0;
    int lo, hi;
    // Transposing swaps the triangle's side, so upper plain and lower transposed both sum from the
    // diagonal to the end. For n = 4 and i = 3 they use j = 3..4, while the other two combinations
    // use j = 1..3.
    bool rowwise = p.upper() != p.tr();   // sums over j = i..N
    if (rowwise) { lo = i; hi = p.n; } else { lo = 1; hi = i; }
    for (int j = lo; j <= hi; ++j) {
        long double t;
        if (j == i && p.unit())
            t = p.v[j - 1];
        else
            t = static_cast<long double>(p.tr() ? p.A(j, i) : p.A(i, j)) * p.v[j - 1];
        s += t;
        // The magnitudes are summed apart from the values because terms may cancel: rounding error
        // follows the size of the terms, not that of the result.
        m += std::fabs(t);
    }
    value = static_cast<double>(s);
    mag = static_cast<double>(m);
}

void call(const Problem &p, std::vector<double> &x, const std::vector<double> &work, int j1, int j2)
{
    ___kerlib_pp_dtrmv_(&p.uplo, &p.trans, &p.diag, &p.n, p.a.data(), &p.lda, x.data(), &p.incx,
                        work.data(), &j1, &j2, 1, 1, 1);
}

// Runs one range and checks every element of X and WORK.
void check_range(const Problem &p, int j1, int j2)
{
    // The range decides where the input comes from. For 1..N it is taken from X and WORK is all
    // NaN; for a partial range WORK carries the full vector and the target elements of X start as
    // NaN, so a result that builds on their old contents fails.
    const bool whole = (j1 == 1 && j2 == p.n);
    std::vector<double> x(p.xlen());
    for (std::size_t k = 0; k < x.size(); ++k)
        x[k] = 1000.0 + static_cast<double>(k);   // gaps and untouched elements
    for (int i = 1; i <= p.n; ++i)
        x[p.pos(i)] = (whole || i < j1 || i > j2) ? p.v[i - 1] : NaN;
    std::vector<double> work = whole ? std::vector<double>(p.n, NaN) : p.v;
    const std::vector<double> x0 = x, work0 = work;

    call(p, x, work, j1, j2);

    SCOPED_TRACE(std::string("uplo ") + p.uplo + " trans " + p.trans + " diag " + p.diag +
                 " n " + std::to_string(p.n) + " incx " + std::to_string(p.incx) + " j1 " +
                 std::to_string(j1) + " j2 " + std::to_string(j2));
    const double eps = std::numeric_limits<double>::epsilon();
    for (std::size_t k = 0; k < x.size(); ++k) {
        bool target = false;
        for (int i = j1; i <= j2; ++i)
            if (p.pos(i) == static_cast<long>(k))
                target = true;
        if (!target) {
            // Bytes are compared instead of values, which also tells apart numbers that compare
            // equal, such as 0.0 and -0.0.
            ASSERT_EQ(0, std::memcmp(&x[k], &x0[k], sizeof(double))) << "position " << k;
        }
    }
    for (int i = j1; i <= j2; ++i) {
        double ref, mag;
        reference(p, i, ref, mag);
        ASSERT_FALSE(std::isnan(x[p.pos(i)])) << "element " << i;
        // The bound grows with the number of terms and their magnitudes; the tiny constant keeps
        // it above zero even if the magnitudes sum to nothing.
        ASSERT_NEAR(ref, x[p.pos(i)], p.n * eps * mag + 1e-300) << "element " << i;
    }
    // WORK is input only. It is all NaN in a whole run, and NaN never equals itself, so only a
    // byte comparison can pass here.
    ASSERT_EQ(0, std::memcmp(work.data(), work0.data(), work.size() * sizeof(double)));
}

TEST(PpDtrmv, MatchesFormulaForEveryCaseStrideSizeAndRange)
{
    const char uplos[] = {'U', 'u', 'L', 'l'};
    const char transes[] = {'N', 'n', 'T', 't', 'C', 'c'};
    const char diags[] = {'U', 'u', 'N', 'n'};
    const int incs[] = {1, 2, -1, -3};
    const int ns[] = {1, 4, 5, 33, 37, 70};
    const int ms[] = {1, 4, 5, 33, 37};
    unsigned seed = 1;
    for (char u : uplos)
        for (char t : transes)
            for (char d : diags)
                for (int inc : incs)
                    for (int n : ns) {
                        Problem p = make(u, t, d, n, inc, seed++);
                        check_range(p, 1, n);
                        for (int m : ms) {
                            // Ranges longer than the vector are skipped. When m equals n the three
                            // ranges below coincide with the whole vector, so that path simply
                            // runs again.
                            if (m > n)
                                continue;
                            check_range(p, 1, m);
                            // The middle range is centred: n = 37 and m = 5 give 17..21, with
                            // untouched elements on both sides, while the last range gives 33..37.
                            check_range(p, (n - m) / 2 + 1, (n - m) / 2 + m);
                            check_range(p, n - m + 1, n);
                        }
                        // An ASSERT inside check_range leaves only that function, so the loops
                        // have to stop themselves after the first failure.
                        if (::testing::Test::HasFatalFailure())
                            return;
                    }
}

// Zero times NaN is still NaN, so a finite result proves that the column of a zero element is
// skipped outright, its diagonal entry included. For j = 3 of 6 that column covers rows 1..3 in
// the upper triangle and 3..6 in the lower.
TEST(PpDtrmv, WholeVectorSkipsZeroElementsColumnWithNaN)
{
    for (char u : {'U', 'L'}) {
        Problem p = make(u, 'N', 'N', 6, 1, 7);
        const int j = 3;
        for (int i = 1; i <= p.n; ++i)
            if (p.upper() ? i <= j : i >= j)
                p.a[(i - 1) + static_cast<std::size_t>(j - 1) * p.lda] = NaN;
        p.v[j - 1] = 0.0;
        std::vector<double> x = p.v, work(p.n, NaN);
        call(p, x, work, 1, p.n);
        for (int i = 0; i < p.n; ++i)
            EXPECT_FALSE(std::isnan(x[i])) << u << " element " << i + 1;
    }
}

TEST(PpDtrmv, UnitDiagonalIgnoresDiagonalAndPartialRangeAtEndStartsFromZero)
{
    Problem p = make('U', 'N', 'U', 9, 1, 11);
    for (int i = 1; i <= p.n; ++i)
        p.a[(i - 1) + static_cast<std::size_t>(i - 1) * p.lda] = NaN;
    check_range(p, 1, p.n);
    check_range(p, 3, 7);
    // J2 = N: only the triangle part.
    Problem q = make('U', 'N', 'N', 8, 1, 12);
    // X starts at 5.0, so a kernel that added to the old contents would miss the reference by 5.
    // Rows 6..8 of an upper matrix with n = 8 have no columns beyond J2, which leaves just the
    // triangular part.
    std::vector<double> x(8, 5.0), work = q.v;
    call(q, x, work, 6, 8);
    double ref, mag;
    reference(q, 6, ref, mag);
    EXPECT_NEAR(ref, x[5], 1e-15);
    EXPECT_EQ(5.0, x[4]);
}

struct BadCase {
    const char *what;
    char uplo, trans, diag;
    int n, lda, incx, j1, j2;
};

// The table mixes faulty arguments with the n = 0 case, whose range 5..2 makes no sense either;
// for each row the sole demand is that X stays as it was.
TEST(PpDtrmv, InvalidArgumentsChangeNothing)
{
    const BadCase cases[] = {
        {"uplo", 'X', 'N', 'N', 4, 4, 1, 1, 4},
        {"trans", 'U', 'Q', 'N', 4, 4, 1, 1, 4},
        {"diag", 'U', 'N', 'Z', 4, 4, 1, 1, 4},
        {"n negative", 'U', 'N', 'N', -1, 4, 1, 1, 4},
        {"lda below n", 'U', 'N', 'N', 4, 3, 1, 1, 4},
        {"lda zero for n 0", 'U', 'N', 'N', 0, 0, 1, 1, 1},
        {"incx zero", 'L', 'T', 'U', 4, 4, 0, 1, 4},
        {"n zero", 'U', 'N', 'N', 0, 1, 1, 5, 2},
        {"j1 zero", 'U', 'N', 'N', 4, 4, 1, 0, 2},
        {"j2 beyond n", 'L', 'N', 'N', 4, 4, 1, 2, 5},
        {"j1 above j2", 'U', 'T', 'N', 4, 4, 1, 3, 2},
        {"j1 beyond n", 'U', 'N', 'N', 4, 4, -1, 5, 5},
    };
    for (const BadCase &c : cases) {
        // Ones in A and twos in WORK give whole-number products, while X holds k + 0.5, so a
        // product written by mistake cannot pass for the old contents.
        std::vector<double> a(64, 1.0), x(16), work(16, 2.0);
        for (std::size_t k = 0; k < x.size(); ++k)
            x[k] = static_cast<double>(k) + 0.5;
        const std::vector<double> x0 = x;
        ___kerlib_pp_dtrmv_(&c.uplo, &c.trans, &c.diag, &c.n, a.data(), &c.lda, x.data(), &c.incx,
                            work.data(), &c.j1, &c.j2, 1, 1, 1);
        EXPECT_EQ(x0, x) << c.what;
    }
}

} // namespace

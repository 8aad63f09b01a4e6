// The four convolution and correlation members against a naive circular reference.
#include "numlib_platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

// The data pointers are void so that one function type covers float, double and complex members.
// The order is six option letters, then X, Y and Z with their sizes, WORK and LWORK, and last the
// six hidden lengths of the letters.
#define CNV_ARGS                                                                                   \
    const char *, const char *, const char *, const char *, const char *, const char *,           \
        const int *, const int *, void *, const int *, const int *, const int *, const int *,     \
        const int *, void *, const int *, const int *, const int *, void *, const int *, void *,  \
        const int *, std::size_t, std::size_t, std::size_t, std::size_t, std::size_t, std::size_t
extern "C" {
void ccnvcor2_(CNV_ARGS);
void zcnvcor2_(CNV_ARGS);
void dcnvcor2_(CNV_ARGS);
void scnvcor2_(CNV_ARGS);
void ___kerlib_zcnvcor2_(CNV_ARGS);
}

namespace {

using cld = std::complex<long double>;
using Routine = void (*)(CNV_ARGS);

// Describes one member so that each test can run the same steps on the four of them. complex and
// single steer how Mat encodes values, and errname is the prefix expected in the allocation
// failure message.
struct MemberInfo {
    const char *name;
    Routine fn;
    bool complex, single;
    const char *errname;
    std::size_t elem;   // bytes of an X, Y, Z, WORK element
};

// The order matters: two tests below pick index 1 and rely on it being the double complex member.
const MemberInfo MEMBERS[] = {
    {"ccnvcor2", ccnvcor2_, true, true, "CCNVCO", 8},
    {"zcnvcor2", zcnvcor2_, true, false, "ZCNVCO", 16},
    {"dcnvcor2", dcnvcor2_, false, false, "DCNVCO", 8},
    {"scnvcor2", scnvcor2_, false, true, "SCNVCO", 4},
};

// A matrix of the member's element type, kept as raw bytes; values read and written as cld.
struct Mat {
    const MemberInfo *mb;
    int rows, cols, ld;
    std::vector<unsigned char> bytes;

    // Storage is one element longer than ldim times the columns, and a matrix without columns
    // still gets room for one. Comparing the bytes vectors therefore also catches a write just
    // past the end. Only a pointer to the MemberInfo is kept, so that object must outlive the
    // matrix.
    Mat(const MemberInfo &m, int r, int c, int ldim)
        : mb(&m), rows(r), cols(c), ld(ldim), bytes(m.elem * static_cast<std::size_t>(ldim) * (c > 0 ? c : 1) + m.elem)
    {
        fill_sentinel();
    }
    void fill_sentinel()
    {
        // The pattern depends on the byte's position alone, so two matrices built with the same
        // shape and member start out identical. Tests that compare whole byte vectors rely on
        // this, because gaps and the spare element then match.
        for (std::size_t k = 0; k < bytes.size(); ++k)
            bytes[k] = static_cast<unsigned char>(0x5a ^ (k * 7));
    }
    void *data() { return bytes.data(); }
    // Columns are contiguous: with ld = 5, element (2, 3) is number 17. Copying through a typed
    // buffer avoids treating the raw bytes as float or double objects, and for a real member the
    // imaginary part is dropped.
    void set(long i, long j, cld v)
    {
        unsigned char *p = bytes.data() + mb->elem * (i + j * ld);
        if (mb->single) {
            float f[2] = {static_cast<float>(v.real()), static_cast<float>(v.imag())};
            std::memcpy(p, f, mb->complex ? 8 : 4);
        } else {
            double d[2] = {static_cast<double>(v.real()), static_cast<double>(v.imag())};
            std::memcpy(p, d, mb->complex ? 16 : 8);
        }
    }
    // The buffer starts at zero, so a real member reads back with a zero imaginary part and the
    // callers can compare both parts without a special case.
    cld get(long i, long j) const
    {
        const unsigned char *p = bytes.data() + mb->elem * (i + j * ld);
        if (mb->single) {
            float f[2] = {0, 0};
            std::memcpy(f, p, mb->complex ? 8 : 4);
            return {f[0], f[1]};
        }
        double d[2] = {0, 0};
        std::memcpy(d, p, mb->complex ? 16 : 8);
        return {d[0], d[1]};
    }
    void randomize(std::mt19937 &rng)
    {
        std::uniform_real_distribution<double> d(-1, 1);
        // Only rows times cols elements are filled; the rows between rows and ld keep the
        // sentinel.
        for (int j = 0; j < cols; ++j)
            for (int i = 0; i < rows; ++i)
                set(i, j, mb->complex ? cld(d(rng), d(rng)) : cld(d(rng), 0));
    }
};

// The defaults describe a plain convolution by the transform method with empty operands. Leading
// dimensions start at 1 because 0 is rejected even for an empty matrix, and LWORK = 0 offers no
// work space.
struct Conf {
    char cnvcor = 'V', method = 'T', transx = 'N', scratchx = 'N', transy = 'N', scratchy = 'N';
    int mx = 0, nx = 0, ldx = 1, my = 0, ny = 0, pady1 = 0, pady2 = 0, ldy = 1, mz = 0, nz = 0, ldz = 1;
    int lwork = 0;
};

void call(const MemberInfo &mb, const Conf &c, void *x, void *y, void *z, void *work)
{
    mb.fn(&c.cnvcor, &c.method, &c.transx, &c.scratchx, &c.transy, &c.scratchy, &c.mx, &c.nx, x,
          &c.ldx, &c.my, &c.ny, &c.pady1, &c.pady2, y, &c.ldy, &c.mz, &c.nz, z, &c.ldz, work,
          &c.lwork, 1, 1, 1, 1, 1, 1);
}

// Only plain transposition exists here. The letter C is not accepted, as the argument error table
// shows for TRANSX.
bool tr(char c) { return c == 'T' || c == 't'; }

// R(i, j) of the circular model, PADY1 rows and PADY2 columns of zero prefix.
cld reference(const Conf &c, const Mat &x, const Mat &y, long i, long j)
{
    // The sizes in Conf are those of the stored arrays, so a transposed operand swaps them before
    // the circular lengths are formed.
    const long mx = tr(c.transx) ? c.nx : c.mx, nx = tr(c.transx) ? c.mx : c.nx;
    const long my = tr(c.transy) ? c.ny : c.my, ny = tr(c.transy) ? c.my : c.ny;
    // The period covers the largest of filter, Y and Z, plus the prefix. For row counts 3, 5 and 4
    // with PADY1 = 1, M is 1 + 5 = 6.
    const long M = c.pady1 + std::max({mx, my, static_cast<long>(c.mz)});
    const long N = c.pady2 + std::max({nx, ny, static_cast<long>(c.nz)});
    auto opx = [&](long o, long n) { return tr(c.transx) ? x.get(n, o) : x.get(o, n); };
    auto yp = [&](long a, long b) -> cld {
        // Positions before the prefix ends or beyond Y read as zero. With PADY1 = 1, model row 0
        // is padding and model row 1 is the first row of Y.
        const long r = a - c.pady1, s = b - c.pady2;
        if (r < 0 || r >= my || s < 0 || s >= ny)
            return 0;
        return tr(c.transy) ? y.get(s, r) : y.get(r, s);
    };
    const bool corr = c.cnvcor == 'R' || c.cnvcor == 'r';
    cld sum = 0;
    for (long n = 0; n < nx; ++n)
        for (long o = 0; o < mx; ++o) {
            // Correlation conjugates the filter and moves forward through Y; convolution moves
            // backward without conjugating. The second remainder is needed because % keeps the
            // sign in C++: for i = 0, o = 2 and M = 6 it turns -2 into 4.
            if (corr)
                sum += std::conj(opx(o, n)) * yp(((i + o) % M + M) % M, ((j + n) % N + N) % N);
            else
                sum += opx(o, n) * yp(((i - o) % M + M) % M, ((j - n) % N + N) % N);
        }
    return sum;
}

// One run with fresh operands; checks Z against the reference and that nothing else changed.
void check_run(const MemberInfo &mb, Conf c, unsigned seed)
{
    std::mt19937 rng(seed);
    // Each leading dimension exceeds the row count, so gap rows exist and a routine that mistakes
    // one for the other is caught.
    c.ldx = std::max(1, c.mx + 1);
    c.ldy = std::max(1, c.my + 2);
    c.ldz = std::max(1, c.mz + 2);
    // Z gets one column more than the routine is told about, as a guard against writing too far to
    // the right.
    Mat x(mb, c.mx, c.nx, c.ldx), y(mb, c.my, c.ny, c.ldy), z(mb, c.mz, c.nz + 1, c.ldz), work(mb, 1, 4, 1);
    x.randomize(rng);
    y.randomize(rng);
    // The snapshots are taken after filling and before the call. The reference reads from them, so
    // its values would stay correct even if the routine altered its operands.
    const Mat x0 = x, y0 = y, z0 = z, w0 = work;
    call(mb, c, x.data(), y.data(), z.data(), work.data());
    SCOPED_TRACE(std::string(mb.name) + " " + c.cnvcor + c.method + c.transx + c.transy + " x " +
                 std::to_string(c.mx) + "x" + std::to_string(c.nx) + " y " + std::to_string(c.my) + "x" +
                 std::to_string(c.ny) + " pad " + std::to_string(c.pady1) + "," + std::to_string(c.pady2) +
                 " z " + std::to_string(c.mz) + "x" + std::to_string(c.nz));
    // The tolerance grows with the number of filter elements in the sum: a 3 x 2 filter allows
    // 6e-4 in single precision. An empty filter counts as one term, so the bound never drops to
    // zero.
    const long terms = std::max(1, c.mx * c.nx);
    const double tol = (mb.single ? 1e-4 : 1e-12) * terms;
    for (int j = 0; j < c.nz + 1; ++j)
        for (int i = 0; i < c.ldz; ++i) {
            // The loops run over the gap rows and the guard column too. Inside the block values
            // are compared, elsewhere the bytes must be those from before the call; with MZ or NZ
            // zero that is the whole area.
            if (i < c.mz && j < c.nz) {
                cld want = reference(c, x0, y0, i, j);
                if (!mb.complex)
                    want = want.real();
                const cld got = z.get(i, j);
                ASSERT_NEAR(static_cast<double>(want.real()), static_cast<double>(got.real()), tol) << i << "," << j;
                ASSERT_NEAR(static_cast<double>(want.imag()), static_cast<double>(got.imag()), tol) << i << "," << j;
            } else {
                ASSERT_EQ(0, std::memcmp(&z.bytes[mb.elem * (i + j * c.ldz)], &z0.bytes[mb.elem * (i + j * c.ldz)], mb.elem))
                    << "Z written outside the block at " << i << "," << j;
            }
        }
    ASSERT_EQ(x0.bytes, x.bytes);
    ASSERT_EQ(y0.bytes, y.bytes);
    ASSERT_EQ(w0.bytes, work.bytes);
}

struct Shape {
    int mx, nx, my, ny, mz, nz;
};

TEST(Cnvcor2, BothMethodsMatchTheCircularReference)
{
    // Sizes are as stored, so the transposed runs reuse them with rows and columns swapped: a 3 x
    // 2 filter then acts as 2 x 3. Together with the letters and the prefixes this makes 192 runs
    // per member.
    const Shape shapes[] = {
        {3, 2, 5, 7, 4, 9},   // Z shorter than Y in rows, wider in columns
        {2, 3, 6, 4, 8, 3},   // Z taller, narrower
        {4, 4, 4, 4, 4, 4},   // M = N without prefixes
    };
    const int pads[][2] = {{0, 0}, {2, 0}, {0, 3}, {1, 2}};
    unsigned seed = 1;
    for (const MemberInfo &mb : MEMBERS)
        for (const Shape &s : shapes)
            for (char op : {'V', 'R'})
                for (char method : {'T', 'D'})
                    for (char tx : {'N', 'T'})
                        for (char ty : {'N', 'T'})
                            for (const auto &pad : pads) {
                                Conf c;
                                c.cnvcor = op;
                                c.method = method;
                                c.transx = tx;
                                c.transy = ty;
                                c.mx = s.mx;
                                c.nx = s.nx;
                                c.my = s.my;
                                c.ny = s.ny;
                                c.mz = s.mz;
                                c.nz = s.nz;
                                c.pady1 = pad[0];
                                c.pady2 = pad[1];
                                check_run(mb, c, seed++);
                                // The assertions in check_run end only that helper, so without
                                // this test the remaining combinations would still run after a
                                // failure.
                                if (HasFatalFailure())
                                    return;
                            }
}

// One Conf is changed step by step, so the order of the assignments matters: each run restores the
// size emptied before it and then empties another. An empty filter must still write zeros to Z,
// whereas an empty block must leave Z alone.
TEST(Cnvcor2, EmptyFiltersAndEmptyBlocks)
{
    for (const MemberInfo &mb : MEMBERS)
        for (char method : {'T', 'D'}) {
            Conf c;
            c.method = method;
            c.my = 3;
            c.ny = 4;
            c.mz = 3;
            c.nz = 4;
            c.mx = 0;
            c.nx = 2;
            check_run(mb, c, 5);   // zeros
            c.mx = 2;
            c.nx = 0;
            check_run(mb, c, 6);
            c.nx = 2;
            c.mz = 0;
            check_run(mb, c, 7);   // Z untouched
            c.mz = 3;
            c.nz = 0;
            check_run(mb, c, 8);
        }
}

// Fills a matrix from a function of (i, j).
template <class F> void fill(Mat &m, F f)
{
    for (int j = 0; j < m.cols; ++j)
        for (int i = 0; i < m.rows; ++i)
            m.set(i, j, f(i, j));
}

// These results follow from the definition by hand and do not go through the circular reference. A
// blank METHOD is accepted as well and must meet the same expectations as T and D.
TEST(Cnvcor2, UnitFilterShiftFullConvolutionAndAutocorrelation)
{
    for (const MemberInfo &mb : MEMBERS)
        for (char method : {'T', 'D', ' '}) {
            SCOPED_TRACE(std::string(mb.name) + " method '" + method + "'");
            const double tol = mb.single ? 1e-4 : 1e-12;
            // The values are small whole numbers, at most 12 in the real part, which is why the
            // bounds below are small multiples of the base tolerance.
            auto yval = [&](int i, int j) { return cld(i + 2 * j + 1, mb.complex ? i - j : 0); };
            Mat y(mb, 4, 5, 4);
            fill(y, yval);
            Mat w(mb, 1, 1, 1);
            Conf c;
            c.method = method;
            c.my = 4; c.ny = 5; c.ldy = 4;
            // 1 x 1 unit filter: the top-left block of Y.
            {
                Mat x(mb, 1, 1, 1), z(mb, 3, 4, 3);
                x.set(0, 0, 1);
                c.mx = 1; c.nx = 1; c.ldx = 1; c.mz = 3; c.nz = 4; c.ldz = 3;
                call(mb, c, x.data(), y.data(), z.data(), w.data());
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 3; ++i)
                        EXPECT_NEAR(static_cast<double>(std::abs(z.get(i, j) - yval(i, j))), 0, tol * 16);
            }
            // Filter one at (0, 1): Y shifted right circularly.
            {
                Mat x(mb, 1, 2, 1), z(mb, 4, 5, 4);
                x.set(0, 0, 0);
                x.set(0, 1, 1);
                c.mx = 1; c.nx = 2; c.ldx = 1; c.mz = 4; c.nz = 5; c.ldz = 4;
                call(mb, c, x.data(), y.data(), z.data(), w.data());
                // Column j must hold column j - 1 of Y, and adding 4 modulo 5 expresses that
                // without a negative index: column 0 receives column 4. It wraps because Z is no
                // wider than Y, so N stays 5.
                for (int j = 0; j < 5; ++j)
                    for (int i = 0; i < 4; ++i)
                        EXPECT_NEAR(static_cast<double>(std::abs(z.get(i, j) - yval(i, (j + 4) % 5))), 0, tol * 32);
            }
            // Full linear convolution of a 2 x 3 filter.
            {
                Mat x(mb, 2, 3, 2), z(mb, 5, 7, 5);
                auto xval = [&](int i, int j) { return cld(1 + i - j, mb.complex ? 0.5 * j : 0); };
                fill(x, xval);
                // Z has the full size, 2 + 4 - 1 = 5 rows and 3 + 5 - 1 = 7 columns. Those are
                // then the circular lengths too, so indices that wrap land in the zeros behind Y
                // and the result equals the linear convolution.
                c.mx = 2; c.nx = 3; c.ldx = 2; c.mz = 5; c.nz = 7; c.ldz = 5;
                call(mb, c, x.data(), y.data(), z.data(), w.data());
                for (int j = 0; j < 7; ++j)
                    for (int i = 0; i < 5; ++i) {
                        cld s = 0;
                        for (int n = 0; n < 3; ++n)
                            for (int o = 0; o < 2; ++o)
                                if (i - o >= 0 && i - o < 4 && j - n >= 0 && j - n < 5)
                                    s += xval(o, n) * yval(i - o, j - n);
                        EXPECT_NEAR(static_cast<double>(std::abs(z.get(i, j) - s)), 0, tol * 100) << i << "," << j;
                    }
            }
            // Autocorrelation at (0, 0): the sum of squared magnitudes.
            {
                Mat z(mb, 1, 1, 1);
                Conf a = c;
                a.cnvcor = 'R';
                a.mx = 4; a.nx = 5; a.ldx = 4; a.mz = 1; a.nz = 1; a.ldz = 1;
                // The same array serves as filter and as Y, which works here because both scratch
                // letters are still N.
                call(mb, a, y.data(), y.data(), z.data(), w.data());
                long double s = 0;
                for (int j = 0; j < 5; ++j)
                    for (int i = 0; i < 4; ++i)
                        s += std::norm(yval(i, j));
                EXPECT_NEAR(static_cast<double>(s), static_cast<double>(z.get(0, 0).real()), tol * 100 * static_cast<double>(s));
                EXPECT_NEAR(0, static_cast<double>(z.get(0, 0).imag()), tol * 100 * static_cast<double>(s));
            }
        }
}

TEST(Cnvcor2, StoredTransposeWithTEqualsPlainWithN)
{
    std::mt19937 rng(9);
    for (const MemberInfo &mb : MEMBERS)
        for (char method : {'T', 'D'}) {
            Mat x(mb, 3, 2, 3), xt(mb, 2, 3, 2), y(mb, 5, 4, 5), yt(mb, 4, 5, 4), z1(mb, 6, 6, 6), z2(mb, 6, 6, 6);
            Mat w(mb, 1, 1, 1);
            x.randomize(rng);
            y.randomize(rng);
            // The copies are transposed without conjugation, so for complex members this also
            // checks that T does not conjugate.
            for (int j = 0; j < 2; ++j) for (int i = 0; i < 3; ++i) xt.set(j, i, x.get(i, j));
            for (int j = 0; j < 4; ++j) for (int i = 0; i < 5; ++i) yt.set(j, i, y.get(i, j));
            Conf c;
            c.method = method;
            // Z is larger than Y in both directions, so Y is extended by zeros to 6 x 6 in both
            // calls.
            c.mx = 3; c.nx = 2; c.ldx = 3; c.my = 5; c.ny = 4; c.ldy = 5; c.mz = 6; c.nz = 6; c.ldz = 6;
            call(mb, c, x.data(), y.data(), z1.data(), w.data());
            Conf t = c;
            t.transx = 't'; t.transy = 'T';
            t.mx = 2; t.nx = 3; t.ldx = 2; t.my = 4; t.ny = 5; t.ldy = 4;
            call(mb, t, xt.data(), yt.data(), z2.data(), w.data());
            for (int j = 0; j < 6; ++j)
                for (int i = 0; i < 6; ++i)
                    EXPECT_NEAR(0, static_cast<double>(std::abs(z1.get(i, j) - z2.get(i, j))), mb.single ? 1e-4 : 1e-12)
                        << mb.name << " " << method;
        }
}

// The bytes must match exactly, not just within a tolerance, since the letters' case should select
// the same computation. The first call leaves the four remaining letters at their upper case
// defaults.
TEST(Cnvcor2, LowerCaseLettersAreTheSame)
{
    std::mt19937 rng(2);
    for (const MemberInfo &mb : MEMBERS) {
        Mat x(mb, 2, 2, 2), y(mb, 4, 3, 4), z1(mb, 4, 3, 4), z2(mb, 4, 3, 4), w(mb, 1, 1, 1);
        x.randomize(rng);
        y.randomize(rng);
        Conf c;
        c.mx = 2; c.nx = 2; c.ldx = 2; c.my = 4; c.ny = 3; c.ldy = 4; c.mz = 4; c.nz = 3; c.ldz = 4;
        c.cnvcor = 'V'; c.method = 'D';
        call(mb, c, x.data(), y.data(), z1.data(), w.data());
        c.cnvcor = 'v'; c.method = 'd'; c.transx = 'n'; c.scratchx = 'n'; c.transy = 'n'; c.scratchy = 'n';
        call(mb, c, x.data(), y.data(), z2.data(), w.data());
        EXPECT_EQ(z1.bytes, z2.bytes) << mb.name;
    }
}

// The line is the exact text expected on standard output; an empty one marks a configuration that
// must be accepted.
struct ArgCase {
    const char *line;
    Conf conf;
};

// A valid starting point from which each case departs, so that the reported fault comes from the
// fields the case changes.
Conf good()
{
    Conf c;
    c.mx = 2; c.nx = 2; c.ldx = 2; c.my = 3; c.ny = 3; c.ldy = 3; c.mz = 3; c.nz = 3; c.ldz = 3;
    return c;
}

template <class F> Conf with(F f)
{
    Conf c = good();
    f(c);
    return c;
}

TEST(Cnvcor2, ArgumentErrorsReportTheFirstFaultAndTouchNothing)
{
    // Several rows break two arguments at once and expect only the earlier one to be named, such
    // as CNVCOR before MX. LDX must be at least 1 and at least MX: 0 fails for an empty filter,
    // and 1 fails for MX = 2 but passes for MX = 1.
    const ArgCase cases[] = {
        {" ARGUMENT ERROR: CNVCOR x\n", with([](Conf &c) { c.cnvcor = 'x'; c.mx = -1; })},
        {" ARGUMENT ERROR: METHOD Q\n", with([](Conf &c) { c.method = 'Q'; })},
        {" ARGUMENT ERROR: TRANSX c\n", with([](Conf &c) { c.transx = 'c'; })},
        {" ARGUMENT ERROR: SCRATCHX y\n", with([](Conf &c) { c.scratchx = 'y'; })},
        {" ARGUMENT ERROR: TRANSY  \n", with([](Conf &c) { c.transy = ' '; })},
        {" ARGUMENT ERROR: SCRATCHY T\n", with([](Conf &c) { c.scratchy = 'T'; })},
        {" ARGUMENT ERROR: MX -1\n", with([](Conf &c) { c.mx = -1; c.ldz = 0; })},
        {" ARGUMENT ERROR: NX -3\n", with([](Conf &c) { c.nx = -3; })},
        {" ARGUMENT ERROR: LDX 0\n", with([](Conf &c) { c.mx = 0; c.ldx = 0; })},
        {" ARGUMENT ERROR: LDX 1\n", with([](Conf &c) { c.ldx = 1; })},
        {" ARGUMENT ERROR: MY -2\n", with([](Conf &c) { c.my = -2; })},
        {" ARGUMENT ERROR: NY -1\n", with([](Conf &c) { c.ny = -1; c.pady1 = -2; })},
        {" ARGUMENT ERROR: PADY1 -2\n", with([](Conf &c) { c.pady1 = -2; c.pady2 = -1; })},
        {" ARGUMENT ERROR: PADY2 -1\n", with([](Conf &c) { c.pady2 = -1; c.ldy = 0; })},
        {" ARGUMENT ERROR: LDY 2\n", with([](Conf &c) { c.ldy = 2; })},
        {" ARGUMENT ERROR: MZ -1\n", with([](Conf &c) { c.mz = -1; })},
        {" ARGUMENT ERROR: NZ -5\n", with([](Conf &c) { c.nz = -5; })},
        {" ARGUMENT ERROR: LDZ 2\n", with([](Conf &c) { c.ldz = 2; })},
        {"", with([](Conf &c) { c.mx = 0; c.ldx = 1; c.method = ' '; })},
        {"", with([](Conf &c) { c.mx = 1; c.ldx = 1; })},
    };
    for (const MemberInfo &mb : MEMBERS)
        for (const ArgCase &a : cases) {
            Mat x(mb, 2, 2, 2), y(mb, 3, 3, 3), z(mb, 3, 3, 3), w(mb, 4, 1, 4);
            const Mat x0 = x, y0 = y, z0 = z, w0 = w;
            testing::internal::CaptureStdout();
            call(mb, a.conf, x.data(), y.data(), z.data(), w.data());
            EXPECT_EQ(a.line, testing::internal::GetCapturedStdout()) << mb.name;
            // Z is compared only after a rejected call, because an accepted one writes its result
            // there. Y and WORK must survive in both cases, as scratch use is off and LWORK is 0.
            if (*a.line) {
                EXPECT_EQ(x0.bytes, x.bytes);
                EXPECT_EQ(z0.bytes, z.bytes);
            }
            EXPECT_EQ(y0.bytes, y.bytes);
            EXPECT_EQ(w0.bytes, w.bytes);
        }
}

// The single and double members are counted separately, the real ones along with the complex ones
// of their precision. The counts carry on from test to test, so only differences mean anything.
long preparations(const MemberInfo &mb)
{
    return mb.single ? numlib_cfft2_preparations() : numlib_zfft2_preparations();
}

TEST(Cnvcor2, WorkUsedFromThresholdAndPreparedOnce)
{
    struct { int my, ny; } sizes[] = {{6, 6}, {6, 9}};
    for (const MemberInfo &mb : MEMBERS)
        for (auto s : sizes) {
            const long M = s.my, N = s.ny;
            // The smallest LWORK that gets used depends on the member and on whether M equals N.
            // For 6 x 6 it is 14 for complex and 27 for real members; for 6 x 9 it is 31 and 60.
            const long thr = mb.complex ? (M == N ? M + 8 : M + N + 16) : (M == N ? 2 * M + 15 : 2 * (M + N) + 30);
            SCOPED_TRACE(std::string(mb.name) + " threshold " + std::to_string(thr));
            std::mt19937 rng(4);
            Mat x(mb, 2, 2, 2), y(mb, s.my, s.ny, s.my), z(mb, s.my, s.ny, s.my), zref(mb, s.my, s.ny, s.my);
            x.randomize(rng);
            y.randomize(rng);
            Conf c;
            c.mx = 2; c.nx = 2; c.ldx = 2; c.my = s.my; c.ny = s.ny; c.ldy = s.my;
            c.mz = s.my; c.nz = s.ny; c.ldz = s.my;
            Mat none(mb, 1, 1, 1);
            // The direct method provides the expected result, independent of WORK.
            c.method = 'D';
            call(mb, c, x.data(), y.data(), zref.data(), none.data());
            c.method = 'T';
            // One element short and exactly enough. The short call must give the same Z but leave
            // WORK alone, even though the array really has the full length.
            for (long lwork : {thr - 1, thr}) {
                Mat w(mb, static_cast<int>(thr), 1, static_cast<int>(thr));
                // The leading element is cleared so that the first call does not start from
                // sentinel bytes there; it is expected to prepare WORK afresh.
                w.set(0, 0, 0);
                const Mat w0 = w;
                c.lwork = static_cast<int>(lwork);
                const long before = preparations(mb);
                call(mb, c, x.data(), y.data(), z.data(), w.data());
                EXPECT_EQ(before + 1, preparations(mb));
                EXPECT_EQ(lwork, numlib_fft2_last_lwork());
                if (lwork < thr) {
                    EXPECT_EQ(w0.bytes, w.bytes) << "short WORK touched";
                } else {
                    EXPECT_NE(w0.bytes, w.bytes) << "long WORK not used";
                    // Second call with the same WORK: no new preparation, same result.
                    Mat z2(mb, s.my, s.ny, s.my);
                    // Reusing WORK depends on passing it back unchanged and with the same sizes;
                    // the count stays put only because the first call stored its preparation
                    // there.
                    call(mb, c, x.data(), y.data(), z2.data(), w.data());
                    EXPECT_EQ(before + 1, preparations(mb));
                    for (int j = 0; j < s.ny; ++j)
                        for (int i = 0; i < s.my; ++i)
                            EXPECT_NEAR(0, static_cast<double>(std::abs(z2.get(i, j) - z.get(i, j))), 1e-6);
                }
                for (int j = 0; j < s.ny; ++j)
                    for (int i = 0; i < s.my; ++i)
                        EXPECT_NEAR(0, static_cast<double>(std::abs(zref.get(i, j) - z.get(i, j))),
                                    mb.single ? 4e-4 : 4e-12);
            }
            // LWORK = 0 also prepares afresh every time.
            c.lwork = 0;
            // Nothing can be kept between calls without work space, so two identical calls raise
            // the count by two.
            const long before = preparations(mb);
            call(mb, c, x.data(), y.data(), z.data(), none.data());
            call(mb, c, x.data(), y.data(), z.data(), none.data());
            EXPECT_EQ(before + 2, preparations(mb));
            EXPECT_EQ(0, numlib_fft2_last_lwork());
        }
}

// X, Y and Z share the shape 5 x 4, which is then also the transform size, but X and Y have gaps
// below their columns. The direct reference has to be computed first, because the transform call
// may overwrite both operands.
TEST(Cnvcor2, ScratchOperandsOfTheStoredShape)
{
    for (const MemberInfo &mb : MEMBERS)
        for (char scratch : {'S', 'N'}) {
            SCOPED_TRACE(std::string(mb.name) + " scratch " + scratch);
            std::mt19937 rng(11);
            // M x N = 5 x 4 taken from Y; X also of that shape.
            Mat x(mb, 5, 4, 6), y(mb, 5, 4, 7), z(mb, 5, 4, 5), zref(mb, 5, 4, 5), w(mb, 1, 1, 1);
            x.randomize(rng);
            y.randomize(rng);
            const Mat x0 = x, y0 = y;
            Conf c;
            c.mx = 5; c.nx = 4; c.ldx = 6; c.my = 5; c.ny = 4; c.ldy = 7; c.mz = 5; c.nz = 4; c.ldz = 5;
            c.cnvcor = 'R';
            c.method = 'D';
            call(mb, c, x.data(), y.data(), zref.data(), w.data());
            c.method = 'T';
            c.scratchx = scratch;
            c.scratchy = scratch;
            call(mb, c, x.data(), y.data(), z.data(), w.data());
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 5; ++i)
                    EXPECT_NEAR(0, static_cast<double>(std::abs(zref.get(i, j) - z.get(i, j))), mb.single ? 1e-3 : 1e-11);
            // Permission to overwrite is used by the complex members only. Their operands are even
            // required to change, which shows that the letter S takes effect; the real members
            // leave X and Y intact under either letter.
            const bool may_change = mb.complex && scratch == 'S';
            if (may_change) {
                EXPECT_NE(y0.bytes, y.bytes);
                EXPECT_NE(x0.bytes, x.bytes);
            } else {
                EXPECT_EQ(y0.bytes, y.bytes);
                EXPECT_EQ(x0.bytes, x.bytes);
            }
        }
}

TEST(Cnvcor2DeathTest, UnallocatableWorkArrayReportsAndExitsOne)
{
    // In this style the child process runs the test binary again from the start instead of
    // continuing from a fork, which is more robust when threads exist.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    for (const MemberInfo &mb : MEMBERS) {
        Mat x(mb, 1, 1, 1), y(mb, 1, 1, 1), z(mb, 1, 1, 1), w(mb, 1, 1, 1);
        Conf c;
        c.mx = 1; c.nx = 1; c.ldx = 1; c.my = 1; c.ny = 1; c.ldy = 1;
        // Z really holds a single element, so the process must end before anything is written to
        // it.
        c.mz = 1 << 28; c.nz = 1 << 28; c.ldz = 1 << 28;
        // M and N are both 2^28, giving 2^56 elements. They count as complex for the real members
        // as well, so the request is 2^59 bytes in single and 2^60 in double precision.
        const long long bytes = (1LL << 56) * (mb.single ? 8 : 16);
        const std::string want = std::string(mb.errname) + ": cannot allocate " + std::to_string(bytes) + " bytes";
        EXPECT_EXIT(call(mb, c, x.data(), y.data(), z.data(), w.data()), testing::ExitedWithCode(1), want) << mb.name;
    }
    // A byte count beyond 64 bits is a failed allocation too.
    const MemberInfo &mb = MEMBERS[1];
    Mat x(mb, 1, 1, 1), y(mb, 1, 1, 1), z(mb, 1, 1, 1), w(mb, 1, 1, 1);
    Conf c;
    c.mx = 1; c.nx = 1; c.ldx = 1; c.my = 1; c.ny = 1; c.ldy = 1;
    // About 2^62 elements of 16 bytes would need 2^66 bytes. The message is expected to show the
    // largest signed 64-bit value in place of a wrapped product.
    c.mz = 2147483647; c.nz = 2147483647; c.ldz = 2147483647;
    EXPECT_EXIT(call(mb, c, x.data(), y.data(), z.data(), w.data()), testing::ExitedWithCode(1),
                "ZCNVCO: cannot allocate 9223372036854775807 bytes");
}

TEST(Cnvcor2, GlobalAndPlainNamesAreOneRoutine)
{
    const MemberInfo &mb = MEMBERS[1];
    MemberInfo global = mb;
    // Only the entry point is replaced in the copy, so the second symbol goes through the same
    // checks as the plain name.
    global.fn = ___kerlib_zcnvcor2_;
    Conf c;
    c.mx = 2; c.nx = 1; c.my = 3; c.ny = 2; c.mz = 3; c.nz = 2;
    check_run(global, c, 3);
}

} // namespace

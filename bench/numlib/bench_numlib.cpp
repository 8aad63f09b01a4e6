// Numerical objects against naive loops, OpenBLAS (one thread) and FFTW; see README.md.
#include <cblas.h>
#include <fftw3.h>

#include "fft2_switch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using dcomplex = std::complex<double>;

extern "C" {
// The three trailing std::size_t are the lengths of the character arguments, which Fortran
// compilers such as gfortran pass by value after the declared ones. A call has to supply one for
// each character argument, here three times 1.
void ___kerlib_pp_dtrmv_(const char *, const char *, const char *, const int *, const double *,
                         const int *, double *, const int *, const double *, const int *,
                         const int *, std::size_t, std::size_t, std::size_t);
void dpssf13_(const int *, const int *, const double *, double *, const double *, const double *,
              const double *, const double *, const double *, const double *, const double *,
              const double *, const double *, const double *, const double *, const double *);
// One parameter list serves the real and the complex routine: the arrays are void *, so double and
// std::complex<double> data both fit. The six lengths at the end belong to the six character
// arguments at the front.
#define CNV_ARGS                                                                                   \
    const char *, const char *, const char *, const char *, const char *, const char *,           \
        const int *, const int *, void *, const int *, const int *, const int *, const int *,     \
        const int *, void *, const int *, const int *, const int *, void *, const int *, void *,  \
        const int *, std::size_t, std::size_t, std::size_t, std::size_t, std::size_t, std::size_t
void dcnvcor2_(CNV_ARGS);
void zcnvcor2_(CNV_ARGS);

using Dgemv = void (*)(const char *, const int *, const int *, const double *, const double *,
                       const int *, const double *, const int *, const double *, double *,
                       const int *, std::size_t);
void bench_plain_dgemv_(const char *, const int *, const int *, const double *, const double *,
                        const int *, const double *, const int *, const double *, double *,
                        const int *, std::size_t);
void dgemv_(const char *, const int *, const int *, const double *, const double *, const int *,
            const double *, const int *, const double *, double *, const int *, std::size_t);
}

namespace {

// Routine that ___kerlib_pp_dgemv_ at the end of this file calls through. bench_trmv changes it
// between timings, so the same triangular product runs on either DGEMV within one program.
Dgemv dgemv_impl = bench_plain_dgemv_;
bool quick = false;

// Best time of several runs, in microseconds.
double best_us(const std::function<void()> &f, const std::function<void()> &reset = {})
{
    using clock = std::chrono::steady_clock;
    // Seconds of timed running per measurement. A 40 ms function gets 8 runs with the budget of
    // 0.3, and 3 runs with 0.05, because the loop asks for three even when the budget is already
    // spent.
    const double budget = quick ? 0.05 : 0.3;
    double best = 1e300, total = 0;
    // The reset runs outside the clock, here and in the loop, so restoring the input is not
    // counted in the time.
    if (reset) reset();
    f();   // warm
    for (int rep = 0; rep < 200 && (rep < 3 || total < budget); ++rep) {
        if (reset) reset();
        auto t0 = clock::now();
        f();
        const double s = std::chrono::duration<double>(clock::now() - t0).count();
        best = std::min(best, s);
        total += s;
        // One run above a second ends the measurement at once, even before the third run, so the
        // slow cases do not stretch the benchmark.
        if (s > 1.0)
            break;
    }
    return best * 1e6;
}

// Prints the times, then the first column divided by each of the others: a ratio above 1 means the
// first column is slower. The list must not be empty, because front() is read. A skipped
// measurement arrives as NAN, and its ratio is then not a number either.
void row(const std::string &label, const std::vector<std::pair<std::string, double>> &cols)
{
    std::printf("%-34s", label.c_str());
    for (const auto &c : cols)
        std::printf("  %s %10.1f", c.first.c_str(), c.second);
    const double ours = cols.front().second;
    std::printf("  |");
    for (std::size_t k = 1; k < cols.size(); ++k)
        std::printf("  %s/%s %6.2f", cols.front().first.c_str(), cols[k].first.c_str(), ours / cols[k].second);
    std::printf("\n");
    // Shows each row as soon as it is measured, also when the output goes to a pipe or a file and
    // would otherwise sit in the buffer.
    std::fflush(stdout);
}

std::vector<double> random_vec(std::size_t n, unsigned seed)
{
    // A fixed seed gives the same numbers in each run of the program, so timings of different runs
    // work on equal data.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-1, 1);
    std::vector<double> v(n);
    for (double &x : v) x = d(rng);
    return v;
}

// Times the product of an upper triangular matrix and a vector, first for all rows, then for the
// middle half of them. The contenders share one matrix and start from the same vector.
void bench_trmv()
{
    std::printf("\npp_dtrmv (UPLO U, TRANS N, DIAG N), microseconds\n");
    for (int n = 256; n <= 4096; n *= 2) {
        const std::vector<double> a = random_vec(static_cast<std::size_t>(n) * n, 1);
        const std::vector<double> x0 = random_vec(n, 2);
        // work keeps the untouched input vector while x receives the result. The naive loop reads
        // only work, so the rows it has already written to x cannot disturb later ones.
        std::vector<double> x = x0, work = x0;
        const int inc = 1;
        auto ours = [&](int j1, int j2) {
            ___kerlib_pp_dtrmv_("U", "N", "N", &n, a.data(), &n, x.data(), &inc, work.data(), &j1, &j2, 1, 1, 1);
        };
        auto naive = [&](int j1, int j2) {
            for (int i = j1; i <= j2; ++i) {
                double s = 0;
                // Starts at the diagonal because the entries below it are not part of an upper
                // triangle. i and j count from 1 and the matrix is stored by columns: with n =
                // 256, row 2 and column 3 are a[1 + 2 * 256] = a[513].
                for (int j = i; j <= n; ++j)
                    s += a[(i - 1) + static_cast<std::size_t>(j - 1) * n] * work[j - 1];
                x[i - 1] = s;
            }
        };
        // cblas_dtrmv overwrites x with the product. Without the reset each run would multiply the
        // previous result again, and the values would drift away from the ones the other
        // contenders get.
        auto reset = [&] { x = x0; };
        for (int part = 0; part < 2; ++part) {
            // Rows are counted from 1 with both ends included: for n = 256 the whole is 1..256 and
            // the part is 65..192.
            const int j1 = part ? n / 4 + 1 : 1, j2 = part ? 3 * n / 4 : n;
            dgemv_impl = bench_plain_dgemv_;
            const double plain = best_us([&] { ours(j1, j2); }, reset);
            // Must be set before the timing that follows, since the lambda itself is the same as
            // for the plain run; only this pointer tells the two apart.
            dgemv_impl = dgemv_;
            const double blas = best_us([&] { ours(j1, j2); }, reset);
            dgemv_impl = bench_plain_dgemv_;
            const double nv = best_us([&] { naive(j1, j2); }, reset);
            // cblas_dtrmv has no row range and computes the whole product in both parts. In the
            // partial row its column therefore stands for more work than the other three.
            const double peer = best_us([&] {
                cblas_dtrmv(CblasColMajor, CblasUpper, CblasNoTrans, CblasNonUnit, n, a.data(), n, x.data(), 1);
            }, reset);
            // Bytes of the triangle read: rows j1..j2 from their diagonal on.
            double bytes = 0;
            // Row i holds n - i + 1 doubles from the diagonal on. For n = 256 and all rows that
            // makes 8 * 256 * 257 / 2 = 263168 bytes.
            for (int i = j1; i <= j2; ++i)
                bytes += 8.0 * (n - i + 1);
            // Bytes per microsecond times 1e-3 are GB/s, because one byte per microsecond is 1e6
            // bytes per second.
            std::printf("%-34s  triangle read at %.1f GB/s (openblas-gemv), cblas_dtrmv whole %.1f GB/s\n", "",
                        bytes / blas * 1e-3, 8.0 * n * (n + 1) / 2 / peer * 1e-3);
            // First ours as a user links it (DGEMV from OpenBLAS), then with the plain DGEMV.
            std::vector<std::pair<std::string, double>> cols = {
                {"openblas-gemv", blas}, {"plain", plain}, {"naive", nv}, {"cblas_dtrmv", peer}};
            row((part ? "partial N/4+1..3N/4 N=" : "whole N=") + std::to_string(n), cols);
        }
    }
}

// One pass of IDO / 2 element positions and L1 groups: ours against FFTW's transforms of the
// same batch followed by the same twiddle products.
void bench_dpssf13(int ido, int l1)
{
    // ido counts doubles, two for each complex element, so the batch holds ido / 2 * 13 * l1
    // complex values.
    const std::vector<double> cc = random_vec(static_cast<std::size_t>(ido) * 13 * l1, 3);
    std::vector<double> ch(cc.size());
    // Index 0 stays unused, so that wa[m] is the table for output m of the 13-point transform.
    // Output 0 needs no twiddle factors.
    std::vector<std::vector<double>> wa(13, std::vector<double>(ido, 0.0));
    for (int m = 1; m < 13; ++m)
        for (int i = 0; i + 1 < ido; i += 2) {
            // The angle is 2 pi m p / (13 * ido / 2) with p = i / 2, cosine and sine stored side
            // by side. For ido = 128, m = 1 and i = 2 it is 2 pi / 832. At p = 0 the factor is 1,
            // which is why the FFTW loop below can start at q = 1.
            wa[m][i] = std::cos(2 * M_PI * m * (i / 2) / (13.0 * ido / 2));
            wa[m][i + 1] = std::sin(2 * M_PI * m * (i / 2) / (13.0 * ido / 2));
        }
    const double ours = best_us([&] {
        dpssf13_(&ido, &l1, cc.data(), ch.data(), wa[1].data(), wa[2].data(), wa[3].data(), wa[4].data(),
                 wa[5].data(), wa[6].data(), wa[7].data(), wa[8].data(), wa[9].data(), wa[10].data(),
                 wa[11].data(), wa[12].data());
    });
    // CC(i, j, k): element position p = i / 2, j the 13 inputs (stride IDO / 2 complex), k the
    // group (stride 13 IDO / 2); CH(i, k, m): outputs at stride L1 IDO / 2.
    const int half = ido / 2, n13 = 13;
    const std::size_t count = static_cast<std::size_t>(half) * 13 * l1;
    fftw_complex *fin = fftw_alloc_complex(count), *fout = fftw_alloc_complex(count);
    // Each entry is size, input stride, output stride, counted in complex elements. The 13 inputs
    // lie half apart and the outputs half * l1 apart; the two loops then step over the groups and
    // the element positions, which gives FFTW the layout dpssf13 works on.
    fftw_iodim dims[1] = {{13, half, half * l1}};
    fftw_iodim loops[2] = {{l1, 13 * half, half}, {half, 1, 1}};
    fftw_plan p = fftw_plan_guru_dft(1, dims, 2, loops, fin, fout, FFTW_FORWARD, FFTW_MEASURE);
    (void)n13;
    // Has to come after the planning: FFTW_MEASURE runs trial transforms and overwrites both
    // arrays.
    std::memcpy(fin, cc.data(), sizeof(fftw_complex) * count);
    const double fftw = best_us([&] {
        fftw_execute(p);
        // With ido = 2 there is only position 0, whose factors are all 1, so no products are left
        // to do.
        if (ido > 2)
            for (int m = 1; m < 13; ++m)
                for (int k = 0; k < l1; ++k)
                    for (int q = 1; q < half; ++q) {
                        fftw_complex &v = fout[q + static_cast<std::size_t>(half) * (k + static_cast<std::size_t>(l1) * m)];
                        const double wr = wa[m][2 * q], wi = wa[m][2 * q + 1], r = v[0], i = v[1];
                        // Multiplies by the conjugate of (wr, wi), matching the negative exponent
                        // of a forward transform: (r + i*I)(wr - wi*I) has the real part r * wr +
                        // i * wi and the imaginary part i * wr - r * wi.
                        v[0] = r * wr + i * wi;
                        v[1] = i * wr - r * wi;
                    }
    });
    fftw_destroy_plan(p);
    fftw_free(fin);
    fftw_free(fout);
    row("IDO " + std::to_string(ido) + ", L1 " + std::to_string(l1), {{"dpssf13", ours}, {"fftw", fftw}});
}

// Times the circular convolution of an f x f kernel with a my x ny array in several ways. The
// result has the size of the array, and indices that leave it wrap round to the other side.
void bench_conv(int f, int my, int ny)
{
    const int mz = my, nz = ny, M = my, N = ny;
    const std::vector<double> x = random_vec(static_cast<std::size_t>(f) * f, 4);
    const std::vector<double> y = random_vec(static_cast<std::size_t>(my) * ny, 5);
    std::vector<double> z(static_cast<std::size_t>(mz) * nz);
    const int lwork_long = 2 * (M + N) + 30;
    std::vector<double> work(lwork_long, 0.0);
    const int zero = 0;
    // The const_casts only satisfy the void * parameters. Callers choose the method letter and the
    // work length; the kernel, the array, the offsets of zero and the output stay the same, so the
    // timings differ in nothing else.
    auto dcall = [&](const char *method, double *wk, const int *lw) {
        dcnvcor2_("V", method, "N", "N", "N", "N", &f, &f, const_cast<double *>(x.data()), &f, &my, &ny,
                  &zero, &zero, const_cast<double *>(y.data()), &my, &mz, &nz, z.data(), &mz, wk, lw,
                  1, 1, 1, 1, 1, 1);
    };
    // The same work array goes into each call, so the timed calls find in it what the warm-up call
    // of best_us left there.
    const double kept = best_us([&] { dcall("T", work.data(), &lwork_long); });
    // The same with the transforms forwarded to FFTW, and the time outside them.
    bench_fft2_use_fftw = true;
    const double forwarded = best_us([&] { dcall("T", work.data(), &lwork_long); });
    double own_share = 1e300;
    for (int rep = 0; rep < 5; ++rep) {
        // Cleared before each call, so that afterwards it holds the transform time of this call
        // alone. A call of 900 microseconds with 700 inside the transforms would leave 200 as the
        // object's own part.
        bench_fft2_seconds = 0;
        const auto t0 = std::chrono::steady_clock::now();
        dcall("T", work.data(), &lwork_long);
        const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        own_share = std::min(own_share, (total - bench_fft2_seconds) * 1e6);
    }
    // Must be off again before the next timings, or T-lwork0 and z-T-kept would also run on FFTW
    // and no longer show the plain transforms.
    bench_fft2_use_fftw = false;
    const double own = best_us([&] { dcall("T", work.data(), &zero); });
    // M * N * f * f is the number of multiplications in the direct sum. On 256 x 256 a 15 x 15
    // kernel needs 14,745,600 and a 64 x 64 kernel 268,435,456, so only the latter counts as slow.
    const bool slow = static_cast<double>(M) * N * f * f > 5e7;
    const double direct = (quick && slow) ? NAN : best_us([&] { dcall("D", work.data(), &zero); });

    // zcnvcor2 with the same real data as complex values, WORK kept.
    std::vector<dcomplex> cx(x.begin(), x.end()), cy(y.begin(), y.end()), cz(z.size());
    const int clwork = M + N + 16;
    std::vector<dcomplex> cwork(clwork, 0.0);
    const double zkept = best_us([&] {
        zcnvcor2_("V", "T", "N", "N", "N", "N", &f, &f, cx.data(), &f, &my, &ny, &zero, &zero,
                  cy.data(), &my, &mz, &nz, cz.data(), &mz, cwork.data(), &clwork, 1, 1, 1, 1, 1, 1);
    });

    const double naive = (quick && slow) ? NAN : best_us([&] {
        for (int j = 0; j < nz; ++j)
            for (int i = 0; i < mz; ++i) {
                double s = 0;
                for (int n = 0; n < f; ++n) {
                    // The remainder of a negative number is negative in C++, so N is added and the
                    // remainder taken again. With j = 0, n = 2 and N = 256 that is -2, then 254,
                    // the second column from the end.
                    const int c = ((j - n) % N + N) % N;
                    for (int o = 0; o < f; ++o) {
                        const int r = ((i - o) % M + M) % M;
                        s += x[o + n * f] * y[r + static_cast<std::size_t>(c) * my];
                    }
                }
                z[i + static_cast<std::size_t>(j) * mz] = s;
            }
    });

    // FFTW circular convolution on the same M x N torus (column-major: N x M row-major).
    fftw_complex *fx = fftw_alloc_complex(static_cast<std::size_t>(M) * N);
    fftw_complex *fy = fftw_alloc_complex(static_cast<std::size_t>(M) * N);
    fftw_plan px = fftw_plan_dft_2d(N, M, fx, fx, FFTW_FORWARD, FFTW_MEASURE);
    fftw_plan py = fftw_plan_dft_2d(N, M, fy, fy, FFTW_FORWARD, FFTW_MEASURE);
    fftw_plan pb = fftw_plan_dft_2d(N, M, fy, fy, FFTW_BACKWARD, FFTW_MEASURE);
    const double fftw = best_us([&] {
        // The transform is in place and leaves the spectrum in fx, so each run has to clear it.
        // The kernel then fills only the f x f corner; the rest must be zero to pad it to the size
        // of the torus.
        std::memset(fx, 0, sizeof(fftw_complex) * M * N);
        for (int n = 0; n < f; ++n)
            for (int o = 0; o < f; ++o)
                fx[o + static_cast<std::size_t>(n) * M][0] = x[o + n * f];
        for (std::size_t k = 0; k < static_cast<std::size_t>(M) * N; ++k) {
            fy[k][0] = y[k];
            fy[k][1] = 0;
        }
        fftw_execute(px);
        fftw_execute(py);
        for (std::size_t k = 0; k < static_cast<std::size_t>(M) * N; ++k) {
            const double a = fy[k][0], b = fy[k][1], c = fx[k][0], d = fx[k][1];
            fy[k][0] = a * c - b * d;
            fy[k][1] = a * d + b * c;
        }
        fftw_execute(pb);
        // FFTW does not normalize: a forward and a backward transform together multiply by M * N,
        // 65536 for 256 x 256, and this factor takes it out.
        const double s = 1.0 / (static_cast<double>(M) * N);
        for (std::size_t k = 0; k < static_cast<std::size_t>(M) * N; ++k)
            z[k] = s * fy[k][0];
    });
    fftw_destroy_plan(px);
    fftw_destroy_plan(py);
    fftw_destroy_plan(pb);
    fftw_free(fx);
    fftw_free(fy);
    row(std::to_string(f) + "x" + std::to_string(f) + " on " + std::to_string(my) + "x" + std::to_string(ny),
        {{"T-fftw", forwarded}, {"own-part", own_share}, {"T-kept", kept}, {"T-lwork0", own}, {"direct", direct},
         {"z-T-kept", zkept}, {"naive", naive}, {"fftw", fftw}});
}

} // namespace

// Takes the place of the DGEMV that the triangular product calls, and passes the arguments on
// unchanged. It stands outside the unnamed namespace because the symbol must be visible to the
// linker.
extern "C" void ___kerlib_pp_dgemv_(const char *trans, const int *m, const int *n,
                                    const double *alpha, const double *a, const int *lda,
                                    const double *x, const int *incx, const double *beta,
                                    double *y, const int *incy, std::size_t len)
{
    dgemv_impl(trans, m, n, alpha, a, lda, x, incx, beta, y, incy, len);
}

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--quick")) {
            quick = true;
        } else {
            std::printf("usage: %s [--quick]\n"
                        "Times pp_dtrmv, dpssf13, dcnvcor2 and zcnvcor2 against naive loops, OpenBLAS\n"
                        "(one thread) and FFTW on the same sizes; prints microseconds and ratios.\n"
                        "--quick: shorter timing, skips the slowest direct and naive convolutions.\n",
                        argv[0]);
            // Asking for help is a success and exits with 0; an unknown argument prints the same
            // text but exits with 2.
            return std::strcmp(argv[i], "--help") ? 2 : 0;
        }
    }
    // Comes before the first timing, so that OpenBLAS never spreads its work over several threads
    // while it is compared with single-threaded loops.
    openblas_set_num_threads(1);
    bench_trmv();
    std::printf("\ndpssf13, one pass (13-point transforms and twiddles), microseconds\n");
    // The product of the two numbers is 8192 in all three cases, so each pass handles the same
    // amount of data and only its shape changes, from many short groups to few long ones.
    for (const auto &[ido, l1] : {std::make_pair(2, 4096), std::make_pair(128, 64), std::make_pair(2048, 4)})
        bench_dpssf13(ido, l1);
    std::printf("\nconvolution, microseconds\n");
    for (int f : {3, 15, 64})
        bench_conv(f, 256, 256);
    bench_conv(15, 256, 200);
    return 0;
}

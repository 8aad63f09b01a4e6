// The 2-D transforms the convolution objects call, for the benchmark only: the platform's plain
// ones (compiled here under other names) or FFTW, chosen at run time, with the time spent in
// them added up.
#include "fft2_switch.h"

#include <fftw3.h>

#include <chrono>
#include <complex>
#include <map>
#include <tuple>

extern "C" {
void bench_plain_zfft2i_(const int *m, const int *n, double *work);
void bench_plain_zfft2f_(const int *m, const int *n, std::complex<double> *a, const int *lda, double *work,
                         const int *lwork);
void bench_plain_zfft2b_(const int *m, const int *n, std::complex<double> *a, const int *lda, double *work,
                         const int *lwork);
}

namespace {

using clock_type = std::chrono::steady_clock;

// In-place plans by size, leading dimension and direction; made with FFTW_MEASURE on scratch
// space the first time (outside the timed calls of the benchmark, which warms up first).
fftw_plan plan(int m, int n, int lda, int sign)
{
    static std::map<std::tuple<int, int, int, int>, fftw_plan> plans;
    auto key = std::make_tuple(m, n, lda, sign);
    auto it = plans.find(key);
    if (it != plans.end())
        return it->second;
    fftw_complex *scratch = fftw_alloc_complex(static_cast<std::size_t>(lda) * n);
    const int dims[2] = {n, m}, embed[2] = {n, lda};
    fftw_plan p = fftw_plan_many_dft(2, dims, 1, scratch, embed, 1, 0, scratch, embed, 1, 0, sign,
                                     FFTW_MEASURE | FFTW_UNALIGNED);
    fftw_free(scratch);
    plans[key] = p;
    return p;
}

void forward_or_back(const int *m, const int *n, std::complex<double> *a, const int *lda, double *work,
                     const int *lwork, int sign)
{
    const auto t0 = clock_type::now();
    if (bench_fft2_use_fftw) {
        auto *data = reinterpret_cast<fftw_complex *>(a);
        fftw_execute_dft(plan(*m, *n, *lda, sign), data, data);
    } else if (sign == FFTW_FORWARD) {
        bench_plain_zfft2f_(m, n, a, lda, work, lwork);
    } else {
        bench_plain_zfft2b_(m, n, a, lda, work, lwork);
    }
    bench_fft2_seconds += std::chrono::duration<double>(clock_type::now() - t0).count();
}

}  // namespace

bool bench_fft2_use_fftw = false;
double bench_fft2_seconds = 0;

extern "C" void ___kerlib_zfft2i_(const int *m, const int *n, double *work)
{
    bench_plain_zfft2i_(m, n, work);  // FFTW needs no table; the objects still see it made
}

extern "C" void ___kerlib_zfft2f_(const int *m, const int *n, std::complex<double> *a, const int *lda,
                                  double *work, const int *lwork)
{
    forward_or_back(m, n, a, lda, work, lwork, FFTW_FORWARD);
}

extern "C" void ___kerlib_zfft2b_(const int *m, const int *n, std::complex<double> *a, const int *lda,
                                  double *work, const int *lwork)
{
    forward_or_back(m, n, a, lda, work, lwork, FFTW_BACKWARD);
}

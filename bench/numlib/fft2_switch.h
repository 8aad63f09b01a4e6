// Which 2-D transform the convolution objects get in the benchmark, and the time spent in it.
#pragma once

// False: the platform's plain transform; true: FFTW.
extern bool bench_fft2_use_fftw;
// Seconds spent inside the transforms since the last reset (set it to 0).
extern double bench_fft2_seconds;

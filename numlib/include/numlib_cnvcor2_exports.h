// The exported entry points of one convolution member: ___kerlib_Xxcopy_, ___kerlib_Xcnvcor2_ and
// the weak plain name Xcnvcor2_. X is the member's letter, F the letter of the FFT routines it
// calls (c or z), E its element type, R the FFT's real type.
#ifndef NUMLIB_CNVCOR2_EXPORTS_H
#define NUMLIB_CNVCOR2_EXPORTS_H

#include <cstddef>

#include "numlib_cnvcor2.h"

// Expands, for one member, into two C-linkage entry points that unpack Fortran-style pointer
// arguments and hand them to the templates xcopy<E> and run<E>. The FFT routines declared first
// are bundled with ERRNAME and MIN_BYTES into a file-local constant, which goes along with each
// convolution call. Data pointers arrive untyped and are cast to E, except the copy's destination,
// which is Complex<R>. The unnamed std::size_t parameters take the hidden lengths of the character
// arguments, one for the copy and six for the convolution. The constant's fixed name allows one
// expansion per source file, and the weak alias needs its target defined there too.
#define NUMLIB_CNVCOR2_MEMBER(X, F, E, R, ERRNAME, MIN_BYTES)                                       \
    namespace {                                                                                     \
    extern "C" void ___kerlib_##F##fft2i_(const int *, const int *, R *);                           \
    extern "C" void ___kerlib_##F##fft2f_(const int *, const int *, Complex<R> *, const int *, R *, \
                                          const int *);                                             \
    extern "C" void ___kerlib_##F##fft2b_(const int *, const int *, Complex<R> *, const int *, R *, \
                                          const int *);                                             \
    const Member<E> member = {ERRNAME, MIN_BYTES,                                                   \
                              {___kerlib_##F##fft2i_, ___kerlib_##F##fft2f_, ___kerlib_##F##fft2b_}}; \
    }                                                                                               \
                                                                                                    \
    extern "C" void ___kerlib_##X##xcopy_(const char *trans, const int *srows, const int *scols,    \
                                          const void *src, const int *lds, const int *rows,         \
                                          const int *cols, const int *coloff, const int *rowoff,    \
                                          void *dst, const int *ldd, std::size_t)                   \
    {                                                                                               \
        xcopy<E>(*trans, *srows, *scols, static_cast<const E *>(src), *lds, *rows, *cols, *coloff,  \
                 *rowoff, static_cast<Complex<R> *>(dst), *ldd);                                    \
    }                                                                                               \
                                                                                                    \
    extern "C" void ___kerlib_##X##cnvcor2_(                                                        \
        const char *cnvcor, const char *method, const char *transx, const char *scratchx,           \
        const char *transy, const char *scratchy, const int *mx, const int *nx, void *x,            \
        const int *ldx, const int *my, const int *ny, const int *pady1, const int *pady2, void *y,  \
        const int *ldy, const int *mz, const int *nz, void *z, const int *ldz, void *work,          \
        const int *lwork, std::size_t, std::size_t, std::size_t, std::size_t, std::size_t,          \
        std::size_t)                                                                                \
    {                                                                                               \
        run<E>(member, cnvcor, method, transx, scratchx, transy, scratchy, mx, nx,                  \
               static_cast<E *>(x), ldx, my, ny, pady1, pady2, static_cast<E *>(y), ldy, mz, nz,    \
               static_cast<E *>(z), ldz, static_cast<E *>(work), lwork);                            \
    }                                                                                               \
                                                                                                    \
    extern "C" void X##cnvcor2_(const char *, const char *, const char *, const char *,             \
                                const char *, const char *, const int *, const int *, void *,       \
                                const int *, const int *, const int *, const int *, const int *,    \
                                void *, const int *, const int *, const int *, void *, const int *, \
                                void *, const int *, std::size_t, std::size_t, std::size_t,         \
                                std::size_t, std::size_t, std::size_t)                              \
        __attribute__((weak, alias("___kerlib_" #X "cnvcor2_")));

#endif

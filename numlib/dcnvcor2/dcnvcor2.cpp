// Two-dimensional convolution and correlation, double real member, and its copy routine.
#include "numlib_cnvcor2.h"

#include <cstddef>

namespace {

using Elem = double;

extern "C" void ___kerlib_zfft2i_(const int *, const int *, double *);
extern "C" void ___kerlib_zfft2f_(const int *, const int *, Complex<double> *, const int *, double *, const int *);
extern "C" void ___kerlib_zfft2b_(const int *, const int *, Complex<double> *, const int *, double *, const int *);

const Member<Elem> member = {"DCNVCO", 8, {___kerlib_zfft2i_, ___kerlib_zfft2f_, ___kerlib_zfft2b_}};

} // namespace

extern "C" void ___kerlib_dxcopy_(const char *trans, const int *srows, const int *scols,
                                   const void *src, const int *lds, const int *rows,
                                   const int *cols, const int *coloff, const int *rowoff,
                                   void *dst, const int *ldd, std::size_t)
{
    xcopy<Elem>(*trans, *srows, *scols, static_cast<const Elem *>(src), *lds, *rows, *cols, *coloff,
                *rowoff, static_cast<Complex<double> *>(dst), *ldd);
}

extern "C" void ___kerlib_dcnvcor2_(const char *cnvcor, const char *method, const char *transx,
                                   const char *scratchx, const char *transy, const char *scratchy,
                                   const int *mx, const int *nx, void *x, const int *ldx,
                                   const int *my, const int *ny, const int *pady1, const int *pady2,
                                   void *y, const int *ldy, const int *mz, const int *nz, void *z,
                                   const int *ldz, void *work, const int *lwork, std::size_t,
                                   std::size_t, std::size_t, std::size_t, std::size_t, std::size_t)
{
    run<Elem>(member, cnvcor, method, transx, scratchx, transy, scratchy, mx, nx,
              static_cast<Elem *>(x), ldx, my, ny, pady1, pady2, static_cast<Elem *>(y), ldy, mz,
              nz, static_cast<Elem *>(z), ldz, static_cast<Elem *>(work), lwork);
}

extern "C" void dcnvcor2_(const char *, const char *, const char *, const char *, const char *,
                        const char *, const int *, const int *, void *, const int *, const int *,
                        const int *, const int *, const int *, void *, const int *, const int *,
                        const int *, void *, const int *, void *, const int *, std::size_t,
                        std::size_t, std::size_t, std::size_t, std::size_t, std::size_t)
    __attribute__((weak, alias("___kerlib_dcnvcor2_")));

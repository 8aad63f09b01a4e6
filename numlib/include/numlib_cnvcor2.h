// Two-dimensional circular convolution and correlation, one design for four element types.
// Included once by each member's object; everything here has internal linkage.
//
// Zero prefixes: PADY1 is the row prefix PR (zero rows above op(Y)), PADY2 the column prefix
// PC (zero columns to its left). The transform extents, the placement of op(Y) in its work
// array and the direct sums all use this one pairing, so op(Y) always fits the transform.
// Negative prefixes are argument errors.
#ifndef NUMLIB_CNVCOR2_H
#define NUMLIB_CNVCOR2_H

#include "numlib_fortran_rt.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using numlib_rt::Complex;

inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// E: element type of X, Y, Z; R: real type of the work precision.
template <class E> struct Traits;
template <> struct Traits<float> {
    using R = float;
    static constexpr bool complex = false;
};
template <> struct Traits<double> {
    using R = double;
    static constexpr bool complex = false;
};
template <> struct Traits<Complex<float>> {
    using R = float;
    static constexpr bool complex = true;
};
template <> struct Traits<Complex<double>> {
    using R = double;
    static constexpr bool complex = true;
};

template <class R> inline Complex<R> to_complex(R a) { return {a, R(0)}; }
template <class R> inline Complex<R> to_complex(Complex<R> a) { return a; }

// The outside routines of one precision.
template <class R> struct Fft {
    void (*init)(const int *, const int *, R *);
    void (*forward)(const int *, const int *, Complex<R> *, const int *, R *, const int *);
    void (*backward)(const int *, const int *, Complex<R> *, const int *, R *, const int *);
};

// Column-major element (i, j) with leading dimension ld.
template <class T> inline T &at(T *a, long i, long j, long ld) { return a[i + j * ld]; }

// dst (rows x cols, ld) := op(src) at (rowoff, coloff), zero elsewhere in rows x cols.
template <class E>
void xcopy(char trans, int srows, int scols, const E *src, int lds, int rows, int cols, int coloff,
           int rowoff, Complex<typename Traits<E>::R> *dst, int ldd)
{
    using R = typename Traits<E>::R;
    const Complex<R> zero{R(0), R(0)};
    const bool tr = lower(trans) != 'n';
    const long orows = tr ? scols : srows, ocols = tr ? srows : scols;
    if (rowoff > 0)
        for (long j = 0; j < cols; ++j)
            for (long i = 0; i < rowoff; ++i)
                at(dst, i, j, ldd) = zero;
    for (long j = 0; j < coloff; ++j)
        for (long i = rowoff; i < rows; ++i)
            at(dst, i, j, ldd) = zero;
    for (long c = 0; c < ocols; ++c) {
        const long j = coloff + c;
        for (long r = 0; r < orows; ++r)
            at(dst, rowoff + r, j, ldd) =
                to_complex(tr ? src[c + r * static_cast<long>(lds)] : src[r + c * static_cast<long>(lds)]);
        for (long i = rowoff + orows; i < rows; ++i)
            at(dst, i, j, ldd) = zero;
    }
    for (long j = coloff + ocols; j < cols; ++j)
        for (long i = rowoff; i < rows; ++i)
            at(dst, i, j, ldd) = zero;
}

struct Args {
    bool correlation, transform, trx, scrx, try_, scry;
    int mx, nx, ldx, my, ny, pr, pc, ldy, mz, nz, ldz, lwork;
};

// Argument checks in table order; false after reporting the first fault.
inline bool check(const char *cnvcor, const char *method, const char *transx, const char *scratchx,
                  const char *transy, const char *scratchy, const int *mx, const int *nx,
                  const int *ldx, const int *my, const int *ny, const int *pady1, const int *pady2,
                  const int *ldy, const int *mz, const int *nz, const int *ldz, Args &a)
{
    using numlib_rt::write_text_char;
    using numlib_rt::write_text_int;
    const char c1 = lower(*cnvcor), c2 = lower(*method), c3 = lower(*transx), c4 = lower(*scratchx),
               c5 = lower(*transy), c6 = lower(*scratchy);
    if (c1 != 'v' && c1 != 'r')
        return write_text_char("ARGUMENT ERROR: CNVCOR ", *cnvcor), false;
    if (c2 != 't' && c2 != 'd' && c2 != ' ')
        return write_text_char("ARGUMENT ERROR: METHOD ", *method), false;
    if (c3 != 'n' && c3 != 't')
        return write_text_char("ARGUMENT ERROR: TRANSX ", *transx), false;
    if (c4 != 'n' && c4 != 's')
        return write_text_char("ARGUMENT ERROR: SCRATCHX ", *scratchx), false;
    if (c5 != 'n' && c5 != 't')
        return write_text_char("ARGUMENT ERROR: TRANSY ", *transy), false;
    if (c6 != 'n' && c6 != 's')
        return write_text_char("ARGUMENT ERROR: SCRATCHY ", *scratchy), false;
    if (*mx < 0)
        return write_text_int("ARGUMENT ERROR: MX", *mx), false;
    if (*nx < 0)
        return write_text_int("ARGUMENT ERROR: NX", *nx), false;
    if (*ldx < (*mx > 1 ? *mx : 1))
        return write_text_int("ARGUMENT ERROR: LDX", *ldx), false;
    if (*my < 0)
        return write_text_int("ARGUMENT ERROR: MY", *my), false;
    if (*ny < 0)
        return write_text_int("ARGUMENT ERROR: NY", *ny), false;
    if (*pady1 < 0)
        return write_text_int("ARGUMENT ERROR: PADY1", *pady1), false;
    if (*pady2 < 0)
        return write_text_int("ARGUMENT ERROR: PADY2", *pady2), false;
    if (*ldy < (*my > 1 ? *my : 1))
        return write_text_int("ARGUMENT ERROR: LDY", *ldy), false;
    if (*mz < 0)
        return write_text_int("ARGUMENT ERROR: MZ", *mz), false;
    if (*nz < 0)
        return write_text_int("ARGUMENT ERROR: NZ", *nz), false;
    if (*ldz < (*mz > 1 ? *mz : 1))
        return write_text_int("ARGUMENT ERROR: LDZ", *ldz), false;
    a.correlation = (c1 == 'r');
    a.transform = (c2 == 't');
    a.trx = (c3 == 't');
    a.scrx = (c4 == 's');
    a.try_ = (c5 == 't');
    a.scry = (c6 == 's');
    a.mx = *mx;
    a.nx = *nx;
    a.ldx = *ldx;
    a.my = *my;
    a.ny = *ny;
    a.pr = *pady1;
    a.pc = *pady2;
    a.ldy = *ldy;
    a.mz = *mz;
    a.nz = *nz;
    a.ldz = *ldz;
    return true;
}

inline long max3(long a, long b, long c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }

template <class E> inline E mul_elem(E x, E y) { return x * y; }
template <class R> inline Complex<R> mul_elem(Complex<R> x, Complex<R> y) { return numlib_rt::mul(x, y); }
template <class E> inline E conj_elem(E x) { return x; }
template <class R> inline Complex<R> conj_elem(Complex<R> x) { return numlib_rt::conj(x); }
template <class E> inline void add_to(E &s, E t) { s += t; }
template <class R> inline void add_to(Complex<R> &s, Complex<R> t)
{
    s.re += t.re;
    s.im += t.im;
}
template <class E> inline E zero_elem() { return E(0); }
template <> inline Complex<float> zero_elem<Complex<float>>() { return {0.0f, 0.0f}; }
template <> inline Complex<double> zero_elem<Complex<double>>() { return {0.0, 0.0}; }

// V wrapped into [LO, LO + LEN).
inline long wrap_into(long v, long lo, long len) { return lo + (((v - lo) % len) + len) % len; }

// Direct sums. For each output column and each filter element, the partner rows of consecutive
// outputs are consecutive (up to one wrap of the torus), so the terms are added column-wise;
// every output still receives its terms in filter-column, then filter-row order.
template <class E>
void direct(const Args &a, long M, long N, const E *x, const E *y, E *z)
{
    const long mx = a.trx ? a.nx : a.mx, nx = a.trx ? a.mx : a.nx;
    const long my = a.try_ ? a.ny : a.my, ny = a.try_ ? a.my : a.ny;
    const long pr = a.pr, pc = a.pc;
    const long step = a.correlation ? 1 : -1;
    auto opx = [&](long o, long n) { return a.trx ? x[n + o * a.ldx] : x[o + n * a.ldx]; };
    const long ystride = a.try_ ? a.ldy : 1, ycol = a.try_ ? 1 : a.ldy;
    for (long j = 0; j < a.nz; ++j) {
        E *zc = &at(z, 0, j, a.ldz);
        for (long i = 0; i < a.mz; ++i)
            zc[i] = zero_elem<E>();
        for (long n = 0; n < nx; ++n) {
            const long cy = wrap_into(j - pc + step * n, -pc, N);
            if (cy < 0 || cy >= ny)
                continue;
            const E *yc = y + cy * ycol;
            for (long o = 0; o < mx; ++o) {
                const E xv = a.correlation ? conj_elem(opx(o, n)) : opx(o, n);
                long ry = wrap_into(-pr + step * o, -pr, M);
                for (long i = 0; i < a.mz;) {
                    const long run = std::min(a.mz - i, M - pr - ry);  // up to the wrap
                    const long lo = std::max(ry, 0L), hi = std::min(ry + run, my);
                    E *zp = zc + i + (lo - ry);
                    const E *yp = yc + lo * ystride;
                    for (long r = lo; r < hi; ++r, ++zp, yp += ystride)
                        add_to(*zp, mul_elem(xv, *yp));
                    i += run;
                    ry = -pr;
                }
            }
        }
    }
}

template <class E> inline E store(Complex<typename Traits<E>::R> v) { return v.re; }
template <> inline Complex<float> store<Complex<float>>(Complex<float> v) { return v; }
template <> inline Complex<double> store<Complex<double>>(Complex<double> v) { return v; }

extern "C" std::intptr_t ___kerlib_loc_(const void *a);
extern "C" void ___kerlib_dss_memerr_(const char *name, const std::int64_t *bytes, std::size_t len);

template <class E> struct Member {
    const char *errname;   // six characters
    std::int64_t min_bytes;
    Fft<typename Traits<E>::R> fft;
};

// A work array for an operand: the operand itself when allowed, else an allocated copy.
template <class E>
Complex<typename Traits<E>::R> *operand(const Member<E> &mb, bool trans, bool scratch, int ms, int ns,
                                        E *src, int lds, long M, long N, long rowoff, long coloff,
                                        int &ld)
{
    using C = Complex<typename Traits<E>::R>;
    if (Traits<E>::complex && !trans && scratch && ms == M && ns == N) {
        ld = lds;
        return reinterpret_cast<C *>(src);
    }
    std::int64_t bytes;
    // Extents beyond the transforms' integers count as a failed allocation too.
    const bool ok = numlib_rt::byte_count(static_cast<std::int64_t>(M) * N, sizeof(C), mb.min_bytes, &bytes) &&
                    M <= INT32_MAX && N <= INT32_MAX;
    C *w = static_cast<C *>(numlib_rt::allocate(bytes, ok));
    if (!w) {
        ___kerlib_dss_memerr_(mb.errname, &bytes, 6);
        numlib_rt::stop_failure();
    }
    ld = static_cast<int>(M);
    xcopy<E>(trans ? 'T' : 'N', ms, ns, src, lds, static_cast<int>(M), static_cast<int>(N),
             static_cast<int>(coloff), static_cast<int>(rowoff), w, ld);
    return w;
}

template <class E>
void run(const Member<E> &mb, const char *cnvcor, const char *method, const char *transx,
         const char *scratchx, const char *transy, const char *scratchy, const int *mx,
         const int *nx, E *x, const int *ldx, const int *my, const int *ny, const int *pady1,
         const int *pady2, E *y, const int *ldy, const int *mz, const int *nz, E *z,
         const int *ldz, E *work, const int *lwork)
{
    using R = typename Traits<E>::R;
    using C = Complex<R>;
    Args a;
    if (!check(cnvcor, method, transx, scratchx, transy, scratchy, mx, nx, ldx, my, ny, pady1,
               pady2, ldy, mz, nz, ldz, a))
        return;
    const long omx = a.trx ? a.nx : a.mx, onx = a.trx ? a.mx : a.nx;
    const long omy = a.try_ ? a.ny : a.my, ony = a.try_ ? a.my : a.ny;
    const long M = a.pr + max3(omx, omy, a.mz);
    const long N = a.pc + max3(onx, ony, a.nz);
    if (!a.transform) {
        direct<E>(a, M, N, x, y, z);
        return;
    }
    const int Mi = static_cast<int>(M), Ni = static_cast<int>(N);

    // 1. Y's work array, op(Y) below PR zero rows and right of PC zero columns.
    int ldyw;
    C *yw = operand<E>(mb, a.try_, a.scry, a.my, a.ny, y, a.ldy, M, N, a.pr, a.pc, ldyw);

    // 2. Work area: the caller's when long enough, else an own one of the threshold length.
    // Thresholds in WORK elements: complex members M + 8 / M + N + 16 complex elements,
    // real members 2M + 15 / 2(M + N) + 30 reals.
    const std::int64_t thr = Traits<E>::complex ? (M == N ? M + 8 : M + N + 16)
                                                : (M == N ? 2 * M + 15 : 2 * (M + N) + 30);
    R *wa;
    E *own = nullptr;
    if (*lwork >= thr) {
        wa = reinterpret_cast<R *>(work);
    } else {
        std::int64_t bytes;
        const bool ok = numlib_rt::byte_count(thr, sizeof(E), mb.min_bytes, &bytes);
        own = static_cast<E *>(numlib_rt::allocate(bytes, ok));
        if (!own) {
            ___kerlib_dss_memerr_(mb.errname, &bytes, 6);
            numlib_rt::stop_failure();
        }
        wa = reinterpret_cast<R *>(own);
        wa[0] = R(0);
        wa[1] = R(0);
    }

    // 3. Tables, when the area's first element is zero.
    if (Traits<E>::complex ? (wa[0] == R(0) && wa[1] == R(0)) : wa[0] == R(0))
        mb.fft.init(&Mi, &Ni, wa);

    // 4. - 6. Forward transforms of both operands.
    mb.fft.forward(&Mi, &Ni, yw, &ldyw, wa, lwork);
    int ldxw;
    C *xw = operand<E>(mb, a.trx, a.scrx, a.mx, a.nx, x, a.ldx, M, N, 0, 0, ldxw);
    mb.fft.forward(&Mi, &Ni, xw, &ldxw, wa, lwork);

    // 7. Pointwise product.
    for (long j = 0; j < N; ++j)
        for (long i = 0; i < M; ++i) {
            const C xv = a.correlation ? numlib_rt::conj(at(xw, i, j, ldxw)) : at(xw, i, j, ldxw);
            at(yw, i, j, ldyw) = numlib_rt::mul(at(yw, i, j, ldyw), xv);
        }

    // 8., 9. Backward transform, scaled output block.
    mb.fft.backward(&Mi, &Ni, yw, &ldyw, wa, lwork);
    const R s = R(1) / static_cast<R>(M * N);
    const long jn = a.nz < N ? a.nz : N, im = a.mz < M ? a.mz : M;
    for (long j = 0; j < jn; ++j)
        for (long i = 0; i < im; ++i) {
            const C v = at(yw, i, j, ldyw);
            at(z, i, j, a.ldz) = store<E>(C{s * v.re, s * v.im});
        }

    // 10. Release what is ours.
    if (___kerlib_loc_(xw) != ___kerlib_loc_(x))
        numlib_rt::release(xw);
    if (___kerlib_loc_(yw) != ___kerlib_loc_(y))
        numlib_rt::release(yw);
    if (own)
        numlib_rt::release(own);
}

} // namespace

#endif

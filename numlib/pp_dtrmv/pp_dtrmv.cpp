// Partial triangular matrix-vector product x := op(A) x on the elements J1..J2 of the result.
#include <cstddef>

// Overwrites x(J1..J2) with the matching elements of op(A) x for a triangular, column-major A. The
// entry point checks the arguments, fills a Trmv and picks one of two routes. The full range is
// computed in place from x itself, with unrolled sweeps for unit stride, and does not touch WORK.
// A shorter range takes its input from WORK, which must already hold x(1..n) at unit stride, and
// writes only the requested elements. That route first sets them from the rectangle beside the
// triangle and then adds the triangle's terms, so the rectangle must come first.
extern "C" void ___kerlib_pp_dgemv_(const char *trans, const int *m, const int *n,
                                    const double *alpha, const double *a, const int *lda,
                                    const double *x, const int *incx, const double *beta,
                                    double *y, const int *incy, std::size_t trans_len);

namespace {

// Relies on ASCII, where the cases lie 32 apart: 'U' (85) becomes 'u' (117). Other characters pass
// through unchanged and are left for the caller to reject.
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The arguments of one call in decoded form. Row, column and element numbers are 1-based as in
// Fortran, and A, Ap and xe turn them into 0-based offsets.
struct Trmv {
    bool upper, trans, unit;
    int n, lda, incx;
    const double *a;
    double *x;       // X as passed
    // Zero for a positive increment. For a negative one x(1) lies at the high end: n = 4 and incx
    // = -2 give kx = 6, so x(1) is x[6] and x(4) is x[0].
    long kx;         // 0-based offset of x(1)
    const double *w; // WORK, x(1) at w[0]

    // The column offset is widened to long before the multiplication, so that (j - 1) * lda is not
    // computed in int.
    double A(int i, int j) const { return a[(i - 1) + static_cast<long>(j - 1) * lda]; }
    const double *Ap(int i, int j) const { return a + (i - 1) + static_cast<long>(j - 1) * lda; }
    double &xe(int i) const { return x[kx + static_cast<long>(i - 1) * incx]; }
    // Start of the stretch x(first..first+count-1) in the BLAS increment convention.
    double *xs(int first, int count) const { return incx > 0 ? &xe(first) : &xe(first + count - 1); }

    // Adds op(A) times a piece of WORK to beta * y, with alpha fixed at 1. The input stride is 1
    // because WORK is contiguous, while y steps by incx, so y has to come from xs() to be right
    // for a negative increment.
    void gemv(char t, int m, int nn, const double *ap, const double *wp, double beta, double *y) const
    {
        const double one = 1.0;
        const int inc1 = 1;
        const int incy = incx;
        ___kerlib_pp_dgemv_(&t, &m, &nn, &one, ap, &lda, wp, &inc1, &beta, y, &incy, 1);
    }

    void whole();
    // Unit stride: four columns a sweep, so x is read and written once per four columns.
    void whole_nu();
    void whole_nl();
    void whole_tu();
    void whole_tl();
    // For a unit triangle the stored diagonal is not read, so it may hold anything.
    double d(int j) const { return unit ? 1.0 : A(j, j); }
    void partial(int j1, int j2);
};

// In-place product over the whole vector, column or row sweeps as in DTRMV.
void Trmv::whole()
{
    // The unrolled variants index x directly from x[0], which holds only for increment 1. Other
    // strides, negative ones included, go through xe() below.
    if (incx == 1) {
        if (!trans)
            upper ? whole_nu() : whole_nl();
        else
            upper ? whole_tu() : whole_tl();
        return;
    }
    if (!trans) {
        if (upper) {
            // Column j changes only elements 1..j, so ascending order guarantees that x(j) is
            // still the input value when its column is reached.
            for (int j = 1; j <= n; ++j) {
                const double t = xe(j);
                if (t == 0.0)
                    continue;
                for (int i = 1; i < j; ++i)
                    xe(i) += t * A(i, j);
                // The diagonal factor comes last and applies to the old x(j), as this column's
                // updates stopped at j - 1.
                if (!unit)
                    xe(j) *= A(j, j);
            }
        } else {
            // Mirror image of the upper case: column j changes elements j..n, so the sweep must
            // descend to find each x(j) unmodified.
            for (int j = n; j >= 1; --j) {
                const double t = xe(j);
                if (t == 0.0)
                    continue;
                for (int i = n; i > j; --i)
                    xe(i) += t * A(i, j);
                if (!unit)
                    xe(j) *= A(j, j);
            }
        }
    } else {
        if (upper) {
            // Each result is a dot product over x(1..j). Going down from n keeps those lower
            // elements at their input values until they have been used.
            for (int j = n; j >= 1; --j) {
                double t = xe(j);
                if (!unit)
                    t *= A(j, j);
                for (int i = j - 1; i >= 1; --i)
                    t += A(i, j) * xe(i);
                xe(j) = t;
            }
        } else {
            // Here x(j) depends on x(j..n), so the sweep ascends and overwrites an element only
            // after the results before it have read it.
            for (int j = 1; j <= n; ++j) {
                double t = xe(j);
                if (!unit)
                    t *= A(j, j);
                for (int i = j + 1; i <= n; ++i)
                    t += A(i, j) * xe(i);
                xe(j) = t;
            }
        }
    }
}

void Trmv::whole_nu()
{
    // The __restrict qualifiers promise that x does not overlap the columns of A; an overlap would
    // make these loops undefined.
    double *__restrict xv = x;
    int j = 1;
    for (; j + 3 <= n; j += 4) {
        // The four inputs are saved before any store, since the block's own rows are overwritten
        // further down.
        const double t0 = xv[j - 1], t1 = xv[j], t2 = xv[j + 1], t3 = xv[j + 2];
        const double *__restrict c0 = Ap(1, j), *__restrict c1 = Ap(1, j + 1);
        const double *__restrict c2 = Ap(1, j + 2), *__restrict c3 = Ap(1, j + 3);
        // The combined update would multiply all four columns, and zero times an infinity or NaN
        // in A gives NaN. One zero therefore sends the whole block through the single-column path.
        if (t0 == 0.0 || t1 == 0.0 || t2 == 0.0 || t3 == 0.0) {
            // A zero element's column is never read (as in the column sweep).
            for (int k = 0; k < 4; ++k) {
                // Still the input value: the block's earlier columns changed only elements up to
                // their own index.
                const double t = xv[j - 1 + k];
                if (t == 0.0)
                    continue;
                const double *__restrict col = Ap(1, j + k);
                for (int i = 0; i < j - 1 + k; ++i)
                    xv[i] += t * col[i];
                if (!unit)
                    xv[j - 1 + k] *= col[j - 1 + k];
            }
            continue;
        }
        // Rows above the block take all four columns in full. The block's own rows follow
        // separately, because there each row uses one column fewer than the row above it.
        for (int i = 0; i < j - 1; ++i)
            xv[i] += t0 * c0[i] + t1 * c1[i] + t2 * c2[i] + t3 * c3[i];
        // With j = 1 this is x(1) = A(1,1) t0 + A(1,2) t1 + A(1,3) t2 + A(1,4) t3, and the last of
        // the four rows keeps only its diagonal term.
        xv[j - 1] = d(j) * t0 + c1[j - 1] * t1 + c2[j - 1] * t2 + c3[j - 1] * t3;
        xv[j] = d(j + 1) * t1 + c2[j] * t2 + c3[j] * t3;
        xv[j + 1] = d(j + 2) * t2 + c3[j + 1] * t3;
        xv[j + 2] = d(j + 3) * t3;
    }
    // The one to three columns left at the right end. For n = 6 the block covers columns 1..4 and
    // this loop 5 and 6.
    for (; j <= n; ++j) {
        const double t = xv[j - 1];
        if (t == 0.0)
            continue;
        const double *__restrict col = Ap(1, j);
        for (int i = 0; i < j - 1; ++i)
            xv[i] += t * col[i];
        if (!unit)
            xv[j - 1] *= col[j - 1];
    }
}

void Trmv::whole_nl()
{
    double *__restrict xv = x;
    int j = n;
    // Blocks are taken from the right, so the leftover columns are the leftmost: n = 6 gives the
    // block 3..6, then columns 2 and 1.
    for (; j - 3 >= 1; j -= 4) {
        const int a = j - 3;  // the block's columns a..j
        const double t0 = xv[a - 1], t1 = xv[a], t2 = xv[a + 1], t3 = xv[a + 2];
        const double *__restrict c0 = Ap(1, a), *__restrict c1 = Ap(1, a + 1);
        const double *__restrict c2 = Ap(1, a + 2), *__restrict c3 = Ap(1, a + 3);
        if (t0 == 0.0 || t1 == 0.0 || t2 == 0.0 || t3 == 0.0) {
            // Descends within the block for the same reason as the outer sweep: column a + k
            // changes elements from a + k downwards to n, and those have been consumed already.
            for (int k = 3; k >= 0; --k) {
                const double t = xv[a - 1 + k];
                if (t == 0.0)
                    continue;
                const double *__restrict col = Ap(1, a + k);
                for (int i = n - 1; i > a - 1 + k; --i)
                    xv[i] += t * col[i];
                if (!unit)
                    xv[a - 1 + k] *= col[a - 1 + k];
            }
            continue;
        }
        // Rows below the block, 0-based j..n-1, are the ones that all four columns reach.
        for (int i = j; i < n; ++i)
            xv[i] += t0 * c0[i] + t1 * c1[i] + t2 * c2[i] + t3 * c3[i];
        xv[j - 1] = d(j) * t3 + c2[j - 1] * t2 + c1[j - 1] * t1 + c0[j - 1] * t0;
        xv[j - 2] = d(j - 1) * t2 + c1[j - 2] * t1 + c0[j - 2] * t0;
        xv[j - 3] = d(j - 2) * t1 + c0[j - 3] * t0;
        xv[j - 4] = d(j - 3) * t0;
    }
    for (; j >= 1; --j) {
        const double t = xv[j - 1];
        if (t == 0.0)
            continue;
        const double *__restrict col = Ap(1, j);
        for (int i = n - 1; i > j - 1; --i)
            xv[i] += t * col[i];
        if (!unit)
            xv[j - 1] *= col[j - 1];
    }
}

void Trmv::whole_tu()
{
    double *__restrict xv = x;
    int j = n;
    for (; j - 3 >= 1; j -= 4) {
        const int a = j - 3;
        const double *__restrict c0 = Ap(1, a), *__restrict c1 = Ap(1, a + 1);
        const double *__restrict c2 = Ap(1, a + 2), *__restrict c3 = Ap(1, a + 3);
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        // Sums over the elements above the block, which this descending sweep has not overwritten
        // yet. One pass over x serves four dot products.
        for (int i = 0; i < a - 1; ++i) {
            const double xi = xv[i];
            s0 += c0[i] * xi;
            s1 += c1[i] * xi;
            s2 += c2[i] * xi;
            s3 += c3[i] * xi;
        }
        // The block's inputs are saved first, so the four stores below do not depend on their
        // order.
        const double x0 = xv[a - 1], x1 = xv[a], x2 = xv[a + 1], x3 = xv[a + 2];
        xv[a + 2] = d(a + 3) * x3 + s3 + c3[a - 1] * x0 + c3[a] * x1 + c3[a + 1] * x2;
        xv[a + 1] = d(a + 2) * x2 + s2 + c2[a - 1] * x0 + c2[a] * x1;
        xv[a] = d(a + 1) * x1 + s1 + c1[a - 1] * x0;
        xv[a - 1] = d(a) * x0 + s0;
    }
    for (; j >= 1; --j) {
        double t = xv[j - 1];
        if (!unit)
            t *= A(j, j);
        const double *__restrict col = Ap(1, j);
        for (int i = j - 2; i >= 0; --i)
            t += col[i] * xv[i];
        xv[j - 1] = t;
    }
}

void Trmv::whole_tl()
{
    double *__restrict xv = x;
    int j = 1;
    for (; j + 3 <= n; j += 4) {
        const double *__restrict c0 = Ap(1, j), *__restrict c1 = Ap(1, j + 1);
        const double *__restrict c2 = Ap(1, j + 2), *__restrict c3 = Ap(1, j + 3);
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        // Elements after the block are still input values, because the sweep ascends.
        for (int i = j + 3; i < n; ++i) {
            const double xi = xv[i];
            s0 += c0[i] * xi;
            s1 += c1[i] * xi;
            s2 += c2[i] * xi;
            s3 += c3[i] * xi;
        }
        const double x0 = xv[j - 1], x1 = xv[j], x2 = xv[j + 1], x3 = xv[j + 2];
        // Each row adds its diagonal term, the sum from beyond the block and the terms inside it.
        // Those shrink from three in the first row to none in the last.
        xv[j - 1] = d(j) * x0 + s0 + c0[j] * x1 + c0[j + 1] * x2 + c0[j + 2] * x3;
        xv[j] = d(j + 1) * x1 + s1 + c1[j + 1] * x2 + c1[j + 2] * x3;
        xv[j + 1] = d(j + 2) * x2 + s2 + c2[j + 2] * x3;
        xv[j + 2] = d(j + 3) * x3 + s3;
    }
    for (; j <= n; ++j) {
        double t = xv[j - 1];
        if (!unit)
            t *= A(j, j);
        const double *__restrict col = Ap(1, j);
        for (int i = j; i < n; ++i)
            t += col[i] * xv[i];
        xv[j - 1] = t;
    }
}

// Partial range. Positions p = 0..m-1 count from the narrow end of the triangle; element p
// takes triangle terms from positions q <= p only.
void Trmv::partial(int j1, int j2)
{
    const int m = j2 - j1 + 1;
    // The narrow end is the result element with the fewest triangle terms. For J1 = 4 and J2 = 9,
    // bottom_up maps p = 0, 1, 2 to elements 9, 8, 7, and otherwise to 4, 5, 6.
    const bool bottom_up = (upper != trans);    // N-upper and T-lower start at J2
    auto idx = [&](int p) { return bottom_up ? j2 - p : j1 + p; };
    // Coefficient of term index j in result element i.
    auto coef = [&](int i, int j) { return trans ? A(j, i) : A(i, j); };
    // Like coef() times the input, but a unit diagonal contributes the input alone without reading
    // A.
    auto term = [&](int i, int j) {
        if (i == j)
            return unit ? w[j - 1] : coef(i, j) * w[j - 1];
        return coef(i, j) * w[j - 1];
    };

    // 1. Rectangular part, BETA 0.0: sets x(J1..J2).
    {
        double *y = xs(j1, m);
        bool empty;
        if (!trans && upper) {
            // The rectangle joins the results to inputs outside J1..J2. For non-transposed upper
            // these are x(J2+1..n), which do not exist when J2 is n.
            empty = (j2 == n);
            if (!empty)
                gemv('N', m, n - j2, Ap(j1, j2 + 1), w + j2, 0.0, y);
        } else if (!trans) {
            empty = (j1 == 1);
            if (!empty)
                gemv('N', m, j1 - 1, Ap(j1, 1), w, 0.0, y);
        } else if (upper) {
            empty = (j1 == 1);
            if (!empty)
                gemv('T', j1 - 1, m, Ap(1, j1), w, 0.0, y);
        } else {
            empty = (j2 == n);
            if (!empty)
                gemv('T', n - j2, m, Ap(j2 + 1, j1), w + j2, 0.0, y);
        }
        // Without a rectangle nothing has set the results, and the later steps only add to them,
        // so they must start from zero.
        if (empty)
            for (int i = j1; i <= j2; ++i)
                xe(i) = 0.0;
    }

    // 2. The r elements at the narrow end, one by one, terms in increasing j.
    const int r = m % 4;
    for (int p = 0; p < r; ++p) {
        const int i = idx(p);
        double s = xe(i);
        if (bottom_up)
            for (int q = p; q >= 0; --q)
                s += term(i, idx(q));
        else
            for (int q = 0; q <= p; ++q)
                s += term(i, idx(q));
        xe(i) = s;
    }
    // Their terms in every other element.
    if (r > 0) {
        // After this the first r inputs are fully accounted for, and step 3 need not look back
        // before its own chunk.
        for (int p = r; p < m; ++p) {
            const int i = idx(p);
            double s = xe(i);
            if (bottom_up)
                for (int q = r - 1; q >= 0; --q)
                    s += coef(i, idx(q)) * w[idx(q) - 1];
            else
                for (int q = 0; q < r; ++q)
                    s += coef(i, idx(q)) * w[idx(q) - 1];
            xe(i) = s;
        }
    }

    // 3. Chunks of 32 from the narrow end, groups of four inside.
    for (int s0 = r; s0 < m; s0 += 32) {
        const int len = (m - s0 < 32) ? m - s0 : 32;
        for (int g = s0; g < s0 + len; g += 4) {
            const int i0 = idx(g), i1 = idx(g + 1), i2 = idx(g + 2), i3 = idx(g + 3);
            double t0 = xe(i0), t1 = xe(i1), t2 = xe(i2), t3 = xe(i3);
            // Only earlier groups of the same chunk are added here. Inputs from earlier chunks
            // have already arrived through gemv, and adding them again would count them twice.
            for (int q = s0; q < g; ++q) {
                const int j = idx(q);
                const double wj = w[j - 1];
                t0 += coef(i0, j) * wj;
                t1 += coef(i1, j) * wj;
                t2 += coef(i2, j) * wj;
                t3 += coef(i3, j) * wj;
            }
            // The group's own 4 x 4 triangle.
            t0 += term(i0, i0);
            // Element g + 1 uses the group's first two inputs, the next one three and the last
            // four, following q <= p.
            t1 += term(i1, i0) + term(i1, i1);
            t2 += term(i2, i0) + term(i2, i1) + term(i2, i2);
            t3 += term(i3, i0) + term(i3, i1) + term(i3, i2) + term(i3, i3);
            xe(i0) = t0;
            xe(i1) = t1;
            xe(i2) = t2;
            xe(i3) = t3;
        }
        // Elements still beyond this chunk. With m = 70 the three chunks leave 36, 4 and 0, so the
        // last one makes no gemv call.
        const int rest = m - (s0 + len);
        if (len == 32 && rest > 0) {
            // Terms of this chunk for every element beyond it, BETA 1.0.
            if (bottom_up) {
                // Positions run backwards here, so the chunk's highest position has its lowest
                // index, and the remaining elements are J1..cf-1. For J1 = 1, J2 = 70 and s0 = 2,
                // cf is 37 and rest is 36.
                const int cf = idx(s0 + 31);    // chunk's first (lowest) index
                if (!trans)
                    gemv('N', rest, 32, Ap(j1, cf), w + cf - 1, 1.0, xs(j1, rest));
                else
                    gemv('T', 32, rest, Ap(cf, j1), w + cf - 1, 1.0, xs(j1, rest));
            } else {
                const int cf = idx(s0);
                const int below = cf + 32;
                if (!trans)
                    gemv('N', rest, 32, Ap(below, cf), w + cf - 1, 1.0, xs(below, rest));
                else
                    gemv('T', 32, rest, Ap(cf, below), w + cf - 1, 1.0, xs(below, rest));
            }
        }
    }
}

} // namespace

extern "C" void ___kerlib_pp_dtrmv_(const char *uplo, const char *trans, const char *diag,
                                    const int *n, const double *a, const int *lda, double *x,
                                    const int *incx, const double *work, const int *j1,
                                    const int *j2, std::size_t, std::size_t, std::size_t)
{
    // Bad arguments make the routine return with x unchanged and without reporting an error.
    const char u = lower(*uplo), t = lower(*trans), d = lower(*diag);
    if (u != 'u' && u != 'l')
        return;
    if (t != 'n' && t != 't' && t != 'c')
        return;
    if (d != 'u' && d != 'n')
        return;
    if (*n < 0 || *lda < (*n > 1 ? *n : 1) || *incx == 0)
        return;
    if (*n == 0)
        return;
    if (!(1 <= *j1 && *j1 <= *j2 && *j2 <= *n))
        return;

    Trmv p;
    p.upper = (u == 'u');
    // 'c' is treated as 't', since conjugation has no effect on real data.
    p.trans = (t != 'n');
    p.unit = (d == 'u');
    p.n = *n;
    p.lda = *lda;
    p.incx = *incx;
    p.a = a;
    p.x = x;
    p.kx = *incx > 0 ? 0 : -static_cast<long>(*n - 1) * *incx;
    p.w = work;
    // The full range reads its input from x and ignores WORK, whereas a partial range reads WORK
    // and not the old x. A caller that may use either has to supply both.
    if (*j1 == 1 && *j2 == *n)
        p.whole();
    else
        p.partial(*j1, *j2);
}

// The pieces of the Fortran run time the numerical objects use, on the C library alone:
// list-directed output of one message line, the program stop after a failure, and the
// allocation of work arrays with 64-bit byte counts. Header only: nothing here is linked.
#ifndef NUMLIB_FORTRAN_RT_H
#define NUMLIB_FORTRAN_RT_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace numlib_rt {
namespace {   // internal linkage: no names leave an object

// One list-directed line: a blank, the text, the character.
inline void write_text_char(const char *text, char c)
{
    std::printf(" %s%c\n", text, c);
    std::fflush(stdout);
}

// One list-directed line: a blank, the text, a blank, the integer.
inline void write_text_int(const char *text, long value)
{
    std::printf(" %s %ld\n", text, value);
    std::fflush(stdout);
}

// The stop after a reported failure: output flushed, exit status 1.
[[noreturn]] inline void stop_failure()
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(1);
}

// Bytes of count elements of size bytes each, at least min_bytes; false when it overflows
// (the count is then the largest 64-bit value).
inline bool byte_count(std::int64_t count, std::int64_t size, std::int64_t min_bytes, std::int64_t *bytes)
{
    std::int64_t b;
    if (count < 0 || __builtin_mul_overflow(count, size, &b)) {
        *bytes = INT64_MAX;
        return false;
    }
    *bytes = b < min_bytes ? min_bytes : b;
    return true;
}

// Allocation of a byte count from byte_count; null on failure or overflow.
inline void *allocate(std::int64_t bytes, bool counted)
{
    if (!counted || static_cast<std::uint64_t>(bytes) > SIZE_MAX)
        return nullptr;
    return std::malloc(static_cast<std::size_t>(bytes));
}

inline void release(void *p) { std::free(p); }

// A complex number laid out as the Fortran COMPLEX types (real, then imaginary).
template <class R> struct Complex {
    R re, im;
};

template <class R> inline Complex<R> conj(Complex<R> a) { return {a.re, -a.im}; }

// (a + bi)(c + di) = (ac - bd) + (ad + bc)i, each part rounded to R.
template <class R> inline Complex<R> mul(Complex<R> x, Complex<R> y)
{
    const R ac = x.re * y.re, bd = x.im * y.im, ad = x.re * y.im, bc = x.im * y.re;
    return {ac - bd, ad + bc};
}

} // namespace
} // namespace numlib_rt

#endif

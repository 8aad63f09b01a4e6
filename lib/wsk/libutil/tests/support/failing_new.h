// The global operator new of a test binary, which fails (std::bad_alloc) while the test's
// predicate says so for the size asked for. Include it in one source file of the binary only.
#ifndef FORGEBAY_FAILING_NEW_H
#define FORGEBAY_FAILING_NEW_H

#include <cstdlib>
#include <new>

namespace failing_new {
// Null: every allocation succeeds.
inline bool (*fails)(std::size_t size) = nullptr;
// A predicate for fails: the allocations of exactly size bytes.
inline std::size_t size = 0;
inline bool fails_at_size(std::size_t n) { return n == size; }
}  // namespace failing_new

// Over malloc and free, so that GCC's pairing check has nothing to say here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(std::size_t size)
{
    if (failing_new::fails != nullptr && failing_new::fails(size))
        throw std::bad_alloc();
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

#endif

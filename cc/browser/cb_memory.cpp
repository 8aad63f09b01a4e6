// The global operator new: the standard one over malloc, which also keeps the size of the last
// request the heap could not meet, for the writer's message (cb_memory_scope). Every form that
// is not over-aligned is replaced, so that each allocation and its release pair up (malloc and
// free) also where a sanitizer or the C++ library supplies the others. It refers to nothing
// else of the writer, so that a program linking the library without the writer gets only this.
#include "cb_support.h"

#include <cstdlib>
#include <new>

namespace {
std::size_t failed_request = 0;
}

std::size_t cb_failed_request() { return failed_request; }

// Over malloc and free, so that GCC's pairing check has nothing to say here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(std::size_t size)
{
    for (;;) {
        if (void *p = std::malloc(size ? size : 1))
            return p;
        failed_request = size;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void *operator new[](std::size_t size) { return ::operator new(size); }

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return ::operator new(size, tag); }

void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
#pragma GCC diagnostic pop

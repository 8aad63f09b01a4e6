// Address of an argument as a pointer-sized integer.
#include "numlib_platform.h"
#include <cstdint>

extern "C" std::intptr_t ___kerlib_loc_(const void *a)
{
    return reinterpret_cast<std::intptr_t>(a);
}

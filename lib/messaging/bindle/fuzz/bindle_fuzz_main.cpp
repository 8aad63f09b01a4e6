// The libFuzzer target (scripts/fuzz bindle).
#include "bindle_seeds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    bindle_fuzz_one(data, size);
    return 0;
}

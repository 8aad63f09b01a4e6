#include <malloc.h>

#include "deep_stack.h"
#include "driver.h"

int main(int argc, char **argv)
{
    // A unit's routines free and allocate the same sizes over and over: keep what is freed in
    // the heap (no trimming, no mapping of its own for a large block) instead of handing it to
    // the system and faulting it in again for the next routine.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    return run_on_deep_stack(cpass_main, argc, argv);
}

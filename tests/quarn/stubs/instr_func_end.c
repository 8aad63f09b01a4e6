/* Test stub of the return-bracketing run-time: counts the calls and reports them on standard
   error at exit. */
#include <stdio.h>
#include <stdlib.h>

static unsigned long calls;

static void report(void)
{
    fprintf(stderr, "__instr_func_end %lu\n", calls);
}

void __instr_func_end(void)
{
    if (calls++ == 0)
        atexit(report);
}

/* Test stub of the style-1 coverage run-time: registers a unit's counters and prints them at
   exit, one "count" line per counter, after the .d file name. */
#include <stdio.h>
#include <stdlib.h>

struct bb_unit {
    int registered;
    const char *dotd;
    long long *counters;
    int ncounters;
    int unused;
};

static struct bb_unit *unit;

static void report(void)
{
    int i;
    printf("%s\n", unit->dotd);
    for (i = 0; i < unit->ncounters; i++)
        printf("%lld\n", unit->counters[i]);
}

void __bb_init_func(struct bb_unit *u)
{
    u->registered = 1;
    if (!unit)
        atexit(report);
    unit = u;
}

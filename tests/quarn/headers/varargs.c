/*
 * Uses the pre-standard varargs.h form, in which even the first argument is fetched with va_arg.
 */
#include <stdio.h>
#include <varargs.h>

/* An old-style variadic function: the format is its first argument. */
static int say(va_alist)
va_dcl
{
    va_list ap;
    char *format;
    int n;

    va_start(ap);
    format = va_arg(ap, char *);
    n = vprintf(format, ap);
    va_end(ap);
    return n;
}

static int sum(va_alist)
va_dcl
{
    va_list ap;
    int count, total = 0;

    va_start(ap);
    /* The first argument says how many ints follow; 4, 1, 2, 3, 4 adds up to 10. */
    for (count = va_arg(ap, int); count > 0; count--)
        total += va_arg(ap, int);
    va_end(ap);
    return total;
}

int main(void)
{
    int n = say("%s %d %.1f\n", "old", 7, 2.5);
    printf("%d %d\n", n, sum(4, 1, 2, 3, 4));
    return 0;
}

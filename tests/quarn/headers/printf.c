/*
 * Passes variable arguments on to vprintf, reads them directly with va_arg, and formats into a
 * buffer.
 */
#include <stdio.h>
#include <stdarg.h>
#include <string.h>

static int say(const char *format, ...)
{
    va_list ap;
    int n;

    va_start(ap, format);
    n = vprintf(format, ap);
    va_end(ap);
    return n;
}

static double mean(int count, ...)
{
    va_list ap;
    double sum = 0;
    int i;

    va_start(ap, count);
    /* Each argument must be passed as a double, since va_arg reads that type without checking. */
    for (i = 0; i < count; i++)
        sum += va_arg(ap, double);
    va_end(ap);
    return sum / count;
}

int main(void)
{
    char buf[64];
    int n;

    /* The line is 20 characters long with its newline, and that is the n printed below. */
    n = say("%d %s %c %5.2f %x|\n", 42, "word", 'z', 3.14159, 255u);
    sprintf(buf, "%ld-%u-%lld", -7L, 9u, -1234567890123LL);
    printf("%d %s %lu\n", n, buf, (unsigned long)strlen(buf));
    printf("%.3f\n", mean(3, 1.0, 2.5, 4.0));
    return 0;
}

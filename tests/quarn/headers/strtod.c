/*
 * Parses numbers from strings and shows where strtod stopped in each.
 */
#include <stdio.h>
#include <stdlib.h>

int main(void)
{
    static const char *texts[] = {"3.25", "-0.5e3xyz", "  1e-5", "0x1p4", "abc", "123456789.125"};
    int i;

    for (i = 0; i < 6; i++) {
        char *end;
        /* For "abc" nothing converts: d is 0 and end points to the start. */
        double d = strtod(texts[i], &end);
        printf("%-14s %.10g rest \"%s\"\n", texts[i], d, end);
    }
    /* Base 0 takes the base from the prefix, so "-42z" is read as decimal. */
    printf("%ld %d %lu\n", strtol("-42z", 0, 10), atoi("17"), strtoul("ff", 0, 16));
    return 0;
}

/*
 * Prints the limits of the integer and floating types, then structure offsets, type sizes and a
 * pointer difference, so that the values the standard headers supply can be seen in one run.
 */
#include <float.h>
#include <limits.h>
#include <stddef.h>
#include <stdio.h>

struct record {
    char tag;
    double value;
    short count;
};

static const char letters[] = "abc";

int main(void)
{
    wchar_t wide = L'x';
    ptrdiff_t gap = &letters[2] - &letters[0];

    printf("%d %d %d %d %u\n", CHAR_BIT, SCHAR_MIN, CHAR_MAX, UCHAR_MAX, USHRT_MAX);
    printf("%d %d %u %ld %lu\n", INT_MIN, INT_MAX, UINT_MAX, LONG_MIN, ULONG_MAX);
    /* MB_LEN_MAX depends on the C library, so it is printed just as a test for being positive. */
    printf("%lld %llu %d\n", LLONG_MIN, ULLONG_MAX, MB_LEN_MAX > 0);
    printf("%d %d %d %d %d\n", FLT_RADIX, FLT_MANT_DIG, DBL_MANT_DIG, LDBL_MANT_DIG, DBL_DIG);
    printf("%d %d %d %d\n", FLT_MIN_EXP, DBL_MAX_EXP, DBL_MIN_10_EXP, LDBL_MAX_10_EXP);
    printf("%g %g %g %g\n", FLT_MAX, FLT_EPSILON, DBL_EPSILON, DBL_MIN);
    printf("%.17g %Lg %Lg\n", DBL_MAX, LDBL_EPSILON, LDBL_MAX);
    /* The offsets show the padding that aligns value after the one-byte tag; the casts match %u. */
    printf("%u %u %u %u\n", (unsigned)offsetof(struct record, value),
           (unsigned)offsetof(struct record, count), (unsigned)sizeof(size_t), (unsigned)sizeof wide);
    printf("%d %d %d\n", (int)gap, (int)wide, NULL == 0);
    return 0;
}

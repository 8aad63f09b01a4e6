/* long long and unsigned long long arithmetic, shifts by constants and variables */
int printf(const char *, ...);

long long ls[] = {123456789012LL, -98765432109LL, 7LL, -7LL, 1LL};
/* The counts sit on both sides of the 32-bit word boundary and stay below 64, the limit for a
   defined shift. */
int counts[] = {0, 31, 32, 33, 63};

int main(void)
{
    int i, j;
    long long a = -1234567890123LL;
    unsigned long long u = 0xfedcba9876543210ULL;

    for (i = 0; i < 5; i++)
        for (j = 0; j < 5; j++)
            printf("%lld %lld: %lld %lld %lld %lld %lld\n", ls[i], ls[j], ls[i] + ls[j], ls[i] - ls[j],
                   ls[i] * ls[j], ls[i] / ls[j], ls[i] % ls[j]);
    for (i = 0; i < 5; i++)
        printf("%d: %lld %lld %llu %llu\n", counts[i], a << counts[i], a >> counts[i], u << counts[i],
               u >> counts[i]);
    /* With an arithmetic right shift, a >> 63 leaves just copies of the sign, which is -1. */
    printf("%lld %lld %lld %lld\n", a << 0, a >> 31, a >> 32, a >> 63);
    printf("%llu %llu %llu\n", u / 1000000007ULL, u % 1000000007ULL, u * 3ULL);
    /* As long long, u is negative and lies below a, and as unsigned, a lies above u, so both <
       tests give 0. */
    printf("%d %d %d\n", a < (long long)u, (unsigned long long)a < u, a == -1234567890123LL);
    /* The shift binds tighter than ^, so this is u ^ (u >> 4). */
    printf("%llx %llx %llx %llx\n", u & 0xffff0000ffffULL, u | 1ULL, u ^ u >> 4, ~u);
    return 0;
}

/* + - * / % of int, unsigned, char and short, shifts, bitwise operators, mixed-sign comparisons */
int printf(const char *, ...);

int ints[] = {7, -7, 100, -3, 0, 2147483647};
unsigned uns[] = {7u, 4000000000u, 3u, 1u};

int main(void)
{
    int i, j, n = sizeof ints / sizeof ints[0];
    unsigned u = 4000000000u, v = 3u;
    char c = -5, d = 3;
    unsigned char uc = 250, ud = 7;
    short s = -300, t = 7;
    unsigned short us = 65000, ut = 9;
    int k = 5;

    /* The test on ints[j] keeps the zero element from being a divisor, yet zero still appears as
       the left operand. */
    for (i = 0; i < n; i++)
        for (j = 0; j < n; j++)
            if (ints[j] != 0)
                printf("%d %d: %d %d %d %d %d\n", ints[i], ints[j], ints[i] + ints[j], ints[i] - ints[j],
                       ints[i] * ints[j], ints[i] / ints[j], ints[i] % ints[j]);
    /* Unsigned results are taken modulo 2^32: 4000000000 * 3 = 12000000000 leaves 3410065408. */
    printf("%u %u %u %u %u\n", u + v, u - v, u * v, u / v, u % v);
    printf("%u %u %u\n", u / 16, u % 16, u / 12);
    /* Both chars promote to int and division truncates towards zero, so -5 / 3 is -1 and -5 % 3 is
       -2. */
    printf("%d %d %d %d %d\n", c + d, c - d, c * d, c / d, c % d);
    /* Promotion to int means 250 + 7 gives 257 and does not wrap at 256. */
    printf("%d %d %d %d %d\n", uc + ud, uc - ud, uc * ud, uc / ud, uc % ud);
    printf("%d %d %d %d %d\n", s + t, s - t, s * t, s / t, s % t);
    printf("%d %d %d %d %d\n", us + ut, us - ut, us * ut, us / ut, us % ut);
    printf("%d %d %d %d\n", ints[1] << 3, ints[1] >> 2, ints[2] << k, ints[1] >> k);
    printf("%u %u %u\n", u >> 3, u << 1, u >> k);
    printf("%d %d %d %d\n", ints[0] & ints[2], ints[0] | ints[2], ints[0] ^ ints[2], ~ints[0]);
    printf("%d %d %d %d\n", ints[0] * 10, ints[0] * 7, ints[0] * -3, ints[2] * 1431655765);
    /* As int, -7 < 3 is true; as unsigned, -7 becomes 4294967289 and the same test is false. */
    printf("%d %d %d\n", ints[1] < (int)v, (unsigned)ints[1] < v, ints[1] == (int)uns[0]);
    /* The -1 converts to unsigned 4294967295, so the first test gives 0. */
    printf("%d %d %d %d\n", -1 < 1u, c < uc, s < us, uc > ud);
    return 0;
}

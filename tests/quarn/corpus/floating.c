/* float, double and long double arithmetic, NaN in comparisons, conversions */
int printf(const char *, ...);

double zero = 0.0;

int main(void)
{
    float f = 1.5f, g = -0.25f;
    /* Dividing a writable global by itself leaves the 0/0 for run time, where IEEE arithmetic
       gives NaN. */
    double d = 1.5, e = 3e10, nan = zero / zero, nz = -0.0;
    long double x = 2.5L, y = -1.25L;
    unsigned u = 0xffffffffu;
    long long ll = -9000000000LL;
    char c = 127;
    int i = -7;

    printf("%g %g %g %g\n", f + g, f - g, f * g, f / g);
    printf("%g %g %g %g\n", d + e, d - e, d * e, d / e);
    printf("%Lg %Lg %Lg %Lg\n", x + y, x - y, x * y, x / y);
    /* Every comparison with NaN is false except !=, so the row is 0 1 0 0 0 0. */
    printf("%d %d %d %d %d %d\n", nan == nan, nan != nan, nan < d, nan <= d, nan > d, nan >= d);
    if (nan == d)
        printf("eq\n");
    if (nan < d)
        printf("lt\n");
    /* This holds for NaN although nan >= d does not, so negating < cannot be replaced by >=. */
    if (!(nan < d))
        printf("not lt\n");
    printf("%g %d\n", nz, nz == 0.0);
    printf("%g %g %g\n", (double)i, (double)u, (double)ll);
    printf("%d %u %lld\n", (int)-2.75, (unsigned)e, (long long)-e);
    printf("%u %g\n", (unsigned)4000000000.0, (double)0xffffffffu);
    printf("%d %d\n", (char)300, (char)d);
    /* The sum 128 is formed in int; storing it in a signed 8-bit char gives -128. */
    c += 1;
    printf("%d\n", c);
    printf("%g %g\n", (float)d, (double)f);
    return 0;
}

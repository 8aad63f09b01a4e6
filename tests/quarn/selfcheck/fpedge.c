/* Floating edge values: NaN, the infinities, -0.0, the limits of float and double, and the
   conversions between them. */
int printf(const char *, ...);

static int failures;

static void check(int ok, int tag)
{
    if (!ok) {
        printf("fpedge: check %d failed\n", tag);
        failures++;
    }
}

/* Volatile makes each read happen at run time, so the divisions by zero below are not folded into
   constants. */
static volatile double zero = 0.0;
static volatile float fzero = 0.0f;
/* Results stored to memory: their precision is the type's, not the x87 registers'. */
static volatile double stored;

static double narrow(double d)
{
    stored = d;
    return stored;
}

union bits {
    double d;
    unsigned w[2];
};
union fbits {
    float f;
    unsigned w;
};

static unsigned high(double d)
{
    union bits b;
    b.d = d;
    /* Taking w[1] as the half with the sign and exponent relies on little-endian order and a
       32-bit unsigned. */
    return b.w[1];
}

int main(void)
{
    double nan = zero / zero, inf = 1.0 / zero, ninf = -1.0 / zero, nz = -zero;
    float fnan = fzero / fzero, finf = 1.0f / fzero;
    long double xinf = inf, xnan = nan;
    union fbits fb;
    double big = 1.7976931348623157e308, tiny = 4.9406564584124654e-324;

    /* NaN is unordered: every comparison with it is false except !=. */
    check(nan != nan && !(nan == nan) && !(nan < 1.0) && !(nan > 1.0) && !(nan <= nan) && !(nan >= nan), 1);
    check(fnan != fnan && xnan != xnan, 2);
    check(inf > big && ninf < -big && inf == inf && -inf == ninf && inf + 1 == inf, 3);
    check(finf > 3.4e38f && (double)finf == inf && xinf == inf, 4);
    check(inf - inf != inf - inf, 5);
    /* The two zeros compare equal, so only the sign bit or the sign of 1.0 / nz tells them apart. */
    check(nz == 0.0 && nz == zero && 1.0 / nz == ninf && high(nz) == 0x80000000u && high(zero) == 0, 6);
    /* The product is -0.0, and adding two negative zeros keeps the sign. */
    check(1.0 / (0.0 * -1.0 + nz) == ninf, 7);
    fb.f = (float)nz;
    check(fb.w == 0x80000000u, 8);
    /* tiny is the smallest subnormal: half of it is a tie that rounds to even, giving 0, while
       three quarters rounds back up to tiny. */
    check(narrow(big * 2) == inf && tiny > 0 && narrow(tiny / 2) == 0 && narrow(tiny * 0.75) == tiny, 9);
    check((float)big == finf && (float)tiny == 0.0f, 10);
    /* Only the exponent bits of the NaN are compared, since its sign and fraction bits may vary. */
    check(high(inf) == 0x7ff00000u && (high(nan) & 0x7ff00000u) == 0x7ff00000u, 11);
    fb.f = finf;
    check(fb.w == 0x7f800000u, 12);
    check(-nz == 0.0 && high(-nz) == 0, 13);
    check((int)2147483647.0 == 2147483647 && (int)-2147483648.0 == (-2147483647 - 1), 14);
    if (failures)
        return 1;
    printf("ok\n");
    return 0;
}

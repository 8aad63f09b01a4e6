/* Every arithmetic type: its operators and its conversions to and from the others. */
int printf(const char *, ...);

static int failures;

/* Failures are counted rather than ending the run, and the tag identifies the check. */
static void check(int ok, int tag)
{
    if (!ok) {
        printf("arith: check %d failed\n", tag);
        failures++;
    }
}

/* Kept out of reach of constant folding. */
static volatile int vi = -7;
/* Above the largest int, so using it as signed anywhere would change the result. */
static volatile unsigned vu = 3000000000u;
static volatile double vd = 2.75;

static void chars(void)
{
    char c = 'A';
    signed char sc = -100;
    unsigned char uc = 250;
    int i;

    c = c + 2;
    check(c == 'C', 1);
    /* -100 - 30 = -130 in int, and -130 + 256 = 126. */
    sc = sc - 30;                /* wraps in the conversion back */
    check(sc == 126, 2);
    /* 250 + 10 = 260, which leaves 4 modulo 256. */
    uc = uc + 10;
    check(uc == 4, 3);
    i = (signed char)200;
    check(i == -56, 4);
    i = (unsigned char)-1;
    check(i == 255, 5);
    /* 126 is 0x7e, and flipping its low four bits gives 0x71. */
    check((sc ^ 0x0f) == 0x71, 6);
    /* The shift is done in int, so 4 << 6 reaches 256 without being cut to a byte. */
    check((uc << 6) == 256, 7);
    check(sizeof(char) == 1 && sizeof c == 1, 8);
}

static void shorts(void)
{
    short s = -30000;
    unsigned short us = 65535;
    int i;

    /* -40000 does not fit in 16 bits and becomes -40000 + 65536 = 25536. */
    s = s - 10000;
    check(s == 25536, 10);
    us = us + 2;
    check(us == 1, 11);
    /* Just the low 16 bits, 0x8000, survive, and they read as -32768. */
    i = (short)0x18000;
    check(i == -32768, 12);
    i = (unsigned short)-2;
    check(i == 65534, 13);
    check(s / 7 == 3648 && s % 7 == 0, 14);
    check((unsigned short)(us * 40000) == 40000, 15);
}

static void ints(void)
{
    int a = vi, b = 3;
    unsigned u = vu, v = 7;
    long l = -123456789L;
    unsigned long ul = 4000000000UL;

    /* Division truncates towards zero and the remainder takes the sign of the dividend: -7 = -2 *
       3 - 1. */
    check(a / b == -2 && a % b == -1, 20);
    check(-a / b == 2 && -a % b == 1, 21);
    check(u / v == 428571428u && u % v == 4u, 22);
    /* An arithmetic shift rounds down, so the result is -4 where -7 / 2 would give -3. */
    check((a >> 1) == -4, 23);
    check((u >> 31) == 1u, 24);
    /* -7 ends in the byte 0xf9 and is already odd, so | 1 changes nothing; ^ -1 flips every bit
       and gives 6. */
    check((a & 0xff) == 0xf9 && (a | 1) == -7 && (a ^ -1) == 6, 25);
    check(~a == 6 && !a == 0 && -a == 7, 26);
    check(l * 2 == -246913578L && ul / 2 == 2000000000UL, 27);
    check((unsigned)a > u, 28);          /* -7 as unsigned is huge */
    /* (int)u is 3000000000 - 2^32 = -1294967296, which is below -7. */
    check(a < 0 && a > (int)u, 29);
    check((a << 4) == -112, 30);
    check((1u << 31) == 2147483648u, 31);
    /* Runs 1, 1024, 4096, 4000, 500, 0 through the compound assignments. */
    b = 1;
    b <<= 10;
    b += b * 3;
    b -= 96;
    b /= 8;
    b %= 100;
    check(b == 0 || b == 500 % 100, 32);
    /* && evaluates left to right with a sequence point after each operand, so b goes 1, 2, 1, 0 in
       a defined order. */
    check(++b == 1 && b++ == 1 && b == 2 && b-- == 2 && --b == 0, 33);
}

static void floats(void)
{
    float f = 1.5f, g;
    double d = vd, e;
    long double x = 1.0L / 3.0L;
    int i;
    unsigned u;

    g = f * 4.0f - 0.5f;
    check(g == 5.5f, 40);
    /* 2.75 and its square are exact in binary, so testing with == is sound. */
    e = d * d;
    check(e == 7.5625, 41);
    check(d / 2 == 1.375 && d - 3 == -0.25, 42);
    check(x > 0.333333L && x < 0.333334L, 43);
    /* A third has no finite binary form, so going through float loses digits that double keeps. */
    check((double)x != (double)(float)x, 44);
    i = (int)d;
    check(i == 2, 45);
    i = (int)-d;
    check(i == -2, 46);                  /* truncation towards zero */
    /* The value exceeds the largest int, so a conversion by way of signed int would not do. */
    u = (unsigned)3000000000.0;
    check(u == 3000000000u, 47);
    d = vu;
    check(d == 3000000000.0, 48);
    d = vi;
    check(d == -7.0, 49);
    f = (float)d;
    check(f == -7.0f, 50);
    /* 2^24 + 1 needs 25 significant bits and float has 24, so the tie rounds to the even neighbour
       16777216. */
    check((float)16777217 == 16777216.0f, 51);
    /* Tests each relation at equality as well, where <= and >= hold but > does not. */
    check(f < 0 && d <= -7 && !(d > -7) && d >= -7 && d != 7, 52);
    x = d;
    check(x == -7.0L, 53);
    check(sizeof(float) == 4 && sizeof(double) == 8, 54);
}

static void mixed(void)
{
    char c = -1;
    unsigned char uc = 200;
    short s = -2;
    int i = -3;
    unsigned u = 5;
    long long ll = -4;
    double d = 0.5;

    /* The usual arithmetic conversions. */
    check(c + uc == 199, 60);
    /* s becomes unsigned, so the product -10 appears as 2^32 - 10. */
    check(s * u == 4294967286u, 61);
    check(i + ll == -7LL, 62);
    /* long long can hold every unsigned value here, so the sum stays signed: 5 - 4 = 1. */
    check(u + ll == 1LL, 63);
    check(i * d == -1.5, 64);
    /* Dividing by 3.0 keeps the fraction, while dividing by 3 drops it. */
    check(uc / 3.0 > 66.6 && uc / 3 == 66, 65);
    /* 300 is formed in int, and the cast leaves 300 - 256 = 44. */
    check((char)(uc + 100) == 44, 66);
    /* 0.5 * 9 = 4.5, truncated to 4. */
    check((long long)d == 0 && (long long)(d * 9) == 4, 67);
    check((double)ll == -4.0 && (float)ll == -4.0f, 68);
}

int main(void)
{
    chars();
    shorts();
    ints();
    floats();
    mixed();
    if (failures)
        return 1;
    printf("ok\n");
    return 0;
}

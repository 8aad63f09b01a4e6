/* long long and unsigned long long: every operator, shifts across the word boundary,
   comparisons of the high and low words, and conversions. */
int printf(const char *, ...);

static int failures;

static void check(int ok, int tag)
{
    if (!ok) {
        printf("longlong: check %d failed\n", tag);
        failures++;
    }
}

/* Volatile operands have to be loaded at run time, which keeps the arithmetic on them from being
   folded away. */
static volatile long long va = -1234567890123LL;
static volatile unsigned long long vu = 18000000000000000000ULL;

static long long square(long long x) { return x * x; }

int main(void)
{
    long long a = va, b = 1000000007LL, c;
    unsigned long long u = vu, v;
    int s;
    double d;

    check(a + b == -1233567890116LL && a - b == -1235567890130LL, 1);
    /* 3037000499 is the largest integer whose square fits in a signed 64-bit value. */
    check(a * 3 == -3703703670369LL && square(3037000499LL) == 9223372030926249001LL, 2);
    /* Division truncates toward zero and the remainder takes the sign of a: -1234 * b is
       -1234000008638, leaving -567881485. */
    check(a / b == -1234 && a % b == -567881485LL, 3);
    check(u / 7 == 2571428571428571428ULL && u % 7 == 4, 4);
    check((a & 0xffffffffLL) == 0x8e04fb35LL && (a | 1) == a && (a ^ a) == 0 && ~a == 1234567890122LL, 5);
    /* s goes 0, 7, ... 56, crossing into the high word between 28 and 35 and stopping short of the
       sign bit, so signed and unsigned right shifts agree. */
    for (s = 0; s < 63; s += 7) {
        c = 1LL << s;
        check((c >> s) == 1 && ((unsigned long long)c >> s) == 1, 6);
    }
    /* The signed shift copies the sign bit and rounds down, about -1.12 to -2; the unsigned one
       brings in zeros. */
    check((a >> 40) == -2 && ((unsigned long long)a >> 60) == 15, 7);
    check((1ULL << 63) == 9223372036854775808ULL && (u << 1) == 17553255926290448384ULL, 8);
    check(a < b && b > a && a != b && u > 0x7fffffffffffffffULL && (long long)u < 0, 9);
    /* The low words alone would order these pairs the other way, so the high words must decide. */
    check(0x100000000LL > 0xffffffffLL && -0x100000000LL < -0xffffffffLL, 10);
    check((long long)(int)-5 == -5 && (unsigned long long)(unsigned)-5 == 4294967291ULL, 11);
    check((int)a == (int)0x8e04fb35 && (short)a == (short)0xfb35 && (char)a == (char)0x35, 12);
    d = (double)a;
    check(d == -1234567890123.0 && (long long)d == a, 13);
    d = (double)u;
    /* The conversion is exact because 18 * 10^18 is 2^19 times an odd number that fits in 53 bits. */
    check(d == 18000000000000000000.0 && (unsigned long long)d == u, 14);
    /* c goes to -1234567890118, then 2469135780236, then 1234567890118, before b is subtracted. */
    c = a;
    c += 5;
    c *= -2;
    c >>= 1;
    c -= b;
    check(c == 1234567890118LL - 1000000007LL, 15);
    check(-a == 1234567890123LL && !(a == 0) && (a ? 1 : 0), 16);
    v = 0;
    v--;
    check(v == 0xffffffffffffffffULL && v + 1 == 0, 17);
    check(sizeof(long long) == 8, 18);
    if (failures)
        return 1;
    printf("ok\n");
    return 0;
}

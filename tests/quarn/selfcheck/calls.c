/* Function pointers, tables of them, and variadic calls with every promoted argument type. */
#include <stdarg.h>

int printf(const char *, ...);

static int failures;

/* Counts a failure and returns, so the later checks still run. */
static void check(int ok, int tag)
{
    if (!ok) {
        printf("calls: check %d failed\n", tag);
        failures++;
    }
}

static int add(int a, int b) { return a + b; }
static int sub(int a, int b) { return a - b; }
static int mul(int a, int b) { return a * b; }
static double half(double d) { return d / 2; }

typedef int (*binop)(int, int);
static binop ops[] = {add, sub, mul};

static int apply(binop f, int a, int b) { return f(a, b); }

/* k must not be negative, since k % 3 would then give a negative index. */
static binop pick(int k) { return ops[k % 3]; }

/* Sums the arguments described by FORMAT: i int, l long long, d double, p a string's length. */
static double total(const char *format, ...)
{
    va_list ap;
    double s = 0;
    const char *p;
    va_start(ap, format);
    /* The letters must match the arguments in type and order, because va_arg cannot check them and
       a wrong one misreads all that follow. */
    for (; *format; format++) {
        switch (*format) {
        case 'i': s += va_arg(ap, int); break;
        case 'l': s += (double)va_arg(ap, long long); break;
        case 'd': s += va_arg(ap, double); break;
        case 'p':
            /* The string adds one for each character before its terminator, so "four" adds 4. */
            for (p = va_arg(ap, const char *); *p; p++)
                s += 1;
            break;
        }
    }
    va_end(ap);
    return s;
}

static int count(int n, ...)
{
    va_list ap;
    int i, s = 0;
    va_start(ap, n);
    /* With n equal to 0 no argument is read and the sum stays 0. */
    for (i = 0; i < n; i++)
        s += va_arg(ap, int);
    va_end(ap);
    return s;
}

int main(void)
{
    int i, s;
    char c = 3;
    short h = -4;
    float f = 0.5f;
    double (*hp)(double) = half;

    check(apply(add, 2, 3) == 5 && apply(sub, 2, 3) == -1 && apply(mul, 2, 3) == 6, 1);
    /* Goes round the table twice with 2 as the second operand: 2 - 1 + 4 + 5 + 2 + 10 = 22. */
    for (i = 0, s = 0; i < 6; i++)
        s += pick(i)(i, 2);
    check(s == (0 + 2) + (1 - 2) + (2 * 2) + (3 + 2) + (4 - 2) + (5 * 2), 2);
    /* Calling through an explicitly dereferenced pointer is the same as calling through the
       pointer itself. */
    check((*ops[2])(7, 6) == 42, 3);
    check(hp(5.0) == 2.5 && (*hp)(1.0) == 0.5, 4);
    /* 4 % 3 = 1, so indexes 1 and 4 select the same function. */
    check(pick(1) == sub && pick(4) == sub && pick(0) != pick(1), 5);
    /* char and short promote to int, float to double */
    check(total("iidlp", c, h, f, 10000000000LL, "four") == 3 - 4 + 0.5 + 1e10 + 4, 6);
    check(count(0) == 0 && count(5, 1, 2, 3, 4, 5) == 15, 7);
    check(printf("%s", "") == 0, 8);
    if (failures)
        return 1;
    printf("ok\n");
    return 0;
}

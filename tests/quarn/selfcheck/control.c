/* Control flow: switch (dense, sparse, fall-through, default), loops of every shape, break,
   continue, goto and recursion. */
int printf(const char *, ...);

/* Number of failed checks. A nonzero total makes main return 1, and "ok" is printed only when it
   is zero. */
static int failures;

static void check(int ok, int tag)
{
    if (!ok) {
        printf("control: check %d failed\n", tag);
        failures++;
    }
}

static int dense(int n)
{
    switch (n) {
    case 0: return 10;
    case 1: return 11;
    case 2:
    case 3: return 23;
    case 4: n = 40; /* falls through */
    /* Entered both directly and from case 4, so dense(5) gives 6 while dense(4), with n already
       set to 40, gives 41. */
    case 5: return n + 1;
    case 6: return 16;
    case 7: return 17;
    default: return -1;
    }
}

static int sparse(long n)
{
    switch (n) {
    case -1000000: return 1;
    case 7: return 2;
    case 4096: return 3;
    case 2000000000: return 4;
    }
    return 0;
}

static int chars(char c)
{
    int kind = 0;
    switch (c) {
    case 'a': case 'e': case 'i': case 'o': case 'u':
        kind = 1;
        break;
    case ' ':
        kind = 2;
        break;
    default:
        if (c >= '0' && c <= '9')
            kind = 3;
    }
    return kind;
}

static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

static int ackermann(int m, int n)
{
    if (m == 0)
        return n + 1;
    /* Each call lowers m, or keeps m and lowers n, so nonnegative arguments reach m == 0. */
    if (n == 0)
        return ackermann(m - 1, 1);
    return ackermann(m - 1, ackermann(m, n - 1));
}

/* Declared ahead because odd calls it before its definition. */
static int even(int n);
static int odd(int n) { return n == 0 ? 0 : even(n - 1); }
static int even(int n) { return n == 0 ? 1 : odd(n - 1); }

static int search(int (*m)[5], int want)
{
    int i, j, found = -1;
    for (i = 0; i < 5; i++)
        for (j = 0; j < 5; j++)
            if (m[i][j] == want) {
                found = i * 5 + j;
                /* Leaves both loops at once; a break would end only the inner one, and a later
                   match could overwrite found. */
                goto done;
            }
done:
    return found;
}

int main(void)
{
    int i, n, s;
    int m[5][5];
    static const char text[] = "an oak 42";

    /* Runs one value past each end of the cases, so -1 and 8 both take the default. */
    for (i = -1, s = 0; i <= 8; i++)
        s += dense(i);
    check(s == -1 + 10 + 11 + 23 + 23 + 41 + 6 + 16 + 17 - 1, 1);
    check(sparse(-1000000) == 1 && sparse(7) == 2 && sparse(4096) == 3 && sparse(2000000000) == 4 &&
              sparse(8) == 0,
          2);
    /* Packs the kinds as base-4 digits, so one wrong kind changes n: "an oak 42" gives 1 0 2 1 1 0
       2 3 3, which is 0x1252f. */
    for (i = 0, n = 0; text[i]; i++)
        n = n * 4 + chars(text[i]);
    check(n == 0x1252f, 3);

    s = 0;
    i = 0;
    /* Adds the multiples of 3 from 3 to 48; 51 is the first above 50 and breaks before being
       added. */
    while (i < 100) {
        i++;
        if (i % 3)
            continue;
        if (i > 50)
            break;
        s += i;
    }
    check(s == 3 * (16 * 17 / 2) && i == 51, 4);
    s = 0;
    i = 10;
    do
        s += i;
    while (--i);
    check(s == 55 && i == 0, 5);
    for (s = 0, i = 0; ; i++) {
        if (i == 7)
            break;
        s += i;
    }
    check(s == 21, 6);

    i = 0;
    s = 1;
/* The body runs ten times, doubling 1 to 1024. */
again:
    s *= 2;
    if (++i < 10)
        goto again;
    check(s == 1024, 7);

    check(fib(20) == 6765, 8);
    check(ackermann(2, 3) == 9, 9);
    check(even(10) && odd(7) && !odd(8), 10);

    /* Cells hold 0, 3, ... 72 in row order, so 36 sits at index 12 (row 2, column 2) and 37 is
       absent. */
    for (i = 0; i < 25; i++)
        m[i / 5][i % 5] = i * 3;
    check(search(m, 36) == 12 && search(m, 37) == -1, 11);
    check((1 && 0) == 0 && (0 || 2) == 1 && (5 > 3 ? 7 : 8) == 7, 12);
    if (failures)
        return 1;
    printf("ok\n");
    return 0;
}

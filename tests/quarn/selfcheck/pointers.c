/* Pointers and arrays: arithmetic, differences, comparisons, multi-dimensional arrays,
   pointers to pointers and arrays passed to functions. */
int printf(const char *, ...);

static int failures;

static void check(int ok, int tag)
{
    if (!ok) {
        printf("pointers: check %d failed\n", tag);
        failures++;
    }
}

static int grid[3][4];
static int *table[3];

static int sum(const int *p, int n)
{
    int s = 0;
    while (n-- > 0)
        s += *p++;
    return s;
}

/* Exchanges the pointers, not the ints they point to, hence the extra level of indirection. */
static void swap(int **a, int **b)
{
    int *t = *a;
    *a = *b;
    *b = t;
}

/* Adds the last column. The 4 in the parameter type is what lets g[i] step a whole row. */
static int rows(int (*g)[4], int n)
{
    int i, s = 0;
    for (i = 0; i < n; i++)
        s += g[i][3];
    return s;
}

int main(void)
{
    int a[10], i, j;
    int *p, *q;
    char buf[8];
    char *c;
    short hs[4];
    double ds[3];
    int x = 1, y = 2;
    int *px = &x, *py = &y;

    for (i = 0; i < 10; i++)
        a[i] = i * i;
    check(sum(a, 10) == 285, 1);
    p = a + 3;
    q = &a[8];
    check(*p == 9 && p[2] == 25 && *(q - 1) == 49, 2);
    check(q - p == 5 && p - q == -5, 3);
    check(p < q && q > p && p != q && p + 5 == q, 4);
    p += 2;
    /* Each && completes the side effects on its left: p starts at a + 5, steps back to a + 4,
       reads 16 there, then returns to a + 5. */
    check(*p == 25 && *--p == 16 && *p++ == 16 && *p == 25, 5);
    /* Subscripting is a sum and a dereference, so 2[a] is *(2 + a). */
    check(2[a] == 4, 6);

    for (i = 0; i < 3; i++)
        for (j = 0; j < 4; j++)
            grid[i][j] = i * 10 + j;
    check(grid[2][3] == 23 && *(*(grid + 1) + 2) == 12, 7);
    check(rows(grid, 3) == 3 + 13 + 23, 8);
    /* Rows lie end to end, so neighbouring row starts are one row of 4 ints apart. */
    check(&grid[1][0] - &grid[0][0] == 4, 9);
    check(sizeof grid == 48 && sizeof grid[0] == 16, 10);

    /* table[2][1] loads a stored row pointer first, while grid[2][1] is a computed offset; both
       reach 21. */
    for (i = 0; i < 3; i++)
        table[i] = grid[i];
    check(table[2][1] == 21 && *table[1] == 10, 11);

    swap(&px, &py);
    check(*px == 2 && *py == 1 && x == 1, 12);
    *px = 7;
    /* px now points to y, so the store through it changes y and leaves x at 1. */
    check(y == 7, 13);

    for (i = 0; i < 8; i++)
        buf[i] = (char)('a' + i);
    c = buf;
    c += 7;
    check(*c == 'h' && c - buf == 7, 14);
    hs[0] = -1;
    hs[3] = 300;
    /* Subtraction counts elements, 3 here; the char casts make it count bytes, 6 for 2-byte
       shorts. */
    check(&hs[3] - hs == 3 && (char *)&hs[3] - (char *)hs == 6 && hs[3] == 300, 15);
    ds[2] = 2.5;
    check((char *)&ds[2] - (char *)ds == 16 && ds[2] == 2.5, 16);
    p = 0;
    check(!p && p == 0, 17);
    check((int *)(void *)a == a, 18);
    if (failures)
        return 1;
    printf("ok\n");
    return 0;
}

/* A program for the debugger: it prints the values a debugger shows at its marked lines. */
int printf(const char *, ...);

struct point {
    int x;
    double y;
};

union word {
    int i;
    char c[4];
};

typedef int Count;
typedef struct point Point;
typedef int *IntPtr;
typedef int Vec[3];

Count counted = 2;

int add(int a, int b);
double scale(double v, int n);

int total(int *v, int n)
{
    int i, s = 0; /* @decl */
    for (i = 0; i < n; i++) {
        static int visits;
        visits++;
        s = add(s, v[i]);
        printf("visits=%d s=%d\n", visits, s); /* @visits */
    }
    return s;
}

int main(void)
{
    int arr[4];
    struct point p;
    union word w;
    int *ptr = arr;
    double d;
    int k, r = 0;
    Count n = 4;
    Count *cp = &n;
    const Count cn = 5;
    Point pt;
    IntPtr ip = arr;
    Vec v;
    arr[0] = 5; /* @arr */
    arr[1] = 6;
    arr[2] = 7;
    arr[3] = 8;
    p.x = 3;
    p.y = 2.5;
    w.i = 0x41424344;
    pt.x = n + *cp + cn + counted;
    v[0] = *ip;
    d = scale(1.5, 3); /* @scale */
    for (k = 0; k < 3; k++) { /* @for */
        switch (k) { /* @switch */
        case 0:
            r += 1; /* @case0 */
            break; /* @break0 */
        case 1:
            r += 10; /* @case1 */
            break; /* @break1 */
        default:
            r += 100; /* @default */
        }
    }
    if (r > 100) /* @if */
        r = r + total(ptr, 4); /* @total */
    printf("r=%d d=%g x=%d y=%g arr=%d,%d,%d,%d i=%d c1=%d deref=%d\n", r, d, p.x, p.y, arr[0], arr[1], arr[2], arr[3], w.i, w.c[1], *ptr); /* @print */
    return 0; /* @return */
} /* @main_end */

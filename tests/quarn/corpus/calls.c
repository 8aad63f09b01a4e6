/* arguments of every type, structure returns, recursion, function pointers, long printf calls */
int printf(const char *, ...);

/* Sizes from one byte to twenty, so returns cover structures both smaller and larger than a
   register. */
struct s1 { char a; };
struct s3 { char a, b, c; };
struct s8 { int a, b; };
struct s12 { int a, b, c; };
struct s20 { int a[5]; };

struct s1 r1(int x) { struct s1 s; s.a = (char)x; return s; }
struct s3 r3(int x) { struct s3 s; s.a = (char)x; s.b = (char)(x + 1); s.c = (char)(x + 2); return s; }
struct s8 r8(int x) { struct s8 s; s.a = x; s.b = -x; return s; }
struct s12 r12(int x) { struct s12 s; s.a = x; s.b = x * 2; s.c = x * 3; return s; }
struct s20 r20(int x) { struct s20 s; int i; for (i = 0; i < 5; i++) s.a[i] = x + i; return s; }

double mix(float f, double d, long double x, char c, short h, struct s8 s)
{
    return f + d + (double)x + c + h + s.a + s.b;
}

int fact(int n) { return n <= 1 ? 1 : n * fact(n - 1); }
/* With fact and 3 this is fact(fact(3)), that is fact(6) = 720. */
int twice(int (*fp)(int), int x) { return fp(fp(x)); }

int main(void)
{
    struct s8 v;
    v = r8(4);
    /* Members are read straight from returned temporaries. Prints 65 123 4 -4 6 9 11 7. */
    printf("%d %d%d%d %d %d %d %d %d %d\n", r1(65).a, r3(1).a, r3(1).b, r3(1).c, v.a, v.b, r12(3).b, r12(3).c,
           r20(7).a[4], r20(7).a[0]);
    /* With 'a' as 97, the sum is 1.5 + 2.25 + 3.5 + 97 - 2 + 4 - 4 = 102.25. */
    printf("%g\n", mix(1.5f, 2.25, 3.5L, 'a', -2, v));
    printf("%d %d\n", fact(10), twice(fact, 3));
    /* Ten integers, two doubles and a string follow the format in one variadic call. */
    printf("%d %d %d %d %d %d %d %d %d %d %g %g %s\n", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1.5, -2.5, "end");
    return 0;
}

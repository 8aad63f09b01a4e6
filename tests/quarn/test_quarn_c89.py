"""Small C89 programs compiled by cpass in every output form (the assembly text through as --32,
quarn's direct object, asmx's object) run as gcc -m32 -O0 builds them."""
import concurrent.futures

import pytest

from programs import cpass_object, gcc_outcome, link, outcome
from quarn_util import i386rt_archive, quarn

HEAD = "int printf(const char *, ...);\n"

PROGRAMS = {
    # a typedef name in a cast or sizeof where an expression is a declaration's part
    "typedef_cast_in_bounds": HEAD + """#include <stddef.h>
typedef unsigned U;
typedef struct { int a; char m; } K;
char s[(U)4];
struct S { char t[(U)3]; unsigned w : (U)5; char sp[offsetof(K, m) + 1]; };
char space[offsetof(K, m)];
enum { E = (U)7, F = sizeof(U) };
int main(void)
{
    char b[(U)5], c[sizeof(U) + 1];
    struct S x;
    int (*pa)[(U)2];
    printf("%d %d %d %d %d %d %d %d %d\\n", (int)sizeof s, (int)sizeof x.t, (int)sizeof b, (int)sizeof c,
           (int)sizeof space, E, F, (int)sizeof *pa, (int)sizeof x.sp);
    return 0;
}
""",
    # char and short fields live in a byte or a half-word of their own type: stored, changed and read
    "narrow_bit_field_words": HEAD + """struct N { unsigned char a : 1; unsigned char b : 3; signed char c : 4; char d : 5; unsigned short e : 7;
           short f : 9; signed short g : 6; unsigned char h : 8; signed char i : 8; unsigned short j : 16;
           signed short k : 16; int l : 3; };
struct N n, *q = &n;
void show(const char *what)
{
    printf("%s: %d %d %d %d %d %d %d %d %d %d %d %d %d\\n", what, n.a, n.b, n.c, n.d, n.e, n.f, n.g, n.h, n.i, n.j,
           n.k, n.l, (int)sizeof n);
}
int main(void)
{
    int x = -1, k;
    n.a = 1; n.b = 5; n.c = -3; n.d = 17; n.e = 100; n.f = -200; n.g = -20; n.h = 250; n.i = -100;
    n.j = 60000; n.k = -30000; n.l = 6;
    show("set");
    n.a = x; n.b = x; n.c = x; n.d = x; n.e = x; n.f = x; n.g = x; n.h = x; n.i = x; n.j = x; n.k = x; n.l = x;
    show("all ones");
    q->a ^= 1; q->b += 3; q->c -= 2; q->d *= 3; q->e >>= 2; q->f <<= 2; q->g |= 8; q->h &= 0x5a; q->i /= 3;
    q->j %= 1000; q->k += 7; q->l--;
    show("op= through a pointer");
    for (k = 0; k < 3; k++) {
        n.a++; ++n.b; n.c--; --n.d; n.e += n.b; n.f -= n.c; n.g ^= n.d; q->h++; q->i--; ++q->j; --q->k;
    }
    show("increments");
    printf("%d %d %d %d %d %d\\n", n.b + 0 < 0, n.c < 0, n.d - 40 < 0, n.f < 0, (n.h = 300) + 0, (q->c = 9) + 0);
    printf("%d %d %d\\n", n.e++ + 0, q->g-- + 0, (n.i += 200) + 0);
    show("values used");
    return 0;
}
""",
    # a plain char or short field as wide as its type is unsigned, as a plain int field is
    "plain_narrow_fields_as_wide_as_their_type": HEAD + """struct P { char c : 8; short s : 16; } p, *q = &p;
int main(void)
{
    char ch = 3; int r;
    p.c = 250; p.c >>= 1; printf("%d\\n", p.c);
    p.c = 250; q->c >>= 3; printf("%d\\n", p.c);
    p.s = 65000; p.s >>= 2; printf("%d\\n", p.s);
    p.s = 65000; q->s >>= 5; printf("%d\\n", p.s);
    p.c = 250; p.c <<= 1; printf("%d\\n", p.c);
    p.c = 250; r = (p.c >>= 1); printf("%d %d\\n", r, p.c);
    p.c = 250; r = (p.c += ch); printf("%d %d\\n", r, p.c);
    p.c = 250; r = (p.c /= ch); printf("%d %d\\n", r, p.c);
    p.c = 250; r = p.c++; printf("%d %d\\n", r, p.c);
    p.c = 250; r = --p.c; printf("%d %d\\n", r, p.c);
    p.s = 65000; r = (q->s %= 7); printf("%d %d\\n", r, p.s);
    p.c = 250; r = (p.c = p.c / 2); printf("%d %d\\n", r, p.c);
    p.c = 200; printf("%d %d %d\\n", p.c > 100, (p.c & 0x80) != 0, p.c == 200);
    switch (p.c) { case 200: printf("200\\n"); break; default: printf("no %d\\n", p.c); }
    return 0;
}
""",
    "typedef_names_for_labels_and_fields": HEAD + """typedef int s;
typedef unsigned V;
struct B { V : 3; V f : 4; };
int main(void)
{
    int n = 0;
    struct B b;
    b.f = 9;
    if (b.f)
        goto s;
    n = 5;
s:  n++;
    {
        s k = 2;
        n += k;
    }
    printf("%d %d %d\\n", n, b.f, (int)sizeof(struct B));
    return 0;
}
""",
    "const_members_copied": HEAD + """struct C { const int k; int v; };
struct C mk(int a) { struct C c = { 1, 2 }; c.v = a; return c; }
struct C pass(struct C c) { return c; }
int main(void)
{
    struct C a = { 3, 4 };
    struct C b = a;
    struct C c = mk(7);
    struct C d = pass(b);
    const struct C e = mk(8);
    printf("%d %d %d %d %d %d %d\\n", b.k, b.v, c.k, c.v, d.k, d.v, e.v);
    return 0;
}
""",
    "old_style_parameters_of_typedef_types": HEAD + """typedef int A[3];
typedef int F(int);
typedef double D;
int twice(int x) { return 2 * x; }
int old(a, g) A a; F g; { return (int)sizeof a + g(a[0]); }
D half(d, n) D d; int n; { return d / n; }
int later(n, a) int n; A a; { return a[n]; }
int (*pick(n))(int) D n; { return n > 0 ? twice : 0; }
int main(void)
{
    A x = { 1, 2, 3 };
    printf("%d %g %d %d\\n", old(x, twice), half(5.0, 2), later(2, x), pick(1.5)(4));
    return 0;
}
""",
    "packed_bit_fields": HEAD + """#pragma pack(1)
struct B { char c; unsigned a:3, b:13; int i; unsigned char e:4, f:4; unsigned g:5, h:11; } g = {1, 5, 100, 7, 9, 3, 17, 1000};
#pragma pack()
struct U { short s; unsigned a:3, b:13; } h = {2, 3, 4000};
int main(void)
{
    printf("%d %d %u %u %d %u %u %u %u\\n", (int)sizeof g, g.c, g.a, g.b, g.i, g.e, g.f, g.g, g.h);
    printf("%d %d %u %u\\n", (int)sizeof h, h.s, h.a, h.b);
    return 0;
}
""",
    "redefined_external_names_in_code": HEAD + """int doubled(int x) { return 2 * x; }
int renamed_counter = 5;
#pragma redefine_extname twice doubled
#pragma redefine_extname counter renamed_counter
extern int twice(int);
extern int counter;
int *cp = &counter;
int (*fp)(int) = twice;
int main(void)
{
    counter += 2;
    printf("%d %d %d %d\\n", twice(3), fp(5), counter, renamed_counter + *cp);
    return 0;
}
""",
    "packed_struct_data": HEAD + """#pragma pack(1)
struct P { char c; double d; float f; long double l; short s; int i; };
#pragma pack()
struct O { int k; char c; struct P p; float g; };
struct P p = { 1, 2.5, 1.5f, 3.25L, 7, -9 };
struct O o = { 5, 2, { 3, 4.5, 0.25f, -1.5L, 8, 10 }, 6.5f };
int main(void)
{
    struct O a = { 1, 1, { 1, 1.5, 2.5f, 3.5L, 4, 5 }, 7.5f };
    printf("%d %d %d %g %g %Lg %d %d\\n", (int)sizeof p, (int)sizeof o, p.c, p.d, p.f, p.l, p.s, p.i);
    printf("%d %d %d %g %g %Lg %d %d %g\\n", o.k, o.c, o.p.c, o.p.d, o.p.f, o.p.l, o.p.s, o.p.i, o.g);
    printf("%g %g %Lg %d %g\\n", a.p.d, a.p.f, a.p.l, a.p.i, a.g);
    return 0;
}
""",
    "compound_assignment_with_wider_right": HEAD + """struct B { unsigned f : 5; signed int g : 7; } bf;
int main(void)
{
    int a = 7, b = 3, i = -3;
    long long ll = 0x100000003LL;
    double d = 2.5;
    float f = 1.5f;
    unsigned char c = 10;
    short s = 300;
    unsigned u = 9;
    char *p = "abcdef";
    a &= ll; b += d; f += d;
    printf("%d %d %f\\n", a, b, f);
    c /= i; s %= i; printf("%d %d\\n", c, s);
    s -= ll; u /= d; printf("%d %u\\n", s, u);
    bf.f = 3; bf.f += d; bf.g = -5; bf.g *= d; printf("%u %d\\n", bf.f, bf.g);
    bf.f |= ll; p += ll; printf("%u %c\\n", bf.f, *p);
    ll += d; f *= ll; printf("%lld %f\\n", ll, f);
    a = (u += d); d += f; printf("%d %u %f\\n", a, u, d);
    ll <<= c; printf("%lld\\n", ll);
    return 0;
}
""",
    # a break that cannot be reached: after return, and after an inner switch whose arms all return
    "unreachable_breaks": HEAD + """int f(int k) { switch (k) { case 1: return 1; break; default: return 0; } }
int g(int k, int j)
{
    switch (k) {
    case 1:
        switch (j) { case 0: return 5; default: return 6; }
        break;
    case 2:
        if (j) { return 7; break; }
        break;
    default:
        return 0;
    }
    return 9;
}
int main(void)
{
    printf("%d %d %d %d %d %d\\n", f(1), f(2), g(1, 0), g(1, 1), g(2, 1), g(2, 0));
    return 0;
}
""",
    # sizeof of a call is the declared result's size, whatever the result is returned as
    "sizeof_of_calls": HEAD + """char fc(void) { return 1; }
signed char fsc(void) { return -1; }
unsigned char fuc(void) { return 255; }
short fs(void) { return -1; }
unsigned short fus(void) { return 65535; }
float ff(void) { return 1; }
long double fx(void) { return 1; }
long long fll(void) { return 1; }
struct P { char a, b, c; } fp(void) { struct P p = { 1, 2, 3 }; return p; }
int main(void)
{
    printf("%d %d %d %d %d %d %d %d %d\\n", (int)sizeof fc(), (int)sizeof fsc(), (int)sizeof fuc(), (int)sizeof fs(),
           (int)sizeof(fus()), (int)sizeof ff(), (int)sizeof fx(), (int)sizeof fll(), (int)sizeof fp());
    printf("%d %d %d %d\\n", (int)sizeof(fc() + 0), (int)sizeof(-fs()), (int)sizeof(fsc(), fus()), fsc() + fus());
    return 0;
}
""",
    # the x87 stack saved around a call into temporaries of one routine; the next routine's
    # temporaries for returned structures lie in its own frame
    "struct_result_temporaries_after_saved_x87_stack": HEAD + """struct R { int a, b; };
struct R mk(int a, int b) { struct R r; r.a = a; r.b = b; return r; }
double fd(double x) { return x * 2; }
long double g1(long double a, double x) { long double l; l = a * 2 + fd(x); l = l * (a + fd(x + 1)); return l; }
int g2(int k)
{
    struct R y;
    int z = k;
    y = mk(k, k + 1);
    printf("%d %d %d\\n", y.a, y.b, z);
    y.b = mk(y.a + 5, y.b + 5).b;
    return y.a + y.b + mk(1, 2).b;
}
long double g4(long double a, double x) { long double l; l = a * 2 + fd(x); return l * (a - fd(x)); }
int g3(int k)
{
    char big[24];
    struct R y;
    int i;
    for (i = 0; i < 24; i++)
        big[i] = (char)i;
    y = mk(k, big[23]);
    printf("%d %d %d\\n", y.a, y.b, big[5] + mk(3, 4).a);
    return 0;
}
int main(void)
{
    printf("%Lg\\n", g1(1.5, 2));
    printf("%d\\n", g2(7));
    printf("%Lg\\n", g4(1.5, 2));
    return g3(2);
}
""",
    "six_floating_comparisons_live_at_once": HEAD + """double f1 = 1.0, f2 = 2.0, z = 0.0;
int main(void)
{
    float g1 = 3.0f, g2 = 3.0f;
    double nan = z / z;
    printf("%d %d %d %d %d %d\\n", f1 < f2, f1 <= f2, f1 == f2, f1 >= f2, f1 > f2, f1 != f2);
    printf("%d %d %d %d %d %d\\n", g1 < g2, g1 <= g2, g1 == g2, g1 >= g2, g1 > g2, g1 != g2);
    printf("%d %d %d %d %d %d\\n", nan < f2, nan <= f2, nan == f2, nan >= f2, nan > f2, nan != f2);
    return 0;
}
""",
    "va_arg_of_odd_sized_structures": HEAD + """#include <stdarg.h>
struct N { char c[9]; };
struct T { char c[3]; };
int sum(int n, ...)
{
    va_list ap;
    int t = 0;
    va_start(ap, n);
    while (n--) {
        struct N x = va_arg(ap, struct N);
        struct T y = va_arg(ap, struct T);
        t += x.c[0] + x.c[8] + y.c[2];
        t += va_arg(ap, int);
    }
    va_end(ap);
    return t;
}
int main(void)
{
    struct N a = {{1, 2, 3, 4, 5, 6, 7, 8, 9}}, b = {{10, 0, 0, 0, 0, 0, 0, 0, 20}};
    struct T c = {{1, 2, 3}};
    printf("%d\\n", sum(2, a, c, 100, b, c, 1000));
    return 0;
}
""",
    "declarators_and_initialisers": HEAD + """typedef int (*Fp)(int);
typedef char Row[3];
static int twice(int a) { return 2 * a; }
int (*table[2])(int) = { twice, 0 };
char *(*pick(int which))[2];
static char *names[2] = { "zero", "one" };
char *(*pick(int which))[2] { (void)which; return &names; }
Row grid[2] = { { 1, 2, 3 }, { 4 } };
const char text[] = "text";
char exact[4] = "abcd";
struct In { short s; char c[2]; } inner = { 7, { 'x' } };
struct Out { int n; struct In in; int tail[3]; } outer = { 1, { 2, "y" }, { 5, 6 } };
union Un { unsigned char b[4]; int i; } un = { { 1, 2, 3, 4 } };
int *ip = &outer.tail[1], **ipp = &ip;
long offset = (char *)&outer.tail[2] - (char *)&outer;
int main(void)
{
    Fp f = table[0];
    int local[] = { 3, 1, 4, 1, 5 };
    struct In copy = inner;
    static int counter = 10;
    int i, sum = 0;
    for (i = 0; i < (int)(sizeof local / sizeof local[0]); i++)
        sum += local[i];
    printf("%d %s %d %d %d\\n", f(21), (*pick(0))[1], grid[1][0] + grid[0][2], sum, (int)sizeof text);
    printf("%c%c%c%c %d %c %d %d %d\\n", exact[0], exact[1], exact[2], exact[3], copy.s, copy.c[0], outer.in.s,
           outer.tail[2], **ipp);
    counter++;
    printf("%d %ld %d\\n", un.b[3], offset, counter);
    return 0;
}
""",
    "bit_fields_unions_and_enums": HEAD + """enum Colour { RED, GREEN = 5, BLUE, LAST = BLUE + 10 };
struct Bits { unsigned a : 3; signed int b : 5; unsigned : 0; unsigned c : 12; unsigned d : 1; };
union Mixed { struct Bits bits; unsigned word[2]; double d; };
struct Flags { unsigned ready : 1, busy : 1, code : 6; };
int main(void)
{
    struct Bits x;
    union Mixed m;
    struct Flags f = { 1, 0, 33 };
    enum Colour c = BLUE;
    x.a = 9; x.b = -6; x.c = 4095; x.d = 3;
    x.b += 2; x.c >>= 3; x.a++;
    m.word[0] = m.word[1] = 0;
    m.bits.a = 5; m.bits.c = 77;
    printf("%u %d %u %u %d\\n", x.a, x.b, x.c, x.d, (int)sizeof x);
    printf("%u %u %d\\n", m.word[0], m.word[1], (int)sizeof m);
    printf("%u %u %u %d\\n", f.ready, f.busy, f.code, (int)sizeof f);
    printf("%d %d %d %d %d\\n", RED, GREEN, c, LAST, c == BLUE);
    f.code = f.code * 2 + c;
    printf("%u\\n", f.code);
    return 0;
}
""",
    "switch_goto_and_loops": HEAD + """static int classify(long v)
{
    switch (v) {
    case -3: return 1;
    case 0: case 1: return 2;
    case 1000000: return 3;
    default:
        if (v > 10)
            break;
        return 4;
    }
    return 5;
}
static int dense(unsigned char c)
{
    int r = 0;
    switch (c) {
    case 'a': r += 1;
    case 'b': r += 2; break;
    case 'c': r += 4; break;
    case 'd': case 'e': case 'f': case 'g': r += 8; break;
    }
    return r;
}
int main(void)
{
    int i = 0, total = 0, j;
    long long big = 5;
again:
    total += i;
    if (++i < 5)
        goto again;
    for (j = 0; j < 10; j++) {
        if (j == 2)
            continue;
        if (j == 7)
            break;
        total += j;
    }
    do total--; while (total > 40);
    while (big--)
        total += (int)big;
    switch (big) { case -1: total += 100; break; default: total = 0; }
    printf("%d %d %d %d %d %d\\n", total, classify(-3), classify(1), classify(1000000), classify(11),
           classify(7));
    printf("%d %d %d %d %d\\n", dense('a'), dense('b'), dense('c'), dense('f'), dense('z'));
    return 0;
}
""",
    "structures_passed_and_returned": HEAD + """struct Small { char c; };
struct Three { char c[3]; };
struct Pair { int a; double d; };
struct Big { int v[9]; long long ll; };
static struct Small s1(struct Small x) { x.c++; return x; }
static struct Three s3(struct Three x) { x.c[2] = 'z'; return x; }
static struct Pair mkpair(int a, double d) { struct Pair p; p.a = a; p.d = d; return p; }
static struct Big grow(struct Big b, int by) { int i; for (i = 0; i < 9; i++) b.v[i] += by; b.ll <<= by; return b; }
static double sum(struct Pair p, struct Big b, struct Three t)
{
    return p.a + p.d + b.v[8] + (double)b.ll + t.c[0];
}
int main(void)
{
    struct Small a = { 'a' };
    struct Three t = { { 'p', 'q', 'r' } };
    struct Big b = { { 1, 2, 3, 4, 5, 6, 7, 8, 9 }, 3 };
    struct Pair p = mkpair(4, 0.5);
    struct Big g = grow(b, 2);
    a = s1(s1(a));
    t = s3(t);
    printf("%c %c%c%c %d %g\\n", a.c, t.c[0], t.c[1], t.c[2], p.a, p.d);
    printf("%d %lld %d %lld %g\\n", g.v[0], g.ll, b.v[0], b.ll, sum(mkpair(1, 1.25), grow(g, 1), s3(t)));
    printf("%d\\n", grow(b, 3).v[4]);
    return 0;
}
""",
    "variadic_calls": HEAD + """#include <stdarg.h>
static double mixed(const char *kinds, ...)
{
    va_list ap;
    double total = 0;
    va_start(ap, kinds);
    for (; *kinds; kinds++)
        switch (*kinds) {
        case 'i': total += va_arg(ap, int); break;
        case 'l': total += (double)va_arg(ap, long long); break;
        case 'd': total += va_arg(ap, double); break;
        case 'L': total += (double)va_arg(ap, long double); break;
        case 'p': total += *va_arg(ap, int *); break;
        }
    va_end(ap);
    return total;
}
static int forward(const char *format, ...)
{
    va_list ap;
    int first;
    va_start(ap, format);
    first = va_arg(ap, int);
    va_end(ap);
    return first;
}
int main(void)
{
    int seven = 7;
    char c = 'A';
    short s = -2;
    float f = 0.25f;
    printf("%g\\n", mixed("ildLpiid", 1, 10000000000LL, 2.5, (long double)3.25, &seven, c, s, f));
    printf("%d %s %c %5.2f %-4d| %lld %x %o %e\\n", forward("", 42), "str", c, 3.14159, 12, -5LL, 255u, 8, 1e6);
    return 0;
}
""",
    "preprocessor_and_grammar": HEAD + """#define CAT(a, b) a##b
#define STR(x) #x
#define XSTR(x) STR(x)
#define TYPE unsigned long
#define DECLARE(t, n) t n = (t)-1
#define MAX(a, b) ((a) > (b) ? (a) : (b))
#define EMPTY
#define LIST 1, 2, 3
typedef TYPE Word;
DECLARE(Word, CAT(wo, rd));
static int arr[] = { LIST };
#if defined(TYPE) && (MAX(2, 3) == 3) && !defined(UNDEFINED)
#define CHOSEN "yes"
#elif 1
#define CHOSEN "elif"
#else
#define CHOSEN "no"
#endif
int main(void)
{
    int EMPTY x = MAX(arr[0], arr[2]);
    Word (w) = CAT(wo, rd);
    printf("%s %s %lu %d %d %s %d\\n", STR(a + b), XSTR(TYPE), w, x, (int)(sizeof arr / sizeof *arr), CHOSEN,
           __LINE__);
    return 0;
}
""",
    # an unsigned value computed in registers while the address that reached it is still live,
    # converted to floating
    "unsigned_to_floating_from_registers": HEAD + """struct P { unsigned long long n; char b; double r; unsigned u; };
double scaled(struct P *p) { return p->r * (p->n - 1); }
float narrow(struct P *p) { return (float)(p->n + p->u); }
long double wide(struct P *p) { return (p->u - 1u) * p->r; }
int main(void)
{
    struct P p;
    p.n = 3; p.r = 0.5; p.u = 7;
    printf("%g %g %g\\n", scaled(&p), narrow(&p), (double)wide(&p));
    p.n = 0; p.u = 0;
    printf("%g %g %g\\n", scaled(&p), narrow(&p), (double)wide(&p));
    return 0;
}
""",
    # string literals whose addresses are members of an initialised object, after padding
    "literals_inside_initialised_objects": HEAD + """#include <stddef.h>
static const struct { const char *z; unsigned char e; } ops[] = {
    { "match", 64 }, { "glob", 66 }, { "like", 65 }, { "regexp", 67 } };
struct W { short n; const wchar_t *w; char tag[3]; const char *s; };
struct W ws[] = { { 1, L"ab", "xy", "one" }, { 2, L"c", "z", "two" } };
int main(void)
{
    static const struct { char k; const char *name; } local[] = { { 'a', "alpha" }, { 'b', "beta" } };
    int i;
    for (i = 0; i < 4; i++)
        printf("%s %d\\n", ops[i].z, ops[i].e);
    for (i = 0; i < 2; i++)
        printf("%d %d %s %s %c %s\\n", ws[i].n, (int)ws[i].w[0], ws[i].tag, ws[i].s, local[i].k, local[i].name);
    return 0;
}
""",
    # the same variables and constants again and again: sibling blocks sharing frame slots with
    # other types, members at other offsets, a block's extern, registers, values whose low bits
    # agree and a function of more branch labels than that, across functions
    "variables_and_constants_referred_to_again": HEAD + "static int branches(int n)\n{\n    int s = 0;\n" +
    "".join(f"    if (n > {k}) s += {k}; else s -= 1;\n" for k in range(300)) + "    return s;\n}\n" + """int g = 3;
struct P { char c; short h; int i; double d; };
static int twice(register int n, char c)
{
    register int r = n;
    r += r;
    r += c;
    c = (char)(c + n);
    return r + c;
}
static double blocks(int n)
{
    double total = 0;
    {
        int a = n;
        a += a * 2;
        total += a;
    }
    {
        double b = n / 4.0;
        b += b;
        total += b;
    }
    {
        char k = (char)(n + 1);
        short m = (short)(k * 300);
        k += k;
        total += k + m;
    }
    return total;
}
static int members(int n)
{
    struct P p;
    p.c = (char)n;
    p.h = (short)(p.c + 5);
    p.i = p.h + p.c + 261;
    p.d = p.i + p.h;
    p.c += (char)p.h;
    p.i += p.c + 517;
    return p.i + p.h + p.c + (int)p.d;
}
static int outer(void)
{
    int x = 5, y = 261, z = 517, w = -251;
    {
        extern int g;
        g += x;
        g += y + z + w;
    }
    switch (g % 7) {
    case 0: x += 5; break;
    case 1: x += 261; break;
    case 5: x += 517; break;
    default: x -= 251; break;
    }
    return g + x;
}
int main(void)
{
    int i, s = 0;
    for (i = 0; i < 6; i++) {
        s += twice(i, (char)(i * 40));
        s += (int)blocks(i + s % 5);
        s += members(i);
        s += outer();
        s += branches(i * 50);
    }
    printf("%d %d\\n", s, g);
    return 0;
}
""",
    # the value of a postfix ++ or -- of a field that wraps is the old one
    "bit_field_postfix_wraps": HEAD + """struct S { unsigned a : 7; signed int b : 5; unsigned c : 32; unsigned d : 1; } s, *q = &s;
int main(void)
{
    int x, y, z, u;
    s.a = 127; x = s.a++;
    s.b = 15; y = s.b++;
    s.c = 0xffffffffu; z = s.c++ == 0xffffffffu;
    s.d = 1; u = q->d++ + 10;
    printf("%d %d %d %d | %d %d %u %u\\n", x, y, z, u, s.a, s.b, s.c, s.d);
    s.a = 0; x = s.a--; s.b = -16; y = s.b--; s.d = 0; u = q->d-- - 10;
    printf("%d %d %d | %d %d %u\\n", x, y, u, s.a, s.b, s.d);
    return 0;
}
""",
    # a floating constant initialising a 64-bit integer keeps the bits long cannot hold
    "floating_initialisers_of_wide_integers": HEAD + """long long s1 = 4294967295.0, s2 = -6e9;
unsigned long long s3 = 1e19;
unsigned s4 = 3e9;
int main(void)
{
    long long a = 4294967295.0, b = -6e9;
    unsigned long long c = 1e19;
    unsigned d = 3e9;
    printf("%lld %lld %llu %u\\n", s1, s2, s3, s4);
    printf("%lld %lld %llu %u\\n", a, b, c, d);
    return 0;
}
""",
    # a plain field as wide as its type is unsigned wherever it is converted, assigned or shifted
    "plain_fields_of_full_width": HEAD + """struct P { int a : 32; long l : 32; int n : 31; } s, *q = &s;
long long widen(long long v) { return v; }
double as_double(double v) { return v; }
long long returned(void) { return s.a; }
unsigned long long returned_long(void) { return q->l; }
int main(void)
{
    long long x;
    unsigned long long y;
    double d;
    float f;
    s.a = -1; s.l = -3; s.n = -1;
    {
        long long init = s.a;
        double real = q->l;
        x = s.a; y = q->l; d = s.a; f = s.a;
        printf("%lld %lld %llu %g %g %g\\n", init, x, y, real, d, (double)f);
    }
    printf("%lld %g %lld %llu %lld\\n", widen(s.a), as_double(q->l), returned(), returned_long(), widen(s.n));
    x = (long long)(s.a = -2);
    printf("%lld %lld %lld\\n", x, (long long)(0, s.a), (long long)(q->a += 0) - 1);
    s.a = -8; s.a >>= 1; x = s.a; s.l = -8;
    printf("%lld %lld %d %d\\n", x, (long long)(q->l >>= 2), s.a < 0, s.l > 0);
    s.a = -8; s.a <<= 1; s.l = 1; q->l <<= 31;
    printf("%lld %g %d\\n", (long long)s.a, (double)s.l, (s.l >> 31) + (s.a >> 30));
    return 0;
}
""",
    # NULL of <stddef.h> is (void *)0, a null pointer constant for function pointers too
    "null_with_function_pointers": HEAD + """#include <stddef.h>
typedef int (*fp)(int);
static int twice(int x) { return 2 * x; }
static fp pick(int c) { return c ? twice : NULL; }
static fp other(int c) { return c ? NULL : twice; }
struct R { fp f; const char *name; } r[] = { { twice, "twice" }, { NULL, "none" } };
static fp g = NULL;
static int call(fp f, int v) { return f == NULL ? -1 : f(v); }
int main(void)
{
    fp f = NULL;
    int (*h)(int) = 0;
    printf("%d %d %d %d\\n", f == NULL, NULL != r[0].f, call(NULL, 3), call(pick(1), 4));
    printf("%d %d %d %d\\n", pick(0) == NULL, other(1) == NULL, r[1].f == NULL, g == h);
    f = NULL;
    g = twice;
    printf("%d %d %s\\n", f != NULL, g != NULL, r[1].name);
    return 0;
}
""",
}


INTEGRAL = ["char", "signed char", "unsigned char", "short", "unsigned short", "int", "unsigned", "long",
            "unsigned long", "long long", "unsigned long long"]
FLOATING = ["float", "double", "long double"]
ARITHMETIC_OPS = ["+", "-", "*", "/", "<", "<=", "==", "!=", ">", ">=", "&&", "||"]
INTEGRAL_OPS = ["%", "<<", ">>", "&", "|", "^"]


def shown(expr, floating):
    """A printf line of EXPR's value and size: a floating value of type FLOATING stored in a
    variable first (gcc keeps the x87's excess precision until a store), as long double, an
    integral one as its bits."""
    if floating:
        return (f'    {{ {floating} r = {expr}; printf("%.10Lg %d\\n", (long double)r, (int)sizeof({expr})); }}\n')
    return f'    printf("%llu %d\\n", (unsigned long long)({expr}), (int)sizeof({expr}));\n'


def operator_table():
    """Every binary and compound assignment operator over every pair of arithmetic types, each
    pair in a routine of its own; the values are defined in both compilers (no overflow of a
    signed type, no shift by the width)."""
    types = INTEGRAL + FLOATING
    routines, calls = [], []
    for i, a in enumerate(types):
        for j, b in enumerate(types):
            both_integral = a in INTEGRAL and b in INTEGRAL
            floating = max((t for t in (a, b) if t in FLOATING), key=FLOATING.index, default=None)
            body = [f"    {a} x = 100, y = -7;\n", f"    {b} u = 3, v = 5;\n", f"    {a} z;\n"]
            for op in ARITHMETIC_OPS + (INTEGRAL_OPS if both_integral else []):
                left = "x" if op in ("<<", ">>") else "y"
                arithmetic = op in ARITHMETIC_OPS[:4]
                body.append(shown(f"{left} {op} u", arithmetic and floating))
                body.append(shown(f"u {op} v", arithmetic and b in FLOATING and b))
            for op in ["+", "-", "*", "/"] + (INTEGRAL_OPS if both_integral else []):
                body.append(f"    z = x; z {op}= u;\n")
                body.append(shown("z", a in FLOATING and a))
            routines.append(f"void t{i}_{j}(void)\n{{\n" + "".join(body) + "}\n")
            calls.append(f"    t{i}_{j}();\n")
    return HEAD + "".join(routines) + "int main(void)\n{\n" + "".join(calls) + "    return 0;\n}\n"


def wide_constant_table():
    """op= of every integral type narrower than the constant's, through a variable and a pointer,
    and of members and bit-fields through a structure and a pointer to it, with 64-bit constants (powers of two from 2^31 up, all ones, the largest signed one): done in
    the common type as x = x op C is. A signed result that would overflow is left out."""
    types = [("unsigned char", "200"), ("unsigned short", "3"), ("unsigned", "3"), ("int", "-7"),
             ("signed char", "-5"), ("short", "300"), ("long", "-100"), ("unsigned long", "0xfffffff0u"),
             ("long long", "-3LL")]
    constants = ["0x80000000ULL", "0x100000000ULL", "0x200000000LL", "0x8000000000000000ULL",
                 "0xffffffffffffffffULL", "0x7fffffffffffffffLL", "0x100000000LL"]
    # members, bit-fields among them, through the structure and a pointer to it
    members = [("unsigned char m", "200"), ("unsigned m : 7", "100"), ("signed int m : 9", "-200"),
               ("unsigned m : 31", "0x7ffffff0u"), ("short m", "-300"), ("char m : 8", "250"),
               ("signed char m : 6", "-20"), ("unsigned short m : 12", "4000"), ("short m : 16", "65000")]
    ops = ["*", "/", "%", "+", "-", "&", "|", "^"]

    def pairs(start):
        """The (operator, constant) pairs defined for START: a signed common type (a signed
        constant, the left operands all narrower) must hold the exact sum, difference or product."""
        value = int(start.rstrip("uL"), 0)
        for op in ops:
            for c in constants:
                exact = {"*": lambda a, b: a * b, "+": lambda a, b: a + b, "-": lambda a, b: a - b}.get(op)
                if exact and not c.endswith("ULL") and not -(1 << 63) <= exact(value, int(c.rstrip("uUL"), 0)) < 1 << 63:
                    continue
                yield op, c

    structs, lines = [], []
    for n, (kind, start) in enumerate(types):
        lines.append(f"    {{ {kind} x{n}, *p{n} = &x{n};\n")
        for op, c in pairs(start):
            for target in (f"x{n}", f"*p{n}"):
                lines.append(f'        x{n} = {start}; {target} {op}= {c}; printf("{kind} {op}= {c}: %lld\\n", (long long)x{n});\n')
        lines.append("    }\n")
    for n, (member, start) in enumerate(members):
        structs.append(f"struct M{n} {{ {member}; }} s{n}, *q{n} = &s{n};\n")
        for op, c in pairs(start):
            for target in (f"s{n}.m", f"q{n}->m"):
                lines.append(f'    s{n}.m = {start}; {target} {op}= {c}; printf("{member} {op}= {c}: %lld\\n", (long long)s{n}.m);\n')
    return HEAD + "".join(structs) + "int main(void)\n{\n" + "".join(lines) + "    return 0;\n}\n"


def many_arguments():
    """Calls of 70 arguments, each a postfix increment or decrement of a variable of its own, bare,
    after a comma or in a conditional: every one is done before the call, which reads the variables
    through pointers."""
    n = 70
    params = ", ".join(f"int a{k}" for k in range(n))
    sums = " + ".join(f"a{k} * {k + 1}" for k in range(n))
    forms = ["x{k}++", "x{k}--", "(x{k} += {k}, x{k}++)", "(c ? x{k}-- : 0)"]
    calls = ", ".join(forms[k % 4].format(k=k) for k in range(n))
    variables = ", ".join(f"x{k} = {k * 7}" for k in range(n))
    pointers = "".join(f"    seen[{k}] = &x{k};\n" for k in range(n))
    return HEAD + f"""int *seen[{n}];
int f({params})
{{
    int k, t = 0;
    for (k = 0; k < {n}; k++)
        t += *seen[k] * (k + 3);
    return {sums} + t;
}}
int main(void)
{{
    int {variables};
    int c = 1, r;
{pointers}    r = f({calls});
    printf("%d %d %d %d %d\\n", r, x0, x1, x{n - 2}, x{n - 1});
    r = 3 * f({calls}) + 1;
    printf("%d %d %d %d\\n", r, x2, x3, x{n - 3});
    return 0;
}}
"""


def conversion_table():
    """Casts between every pair of arithmetic types of values each target can hold or wraps."""
    types = INTEGRAL + FLOATING
    lines = []
    for a in types:
        values = ["-1", "300", "-129", "65537"] if a in INTEGRAL else ["3.75", "100.25", "1e10", "-0.5"]
        for b in types:
            for value in values:
                # a floating value whose integral part the target cannot hold is undefined; a
                # negative one for an unsigned target draws a warning
                if b in INTEGRAL and ((value == "1e10" and "long long" not in b) or
                                      (value == "-0.5" and "unsigned" in b)):
                    continue
                lines.append(shown(f"({b})({a})({value})", b in FLOATING and b))
    return HEAD + "int main(void)\n{\n" + "".join(lines) + "    return 0;\n}\n"


# Operands of the field table: bit-fields (kind, width) of int width and narrower, and members of
# no width, which stand for variables. A plain int field is unsigned (gcc -funsigned-bitfields).
FIELDS = ([("unsigned", w) for w in (1, 7, 8, 16, 17, 18, 31, 32)] +
          [("signed int", w) for w in (1, 5, 7, 17, 18, 31, 32)] + [("int", w) for w in (1, 7, 17, 31, 32)] +
          [(t, None) for t in ("int", "unsigned", "signed char", "unsigned short", "long long",
                               "unsigned long long")])
BITS = {"signed char": 8, "unsigned short": 16, "int": 32, "unsigned": 32, "long long": 64, "unsigned long long": 64}
# Expressions whose value is the operand F's, promoted as F is (a field narrower than int to int):
# through comma, ?:, casts, and identities of a constant operand or condition
FIELD_READS = ["F", "(0, F)", "(F, F)", "(0, (0, F))", "(0, q->f)", "(c ? F : F)", "(c ? F : 0)",
               "(c ? (0, F) : 0)", "(unsigned)F", "(int)(0, F)", "(long long)F", "(unsigned long long)F",
               "(long long)(0, F)", "((double)F > 4e9)", "(F + 0)", "(F - 0)", "(F | 0)", "(F ^ 0)", "(F * 1)",
               "(1 * F)", "(F / 1)", "(F >> 0)", "(F << 0)", "(0 + F)", "(0 | F)", "(0 ^ F)", "(0 ? 1 : F)",
               "(1 ? F : 0)", "(0 ? 1 : F + 0)", "(0 ? 1 : F | 0)", "(0 ? 1 : F / 1)", "(0 ? 1 : F - 0)",
               "(0 ? 1 : F ^ 0)", "(0 ? 1 : F >> 0)", "(0 ? 1 : F << 0)", "(1 ? F * 1 : 2)", "(1 ? 1 * F : 2u)",
               "(0 ? 1L : F)", "(1L * F)"]
# Assignments to F, whose value is the one F then holds
FIELD_WRITES = ["(F = 1)", "(0, F = 1)", "(F += 0)", "F++", "++F", "F--", "--F", "(F = -1)", "(F = 0x5a5a5a5a)",
                "(F = F + 1)", "(F = F - 1)", "(F += 1)", "(F -= 1)", "(F *= 3)", "(F *= 1)", "(F /= 2)",
                "(F /= 1)", "(F %= 3)", "(F &= 6)", "(F |= 5)", "(F |= 0)", "(F ^= 3)", "(F <<= 1)", "(F <<= 0)",
                "(F >>= 1)", "(F -= 0)"]


def operand_values(kind, width, write):
    """Values F starts from, each free of overflow of a signed type in the table's rows: the edges of
    F's range, 0, 1 and -1. Of a signed promoted type a read's values keep 100 off its minimum
    (E - 100, -E), a write's (F *= 3, F += 1) keep within an eighth of its range."""
    bits = width or BITS[kind]
    signed = kind in ("signed int", "signed char", "long long") or (kind == "int" and width is None)
    low, high = (-(1 << bits - 1), (1 << bits - 1) - 1) if signed else (0, (1 << bits) - 1)
    promoted_bits = 64 if bits > 32 else 32
    promoted_signed = signed or bits < promoted_bits
    values = {v for v in (1, -1, 0, low, high) if low <= v <= high}
    if promoted_signed and write:
        bound = 1 << promoted_bits - 4
        values = {max(-bound, min(bound, v)) for v in values}
    elif promoted_signed:
        values = {max(100 - (1 << promoted_bits - 1), v) for v in values}
    return sorted(values)


def literal(value):
    if -(1 << 31) < value < (1 << 31):
        return str(value)
    if 0 < value < (1 << 32):
        return f"{value}u"
    return f"{value}ULL" if value >= (1 << 63) else f"{value}LL"


def field_table():
    """Every form over every operand and its values: compared with a negative short, negated, less
    100, and the value F holds after it."""
    routines, calls = [], []
    for i, (kind, width) in enumerate(FIELDS):
        member = f"{kind} f : {width}" if width else f"{kind} f"
        body = [f"    struct S{i} *q = &s{i};\n", "    short p = -1;\n", "    int c = 1, a, b;\n", "    long long d;\n"]
        for forms, write in ((FIELD_READS, False), (FIELD_WRITES, True)):
            for value in operand_values(kind, width, write):
                v = literal(value)
                # a negative value shifted left is undefined after C89
                for form in (f for f in forms if value >= 0 or "<<" not in f):
                    e = form.replace("F", f"s{i}.f")
                    body.append(f"    s{i}.f = {v}; a = {e} >= p; s{i}.f = {v}; b = -({e}) < 0; s{i}.f = {v}; d = {e} - 100;\n")
                    body.append(f'    printf("{member} = {v}, {form}: %d %d %lld %lld\\n", a, b, d, (long long)s{i}.f);\n')
        routines.append(f"struct S{i} {{ {member}; }} s{i};\nvoid t{i}(void)\n{{\n" + "".join(body) + "}\n")
        calls.append(f"    t{i}();\n")
    return HEAD + "".join(routines) + "int main(void)\n{\n" + "".join(calls) + "    return 0;\n}\n"


PROGRAMS["operators_over_type_pairs"] = operator_table()
PROGRAMS["conversions_between_type_pairs"] = conversion_table()
PROGRAMS["bit_field_values_promoted"] = field_table()
PROGRAMS["compound_assignment_with_wide_constants"] = wide_constant_table()
PROGRAMS["call_with_many_arguments"] = many_arguments()

# gcc's dialect of the programs: C89, plain int bit-fields unsigned as under cpass
GCC_C89 = ("-std=c89", "-funsigned-bitfields")


@pytest.fixture(scope="module")
def gcc_outcomes(tmp_path_factory):
    """The outcome of gcc's build of a program of PROGRAMS by name, built once for all its forms."""
    built = {}

    def outcome_of(name):
        if name not in built:
            built[name] = gcc_outcome(tmp_path_factory.mktemp(name), {"t.c": PROGRAMS[name]}, flags=GCC_C89)
        return built[name]
    return outcome_of


@pytest.mark.skipif(not i386rt_archive().exists(), reason="run-time support archive not built")
@pytest.mark.parametrize("level", ["-O0", "-O2"])
@pytest.mark.parametrize("mode", ["text", "direct", "asmx"])
@pytest.mark.parametrize("name", PROGRAMS)
def test_program_runs_as_gcc_builds_it(tmp_path, gcc_outcomes, name, mode, level):
    source = PROGRAMS[name]
    expected = gcc_outcomes(name)
    assert expected[1] == 0
    # the tables start unsigned variables at negative values on purpose (warning 417)
    obj = cpass_object(tmp_path, source, mode=mode, args=("-Xa", level, "-erroff=E_INIT_DOES_NOT_FIT"))
    assert outcome(link(tmp_path, [obj])) == expected


# Programs of the C library's headers, whose false groups hold "# warning" lines (warning
# E_INVALID_DIRECTIVE), with the further warnings each draws on purpose: {name: (source, tags)}.
LIBRARY_PROGRAMS = {
    "math_infinity_and_nan": ("""#include <math.h>
#include <stdio.h>
static double h = HUGE_VAL, mh = -HUGE_VAL;
static float hf = HUGE_VALF, fi = INFINITY, fn = NAN;
static long double hl = HUGE_VALL;
static double table[] = { HUGE_VAL, -HUGE_VAL, NAN, 1.5 };
static int folded[] = { NAN < 1.0, NAN <= 1.0, NAN > 1.0, NAN >= 1.0, NAN == NAN, NAN != NAN, -HUGE_VAL < -1e308 };
int main(void)
{
    double d = HUGE_VAL, n = NAN;
    float f = INFINITY;
    int i;
    for (i = 0; i < 7; i++)
        printf("%d ", folded[i]);
    printf("%g %g %g %g %g %Lg\\n", HUGE_VAL, -HUGE_VAL, HUGE_VALF, INFINITY, NAN, HUGE_VALL);
    printf("%g %g %g %g %g %Lg\\n", h, mh, hf, fi, fn, hl);
    for (i = 0; i < 4; i++)
        printf("%g ", table[i]);
    printf("\\n%d %d %d %d %d\\n", isinf(d), isinf(-d), isinf(f), isnan(n), isnan(NAN));
    printf("%d %d %d %d %d %d\\n", HUGE_VAL > 1e308, NAN != NAN, NAN == NAN, NAN < 1.0, n != n, d == h);
    printf("%d %d %d\\n", -HUGE_VAL < -1e308, (float)HUGE_VAL == INFINITY, (int)sizeof NAN);
    return 0;
}
""", ()),
    # untagged struct and union members keep their place and take their initialisers
    "unnamed_members_laid_out": (HEAD + """struct M { int a; union { short s; long l; }; };
static struct M m = { 1, { 0 } };
struct N { char c; struct { char x; double d; }; int tail; };
static struct N n = { 'a', { 'b', 2.5 }, 7 };
union U { struct { short lo, hi; }; int all; };
static union U u = { { 1, 2 } };
struct P { union { char k; }; struct { int v[2]; } ; } p = { { 'z' }, { { 5, 6 } } };
/* not unnamed members: gcc leaves them out */
struct T { int x; };
typedef struct { int y; } Y;
struct S1 { int a; int; };
struct S2 { int a; struct T; };
struct S3 { int a; Y; };
struct S4 { int a; struct W { int w; }; };
static void show(const char *what, const void *object, int size)
{
    const unsigned char *b = object;
    int i;
    printf("%s %d:", what, size);
    for (i = 0; i < size; i++)
        printf(" %02x", b[i]);
    printf("\\n");
}
int main(void)
{
    struct M am = { 3, { 4 } };
    struct N an = { 'c', { 'd', 4.5 }, 9 };
    show("m", &m, sizeof m);
    show("n", &n, sizeof n);
    show("u", &u, sizeof u);
    show("p", &p, sizeof p);
    printf("%d %d %d %d\\n", (int)sizeof(struct S1), (int)sizeof(struct S2), (int)sizeof(struct S3),
           (int)sizeof(struct S4));
    printf("%d %d %d %c %g %d\\n", am.a, *(short *)((char *)&am + 4), an.tail, *((char *)&an + 4),
           *(double *)((char *)&an + 8), u.all);
    return 0;
}
""", ("E_UNNAMED_STRUCT_MEMBER", "E_UNNAMED_UNION_MEMBER")),
    # glibc's mutex ends in an unnamed union
    "mutex_initializer": ("""#include <pthread.h>
#include <stdio.h>
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
struct guarded { int count; pthread_mutex_t lock; } counters[2] = { { 1, PTHREAD_MUTEX_INITIALIZER },
                                                                     { 2, PTHREAD_MUTEX_INITIALIZER } };
int main(void)
{
    pthread_mutex_t local = PTHREAD_MUTEX_INITIALIZER;
    int a = pthread_mutex_lock(&lock);
    int b = pthread_mutex_trylock(&lock);
    int c = pthread_mutex_unlock(&lock);
    int d = pthread_mutex_trylock(&local);
    int e = pthread_mutex_unlock(&local);
    int f = pthread_mutex_lock(&counters[1].lock);
    counters[1].count++;
    f += pthread_mutex_unlock(&counters[1].lock);
    printf("%d %d %d %d %d %d %d %d\\n", a, b != 0, c, d, e, f, counters[1].count, (int)sizeof lock);
    return 0;
}
""", ("E_UNNAMED_STRUCT_MEMBER",)),
}


@pytest.mark.skipif(not i386rt_archive().exists(), reason="run-time support archive not built")
@pytest.mark.parametrize("version", ["-Xa", "-Xt"])
@pytest.mark.parametrize("mode", ["text", "direct", "asmx"])
@pytest.mark.parametrize("name", LIBRARY_PROGRAMS)
def test_library_program_runs_as_gcc_builds_it(tmp_path, name, mode, version):
    source, tags = LIBRARY_PROGRAMS[name]
    expected = gcc_outcome(tmp_path, {"t.c": source})
    assert expected[1] == 0
    obj = cpass_object(tmp_path, source, mode=mode, args=(version, "-erroff=" + ",".join(("E_INVALID_DIRECTIVE",) + tags)))
    assert outcome(link(tmp_path, [obj])) == expected


@pytest.mark.parametrize("version", ["-Xa", "-Xt"])
def test_own_out_of_range_constant_stays_an_error(tmp_path, version):
    """<math.h>'s infinity is silent; the same constant written in the program is refused."""
    source = "#include <math.h>\ndouble h = HUGE_VAL;\nfloat i = INFINITY;\ndouble d = 1e10000;\nfloat f = 1e10000f;\n"
    r = quarn(tmp_path, source, "-o", "t.o", args=(version, "-erroff=E_INVALID_DIRECTIVE"))
    assert (r.returncode, r.stderr.splitlines()) == (2, [
        '"t.c", line 4: conversion of floating-point constant to double out of range',
        '"t.c", line 5: conversion of floating-point constant to float out of range'])


FILE_ASM = HEAD + """asm("\\t.text\\n\\t.globl answer\\nanswer:\\n\\tmovl $42,%eax\\n\\tret");
int answer(void);
int main(void) { printf("%d\\n", answer()); return 0; }
"""


@pytest.mark.skipif(not i386rt_archive().exists(), reason="run-time support archive not built")
@pytest.mark.parametrize("mode", ["text", "direct", "asmx"])
def test_file_scope_asm_reaches_the_object(tmp_path, mode):
    """With quarn in process and no side-door file the text goes into quarn's assembly text."""
    obj = cpass_object(tmp_path, FILE_ASM, mode=mode, args=("-Xa", "-1m"))
    assert outcome(link(tmp_path, [obj])) == ("42\n", 0)


def chained_stores(globals_before):
    return HEAD + "".join(f"int g{i} = {i};\n" for i in range(globals_before)) + """short u = 0x1234;
char q;
int w = 3;
void f(short *au, char *cq, int *bb) { *au = *cq = (*bb |= 208) && 7; }
int main(void)
{
    f(&u, &q, &w);
    printf("%d %d %d\\n", u, q, w);
    return 0;
}
"""


@pytest.mark.skipif(not i386rt_archive().exists(), reason="run-time support archive not built")
def test_chained_stores_whatever_data_come_first(tmp_path):
    """The temporaries of a chain of stores have the stored types wherever the tree nodes of the
    earlier data leave the allocator: a sweep of more than one node segment of them."""
    def build(n):
        d = tmp_path / str(n)
        d.mkdir()
        return n, outcome(link(d, [cpass_object(d, chained_stores(n), mode="direct")]))

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        results = dict(pool.map(build, range(200, 340)))
    assert {n: r for n, r in results.items() if r != ("1 1 211\n", 0)} == {}

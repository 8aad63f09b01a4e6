"""cpass parser and declarations: acceptance against gcc on a corpus of small units, syntax
errors and their recovery, and the diagnostics of declarations and redeclarations."""
import subprocess

import pytest

from cpass_util import CPASS, env_without_lang


@pytest.fixture
def compile_unit(env, workdir):
    e = env_without_lang(env)

    def _compile(source, *opts):
        (workdir / "t.c").write_text(source)
        return subprocess.run([str(CPASS), *(opts or ("-Xa",)), "-xe", "t.c"], cwd=str(workdir),
                              env=e, capture_output=True, text=True, timeout=60)

    return _compile


def gcc_accepts(workdir, source):
    (workdir / "g.c").write_text(source)
    r = subprocess.run(["gcc", "-m32", "-std=c89", "-pedantic-errors", "-fsyntax-only", "g.c"],
                       cwd=str(workdir), capture_output=True, text=True, timeout=60)
    return r.returncode == 0


def errors(stderr):
    """The diagnostics that are errors (first lines of messages that are not warnings)."""
    return [l for l in stderr.splitlines() if l.startswith('"') and ": warning: " not in l]


# Units without headers; gcc decides which are C. Kept out: what gcc rejects and this compiler
# only warns about (219, 327, 345, 359, 361, 384, 390, 409, 414, 465, 1073; in expressions 263,
# 266, 273 between elements of one size, 283 between pointers, the warning form of 301, 315,
# 316), "$" in names, __asm, "//" comments, and statement checks that come with the statement
# code (labels, break).
CORPUS = [
    # specifier combinations
    "unsigned u; signed s; short int si; long int li; unsigned long ul; long double ld;\n",
    "unsigned char uc; signed char sc; const volatile int cv; volatile unsigned short vus;\n",
    "long long ll;\n",
    "short long x;\n",
    "unsigned signed x;\n",
    "char double x;\n",
    "static extern int x;\n",
    "typedef int T; T const x = 1; const T y = 2;\n",
    "typedef char *P; P p; const P q = 0; P *pp;\n",
    # nested declarators
    "int (*fp)(int, char *); int *(*ap)[3]; char *(*(*x)(void))[4];\n",
    "void (*signal(int sig, void (*func)(int)))(int);\n",
    "int *const cp = 0; int *volatile *vp; char **argv; int a[2][3][4];\n",
    "int f(void)[3];\n",
    "int g(void)(void);\n",
    "void v[3];\n",
    "int m[3][];\n",
    "int * unsigned p;\n",
    "int a[0];\n",
    # definitions, both styles
    "int f(a, b) int a; char *b; { return a + *b; }\n",
    "int f(int a, char *b) { return a + *b; }\n",
    "double h(x) float x; { return x; }\nint k() { return 1; }\n",
    "int v(int n, ...);\nint w(void) { return v(1, 2, 3); }\n",
    "int f(int a) { int a; return a; }\n",
    # typedef scoping
    "typedef int T;\nint f(void) { int T; T = 1; return T; }\nT g;\n",
    "typedef int T;\nint f(T T2) { typedef char T; T c = 'x'; return c + T2; }\n",
    "typedef int T;\nvoid f(void) { T x; x = (T)1 + sizeof(T); }\n",
    "typedef struct node { struct node *next; int v; } node;\nnode n, *np = &n;\n",
    "typedef int T;\nint f(T a, T b);\nint g(int a, T b, ...);\nint h(T, T);\n",
    "typedef int T;\nstruct s { int a; T b; T c; };\nunion u { T a; T b; };\n",
    "typedef int T;\nint f(T T, T b);\n",
    # statements
    "int f(int i) { if (i) i = 1; else if (i > 2) i = 2; else { i = 3; } return i; }\n",
    "int f(int i) { while (i) i--; do i++; while (i < 3); for (;;) break; for (i = 0; i < 3; i++) continue; return i; }\n",
    "int f(int i) { switch (i) { case 1: return 1; case 2: case 3: break; default: ; } goto out; out: return 0; }\n",
    "int f(int *p) { return p[0] ? *p : -p[1]; }\nint g(int a, int b) { a += b; a <<= 1; a %= 3; return a, b; }\n",
    "int f(void) { int x; x = 1 x; return x; }\n",
    "int f(void) { return 1 }\n",
    "int f(void) { int x; x = ; }\n",
    "int f(void) { if (1) ; else else ; }\n",
    "int f(void) { int x; for (x = 0; x < 1) ; return x; }\n",
    # braced initialisers
    "int a[] = { 1, 2, 3, };\nstruct { int x, y; } p = { 1, 2 }, q[2] = { { 1, 2 }, { 3, 4 } };\n",
    "char s[] = \"abc\"; char *t[] = { \"a\", \"b\" }; int n = { 3 };\n",
    "int a[2] = { 1, 2 ;\n",
    # redeclarations
    "int x; int x; extern int x;\n",
    "int x = 1; int x = 2;\n",
    "int x; long x;\n",
    "static int f(void); int f(void) { return 0; }\n",
    "int f(void); static int f(void);\n",
    "typedef int T; typedef long T;\n",
    "int f(int); int f(char *);\n",
    "void g(void) { extern int e = 1; }\n",
    "void f(void) { extern int x; int x; }\n",
    "void f(void) { extern int x; static int x; }\n",
    "void f(void) { int x; int x; }\n",
    "extern int x; void f(void) { extern long x; }\n",
    "static int x; void f(void) { extern int x; }\n",
    "void f(void) { int a; { extern int a; } }\n",
    "void f(void) { extern int x; } int x = 1;\n",
    # tags, members and enumerators
    "struct s { int x; }; struct s { int y; };\n",
    "struct s { int x; }; union s *p;\n",
    "struct t { int a; int b; } v; struct t *tp = &v;\n",
    "struct w { unsigned a:0; };\n",
    "struct w { unsigned b:33; };\n",
    "struct w { float f:3; };\n",
    "struct w { int f(void); };\n",
    "struct w { int a; int a; };\n",
    "struct w { unsigned a:3, :0, b:1; signed c:2; int d:4; } w;\n",
    "union u { char c; double d; } u; enum e { A, B = 5, C } e = C;\n",
    "enum { X, X };\n",
    "enum { X = 1 }; void f(void) { enum { X = X + 1 }; }\n",
    "struct s { int a; }; void f(void) { struct s; struct s v; }\n",
    "int f(struct v { int a; } *p);\n",
    "typedef struct w { int a; };\n",
    "int f(struct s { int a; } *p) { struct s v; return 0; }\n",
    "int f(struct s { int a; } *p) { struct s { int b; } v; return 0; }\n",
    "int f(struct s p) { return 0; }\n",
    # parameters
    "int f(int, void);\n",
    "int f(void, int);\n",
    "int f(int) { return 0; }\n",
    "int f(int a, int a);\n",
    "int f(static int a);\n",
    "int f(int);\nint f(a) char a; { return a; }\n",
    "int h(a) int a; int b; { return a + b; }\n",
    "int f(a, b) int a; char b; { return a + b; }\n",
    "int k() { return 0; }\nint k(void);\n",
    # expressions: every operator family
    "int f(int a, int b) { return a + b * a / b % a - -a + +b; }\n",
    "int f(int a, unsigned b) { return (a & b) | (a ^ ~b) | a << 2 | b >> 1; }\n",
    "int f(int a, int b) { return a < b || a <= b && a > b || a >= b || a == b || a != b || !a; }\n",
    "int f(int a, int b) { a += b; a -= b; a *= b; a /= b; a %= b; a &= b; a |= b; a ^= b; a <<= b; a >>= b; return a; }\n",
    "int f(int a) { return a ? a : 1, a++, a--, ++a, --a; }\n",
    "double f(double d, float g) { return d * g + d / 2 - g; }\n",
    "int f(double d) { return d % 2; }\n",
    "int f(double d) { return d << 1; }\n",
    "int f(double d) { return ~d; }\n",
    "struct s { int a; } v; int f(void) { return -v; }\n",
    "struct s { int a; } v; int f(void) { return !v; }\n",
    "struct s { int a; } v; int f(void) { return v + 1; }\n",
    "struct s { int a; } v; int f(void) { return v ? 1 : 2; }\n",
    "struct s { int a; } v; int f(void) { return v && 1; }\n",
    "int f(void) { return (void)0 + 1; }\n",
    # pointers
    "int f(int *p, int *q) { return p - q + (p < q) + (p == q) + (p != 0) + *p + p[1] + 1[p]; }\n",
    "int f(int *p) { return *(p + 1) + *(1 + p) + *(p - 1); }\n",
    "int f(int *p, char *q) { return p - q; }\n",
    "int f(int *p, int *q) { return p + q; }\n",
    "int f(int i) { return *i; }\n",
    "void *f(int *p) { void *v = p; int *q = v; return q ? v : p; }\n",
    "int f(void *v) { return *v; }\n",
    "int f(void) { int a[3]; int *p = a; return p == a; }\n",
    "int f(int a[], int (*g)(int)) { return a[0] + g(1) + (*g)(2); }\n",
    # casts and lvalues
    "int f(int i) { return (int)i + (char)i + (long)(double)i + (int)(void *)0 != 0; }\n",
    "struct s { int a; } v; int f(void) { return (int)v; }\n",
    "int f(int i) { return (struct s *)i != 0; }\n",
    "int f(void) { int i; return (int)(void)i; }\n",
    "int f(const int c) { c = 1; return c; }\n",
    "int f(int i) { 1 = i; return i; }\n",
    "int f(int i) { (i + 1)++; return i; }\n",
    "int f(void) { int a[2]; int b[2]; a = b; return 0; }\n",
    "int f(void) { register int r; return &r != 0; }\n",
    "struct s { unsigned b:2; } v; int f(void) { return &v.b != 0; }\n",
    "int f(void) { return sizeof(void); }\n",
    "int f(void) { return sizeof f; }\n",
    "int f(void) { return &1 != 0; }\n",
    # members
    "struct s { int a; struct s *n; } v; int f(struct s *p) { return p->a + p->n->a + v.a + v.n->n->a + (&v)->a; }\n",
    "struct s { int a; } v; int f(void) { return v.b; }\n",
    "struct s { int a; } *p; int f(void) { return p.a; }\n",
    "struct s { int a; } v; int f(void) { return v->a; }\n",
    "union u { int i; float f; } w; float f(void) { w.i = 1; return w.f; }\n",
    "struct t { char n[4]; } s, *sp; char *h(void) { char *p = s.n; p = sp->n; p = (*sp).n; return s.n + 1; }\n",
    "struct s { const int c; } v; int f(void) { v.c = 1; return 0; }\n",
    # calls with and without prototypes
    "int g(int); int f(void) { return g(1) + g('a') + g(1.0); }\n",
    "int g(int); int f(void) { return g(1, 2); }\n",
    "int g(int); int f(void) { return g(); }\n",
    "int g(int, ...); int f(void) { return g(1, 2, 3.0, \"x\"); }\n",
    "int g(); int f(void) { return g(1, 2) + g(); }\n",
    "int g(char *); int f(void) { return g(\"abc\") + g(0); }\n",
    "struct s { int a; } v; int g(int); int f(void) { return g(v); }\n",
    "int f(int i) { return i(); }\n",
    "void g(void); int f(void) { return g(); }\n",
    "void g(void); int f(void) { g(); return 0; }\n",
    "int f(void) { return h(1); }\n",
    "int f(void) { return v; }\n",
    # returns and assignments
    "void f(void) { return 1; }\n",
    "int f(void) { return; }\n",
    "struct s { int a; } v; int f(void) { return v; }\n",
    "struct s { int a; } v; struct s f(void) { return v; }\n",
    "int *f(void) { return 0; }\n",
    "char *f(int *p) { return (char *)p; }\n",
    "struct s { int a; } v, w; void f(void) { v = w; }\n",
    "struct s { int a; } v; struct t { int a; } w; void f(void) { v = w; }\n",
    "void f(int i, double d, char c) { i = d; d = c; c = i; }\n",
    "enum e { A, B } x; void f(void) { x = A; x = 1; }\n",
    "int f(int i) { return i + = 1; }\n",
    # constants
    "long long x = 3000000000LL; unsigned long y = 4294967295UL; double z = 1e300; char c = '\\377';\n",
    "int a[sizeof(int) * 2]; enum { X = 1 << 3, Y = X | 1, Z = -X };\n",
    "int a[1 ? 2 : 3]; int b[(2 + 3) % 4]; int c[10 / 3 - 1];\n",
    # syntax
    "int x y;\n",
    "int x\n",
    "struct s { int a; } ;\nstruct s v;\n",
    "enum e { A, B } ev;\n",
    "int f(void) { { { } } return 0; }\n",
]


@pytest.mark.parametrize("source", CORPUS)
def test_accepts_what_gcc_accepts(compile_unit, workdir, source):
    r = compile_unit(source, "-Xc")
    if gcc_accepts(workdir, source):
        assert (errors(r.stderr), r.returncode) == ([], 0), r.stderr
    else:
        assert errors(r.stderr) and r.returncode == 2, r.stderr


def msg(line, text):
    return f'"t.c", line {line}: {text}\n'


CASES = [
    # source, options, expected standard error, status
    ("int x y;\nint z; long z;\n", (),
     msg(1, "syntax error before or at: y")
     + msg(2, "identifier redeclared: z\n\tcurrent : long\n\tprevious: int : \"t.c\", line 2"), 2),
    ("int x", (),
     msg(1, "warning: newline not last character in file") + msg(1, "syntax error before or at: <EOF>"), 2),
    ("int x " + "y" * 300 + ";\n", (), msg(1, "syntax error before or at: " + "y" * 199), 2),
    ("", (), '"t.c", warning: empty translation unit\n', 0),
    (";\n", (), msg(1, "warning: syntax error:  empty declaration"), 0),
    ("typedef int T;\nvoid f(void) { int T; T = 1; }\n", (), "", 0),
    ("int x = " + "(" * 1000 + "1" + ")" * 1000 + ";\n", (), "", 0),
    # declarations
    ("long float d;\n", (), msg(1, 'warning: use "double" instead of "long float"'), 0),
    ("long long x;\n", ("-Xc",),
     msg(1, "long long not allowed in Xc mode") + msg(1, "invalid type combination"), 2),
    ("long long x;\n", (), "", 0),
    ("const const int x;\n", (), msg(1, "invalid type combination"), 2),
    ("typedef int T; const T const x;\n", (), msg(1, "warning: duplicate const in declaration "), 0),
    ("typedef const char *P; const P p = 0; P q;\nvoid f(void) { q = p; p = 0; }\n", (),
     msg(2, 'left operand must be modifiable lvalue: op "="'), 2),
    ("typedef int T; T long x;\n", (),
     msg(1, 'warning: modification of typedef with "long" ignored') + msg(1, "invalid type combination"), 2),
    ("int a[0]; int b[-1];\n", (), msg(1, "zero or negative subscript") * 2, 2),
    ("int c[4294967295];\n", (), msg(1, "array dimension too big"), 2),
    ("typedef int f(void) { return 0; }\n", (), msg(1, 'warning: "typedef" valid only for function declaration'), 0),
    ("float g();\nfloat h(x) float x; { return x; }\nfloat k(float y) { return y; }\n", ("-v", "-spromote"),
     msg(1, "warning: function actually returns double: g") + msg(2, "warning: function actually returns double: h"), 0),
    ("typedef const int C; const C c = 1;\ntypedef volatile int V; volatile V v;\n"
     "typedef int * _Restrict R; _Restrict R r;\n", (),
     msg(1, "warning: typedef already qualified with const") + msg(2, "warning: typedef already qualified with volatile")
     + msg(3, "warning: typedef already qualified with _Restrict"), 0),
    ("typedef int F(void);\nF f { return 0; }\nint m(void) { return u; }\n", (),
     msg(2, "()-less function definition") + msg(3, "undefined symbol: u"), 2),
    ("int x { return 0; }\n", (), msg(1, "undefined or not a type: x"), 2),
    ("char c[4294967295u]; char d[0x100000005ULL]; char e[0x100000000ULL];\n", (),
     msg(1, "array dimension too big") * 3, 2),
    ("char c[4294967293u]; unsigned short s[(unsigned short)65535];\n", (), "", 0),
    ("static extern int x;\n", (), msg(1, "only one storage class allowed"), 2),
    ("auto int y;\n", (), msg(1, "auto/register inappropriate here"), 2),
    ("int * unsigned p;\n", (), msg(1, "only qualifiers allowed after *"), 2),
    ("void a[3];\n", (), msg(1, "cannot declare array of functions or void"), 2),
    ("int f(void)[3];\n", (), msg(1, "function cannot return function or array"), 2),
    ("int m[3][];\n", (), msg(1, "null dimension: m"), 2),
    ("_Restrict int x;\n", (), msg(1, "Non-pointer types cannot be _Restrict qualified"), 2),
    ("const void f(void);\n", (), msg(1, 'warning: inappropriate qualifiers with "void"'), 0),
    ("x;\n", (), msg(1, "warning: old-style declaration or incorrect type for: x"), 0),
    ("void g(void) { extern int e = 1; }\n", (), msg(1, 'cannot initialize "extern" declaration: e'), 2),
    ("int a$b;\n", ("-Xt",), msg(1, 'warning: "$" used in identifier a$b'), 0),
    ("int static s;\n", ("-Xa", "-v"), msg(1, "warning: storage class after type is obsolescent"), 0),
    ("const int c;\n", ("-Xa", "-v"), msg(1, "warning: const object should have initializer: c"), 0),
    ("const int c = 1;\n", ("-Xa", "-v"), "", 0),
    ("void f(void) { const int a; static const int s; { const int b = 1; } }\n", ("-Xa", "-v"),
     msg(1, "warning: const object should have initializer: a")
     + msg(1, "warning: const object should have initializer: s"), 0),
    ("struct t$a { int m$b; };\nenum { e$c };\n", ("-Xt",),
     msg(1, 'warning: "$" used in tag t$a') + msg(1, 'warning: "$" used in member m$b')
     + msg(2, 'warning: "$" used in enumerator e$c'), 0),
    ("int f(int a) { int a; return a; }\n", (),
     msg(1, "declaration hides parameter: a\n\tdeclaration: int\n\tparameter  : int"), 2),
    ("typedef int T = 1;\nint f(void) = 0;\n", (),
     msg(1, "cannot initialize typedef: T") + msg(2, "cannot initialize function: f"), 2),
    ("int f();\nint g() { return 0; }\nint h(a) int a; { return a; }\n", ("-Xa", "-fd"),
     msg(1, "warning: old style function declaration") + msg(2, "warning: old style function definition")
     + msg(3, "warning: old style function definition"), 0),
    ("int f();\n", ("-Xs", "-fd"), "", 0),
    ("int f(a, b);\n", (), msg(1, "warning: function prototype parameters must have types"), 0),
    ("void h(void) { static int f(void); }\n", ("-Xc",),
     msg(1, "warning: dubious static function at block level"), 0),
    ("void h(void) { auto int f(void); }\n", (),
     msg(1, "warning: storage class for function must be static or extern"), 0),
    # redeclarations
    ("int x; int x;\n", (), "", 0),
    ("int x = 1;\nint x = 2;\n", (),
     msg(2, "identifier redefined: x\n\tcurrent : int\n\tprevious: int : \"t.c\", line 1"), 2),
    ("int x; long x;\n", (),
     msg(1, "identifier redeclared: x\n\tcurrent : long\n\tprevious: int : \"t.c\", line 1"), 2),
    ("int x; long x;\n", ("-Xt",),
     msg(1, "warning: identifier redeclared: x\n\tcurrent : long\n\tprevious: int : \"t.c\", line 1"), 0),
    ("int x; long x;\n", ("-Xs",),
     msg(1, "warning: identifier redeclared: x\n\tcurrent : long\n\tprevious: int : \"t.c\", line 1"), 0),
    ("static int f(void);\nint f(void) { return 0; }\n", (), "", 0),
    ("int f(void);\nstatic int f(void) { return 0; }\n", (), "", 0),
    ("int f(void);\nstatic int f(void) { return 0; }\n", ("-Xc",),
     msg(2, "warning: extern and prior uses redeclared as static: f"), 0),
    ("int f(void);\nstatic int f(void) { return 0; }\n", ("-Xa", "-v"),
     msg(2, "warning: extern and prior uses redeclared as static: f"), 0),
    ("int f(void);\nstatic int f(void);\n", (),
     msg(2, "identifier redeclared: f\n\tcurrent : static function(void) returning int\n"
            "\tprevious: function(void) returning int : \"t.c\", line 1"), 2),
    ("typedef int T;\ntypedef int T;\n", (), msg(2, "warning: typedef redeclared: T"), 0),
    # in blocks and across levels
    ("void f(void) { extern int x; int x; }\n", (), msg(1, "automatic redeclares external: x"), 2),
    ("void f(void) { extern int x; static int x; }\n", (), msg(1, "static redeclares external: x"), 2),
    ("void f(void) { extern int x; typedef int x; }\n", (), msg(1, "typedef redeclares external: x"), 2),
    ("void f(void) { int x; int x; }\n", (),
     msg(1, "identifier redeclared: x\n\tcurrent : int\n\tprevious: int : \"t.c\", line 1"), 2),
    ("extern int x;\nvoid f(void) { extern long x; }\n", (), msg(2, "inconsistent redeclaration of extern: x"), 2),
    ("static int x;\nvoid f(void) { int x; { extern long x; } }\n", (),
     msg(2, "inconsistent redeclaration of static: x"), 2),
    ("static int x;\nvoid f(void) { extern int x; }\n", (), "", 0),
    ("void f(void) { int g(void); static int g(void); }\n", (),
     msg(1, "warning: inconsistent storage class for function: g"), 0),
    ("void f(void) { int g(void); static long g(void); }\n", (),
     msg(1, "warning: static redeclares external: g"), 0),
    ("int g(void);\nvoid f(void) { static int g(void); }\n", (),
     msg(2, "warning: inconsistent storage class for function: g"), 0),
    ("int g(int);\nvoid f(void) { int g(); }\n", ("-Xa", "-v"),
     msg(2, "warning: old-style declaration hides prototype declaration: g"), 0),
    ("int g(int);\nvoid f(void) { int g(); }\n", (), "", 0),
    ("void f(void) { int g(void); }\nstatic int g(void) { return 0; }\n", ("-Xa", "-v"),
     msg(2, "warning: out of scope extern and prior uses redeclared as static: g"), 0),
    ("void f(void) { extern int x; }\nint x = 1;\nvoid g(void) { extern int x; }\n", (), "", 0),
    ("void f(void) { { static int s; } }\nvoid g(void) { static int t; }\n", ("-Xa", "-xpZq"),
     msg(1, "warning: fix and continue: cannot reinitialize s"), 0),
    # asm as a storage class
    ("asm int f(int a, ...) { return a; }\n", (), msg(1, 'warning: cannot have "..." in asm function'), 0),
    ("asm int x;\n", (), msg(1, '"asm" valid only for function definition'), 2),
    ('void f(void) { asm int x; asm("nop"); }\n', (), msg(1, "auto/register inappropriate here"), 2),
    # typedef of a block's tag in a prototype
    ("void f(void) { typedef struct s { int a; } S; int g(S *p); }\n", (),
     msg(1, "warning: dubious reference to struct typedef: S"), 0),
    ("typedef struct s { int a; } S;\nint g(S *p);\n", (), "", 0),
    # recovery leaves the declarations of a broken parameter list
    ("int f(int a { }\nstatic int x; int y;\nint y; long y;\n", (),
     msg(1, "syntax error before or at: {")
     + msg(3, "identifier redeclared: y\n\tcurrent : long\n\tprevious: int : \"t.c\", line 2"), 2),
    ("void f(void) { int g(int a; }\nstatic int x;\n", (), msg(1, "syntax error before or at: ;"), 2),
    # a block's broken declaration recovers inside the block: later messages of the file stay
    ("int f(void)\n{\n    int x = 1\n    int y;\n    y = 2;\n    return x + y;\n}\n"
     "int g(void) { return undeclared; }\nint h(void) { int a; a = ; return a; }\n", (),
     msg(4, "syntax error before or at: int") + msg(5, "undefined symbol: y")
     + msg(8, "undefined symbol: undeclared") + msg(9, "syntax error before or at: ;"), 2),
    # each error is reported once, the parse goes on and what follows is diagnosed
    ("int a;\n}\nint x y;\nint m(void){return vv;}\n", (),
     msg(2, "syntax error before or at: }") + msg(3, "syntax error before or at: y") + msg(4, "undefined symbol: vv"), 2),
    ("int f(int a int b) { return 1; }\nint m(void){return vv;}\n", (),
     msg(1, "syntax error before or at: int") + msg(2, "undefined symbol: vv"), 2),
    ("int f(a, b c) int a; { return zz; }\nint g(void) { return yy; }\n", (),
     msg(1, "syntax error before or at: c") + msg(1, "warning: undefined or missing type for: c")
     + msg(1, "undefined symbol: zz") + msg(2, "undefined symbol: yy"), 2),
    ("int f(a, b 3) int a; { return zz; }\n", (),
     msg(1, "syntax error before or at: 3") + msg(1, "undefined symbol: zz"), 2),
    ("int f(a, b;\nint g(void) { return yy; }\n", (),
     msg(1, "syntax error before or at: ;") + msg(2, "undefined symbol: yy"), 2),
    ("struct s { int a; int 3; int b; } q;\nint m(void){return q.b + vv;}\n", (),
     msg(1, "syntax error before or at: 3") + msg(2, "undefined symbol: vv"), 2),
    ("struct s { 3; int b; } q;\nint m(void){return q.b + vv;}\n", (),
     msg(1, "syntax error before or at: 3") + msg(2, "undefined symbol: vv"), 2),
    # grouping parentheses of declarators
    ("int (*fp)(int), (a), *(b)[3], ((c));\nint g(void) { return a + *b[1] + fp(c); }\n", (), "", 0),
    ("struct s { int (*m)(void), (n); } v;\nint g(void) { return v.n + v.m(); }\n", (), "", 0),
    ("struct s { struct s *next; struct s self; int a; };\n", (), msg(1, "incomplete struct/union/enum s: self"), 2),
    # tags, members and enumerators
    ("struct s { int x; };\nstruct s { int y; };\n", (), msg(2, "(struct) tag redeclared: s"), 2),
    ("struct s { int x; };\nunion s *p;\n", (), msg(2, "(struct) tag redeclared: s"), 2),
    ("struct { int :0; } z;\n", (), msg(1, "zero-sized struct/union"), 2),
    ("struct { int :3; } q;\n", (), msg(1, "warning: struct/union has no named members"), 0),
    ("struct t { int a; int b } v;\n", (), msg(1, 'warning: syntax requires ";" after last struct/union member'), 0),
    ("struct u { int a; int; };\n", (), msg(1, "warning: unnamed struct member"), 0),
    ("union u { int a; int; };\n", (), msg(1, "warning: unnamed union member"), 0),
    ("struct w { unsigned a:0; unsigned b:33; float f:3; };\n", (),
     msg(1, "bit-field size <= 0: a") + msg(1, "bit-field too big: b") + msg(1, "invalid type for bit-field: f"), 2),
    ("struct w { char c:3; };\n", ("-Xc",), msg(1, "warning: nonportable bit-field type"), 0),
    ("struct w { char c:3; };\n", (), "", 0),
    ("struct w { int f(void); int a; int a; };\n", (),
     msg(1, "member cannot be function: f") + msg(1, "duplicate member name: a"), 2),
    ("enum { A = 2147483647, B };\n", (), msg(1, "warning: enumerator value overflows INT_MAX (2147483647)"), 0),
    ("enum { C, D, };\n", (), "", 0),
    ("enum { C, D, };\n", ("-Xc",), msg(1, 'warning: trailing "," prohibited in enum declaration'), 0),
    ("enum { C, D, };\n", ("-Xa", "-v"), msg(1, 'warning: trailing "," prohibited in enum declaration'), 0),
    ("enum e *p;\n", (), msg(1, "warning: forward declaring enum: e"), 0),
    ("enum e *p;\n", ("-Xt",), "", 0),
    ("enum { X = 1 };\nvoid f(void) { enum { X = X + 1 }; }\n", (),
     msg(2, "warning: enumerator used in its own initializer: X"), 0),
    ("enum { X, X };\n", (), msg(1, "identifier redeclared: X"), 2),
    ("int f(int p) { enum { p = 1 }; return p; }\n", (), msg(1, "warning: enumeration constant hides parameter: p"), 0),
    ("int;\ntypedef struct w { int a; };\n", (),
     msg(1, "warning: useless declaration") + msg(2, "warning: typedef declares no type name"), 0),
    ("int f(struct v { int a; } *p);\nint g(struct n *p);\n", (),
     msg(1, "warning: dubious struct declaration; use tag only: v")
     + msg(2, "warning: dubious tag declaration: struct n"), 0),
    ("struct s { int a; };\nvoid f(void) { union s *p; }\n", ("-Xt", "-transition"),
     msg(2, 'warning: base type is really "struct s": p'), 0),
    ("struct a { struct b { int x; } y; struct b z; } v;\nstruct b w;\n", (), "", 0),
    ("struct s { int a; };\nvoid f(void) { struct s; }\n", ("-Xt", "-transition"),
     msg(2, "warning: declaration introduces new type in ANSI C: struct s") + msg(2, "warning: useless declaration"), 0),
    ("void f(void) { struct s { int a; }; int g(struct s *p); }\n", (),
     msg(1, "warning: dubious tag in function prototype: struct s"), 0),
    ("struct q { char c; double d; } y;\n", ("-Xa", "-xd", "-v"),
     msg(1, 'warning: non-standard alignment of "double" field d')
     + msg(1, 'warning: "double" field causes non-standard alignment of struct/union.'), 0),
    ("struct q { char c; double d; } y;\n", ("-Xa", "-xd"), "", 0),
    # a tag of a definition's parameter list is the body's; a declaration's ends at its ")"
    ("int f(struct s { int a; } *p) { struct s v; return 0; }\n", (),
     msg(1, "warning: dubious struct declaration; use tag only: s"), 0),
    ("int f(struct s p) { return 0; }\n", (),
     msg(1, "warning: dubious tag declaration: struct s") + msg(1, "incomplete struct/union/enum s: p"), 2),
    ("int f(struct s { int a; } *p);\nstruct s w;\n", (),
     msg(1, "warning: dubious struct declaration; use tag only: s") + msg(2, "incomplete struct/union/enum s: w"), 2),
    # struct s; in a block declares a new s there: the outer body does not complete it
    ("struct s { int a; };\nvoid f(void) { struct s; struct s *p; struct s v; }\n", (),
     msg(2, "incomplete struct/union/enum s: v"), 2),
    # parameters
    ("int f(int, void);\n", (), msg(1, '"void" must be sole parameter'), 2),
    ("int f(...);\n", (), "", 0),
    ("int f(...);\n", ("-Xc",), msg(1, 'warning: ANSI C requires formal parameter before "..."'), 0),
    ("int f(...);\n", ("-Xa", "-v"), msg(1, 'warning: ANSI C requires formal parameter before "..."'), 0),
    ("int f(int) { return 0; }\nint g(int a, int) { return a; }\n", (),
     msg(1, "formal parameter lacks name: param #1") + msg(2, "formal parameter lacks name: param #2"), 2),
    ("int f(int a, int a);\nint g(static int a);\nint h(void v);\n", (),
     msg(1, "parameter redeclared: a") + msg(2, 'only "register" valid as formal parameter storage class')
     + msg(3, "void parameter cannot have name: v"), 2),
    ("int f(a, a) { return a; }\nint g(a) int a; int a; { return a; }\n", (),
     msg(1, "parameter redeclared: a") + msg(2, "parameter redeclared: a"), 2),
    ("int g(a$b);\n", ("-Xt",),
     msg(1, 'warning: "$" used in parameter a$b') + msg(1, "warning: function prototype parameters must have types"), 0),
    ("int f(int);\nint f(a) char a; { return a; }\n", (), "", 0),
    ("int f(short);\nint f(a) short a; { return a; }\n", ("-Xc",),
     msg(2, "warning: identifier redeclared: f\n\tcurrent : function() returning int\n"
            "\tprevious: function(short) returning int : \"t.c\", line 1")
     + msg(2, "warning: Prototype mismatch in arg 1 for function f:\n"
            "\tfunction : old style declaration short promoted to int\n\tprototype: short"), 0),
    ("int f(int *);\nint f(a) long a; { return a; }\n", (),
     msg(2, "warning: Prototype mismatch in arg 1 for function f:\n"
            "\tfunction : old style declaration long\n\tprototype: pointer to int"), 0),
    ("int g(int);\nint g(a, b) int a, b; { return a; }\n", (),
     msg(2, "warning: parameter mismatch: 1 declared, 2 defined"), 0),
    ("int h(a) int a; int b; { b = a; return b; }\n", (), msg(1, "parameter not in identifier list: b"), 2),
    ("int h(a) int a = 1; { return a; }\n", (), msg(1, "cannot initialize parameter: a"), 2),
    ("int f(int a) { int a; return a; }\n", ("-Xt",),
     msg(1, "warning: declaration hides parameter: a\n\tdeclaration: int\n\tparameter  : int"), 0),
    ("int f(int a) { int a; return a; }\n", ("-Xs",),
     msg(1, "warning: declaration hides parameter: a\n\tdeclaration: int\n\tparameter  : int"), 0),
    ("int f(int a) { int a; return a; }\n", ("-Xc",),
     msg(1, "declaration hides parameter: a\n\tdeclaration: int\n\tparameter  : int"), 2),
    ("int k() { return 0; }\nint k(void);\n", (), "", 0),
    ("asm int f(a) int a; { }\n", (), msg(1, "asm definition cannot have old-style parameters"), 2),
    # variable arguments
    ("int f(int n, ...) { char *p = (char *) &__builtin_va_alist;\n"
     " int i = ((int *)__builtin_va_arg_incr((int *)p))[0];\n"
     " int j = (int)(__builtin_va_arg_incr(((char *)p)));\n return n + i + j; }\n", (), "", 0),
    ("int f(int n) { return &__builtin_va_alist != 0; }\n", (),
     msg(1, "undefined symbol: __builtin_va_alist"), 2),
    ("typedef int T;\ntypedef long T;\n", (),
     msg(2, "identifier redeclared: T\n\tcurrent : long\n\tprevious: int : \"t.c\", line 1"), 2),
    # the types of the specifiers, shown by a redeclaration
    ("unsigned x; char x;\n", (),
     msg(1, "identifier redeclared: x\n\tcurrent : char\n\tprevious: uint : \"t.c\", line 1"), 2),
    ("signed x; char x;\n", (),
     msg(1, "identifier redeclared: x\n\tcurrent : char\n\tprevious: sint : \"t.c\", line 1"), 2),
    ("signed long long x; char x;\n", (),
     msg(1, "identifier redeclared: x\n\tcurrent : char\n\tprevious: llong : \"t.c\", line 1"), 2),
]


@pytest.mark.parametrize("source,opts,err,status", CASES)
def test_diagnostics(compile_unit, source, opts, err, status):
    r = compile_unit(source, *opts)
    assert (r.stderr, r.returncode) == (err, status)


def test_prototypes_of_old_style_definitions(compile_unit, workdir, env):
    """-xP lists each old-style definition with the promoted parameter types, and a function that
    disagrees with its earlier prototype by the definition's own list; no IR file is left."""
    source = ("int f(a, b) char a; float b; { return a; }\n"
              "static char *g() { return 0; }\n"
              "int h(int x) { return x; }\n"
              "int m(char);\nint m(c) char c; { return c; }\n"
              "int n(int);\nint n(c) char c; { return c; }\n"
              "int v(s, __builtin_va_alist) char *s; int __builtin_va_alist; { return 0; }\n")
    (workdir / "t.c").write_text(source)
    r = subprocess.run([str(CPASS), "-Xa", "-xP", "t.c"], cwd=str(workdir), env=env_without_lang(env),
                       capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    assert r.stdout == ("int f(int a, double b);\nstatic char *g(void);\nint m(int c);\n"
                        "int v(char *s, ...);\n")
    assert "Prototype mismatch in arg 1 for function m:" in r.stderr
    assert not (workdir / "ir.out").exists()

"""Small C89 programs compiled by cpass in every output form (the assembly text through as --32,
quarn's direct object, asmx's object) run as gcc -m32 -O0 builds them."""
import concurrent.futures

import pytest

from programs import cpass_object, gcc_outcome, link, outcome
from quarn_util import i386rt_archive

HEAD = "int printf(const char *, ...);\n"

PROGRAMS = {
    # a typedef name in a cast or sizeof where an expression is a declaration's part
    "typedef_cast_in_bounds": HEAD + """#include <stddef.h>
typedef unsigned U;
typedef struct { int a; char m; } K;
char s[(U)4];
struct S { char t[(U)3]; unsigned w : (U)5; };
char space[offsetof(K, m)];
enum { E = (U)7, F = sizeof(U) };
int main(void)
{
    char b[(U)5], c[sizeof(U) + 1];
    struct S x;
    int (*pa)[(U)2];
    printf("%d %d %d %d %d %d %d %d\\n", (int)sizeof s, (int)sizeof x.t, (int)sizeof b, (int)sizeof c,
           (int)sizeof space, E, F, (int)sizeof *pa);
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


PROGRAMS["operators_over_type_pairs"] = operator_table()
PROGRAMS["conversions_between_type_pairs"] = conversion_table()

@pytest.mark.skipif(not i386rt_archive().exists(), reason="run-time support archive not built")
@pytest.mark.parametrize("mode", ["text", "direct", "asmx"])
@pytest.mark.parametrize("name", PROGRAMS)
def test_program_runs_as_gcc_builds_it(tmp_path, name, mode):
    source = PROGRAMS[name]
    expected = gcc_outcome(tmp_path, {"t.c": source})
    assert expected[1] == 0
    obj = cpass_object(tmp_path, source, mode=mode)
    assert outcome(link(tmp_path, [obj])) == expected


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

"""Browser data of cpass's front end: the names an expression or a statement uses with the tag of
the use, the call edges and function units of function bodies and the prototype records, read
back from the unit's .bd with bdread."""
import pathlib
import subprocess

import pytest

import bdread
from cpass_util import CPASS, env_without_lang

DECLS = """int x, y, i, a[4];
int f(int);
struct s { int m; unsigned b : 3; } sv;
union u { int n; } uv;
enum e { A, B = 2 };
"""


@pytest.fixture
def browse(env, workdir):
    e = env_without_lang(env)

    def _browse(source, *opts, status=0):
        (workdir / "t.c").write_text(source)
        r = subprocess.run([str(CPASS), "-Xa", *opts, "-sb", "t.c"], cwd=str(workdir), env=e,
                           capture_output=True, text=True, timeout=60)
        assert r.returncode == status, r.stderr
        found = list((workdir / "Kelvo_cache" / "xr_NewRoot").glob("t.c.*.bd"))
        assert len(found) == 1, found
        return bdread.read(found[0])

    return _browse


PREPROCESSED = """#define F(a) a+b "s"
#define O 1
int b, x;
int f(void) { return F(x); }
int g(void) { return O; }
#ifdef O
#endif
#ifndef O
#endif
#if defined(O) || defined(Q)
#endif
#include "inc.h"
#include <h.h>
#ident "v"
"""


def test_preprocessor_entries(browse, workdir):
    (workdir / "inc.h").write_text("int q;\n")
    (workdir / "std").mkdir()
    (workdir / "std" / "h.h").write_text("int r;\n")
    bd = browse(PREPROCESSED, "-Istd", status=2)  # F's expansion is not C: a syntax error
    expected = {"F": [(1, 21), (4, 30)], "O": [(2, 22), (5, 31), (6, 26), (8, 28), (10, 24)],
                "a": [(1, 34), (1, 35)], "Q": [(10, 25)], '"s"': [(1, 39)], '"inc.h"': [(12, 40)],
                "h.h": [(13, 41)], '"v"': [(14, 42)]}
    for name, occurrences in expected.items():
        assert sorted(bd.symbols[name]) == occurrences, name
    assert (1, 38) in bd.symbols["b"] and (4, 36) in bd.symbols["x"]


def in_body(statement):
    """DECLS, then a function whose body holds STATEMENT on the line after its "{"."""
    return DECLS + "int main(void)\n{\n" + statement + "\nreturn 0;\n}\n"


BODY_LINE = DECLS.count("\n") + 3

# Statement, options, expected (name, tag) entries on the statement's line.
USES = [
    ("x &= y;", (), [("x", 160), ("y", 158)]),
    ("x |= y;", (), [("x", 160), ("y", 158)]),
    ("x = 1;", (), [("x", 159)]),
    ("&x;", (), [("x", 161)]),
    ("sizeof x;", (), [("x", 162)]),
    ("x++;", (), [("x", 160)]),
    ("f(x);", (), [("f", 187), ("x", 158)]),
    ("i = f(x);", (), [("i", 159), ("f", 185), ("x", 158)]),
    ("g(1);", ("-v",), [("g", 177)]),
    ("sv.m = 1;", (), [("sv", 159), ("m", 96)]),
    ("uv.n;", (), [("uv", 158), ("n", 113)]),
    ("i = sv.b;", (), [("i", 159), ("sv", 158), ("b", 100)]),
    ("i = A;", (), [("i", 159), ("A", 82)]),
    ("a[i] = 2;", (), [("a", 159), ("i", 158)]),
    ("if (x) y = 1;", (), [("x", 158), ("y", 159)]),
    ("switch (x) { case A: return y; }", (), [("x", 158), ("A", 82), ("y", 158)]),
    ("for (i = 0; i < x; i++) y = i;", (), [("i", 159), ("i", 158), ("x", 158), ("i", 160), ("y", 159),
                                            ("i", 158)]),
    ("L: goto L;", (), [("L", 195), ("L", 197)]),
]


# Declarations (each on line 1, or in a body on line 2), expected (name, tag) entries on that line.
DECLARED = [
    ("int g; static int s; extern int e;", [("g", 128), ("s", 132), ("e", 136)]),
    ("typedef int T; T t;", [("T", 118), ("T", 121), ("t", 128)]),
    ("int f(void); static int h(void);", [("f", 165), ("h", 169)]),
    ("void d(void) { }", [("d", 163)]),
    ("int (*fp)(void); int *rf(void); int ar[2];", [("fp", 128), ("rf", 165), ("ar", 128)]),
    ("int p(int a, register int b);", [("p", 165), ("a", 140), ("b", 142)]),
    ("struct s { int m; } v; struct s *q;", [("s", 84), ("s", 88), ("m", 91), ("v", 128), ("q", 128)]),
    ("union u { int n; } w;", [("u", 104), ("n", 111), ("w", 128)]),
    ("enum e { A, B = 2 };", [("e", 71), ("A", 78), ("B", 80)]),
    ("enum { N = 3 }; int arr[N];", [("N", 80), ("N", 82), ("arr", 128)]),
    ('char *c = "x";', [('"x"', 198), ("c", 128)]),
    # a typedef name declared again as an object or a parameter; a member keeps its kind
    ("typedef int T; void f(void) { int *T; }", [("T", 118), ("f", 163), ("T", 106)]),
    ("typedef int T; int p(int T); struct m { char T; };", [("T", 118), ("p", 165), ("T", 106), ("m", 84), ("T", 91)]),
]


def test_type_words_and_names_from_a_macro_expansion(browse):
    bd = browse("unsigned g; struct t *p;\n#define D int v;\nD\n")
    assert sorted(bd.symbols["unsigned"] + bd.symbols["struct"] + bd.symbols["int"]) == [
        (1, 125), (1, 125), (2, 38), (3, 126)]
    assert entries_on(bd, 3) == [("D", 31), ("v", 129)]


# Type names in sizeof and casts: the specifier's entry takes the kind of that use.
TYPE_NAMES = [
    ("sizeof(int);", [("int", 127)]),
    ("(int)x;", [("int", 124), ("x", 158)]),
    ("sizeof(struct s);", [("s", 90)]),
    ("(struct s *)0;", [("s", 87)]),
]


@pytest.mark.parametrize("statement,expected", TYPE_NAMES)
def test_type_names_of_sizeof_and_casts(browse, statement, expected):
    bd = browse(in_body(statement))
    assert entries_on(bd, BODY_LINE) == sorted(expected)


@pytest.mark.parametrize("source,expected", DECLARED)
def test_declarations_by_class_and_place(browse, source, expected):
    bd = browse(source + "\n")
    assert entries_on(bd, 1) == sorted(expected)


def test_declarations_in_a_body(browse):
    bd = browse("void f(void)\n{ int l; static int ls; register int r; extern int le; }\n")
    assert entries_on(bd, 2) == sorted([("l", 144), ("ls", 152), ("r", 148), ("le", 156)])


def entries_on(bd, line):
    """The (name, tag) entries of LINE, without the preprocessor's constants and the type words."""
    return sorted((name, tag) for name, occ in bd.symbols.items() for l, tag in occ
                  if l == line and tag < 218 and tag not in (125, 126))


@pytest.mark.parametrize("statement,opts,expected", USES)
def test_uses_are_tagged_by_what_they_do(browse, statement, opts, expected):
    bd = browse(in_body(statement), *opts)
    assert entries_on(bd, BODY_LINE) == sorted(expected)


@pytest.mark.parametrize("brace", [" ", "\n"])
def test_function_unit_and_call_edge(browse, brace):
    bd = browse("int f(int);\n\nint main(void)" + brace + "{\n  f(1);\n}\n")
    last = 5 + brace.count("\n")
    assert bd.unit("Function", "main").ranges == [(3, last)]
    assert [e[:4] for e in bd.edges] == [("Call", "main", "f", last - 1)]
    assert bd.prototypes == [(3, "#Tint#E #nmain(#A#E)")]


@pytest.mark.parametrize("source,record", [
    ("int f(int a, char *b, ...) { return a; }", "#Tint#E #nf(#A#Yint#E #Pa#E, #Ychar*#E #Pb#E, #i...#E)"),
    ("typedef int T;\nT f(T a, T *b, int c) { return a; }", "#TT#E #nf(#A#YT#E #Pa#E, #YTint*#E #Pb#E, #Yint#E #Pc#E#E)"),
    ("int f(a, c) char c; { return a; }", "#Tint#E #nf(#A#Yint#E #Pa#E, #Yint#E #Pc#E#E)"),
])
def test_prototype_record(browse, source, record):
    bd = browse(source + "\n")
    assert bd.prototypes == [(source.count("\n") + 1, record)]


@pytest.mark.parametrize("statement", ["x = y; i = f(x);", "x = y; q = 1;"])
def test_browser_data_change_nothing_else(env, workdir, statement):
    e = env_without_lang(env)
    (workdir / "t.c").write_text(in_body(statement))
    runs = {}
    for opts in ((), ("-sb",)):
        r = subprocess.run([str(CPASS), "-Xa", *opts, "t.c"], cwd=str(workdir), env=e,
                           capture_output=True, text=True, timeout=60)
        ir = workdir / "ir.out"
        runs[opts] = (r.returncode, r.stderr, ir.read_bytes() if ir.exists() else None)
        if not opts:
            assert not (workdir / "Kelvo_cache").exists()
    assert runs[()] == runs[("-sb",)]

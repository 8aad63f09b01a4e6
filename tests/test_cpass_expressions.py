"""cpass expression trees: the types of constants and balanced operands, and the diagnostics of
operators, members, calls and returns."""
import subprocess

import pytest

from cpass_util import CPASS, env_without_lang

DECLS = ("struct S { int a; unsigned bf:3; } s; struct T { int m; } *tp; struct U { int q; } *up;\n"
         "unsigned char uc; long l; signed long sl; int f(int); int vf(int, ...); int *ip; long *lp;\n"
         "char *cp; const int c = 1;\n")


@pytest.fixture
def compile_unit(env, workdir):
    e = env_without_lang(env)

    def _compile(source, *opts):
        (workdir / "t.c").write_text(source)
        return subprocess.run([str(CPASS), *opts, "-xe", "t.c"], cwd=str(workdir), env=e,
                              capture_output=True, text=True, timeout=60)

    return _compile


def in_function(body):
    return DECLS + "void g(void) { int i; char ch; register int r; float fl; int *p;\n" + body + "\n}\n"


# E, T under -Xa, T under -Xt: the type printed by error 274 for s + (E).
TYPES = [
    ("4294967295", "uint", "long"),
    ("0xFFFFFFFF", "uint", "int"),
    ("2147483648L", "ulong", "long"),
    ("3000000000LL", "llong", "llong"),
    ("4294967296", "llong", "llong"),
    ("18446744073709551615", "ullong", "ullong"),
    ("'a'", "int", "int"),
    ("L'a'", "long", "long"),
    ("sizeof(int)", "uint", "uint"),
    ("1.0", "double", "double"),
    ("1.0f", "float", "float"),
    ("1.0L", "ldouble", "ldouble"),
    ("uc + 1", "int", "uint"),
    ("l + 1u", "ulong", "ulong"),
    ("sl + 1u", "ulong", "ulong"),
]


@pytest.mark.parametrize("expr,xa,xt", TYPES)
def test_types(compile_unit, expr, xa, xt):
    for mode, t in (("-Xa", xa), ("-Xt", xt)):
        r = compile_unit(in_function(f"s + ({expr});"), mode)
        lines = r.stderr.splitlines()
        assert len(lines) == 2 and lines[1].endswith(f'"+" {t}'), (mode, r.stderr)


@pytest.mark.parametrize("expr,t", [("0.5", "float"), ("1e39", "double"), ("1.0L", "ldouble")])
def test_float_constants_that_fit_become_float(compile_unit, expr, t):
    r = compile_unit(in_function(f"s + ({expr});"), "-Xa", "-xsfpconst")
    assert r.stderr.splitlines()[1].endswith(f'"+" {t}'), r.stderr


# Constant expressions that hold, shown by an array bound that is negative otherwise.
VALUES = [
    ("'ab' == 0x6261", "-Xa"),
    ("'ab' == 0x6162", "-Xs"),
    ("'\\377' == -1", "-Xa"),
    ("019 == 17", "-Xt"),
    ("0xFFFFFFFF == -1 && 0xFFFFFFFF < 0", "-Xt"),
    ("-1 > 0u", "-Xa"),
    ("(signed long)-1 > 1u", "-Xa"),
    ("sizeof(int) == 4 && sizeof(long long) == 8 && sizeof(char *) == 4", "-Xa"),
    ("sizeof \"ab\" == 3 && sizeof 'a' == 4 && sizeof 1.0f == 4 && sizeof 1LL == 8 && sizeof -(char)1 == 4",
     "-Xa"),
    ("(3 ? 10 / 3 : 0) == 3 && (-7 % 3) == -1 && (1 << 4 | 1) == 17", "-Xa"),
]


@pytest.mark.parametrize("expr,mode", VALUES)
def test_constant_values(compile_unit, expr, mode):
    r = compile_unit(f"int a[({expr}) ? 1 : -1];\n", mode)
    assert (r.stderr, r.returncode) == ("", 0)


@pytest.mark.parametrize("opts,t", [(("-Xa", "-xintrinsic", "-O2"), "float"), (("-Xa", "-O2"), "double"),
                                    (("-Xa", "-xintrinsic", "-O1"), "double")])
def test_fabs_intrinsic(compile_unit, opts, t):
    r = compile_unit(in_function("s + fabs(fl);").replace("void g", "double fabs(double); void g"), *opts)
    assert r.stderr.splitlines()[1].endswith(f'"+" {t}'), r.stderr


def msg(text, warning=False):
    return ("warning: " if warning else "") + text


# body, options, the messages (without the position), status
CASES = [
    ("s + 18446744073709551616;", (), [msg("integral constant too large", True),
                                       "operands have incompatible types:", '\t struct S {int a, uint bf} "+" ullong'], 2),
    ("i = 0x100000000;", ("-Xc",), [msg("integral constant too large", True)], 0),
    ("i = 1u; i = 3000000000L;", ("-Xa", "-v"), [msg("constant promoted to unsigned long", True)], 0),
    ("i = 019;", ("-Xt", "-transition"), [msg("bad octal digit: '9'", True)], 0),
    ("i = 'abcde';", (), [msg("character constant too long", True)], 0),
    ("fl = 1e39f;", (), ["conversion of floating-point constant to float out of range"], 2),
    ("fl = 1e-5000;", (), [], 0),
    ("i = 1; i + = 1;", (), ["whitespace between two character assignment operators"], 2),
    ("int f(void) { int i; i = 1; i + = 1; return i; }\n", ("-Xs",),
     [msg("whitespace between two character assignment operators", True)], 0),
    ("(void)0 + 1;", (), ['operand cannot have void type: op "+"', "operands have incompatible types:",
                             '\t void "+" int'], 2),
    ("*i;", (), ["cannot dereference non-pointer type"], 2),
    ("&r;", (), ["cannot take address of register: r"], 2),
    ("&s.bf;", (), ["cannot take address of bit-field: bf"], 2),
    ("!s;", (), ['operands must have scalar type: op "!"'], 2),
    ("~fl;", (), ['operands must have integral type: op "~"'], 2),
    ("-s;", (), ['operands must have arithmetic type: op "UNARY -"'], 2),
    ("c++;", (), ['operand must be modifiable lvalue: op "++"'], 2),
    ("c = i;", (), ['left operand must be modifiable lvalue: op "="'], 2),
    ("(int)i = 1;", (), [msg("a cast does not yield an lvalue", True)], 0),
    ("(int)ch = 1;", (), ["a cast does not yield an lvalue"], 2),
    ("p == 0; 0 == (void *)0;", (), [], 0),
    # (void *)0 is a null pointer constant for a function pointer too; any other void pointer is not
    ("{ int (*h)(int) = (void *)0; h = (void *)0; i = h == (void *)0 || (void *)0 != h; h = i ? h : (void *)0;"
     " h = i ? (void *)0 : f; vf(1, h == (void *)0); }", (), [], 0),
    ("{ void *v = 0; int (*h)(int) = v; h = v; i = h == v; h = (void *)1; i = h != (void *)1; }", (),
     [msg("assignment type mismatch:", True), '\tpointer to function(int) returning int "=" pointer to void',
      msg("assignment type mismatch:", True), '\tpointer to function(int) returning int "=" pointer to void',
      msg('operands have incompatible pointer types: op "=="', True),
      msg("assignment type mismatch:", True), '\tpointer to function(int) returning int "=" pointer to void',
      msg('operands have incompatible pointer types: op "!="', True)], 0),
    ("{ void *v = 0; i = (i ? f : v) != 0; }", (),
     ["operands have incompatible types:", '\t pointer to function(int) returning int ":" pointer to void'], 2),
    # a structure or a void value converts to no enum type
    ("enum E { A } e; struct S { int a; } s; void ge(enum E); enum E re(void) { return s; }\n"
     "void h(void) { e = s; ge(s); ge(h()); }\n", (),
     ["return value type mismatch", "assignment type mismatch:", '\tenum E {A(0)} "=" struct S {int a}',
      "argument #1 is incompatible with prototype:", '\tprototype: enum E {A(0)} : "t.c", line 1',
      "\targument : struct S {int a}", "void expressions may not be arguments: arg #1"], 2),
    ("enum E { A } e; int *p; void ge(enum E);\nvoid h(void) { e = p; ge(p); }\n", (),
     [msg('enum type mismatch: op "="', True), msg("enum type mismatch: arg #1", True)], 0),
    # with -v, enumeration constants and enum variables compared with each other
    ("enum A { A1, A2 } a; enum B { B1 } b; int i;\n"
     "void g(void) { i = A1 == B1; i = a == b; i = a < B1; i = A1 != a; i = a == 1; i = 2 > b; }\n", ("-Xa", "-v"),
     [msg('enum constants have different types: op "=="', True), msg('enum type mismatch: op "=="', True),
      msg('enum type mismatch: op "<"', True)], 0),
    # pointers to pointers to char and to void: compatible with a warning under -Xt and -Xs only
    ("{ char **a = 0; void **b = 0; i = (i ? a : b) == 0; }", (),
     ["operands have incompatible types:", '\t pointer to pointer to char ":" pointer to pointer to void'], 2),
    ("{ char **a = 0; void **b = 0; i = (i ? a : b) == 0; }", ("-Xt",),
     [msg("operands have incompatible types:", True), '\t pointer to pointer to char ":" pointer to pointer to void'],
     0),
    ("p == 1;", (), [msg('improper pointer/integer combination: op "=="', True)], 0),
    ("p = 1;", (), [msg('improper pointer/integer combination: op "="', True)], 0),
    ("ip - lp;", (), [msg("improper pointer subtraction", True)], 0),
    ("ip - cp;", (), ["improper pointer subtraction"], 2),
    ("i.a;", (), [msg('left operand of "." must be struct/union object', True)], 0),
    ("i.bf;", (), [msg('left operand of "." must be struct/union object', True),
                   "cannot access member of non-struct/union object"], 2),
    ("ch.a;", (), [msg('left operand of "." must be struct/union object', True),
                   "cannot access member of non-struct/union object"], 2),
    ("up->m;", (), ["improper member use: m"], 2),
    ("up->m;", ("-Xt",), [msg("improper member use: m", True)], 0),
    ("s.nope;", (), ["undefined struct/union member: nope"], 2),
    ("f(1, 2);", (), ["prototype mismatch: 2 args passed, 1 expected"], 2),
    ("f();", (), ["prototype mismatch: 0 args passed, 1 expected"], 2),
    ("int h(void); int g(void) { return h(1); }\n", (), ["prototype mismatch: 1 arg passed, 0 expected"], 2),
    ("vf();", (), ["prototype mismatch: 0 args passed, 1 expected"], 2),
    ("vf(1, 2, 3);", (), [], 0),
    ("f(p);", (), [msg("improper pointer/integer combination: arg #1", True)], 0),
    ("h(1); i = h(2);", ("-Xa", "-v"), [msg("implicitly declaring function to return int: h()", True)], 0),
    ("i = v; i = v;", (), ["undefined symbol: v"], 2),
    ("return 1;", (), ["void function cannot return value"], 2),
    ("void f(void) { extern int x; extern int h(); extern int k(int); }\n"
     "int g(void) { return x + x + h() + k(1); }\n", (),
     [msg("using out of scope declaration: x", True), msg("using out of scope declaration: k", True)], 0),
    ("i = i < 4294967295;", ("-Xt", "-transition"), [msg('ANSI C treats constant as unsigned: op "<"', True)], 0),
    ("i = (uc - 2) >> 1;", ("-Xt", "-transition"),
     [msg('semantics of ">>" change in ANSI C; use explicit cast', True)], 0),
    ("i = (uc - 2) >> 1; i = i < 4294967295;", ("-Xt",), [], 0),
    ("if (s) i = 1; while (p) i++; for (; ip; ) i++;", (), ["controlling expressions must have scalar type"], 2),
    ("int h(a) char *a; { return 0; }\nint g(void) { return h(1) + h(\"x\"); }\n", ("-Xa", "-v"),
     [msg("argument does not match remembered type: arg #1", True)], 0),
    ("int h(int); int g(void) { return h(1, 2); }\n", ("-Xa", "-v"), ["prototype mismatch: 2 args passed, 1 expected"], 2),
    ("int h(); int g(void) { return h(1, 2) + h(); }\n", ("-Xa", "-v"), [], 0),
    ("int h(a) int a; { return a; }\nint g(void) { return h(1, 2) + h(); }\n", ("-Xa", "-v"),
     [msg("argument mismatch: 2 args passed, 1 expected", True),
      msg("argument mismatch: 0 args passed, 1 expected", True)], 0),
    ("i = sizeof s.bf;", (), [msg("cannot take sizeof bit-field: bf", True)], 0),
    ("i = sizeof(void);", (), ["cannot take sizeof void"], 2),
    ("i = sizeof f;", (), ["cannot take sizeof function: f"], 2),
]


@pytest.mark.parametrize("body,opts,messages,status", CASES)
def test_diagnostics(compile_unit, body, opts, messages, status):
    source = body if body.endswith("}\n") else in_function(body)
    r = compile_unit(source, *(opts or ("-Xa",)))
    got = [l.split(": ", 1)[1] if l.startswith('"t.c"') else l for l in r.stderr.splitlines()]
    assert (got, r.returncode) == (messages, status), r.stderr


SEMANTICS = 'semantics of "{}" change in ANSI C; use explicit cast'
CONSTANT = 'ANSI C treats constant as unsigned: op "{}"'

# Operands whose meaning differs between the K&R rules (-Xt, -Xs: unsigned char and unsigned short
# promote to unsigned int, 4294967295 is a long) and the ANSI ones: body, the warnings under -Xa and
# -Xc, those under -Xt and -Xs (whose declarations know no "signed" and no "const").
KR_DECLS = "unsigned char uc, fc(); unsigned short us; unsigned u; struct S { unsigned bf : 3; } s;\n"
TRANSITION = [
    ("i = i < uc;", [SEMANTICS.format("<")], [SEMANTICS.format("<")]),
    ("i = uc < i;", [SEMANTICS.format("<")], [SEMANTICS.format("<")]),
    ("i = i / us;", [SEMANTICS.format("/")], [SEMANTICS.format("/")]),
    ("i = s.bf < i;", [SEMANTICS.format("<")], [SEMANTICS.format("<")]),
    ("i = i < 4294967295;", [SEMANTICS.format("<")], [CONSTANT.format("<")]),
    ("i = (4294967295 - 1) > 0;", [CONSTANT.format(">")], [CONSTANT.format("-")]),
    ("fl = uc - 2;", [SEMANTICS.format("CONV")], [SEMANTICS.format("CONV")]),
    ("i = (uc - 2) >> 1;", [SEMANTICS.format(">>")], [SEMANTICS.format(">>")]),
    # unsigned under both rules, or known not negative
    ("i = u < uc; i = uc < u; i = uc + 1; i = (uc & us) > 0; i = fc() < 0; fl = uc; i >>= uc; i = uc << 2;",
     [], []),
]


@pytest.mark.parametrize("body,ansi,kr", TRANSITION)
def test_meaning_changed_since_kr(compile_unit, body, ansi, kr):
    for mode, expected in (("-Xa", ansi), ("-Xc", ansi), ("-Xt", kr), ("-Xs", kr)):
        source = KR_DECLS + "void g() { int i; float fl;\n" + body + "\n}\n"
        r = compile_unit(source, mode, "-transition")
        got = [l.split(": ", 1)[1] for l in r.stderr.splitlines()]
        assert (got, r.returncode) == ([msg(m, True) for m in expected], 0), (mode, r.stderr)
        assert compile_unit(source, mode).stderr == ""

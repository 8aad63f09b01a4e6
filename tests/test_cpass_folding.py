"""cpass constant folding: integral constant expressions take their real values, with the
overflow, division and range diagnostics of the folder."""
import subprocess

import pytest

from cpass_util import CPASS, env_without_lang

OVERFLOW_PLUS = 'warning: integer overflow detected: op "+"'


@pytest.fixture
def compile_unit(env, workdir):
    e = env_without_lang(env)

    def _compile(source, *opts):
        (workdir / "t.c").write_text(source)
        return subprocess.run([str(CPASS), *opts, "-xe", "t.c"], cwd=str(workdir), env=e,
                              capture_output=True, text=True, timeout=60)

    return _compile


def assertion(expr):
    return f"typedef char t[({expr}) ? 1 : -1];\n"


# E, options, the message expected (None: silent). Each E must hold.
HOLDS = [
    ("'ab' == 0x6261", ("-Xa",), None),
    ("'ab' == 0x6162", ("-Xs",), None),
    ("'\\377' == -1", ("-Xa",), None),
    ("'\\377' == 255", ("-Xa", "-xuc"), None),
    ("019 == 17", ("-Xt",), None),
    ("-7 >> 1 == -4", ("-Xa",), None),
    ("0xF0000000u >> 4 == 0x0F000000", ("-Xa",), None),
    ("4294967295 > 0", ("-Xa",), None),
    ("4294967295 < 0", ("-Xt",), None),
    ("2147483647 + 1 == -2147483647 - 1", ("-Xa",), OVERFLOW_PLUS),
    ("4294967295u + 1 == 0", ("-Xa",), None),
    ("0x7fffffffffffffffLL * 2 == -2", ("-Xa",), 'integer overflow detected: op "*"'),
    ("-(-2147483647 - 1) == -2147483647 - 1", ("-Xa",), "integer overflow detected: op"),
    ("(-9223372036854775807LL - 1) / -1 < 0", ("-Xa",), 'integer overflow detected: op "/"'),
    ("(-9223372036854775807LL - 1) % -1 == 0", ("-Xa",), None),
    ("2.0 > 1.0", ("-Xa",), None),
    ("(int)7.9 == 7", ("-Xa",), None),
    ("(int)-7.9 == -7", ("-Xa",), None),
    ("(unsigned char)300 == 44", ("-Xa",), None),
    ("(signed char)200 == -56", ("-Xa",), None),
    ("0 ? 1 / 0 : 5 == 5", ("-Xa",), None),
    ("1 || 1 / 0", ("-Xa",), None),
    ("!(0 && 1 / 0)", ("-Xa",), None),
    ("sizeof(struct { char c; int i; char d; }) == 12", ("-Xa",), None),
    ("sizeof(struct { unsigned a:3, b:30; }) == 8", ("-Xa",), None),
    ("sizeof(struct { unsigned a:3, :0, b:1; }) == 8", ("-Xa",), None),
    ("sizeof(union { char c; double d; }) == 8", ("-Xa",), None),
    ("sizeof(union { char c; double d; }) == 8", ("-Xa", "-xd"), None),
    ("sizeof(struct { char c; double d; }) == 12", ("-Xa",), None),
    ("sizeof(struct { char c; double d; }) == 16", ("-Xa", "-xd"), None),
    ("(int)&((struct { char c; int i; char d; } *)0)->d == 8", ("-Xa",), None),
    ("(int)&((struct { char c; double d; } *)0)->d == 8", ("-Xa", "-xd"), None),
    ("&((struct { char c; int i; } *)0)->i == (int *)4", ("-Xa",), None),
]


@pytest.mark.parametrize("expr,opts,message", HOLDS)
def test_static_assertion_holds(compile_unit, expr, opts, message):
    r = compile_unit(assertion(expr), *opts)
    assert r.returncode == 0, r.stderr
    assert "zero or negative subscript" not in r.stderr
    if message is None:
        assert r.stderr == ""
    else:
        assert r.stderr.count(message) == 1, r.stderr


@pytest.mark.parametrize("expr,opts", [
    ("'ab' == 0x6162", ("-Xa",)),
    ("4294967295 < 0", ("-Xa",)),
    ("-7 >> 1 == -3", ("-Xa",)),
    ("(int)7.9 == 8", ("-Xa",)),
])
def test_static_assertion_fails(compile_unit, expr, opts):
    r = compile_unit(assertion(expr), *opts)
    assert r.returncode != 0
    assert "zero or negative subscript" in r.stderr, r.stderr


# Address constants of static objects: member and element addresses differ by constants.
ADDRESSES = """struct s { char c; int i; char d; } v;
int a[10];
typedef char t1[(char *)&v.d - (char *)&v == 8 ? 1 : -1];
typedef char t2[&a[7] - &a[2] == 5 ? 1 : -1];
typedef char t3[(char *)&a[3] - (char *)a == 12 ? 1 : -1];
static int *pi = &v.i;
static char *pd = &v.d + 1;
static int *pa = a + 4;
"""


def test_address_constants(compile_unit):
    r = compile_unit(ADDRESSES, "-Xa")
    assert r.returncode == 0 and r.stderr == "", r.stderr


# The layout under #pragma pack: 1 and 2 pack, a larger power of two restores natural
# alignment, any other value and a malformed pragma leave the packing as it was.
PACKED = """#pragma pack(1)
typedef char t1[sizeof(struct { char c; int i; char d; }) == 6 ? 1 : -1];
#pragma pack(2)
typedef char t2[sizeof(struct { char c; int i; char d; }) == 8 ? 1 : -1];
#pragma pack(3)
typedef char t3[sizeof(struct { char c; int i; }) == 6 ? 1 : -1];
#pragma pack(4)
typedef char t4[sizeof(struct { char c; int i; }) == 8 ? 1 : -1];
#pragma pack(1)
#pragma pack()
typedef char t5[sizeof(struct { char c; int i; }) == 8 ? 1 : -1];
#pragma pack(1)
#pragma pack 2
typedef char t6[sizeof(struct { char c; int i; }) == 5 ? 1 : -1];
"""


def test_layout_under_pragma_pack(compile_unit):
    r = compile_unit(PACKED, "-Xa")
    assert r.returncode == 0, r.stderr
    assert r.stderr.splitlines() == [
        '"t.c", line 5: warning: bad #pragma pack value: 3',
        '"t.c", line 7: warning: bad #pragma pack value: 4',
        '"t.c", line 13: warning: ignoring malformed #pragma pack(n)']


def test_constant_values_reach_declarations(compile_unit):
    src = ("enum { A = 1 << 4, B = A * 3 - 1 };\n"
           "struct bits { unsigned f : (A >> 2) + 1; };\n"
           "typedef char t1[B == 47 ? 1 : -1];\n"
           "typedef char t2[sizeof(int[A + 2]) == 72 ? 1 : -1];\n")
    r = compile_unit(src, "-Xa")
    assert r.returncode == 0 and r.stderr == "", r.stderr


# Source, whether it is an error, the message text.
MESSAGES = [
    ("int x; void f(void) { x = x << 40; }", False, "shift count negative or too big: << 40"),
    ("int x; void f(void) { x = 1 / 0; }", False, "division by 0"),
    ("int x; void f(void) { x = 1 % 0; }", False, "modulus by 0"),
    ("static int y = 1 / 0;", True, "division by 0"),
    ("static float f = (float)1e40;", True, "conversion to float is out of range"),
    ("static double d = 1e300 * 1e300;", False, "conversion to double is out of range"),
    ("static unsigned long long u = (unsigned long long)1e20;", True,
     "conversion of double to integral is out of range"),
]


@pytest.mark.parametrize("source,error,message", MESSAGES)
def test_folding_messages(compile_unit, source, error, message):
    r = compile_unit(source + "\n", "-Xa")
    lines = [line for line in r.stderr.splitlines() if message in line]
    assert len(lines) == 1, r.stderr
    assert ("warning" in lines[0]) != error, r.stderr
    assert (r.returncode != 0) == error, r.stderr

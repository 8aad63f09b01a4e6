"""cpass on hostile input: faults after syntax errors, operands of the wrong kind, deep expressions
and out-of-range shift counts end with a message and a status, or compile to what the machine
does, never with a signal or text the assembler refuses."""
import pytest

from programs import checked, gcc_object, link, outcome
from quarn_util import assembler, quarn


def compiled(tmp_path, source):
    assembler(tmp_path)
    return quarn(tmp_path, source, "-asmx", "./as32", "-S", "t.s")


@pytest.mark.parametrize("source, message", [
    ("int f(int i) { switch (i) { int 1; case 2: return 2; } return 0; }\n", "syntax error"),
    ("int f(int i) { switch (i) { int 1; default: return 2; } return 0; }\n", "syntax error"),
    ("int f(int i) { switch (i) { case 1: { int 1; } case 2: return 2; } return 0; }\n", "syntax error"),
    ("int s; void g(void) { s += (0)(); }\n", "operands have incompatible types"),
    ("int s; int *q; void g(void) { s += q; }\n", "operands have incompatible types"),
    ("int s; int a[3]; void g(void) { s += a; }\n", "operands have incompatible types"),
])
def test_errors_end_with_a_status_not_a_signal(tmp_path, source, message):
    r = compiled(tmp_path, source)
    assert 0 < r.returncode < 128, (r.returncode, r.stderr)
    assert message in r.stderr


def test_weak_alias_of_a_defined_name_is_an_error(tmp_path):
    before = compiled(tmp_path, "#pragma weak f = g\nint g(void) { return 1; }\nint f(void) { return 2; }\n")
    assert before.returncode != 0
    assert before.stderr == ('"t.c", line 3: identifier redefined: f\n\tcurrent : function(void) returning int\n'
                             '\tprevious: #pragma weak f = g : "t.c", line 1\n')
    after = compiled(tmp_path, "int g(void) { return 1; }\nint f(void) { return 2; }\n#pragma weak f = g\n")
    assert after.returncode != 0
    assert after.stderr == ('"t.c", line 3: identifier redefined: f\n\tcurrent : #pragma weak f = g\n'
                            '\tprevious: function(void) returning int : "t.c", line 2\n')


def test_weak_alias_of_a_declared_name_assembles(tmp_path):
    r = compiled(tmp_path, "int g(void) { return 1; }\n#pragma weak f = g\nint f(void);\n")
    assert (r.returncode, r.stderr) == (0, "")
    checked("as", "--32", "-o", "t.o", "t.s", cwd=tmp_path)


MAIN = """int printf(const char *, ...);
int sum(int);
int left(int), left33(int), left32(int);
unsigned right40(unsigned);
int main(void) { printf("%d %d %d %d %u\\n", sum(1), left(3), left33(3), left32(3), right40(0x80000000u)); return 0; }
"""


@pytest.mark.parametrize("mode", [("-S", "u.s"), ("-a", "-o", "u.o"), ("-o", "u.o")],
                         ids=["text", "assembler", "object"])
def test_deep_sums_and_shift_counts_run(tmp_path, mode):
    terms = 20000
    source = ("int sum(int x) { return " + "+".join(["x"] * terms) + "; }\n"
              "int left(int x) { return x << 256; }\n"
              "int left33(int x) { return x << 33; }\n"
              "int left32(int x) { return x << 32; }\n"
              "unsigned right40(unsigned x) { return x >> 40; }\n")
    assembler(tmp_path)
    r = quarn(tmp_path, source, "-asmx", "./as32", *mode, name="u.c")
    assert r.returncode == 0, r.stderr
    assert r.stderr.count("warning: shift count negative or too big") == 4, r.stderr
    if mode[0] == "-S":
        checked("as", "--32", "-o", "u.o", "u.s", cwd=tmp_path)
    program = link(tmp_path, [tmp_path / "u.o", gcc_object(tmp_path, MAIN, "m")])
    # the machine takes 32-bit shift counts modulo 32
    assert outcome(program) == (f"{terms} {3 << (256 % 32)} {3 << (33 % 32)} {3 << (32 % 32)} "
                                f"{0x80000000 >> (40 % 32)}\n", 0)

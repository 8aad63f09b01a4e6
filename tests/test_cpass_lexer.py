"""cpass lexer: mode-dependent keywords, literals, escapes, invalid tokens and the -1s trace,
seen through the messages and the exit status of whole compilations."""
import subprocess

import pytest

from cpass_util import CPASS, env_without_lang


@pytest.fixture
def compile_unit(env, workdir):
    e = env_without_lang(env)

    def _compile(source, *opts, check_only=True):
        (workdir / "t.c").write_text(source)
        args = [*opts, "-xe", "t.c"] if check_only else [*opts, "t.c"]
        return subprocess.run([str(CPASS), *args], cwd=str(workdir), env=e,
                              capture_output=True, text=True, timeout=60)

    return _compile


def lines(*messages):
    return "".join(f'"t.c", line {n}: {m}\n' for n, m in messages)


CASES = [
    # source, mode, expected standard error, status
    ("int const;\nint const;\n", "-Xs",
     lines((1, "warning: const is a keyword in ANSI C")), 0),
    ("int signed, volatile;\n", "-Xs",
     lines((1, "warning: signed is a keyword in ANSI C"),
           (1, "warning: volatile is a keyword in ANSI C")), 0),
    ("const int x;\n", "-Xa", "", 0),
    ("int _Restrict;\n", "-Xc", lines((1, "warning: _Restrict is a keyword for -Xa and -Xt")), 0),
    ("int _Restrict;\n", "-Xs", lines((1, "warning: _Restrict is a keyword for -Xa and -Xt")), 0),
    ("int *_Restrict p;\n", "-Xt", "", 0),
    ("int asm;\n", "-Xc", "", 0),
    ('void f(void) { __asm("nop"); __asm("nop"); }\n', "-Xc",
     lines((1, "warning: __asm is an extension of ANSI C")), 0),
    ('void f(void) { __asm("nop"); }\n', "-Xa", "", 0),
    ('int n = sizeof(L"ab" "cd");\n', "-Xa",
     lines((1, "warning: cannot concatenate wide and regular string literals")), 0),
    ('char *s = "ab" L"cd";\n', "-Xa",
     lines((1, "cannot concatenate wide and regular string literals")), 2),
    ('char *s = "ab"\n  "cd"\n\n  "ef";\n', "-Xa", "", 0),
    ("int c = '\\x';\n", "-Xa", lines((1, "warning: no hex digits follow \\x")), 0),
    ("int c = '\\x';\n", "-Xt", "", 0),
    ("int c = '\\q';\n", "-Xa", lines((1, "warning: dubious escape: \\q")), 0),
    ("int c = '\\400';\n", "-Xa",
     lines((1, "warning: character escape does not fit in character")), 0),
    ('char *s = "\\x123456789";\n', "-Xa",
     lines((1, "warning: overflow in hex escape"),
           (1, "warning: character escape does not fit in character")), 0),
    ("int c = '\\a' + '\\n' + '\\101' + '\\x41';\n", "-Xa", "", 0),
    ("int c = '';\n", "-Xa", lines((1, "empty character constant")), 2),
    ("int c; 'x;\nint d;\n", "-Xa", lines((1, "newline in character constant")), 2),
    ('int c; "abc;\nint d;\n', "-Xa", lines((1, "newline in string literal")), 2),
    ("int x; `\n", "-Xa", lines((1, "invalid source character: '`'")), 2),
    ("int x;\n\x01\n", "-Xa", lines((2, "invalid source character: <0x1>")), 2),
    ("int x; 1.2.3\n", "-Xa", lines((1, "invalid token: 1.2.3")), 2),
    ("int x; 123456789012345678901234567x\n", "-Xa",
     lines((1, "invalid token: 12345678901234567890...")), 2),
    ("", "-Xa", '"t.c", warning: empty translation unit\n', 0),
    ("`\n", "-Xa",
     lines((1, "invalid source character: '`'"), (1, "warning: empty translation unit")), 2),
]


@pytest.mark.parametrize("source,mode,err,status", CASES)
def test_lexer_messages(compile_unit, source, mode, err, status):
    r = compile_unit(source, mode)
    assert (r.stderr, r.returncode) == (err, status)


def test_trace_marks_every_twentieth_line(compile_unit):
    source = "".join(f"int v{i};\n" for i in range(1, 26))
    r = compile_unit(source, "-Xa", "-1s", check_only=False)
    assert [l for l in r.stdout.splitlines() if not l.startswith("\t")] == ['/ -- 20 "t.c"']
    assert "int v1;\n" in r.stderr and "int v25;\n" in r.stderr
    assert r.returncode == 0

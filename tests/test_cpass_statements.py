"""cpass statements: reachability, loops, switch, labels and returns."""
import subprocess

import pytest

from cpass_util import CPASS, env_without_lang

DECLS = "struct S { int a; } s; int x, y; double d; char c;\n"


@pytest.fixture
def compile_unit(env, workdir):
    e = env_without_lang(env)

    def _compile(source, *opts):
        (workdir / "t.c").write_text(DECLS + source + "\n")
        return subprocess.run([str(CPASS), *opts, "-xe", "t.c"], cwd=str(workdir), env=e,
                              capture_output=True, text=True, timeout=60)

    return _compile


# Function body (of int f(void)), options, expected messages as (line of the body, text); an
# error row makes the status non-zero.
ROWS = [
    ("return 0;\nx = 1;\ny = 2;", (), [(2, "warning: statement not reached")]),
    ("return 0;\nwhile (x) x--;", (), [(2, "warning: loop not entered at top")]),
    ("while (0) { x = 1; }\nfor (;;) { x = 2; }\nreturn 0;", (), []),
    ("for (;;) ;\nx = 1;\nreturn 0;", (), [(2, "warning: statement not reached")]),
    ("while (1) ;\nx = 1;\nreturn 0;", (), [(2, "warning: statement not reached")]),
    ("while (2 > 1.5) ;\nx = 1;\nreturn 0;", (), [(2, "warning: statement not reached")]),
    ("if (0.0) return 1;\nwhile (0.0) ;\nreturn 0;", (), []),
    ("while (x) { return 1; }\nreturn 0;", (), [(1, "warning: end-of-loop code not reached")]),
    ("do { x--; } while (x);\ndo ; while (0);\nreturn x;", (), []),
    ("for (x = 0; x < 9; x++) { if (x) continue; else break; }\nreturn 0;", (), []),
    ("for (x = 0; x < 9; x++)\nfor (y = 0; y < 9; y++) { do y++; while (0); }\nreturn y;", (), []),
    ("while (x) { switch (y) { case 1: continue; default: break; } x--; }\nreturn 0;", (), []),
    ("switch (x) { case 1: return 1; default: return 2; }\nx = 3;\nreturn 0;", (),
     [(2, "warning: statement not reached")]),
    ("break;\nreturn 0;", (), [(1, '"break" outside loop or switch')]),
    ("continue;\nreturn 0;", (), [(1, '"continue" outside loop')]),
    ("case 1: return 0;", (), [(1, '"case" outside switch')]),
    ("default: return 0;", (), [(1, '"default" outside switch')]),
    ("switch (x) { default: ; { default: ; } }\nreturn 0;", (), [(1, 'duplicate "default" in switch')]),
    ("switch (d) { case 1: ; }\nreturn 0;", (), [(1, "switch expression must have integral type")]),
    ("switch (x) { case 1.5: ; }\nreturn 0;", (), [(1, "non-integral case expression")]),
    ("switch (c) { case 300: ; case 100: ; }\nreturn 0;", (), [(1, "warning: unreachable case label: 300")]),
    ("goto L;", (), [(1, "undefined label: L")]),
    ("L: x = 1;\nL: return 0;", (), [(2, "label redefined: L")]),
    ("if (s) x = 1;\nreturn 0;", (), [(1, "controlling expressions must have scalar type")]),
    ("goto L;\nx = 1;\nL: return 0;", (), [(2, "warning: statement not reached")]),
    ("x = 1;", ("-v",), [(2, "warning: Function has no return statement : f")]),
    ("return;", ("-Xc",), [(1, "warning: function expects to return value: f")]),
    ("return;", (), []),
]


@pytest.mark.parametrize("body,opts,expected", ROWS)
def test_statement_messages(compile_unit, body, opts, expected):
    r = compile_unit("int f(void)\n{\n" + body + "\n}", *(opts or ("-Xa",)))
    first = DECLS.count("\n") + 3  # the line of the body's first statement
    got = r.stderr.splitlines()
    assert len(got) == len(expected), r.stderr
    for line, (offset, text) in zip(got, expected):
        assert line.startswith(f'"t.c", line {first + offset - 1}: ') and line.endswith(text), r.stderr
    errors = any("warning" not in t for _, t in expected)
    assert (r.returncode != 0) == errors, r.stderr

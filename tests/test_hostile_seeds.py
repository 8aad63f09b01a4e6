"""Inputs that once crashed or fooled the compiler and the assembler (tests/hostile/, plus the
large ones made here) run through the staged programs: each ends with a status of its own, never
a signal or a sanitizer report. scripts/check.d/sanitize replays them under ASan and
UBSan; add a reproducer there for every such fault."""
import os
import pathlib
import subprocess

import pytest

from conftest import STAGE

SEEDS = pathlib.Path(__file__).parent / "hostile"
CPASS = STAGE / "bin" / "cpass"
ASMX = STAGE / "bin" / "asmx"


def made_seeds():
    """The reproducers too large to keep as files."""
    yield "deep_sum.c", "int f(int x) { return " + "+".join(["x"] * 200000) + "; }\n"
    yield "deep_nested_sum.c", "int f(int x) { return " + "x+(" * 199999 + "x" + ")" * 199999 + "; }\n"
    yield "macro_call_over_many_lines.c", "#define F(x) x\nint a = F(1\n" + "+1\n" * 80000 + ");\n"
    yield "many_recoveries.c", "int 1;\n" * 100000


CASES = [(p.name, p.read_text()) for p in sorted(SEEDS.glob("*/*"))] + list(made_seeds())


def outcome(tmp_path, name, text):
    (tmp_path / name).write_text(text)
    if name.endswith(".s"):
        command = [ASMX, "-o", "t.o", name]
    else:
        command = [CPASS, "-Xa", "-y", "-asmx", "-y", ASMX, "-y", "-a", "-y", "-o", "-y", "t.o", name]
    env = dict(os.environ, LC_ALL="C", ASAN_OPTIONS="detect_leaks=1",
               UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
    return subprocess.run([str(c) for c in command], cwd=tmp_path, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, timeout=120, env=env)


@pytest.mark.parametrize("name, text", CASES, ids=[c[0] for c in CASES])
def test_seed_ends_with_a_status(tmp_path, name, text):
    r = outcome(tmp_path, name, text)
    assert 0 <= r.returncode < 128, (r.returncode, r.stderr[-2000:])
    assert "Sanitizer" not in r.stderr and "runtime error" not in r.stderr, r.stderr[-4000:]

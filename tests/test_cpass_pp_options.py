"""The preprocessor's options in cpass: fatal option errors, operands and standard input."""
import subprocess

import pytest

from cpass_util import CPASS, data_text, env_without_lang


@pytest.fixture
def cpass(env, workdir):
    (workdir / "f.c").write_text("int x;\n")
    e = env_without_lang(env)

    def _cpass(*args, **kw):
        return subprocess.run([str(CPASS), *map(str, args)], cwd=str(workdir), env=e,
                              capture_output=True, text=True, timeout=60, **kw)

    return _cpass


def fatal(text):
    return f"command line: fatal: {text}\n"


@pytest.mark.parametrize("opts, err", [
    (["-Xa", "-Xc", "f.c"], fatal("-X invoked multiply with different arguments")),
    (["-Xt", "-Xs", "f.c"], fatal("-X invoked multiply with different arguments")),
    (["-Xq", "f.c"], "unknown language version 'q'\n" + fatal("-X flag must have a single argument")),
    (["-Xab", "f.c"], 'language version "ab"?\n' + fatal("-X flag must have a single argument")),
    (["-Xa", "-xDx", "-E", "f.c"], fatal("bad -xD flag")),
    (["-Xa", "-xD", "f.c"], fatal("the -xD flag must be used with -E or -P")),
    (["-Xa", "-E", "f.c", "g.c", "h.c"], fatal("more than 2 files specified")),
    (["-Xa", "-E", "nothere.c"], fatal("cannot open nothere.c: No such file or directory")),
    (["-Xa", "-E", "-i", "nothere.c", "f.c"], fatal("cannot open nothere.c: No such file or directory")),
    (["-Xa", "-E", "-o", "no/dir/out.i", "f.c"], fatal("cannot open no/dir/out.i: No such file or directory")),
    (["-Xa", "-M2", "f.c"], fatal("invalid arg for option M 2")),
])
def test_fatal_option_errors(cpass, workdir, opts, err):
    r = cpass(*opts)
    assert (r.stderr, r.returncode) == (err, 2)
    assert not (workdir / "ir.out").exists()


@pytest.mark.parametrize("opts, out", [
    (["-Xa", "-Xa", "-E", "f.c"], '# 1 "f.c"\nint x;\n'),
    (["-Xa", "-xD", "-E", "f.c"], '# 1 "f.c"\nint x;\n'),
    (["-Xa", "-E", "-i", "f.c"], '# 1 "f.c"\nint x;\n'),
    (["-Xa", "-E", "-o", "-", "f.c"], '# 1 "f.c"\nint x;\n'),
    (["-Xa", "-E", "-V", "-f", "x", "f.c"], '# 1 "f.c"\nint x;\n'),
    (["-Xa", "-E", "-xe", "f.c"], ""),
    (["-Xa", "-M1", "f.c"], "f.o: f.c\n"),
])
def test_accepted_options(cpass, opts, out):
    r = cpass(*opts)
    assert (r.stdout, r.returncode) == (out, 0)


def test_dash_keeps_standard_input(cpass):
    r = cpass("-Xa", "-P", "-", input="a\n#foo\n")
    assert (r.stdout, r.stderr, r.returncode) == ("a\n", '"<stdin>", line 2: invalid directive\n', 2)


def test_dash_then_output_operand(cpass, workdir):
    r = cpass("-Xa", "-P", "-", "out.i", input="a\n")
    assert (r.stdout, r.stderr, r.returncode) == ("", "", 0)
    assert (workdir / "out.i").read_text() == "a\n"


def test_compile_mode_reads_the_whole_input(cpass, workdir):
    r = cpass("-Xa", "f.c")
    assert (r.stderr, r.returncode) == ("", 0)
    assert data_text(r.stdout).startswith('\t.file\t"f.c"\n')  # the unit's data, not its text
    assert (workdir / "ir.out").is_file()


def test_compile_mode_reports_tokenizer_messages(cpass, workdir):
    (workdir / "g.c").write_text("int x;\n/* open\n")
    r = cpass("-Xa", "g.c")
    assert (r.stderr, r.returncode) == ('"g.c", line 2: warning: EOF in comment\n', 0)

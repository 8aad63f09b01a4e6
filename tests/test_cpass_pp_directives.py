"""cpass -E: directive dispatch, #pragma, #ident, #file, #error, preprocessed .i input and the
error limit."""
import subprocess

import pytest

from cpass_util import CPASS, env_without_lang


@pytest.fixture
def pp(env, workdir):
    e = env_without_lang(env)

    def _pp(source, *opts, name="f.c"):
        (workdir / name).write_text(source)
        r = subprocess.run([str(CPASS), *opts, name], cwd=str(workdir), env=e,
                           capture_output=True, text=True, timeout=60)
        return r.stdout, r.stderr, r.returncode

    return _pp


W60 = '"f.c", line 1: warning: directive is an upward-compatible ANSI C extension\n'
W179 = '"f.c", line 1: warning: tokens ignored at end of directive line\n'


@pytest.mark.parametrize("line, opts, out, err, status", [
    ("#", [], "", "", 0),
    ("  #  ", [], "", "", 0),
    ("%:", [], "", "", 0),
    ("#foo", [], "", '"f.c", line 1: invalid directive\n', 2),
    ("#foo", ["-Xs"], "", '"f.c", line 1: invalid directive\n', 2),
    ("#\"s\"", [], "", '"f.c", line 1: invalid directive\n', 2),
    ("#Pragma x", [], "", '"f.c", line 1: invalid directive\n', 2),
    # known only inside the compiler's own headers
    ("#include_next <stddef.h>", [], "", '"f.c", line 1: invalid directive\n', 2),
    ("#pragma a b", [], "#pragma\ta b\n", "", 0),
    ("# pragma  a  /* c */ b", [], "#pragma\ta  /* c */ b\n", "", 0),
    ("%:pragma a", [], "#pragma\ta\n", "", 0),
    ("#pragma", [], "#pragma\t\n", "", 0),
    ("#pragma weak f = g", [], "#pragma\tweak f = g\n", "", 0),
    ("#ident \"v\"", [], '#ident\t"v"\n', "", 0),
    ("#ident \"v\"", ["-Xc"], '#ident\t"v"\n', W60, 0),
    ("#ident \"v\" x", [], '#ident\t"v"\n', W179, 0),
    ("#ident \"v\" x", ["-Xs"], '#ident\t"v"\n', "", 0),
    ("#ident \"v\" 1.2.3", [], '#ident\t"v"\n',
     '"f.c", line 1: invalid token in directive: 1.2.3\n', 2),
    ("#ident v", [], "", '"f.c", line 1: string literal expected after #ident\n', 2),
    ("#ident", [], "", '"f.c", line 1: string literal expected after #ident\n', 2),
    ("#ident L\"v\"", [], "", '"f.c", line 1: string literal expected after #ident\n', 2),
    ("#pragma ident \"w\"", [], '#ident\t"w"\n', "", 0),
    ("#file \"n\"", [], '#file\t"n"\n', "", 0),
    ("#file \"n\"", ["-Xc"], '#file\t"n"\n', W60, 0),
    ("#file \"n\" extra", [], '#file\t"n"\n', W179, 0),
    ("#file n", [], "", '"f.c", line 1: string literal expected after #file\n', 2),
    ("#pragma x\f", [], "#pragma\tx\f\n",
     '"f.c", line 1: warning: invalid white space character in directive\n', 0),
    # Stand-ins until their modules: these lines are dropped.
    ("#define X 1", [], "", "", 0),
    ("#undef X", [], "", "", 0),
    ("#line 5", [], "", "", 0),
    ("# 5 \"x.c\"", [], "", "", 0),
    ("# 5 \"x.c\"", ["-Xc"], "", '"f.c", line 1: warning: interpreted as a #line directive\n' + W60, 0),
    ("#assert a(b)", ["-Xc"], "", W60, 0),
    ("#include <x.h", [], "", '"f.c", line 1: warning: #include <... missing \'>\'\n'
     '"f.c", line 1: cannot find include file: <x.h>\n', 2),
    ("#include \"x.h", [], "", '"f.c", line 1: warning: newline in string literal\n'
     '"f.c", line 1: cannot find include file: "x.h"\n', 2),
])
def test_directive(pp, line, opts, out, err, status):
    assert pp(line + "\nz\n", "-P", *(opts or ["-Xa"])) == (out + "z\n", err, status)


def test_pragma_keeps_its_operands_through_b_comments(pp):
    assert pp("#pragma a // c\n", "-Xa", "-P", "-B") == ("#pragma\ta \n", "", 0)


@pytest.mark.parametrize("source, err", [
    ("int a;\nint b;\n#error Stop here\nc\n", '"f.c", line 3: #error: Stop here\n'),
    ("#error\n", '"f.c", line 1: #error: \n'),
    ("#error 50% done\n", '"f.c", line 1: #error: 50% done\n'),
    ("#error a 1.2.3 b\n",
     '"f.c", line 1: bad token in #error directive: 1.2.3\n"f.c", line 1: #error: a 1.2.3 b\n'),
])
@pytest.mark.parametrize("opts", [["-E"], []])
def test_error_directive_ends_the_run(pp, source, err, opts):
    out, got, status = pp(source, "-Xa", *opts)
    assert (got, status) == (err, 2)
    assert "c\n" not in out


def test_dot_i_input(pp):
    source = '#define X 1\n#pragma p\n#ident "v"\nX\n'
    assert pp(source, "-Xa", "-P", name="f.i") == (
        '#pragma\tp\n#ident\t"v"\nX\n',
        '"f.i", warning: preprocessing a .i file\n'
        '"f.i", line 1: invalid compiler control line in ".i" file\n', 2)


def test_thirteenth_error_is_fatal(pp):
    out, err, status = pp("#foo\n" * 14, "-Xa", "-E")
    lines = err.splitlines()
    assert lines[:13] == [f'"f.c", line {n}: invalid directive' for n in range(1, 14)]
    assert lines[13:] == ['"f.c", line 13: fatal: too many errors']
    assert status == 2


def test_twelve_errors_are_not_fatal(pp):
    out, err, status = pp("#foo\n" * 12 + "z\n", "-Xa", "-P")
    assert (out, len(err.splitlines()), status) == ("z\n", 12, 2)


def test_compile_mode_runs_the_same_directives(pp, workdir):
    out, err, status = pp('#pragma x\n#ident "v"\n#foo\nint x;\n', "-Xa")
    assert (err, status) == ('"f.c", line 3: invalid directive\n', 2)
    assert all(line.startswith("\t") for line in out.splitlines())  # directives, no source text


@pytest.mark.parametrize("source, err", [
    ("/* a\n */ #foo\n", '"f.c", line 2: invalid directive\n'),
    ("/* a\nb\n */ # /* c\n */ foo\n", '"f.c", line 3: invalid directive\n'),
    ("/* a\n */ #if 1 +\n#endif\n", '"f.c", line 2: number expected\n'),
    ("/* a\n */ #include <nothere.h>\n", '"f.c", line 2: cannot find include file: <nothere.h>\n'),
    ("/* a\n */ #error x\n", '"f.c", line 2: #error: x\n'),
    ("/* a\n */ #foo\n#bar\n", '"f.c", line 2: invalid directive\n"f.c", line 3: invalid directive\n'),
    ("/* a\n */ #line 7\n#foo\n", '"f.c", line 7: invalid directive\n'),
])
def test_directive_after_a_comment_over_lines_is_on_the_line_of_its_hash(pp, source, err):
    assert pp(source, "-Xa", "-P")[1:] == (err, 2)

"""cpass -P: predicates (#assert, #unassert, -A and the #if test)."""
import subprocess

import pytest

from cpass_util import CPASS, env_without_lang


@pytest.fixture
def pp(env, workdir):
    e = env_without_lang(env)

    def _pp(source, *opts):
        (workdir / "f.c").write_text(source)
        r = subprocess.run([str(CPASS), *opts, "f.c"], cwd=str(workdir), env=e,
                           capture_output=True, text=True, timeout=60)
        return r.stdout, r.stderr, r.returncode

    return _pp


def E(text, line=1):
    return f'"f.c", line {line}: {text}\n'


def probes(*preds):
    """Source testing each predicate of PREDS on a line of its own: the output names the true ones."""
    return "".join(f"#if #{p}\n{i}\n#endif\n" for i, p in enumerate(preds))


@pytest.mark.parametrize("opts, true", [
    (["-Xa"], "0 1 2"),
    (["-Xt"], "0 1 2"),
    (["-Xs"], "0 1 2"),
    (["-Xc"], ""),
    (["-Xa", "-A-"], ""),
    (["-Xa", "-Afoo(bar)"], "0 1 2 3"),
    (["-Xa", "-Afoo(bar)", "-A-"], "3"),
])
def test_builtin_predicates(pp, opts, true):
    out, err, status = pp(probes("cpu(i386)", "system(unix)", "machine(i386)", "foo(bar)"),
                          *opts, "-P")
    assert (" ".join(out.split()), err, status) == (true, "", 0)


@pytest.mark.parametrize("source, true", [
    ("#assert machine(sparc)\n", "0 1"),
    ("#assert machine(sparc)\n#unassert machine\n", ""),
    ("#assert machine(sparc)\n#unassert machine(i386)\n", "0"),
    ("#unassert machine(sparc)\n", "1"),
    ("#unassert nothere\n#unassert nothere(x)\n", "1"),
    ("#if 0\n#assert machine(sparc)\n#endif\n", "1"),
])
def test_assert_and_unassert(pp, source, true):
    out, err, status = pp(source + probes("machine(sparc)", "machine(i386)"), "-Xa", "-P")
    assert (" ".join(out.split()), err, status) == (true, "", 0)


@pytest.mark.parametrize("source, true", [
    ("#assert x( a  b )\n", "0"),
    ("#assert x(a/**/b)\n", "0"),
    ("#assert x(ab)\n", "1"),
    ("#assert x(f(a) b)\n", "2"),
    ("#assert x\n", ""),
    ("#assert x(a b) junk\n", "0"),
])
def test_answers(pp, source, true):
    out, err, status = pp(source + probes("x(a b)", "x( ab )", "x(f(a)  b)"), "-Xa", "-P")
    assert " ".join(out.split()) == true
    assert status == 0


def test_extra_tokens_after_an_assertion(pp):
    assert pp("#assert x(a) junk\n", "-Xa", "-P") == (
        "", '"f.c", line 1: warning: tokens ignored at end of directive line\n', 0)


@pytest.mark.parametrize("line, err", [
    ("#assert", "empty #assert directive"),
    ("#assert 3", '"#assert identifier" expected'),
    ("#assert x y", '"#assert identifier (..." expected'),
    ("#assert x (", 'no tokens following "#assert name ("'),
    ("#assert x ( )", "missing tokens between parentheses"),
    ("#assert x (a", '"#assert" missing ")"'),
    ("#assert x (a (b)", '"#assert" missing ")"'),
    ("#unassert", "empty #unassert directive"),
    ("#unassert 3", "#unassert requires an identifier token"),
    ("#unassert x y", '"(" expected after first identifier'),
    ("#unassert x (", 'tokens expected after "("'),
    ("#unassert x()", "empty predicate argument"),
    ("#unassert x (a", '")" expected'),
    ("#if #", 'identifier expected after "#"'),
    ("#if # 3", 'identifier expected after "#"'),
    ("#if #x", '"(" expected after "# identifier"'),
    ("#if #x y", '"(" expected after "# identifier"'),
    ("#if #x (", 'tokens expected after "# identifier ("'),
    ("#if #x ()", "tokens expected between parentheses"),
    ("#if #x (a", 'missing ")"'),
])
def test_errors(pp, line, err):
    out, got, status = pp(line + "\n#endif\n" if line.startswith("#if") else line + "\n",
                          "-Xa", "-P")
    assert got.splitlines()[0] + "\n" == E(err)
    assert status == 2


def test_failed_assertion_has_no_effect(pp):
    out, err, status = pp("#assert x (a\n" + probes("x(a)"), "-Xa", "-P")
    assert out == ""


def test_test_inside_an_expression(pp):
    out, err, status = pp("#if !#cpu(sparc) && #cpu(i386) + 1 == 2\nyes\n#endif\n", "-Xa", "-P")
    assert (out, err, status) == ("yes\n", "", 0)


@pytest.mark.parametrize("opts, defined", [
    (["-Xa"], "yes"),
    (["-Xa", "-A-"], "no"),
    (["-Xa", "-A-x"], "no"),
    (["-Xc"], "no"),
])
def test_no_defaults_drop_i386(pp, opts, defined):
    out, err, status = pp("#ifdef i386\nyes\n#else\nno\n#endif\n", *opts, "-P")
    assert out == defined + "\n"


def test_predicate_answers_are_not_expanded(pp):
    source = "#define cpu nothing\n#define x86 sparc\n#assert arch(x86)\n#if #cpu(i386) && #arch(x86)\nyes\n#endif\n"
    assert pp(source, "-Xa", "-P") == ("yes\n", "", 0)


@pytest.mark.parametrize("arg, err, true", [
    ("", 'command line: identifier or "-" expected after -A\n', "0"),
    ("3", 'command line: identifier or "-" expected after -A\n', "0"),
    ("(x)", 'command line: identifier or "-" expected after -A\n', "0"),
    ("-x", "command line: warning: tokens after -A- are ignored\n", ""),
    ("foo(", 'command line: no tokens following "#assert name ("\n', "0"),
])
def test_option_a(pp, arg, err, true):
    out, got, status = pp(probes("cpu(i386)"), "-Xa", "-P", "-A", arg)
    assert (" ".join(out.split()), got) == (true, err)
    assert status == (0 if "warning" in err else 2)

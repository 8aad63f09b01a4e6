"""cpass -P: conditional groups and the values of #if expressions."""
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


def W(text, line=1):
    return f'"f.c", line {line}: warning: {text}\n'


def E(text, line=1):
    return f'"f.c", line {line}: {text}\n'


def status_of(err):
    return 2 if any(": warning: " not in m for m in err.splitlines()) else 0


def taken(pp, expr, opts):
    return pp(f"#if {expr}\nyes\n#else\nno\n#endif\n", "-P", *(opts or ["-Xa"]))


@pytest.mark.parametrize("expr, opts, part, err", [
    ("", [], "yes", W("#if must be followed by a constant expression")),
    ("-1 > 0u", [], "yes", ""),
    ("-1 > 0", [], "no", ""),
    ("-1 < 0U", [], "no", ""),
    ("4294967295 == -1", [], "yes", ""),
    ("4294967296 == 4294967295", [], "yes", ""),
    ("2147483648 > 0 && -2147483648 > 0", [], "yes", ""),
    ("1 / 0", [], "no", W("division by 0")),
    ("0 && 1 / 0", [], "no", ""),
    ("1 || 1 / 0", [], "yes", ""),
    ("1 ? 1 : 1 / 0", [], "yes", ""),
    ("1 % 0", [], "no", W("modulus by 0")),
    # ?: groups right to left, as in C.
    ("1 ? 0 : 1 ? 1 : 1", [], "no", ""),
    ("(1 ? 0 : 1) ? 1 : 1", [], "yes", ""),
    ("0 ? 0 : 0 ? 0 : 1", [], "yes", ""),
    ("1 ? 0 ? 0 : 0 : 1", [], "no", ""),
    ("(0 ? 1u : -1) > 0", [], "yes", ""),
    ("'ab' == 24930", [], "yes", W("more than one character honored in character constant: 'ab'")),
    ("010 == 8", [], "yes", ""),
    ("0x1F == 31 && 0X10 == 16", [], "yes", ""),
    ("08 == 8", ["-Xt", "-transition"], "yes", W("bad octal digit: '8'")),
    ("08 == 8", ["-Xt"], "yes", ""),
    ("08 == 8", ["-Xa"], "yes", ""),
    ("089 == 73", ["-Xt"], "yes", ""),
    ("'\\377' < 0", [], "yes", ""),
    ("'\\377' < 0", ["-Xa", "-xuc"], "no", ""),
    ("'\\n' == 10 && '\\t' == 9 && '\\\\' == 92 && '\\'' == 39 && '\\0' == 0", [], "yes", ""),
    ("'\\x41' == 65 && '\\101' == 65 && 'A' == 65", [], "yes", ""),
    ("'\\a' == 7", ["-Xt", "-transition"], "yes",
     W('\\a is ANSI C "alert" character')),
    ("'\\x41' == 65", ["-Xt", "-transition"], "yes", W("\\x is ANSI C hex escape")),
    ("3000000000 > 0", ["-Xt", "-transition"], "yes", W("operand treated as unsigned: 3000000000")),
    ("-2147483647 - 1 < 0", [], "yes", ""),
    ("(-2147483647 - 1) / -1 == -2147483647 - 1", [], "yes", ""),
    ("(-2147483647 - 1) % -1 == 0", [], "yes", ""),
    ("-1 >> 1 == -1 && -1u >> 31 == 1", [], "yes", ""),
    ("1 << 33 == 2", [], "yes", ""),
    ("~0 == -1 && !0 == 1 && !5 == 0", [], "yes", ""),
    ("1 + 2 * 3 == 7 && (1 + 2) * 3 == 9 && 7 - 2 - 1 == 4", [], "yes", ""),
    ("1 < 2 == 1 && (3 & 1 | 4 ^ 4) == 1", [], "yes", ""),
    ("- - 1 == 1 && + 1 == 1", [], "yes", ""),
    ("foo == 0 && int == 0", [], "yes", ""),
    ("'\\q' == 'q'", [], "yes", W("dubious escape: \\q")),
    ("'\\x' == 'x'", [], "yes", W("no hex digits follow \\x")),
    ("''", [], "no", E("empty character constant")),
    ("'abcde' == 1650680933", [], "yes",
     W("more than one character honored in character constant: 'abcde'")
     + W("character constant too long")),
    ("'\\777' == -1", [], "yes", W("character escape does not fit in character")),
    ("'\\x123456789' != 0", [], "yes", W("overflow in hex escape")
     + W("character escape does not fit in character")),
])
def test_if_value(pp, expr, opts, part, err):
    assert taken(pp, expr, opts) == (part + "\n", err, status_of(err))


@pytest.mark.parametrize("expr, err", [
    ("(1", "mismatched parentheses"),
    ("1)", "mismatched parentheses"),
    ("1 2", "missing operator"),
    ("1 ? 2", 'mismatched "?" and ":"'),
    ("1 : 2", 'mismatched "?" and ":"'),
    ("(1 ? 2) : 3", 'mismatched "?" and ":"'),
    (")", 'unexpected ")"'),
    ("1 (", 'unexpected "("'),
    ("* 1", "missing operand"),
    ("? 1", "missing operand"),
    ("1 ~", "unexpected unary operation"),
    ("1 !", "unexpected unary operation"),
    ("1 +", "number expected"),
    ("!", "number expected"),
    ('"s"', 'token not allowed in directive: "s"'),
    ("1 = 1", "token not allowed in directive: ="),
    ("1 , 0", "token not allowed in directive: ,"),
    ("a[0]", "token not allowed in directive: ["),
    ("123abc", "token not allowed in directive: 123abc"),
    ("1.2.3", "token not allowed in directive: 1.2.3"),
])
def test_if_errors_take_the_part(pp, expr, err):
    assert taken(pp, expr, []) == ("yes\n", E(err), 2)


def test_empty_after_expansion(pp):
    source = "#define NOTHING\n#if NOTHING\nyes\n#endif\n"
    out, err, status = pp(source, "-Xa", "-P")
    assert (out, err, status) == ("yes\n", E("empty constant expression after macro expansion", 2), 2)


@pytest.mark.parametrize("source, out, err", [
    ("#if 0\na\n#elif 1\nb\n#else\nc\n#endif\n", "b\n", ""),
    ("#if 1\na\n#elif 1\nb\n#else\nc\n#endif\n", "a\n", ""),
    ("#if 0\na\n#elif 0\nb\n#else\nc\n#endif\n", "c\n", ""),
    ("#if 0\na\n#elif 1 / 0\nb\n#elif 1\nc\n#endif\n", "c\n", W("division by 0", 3)),
    ("#if 1\na\n#elif 1 / 0\nb\n#endif\n", "a\n", ""),
    ("#if 0\na\n#elif\nb\n#endif\n", "b\n", W("#elif must be followed by a constant expression", 3)),
    ("#if 0\n#if 1\na\n#else\nb\n#endif\n#else\nc\n#endif\n", "c\n", ""),
    ("#if 0\n#if 1 / 0\n#elif 1 / 0\n#endif\n#endif\nz\n", "z\n", ""),
    ("#ifdef\na\n#endif\nz\n", "z\n", W("#ifdef must be followed by an identifier")),
    ("#ifdef 3\na\n#endif\nz\n", "z\n", W("#ifdef must be followed by an identifier")),
    ("#ifndef\na\n#endif\n", "a\n", W("#ifndef must be followed by an identifier")),
    ("#ifdef X\na\n#else\nb\n#endif\n", "b\n", ""),
    ("#ifndef X\na\n#else\nb\n#endif\n", "a\n", ""),
    ("#ifdef X junk\n#endif\nz\n", "z\n", W("tokens ignored at end of directive line")),
    ("#if 1\na\n#else\nb\n#elif 1\nc\n#endif\n", "a\n", W("#elif follows #else", 5)),
    ("#if 0\na\n#else\nb\n#elif 1\nc\n#endif\n", "b\n", W("#elif follows #else", 5)),
    ("#if 0\na\n#else\nb\n#else\nc\n#endif\n", "b\n", W("too many #else's", 5)),
    ("#else\nz\n", "z\n", E("#else has no preceding #if")),
    ("#elif 1\nz\n", "z\n", E("#elif has no preceding #if")),
    ("#endif\nz\n", "z\n", E("#if-less #endif")),
    ("#if 1\nx\n#endif", "x\n",
     E("#if on line 1 has no matching #endif", 3) + W("newline not last character in file", 3)
     + E("#if-less #endif", 3)),
    ("z\n#ifdef X\n", "z\n", E("#ifdef on line 2 has no matching #endif", 3)),
    ("#if 1\n#else junk\n#endif junk\nz\n", "z\n", ""),
    ("#if 0\n#foo\n#error x\n\"abc\n'\n#endif\nz\n", "z\n", W("invalid directive", 2)),
])
def test_groups(pp, source, out, err):
    assert pp(source, "-Xa", "-P") == (out, err, status_of(err))


@pytest.mark.parametrize("source, out, err", [
    ("#define X\n#if defined X && defined(X) && defined ( X ) && !defined Y\nyes\n#endif\n", "yes\n", ""),
    ("#define X 0\n#if X\nno\n#elif defined X\nyes\n#endif\n", "yes\n", ""),
    ("#define V 3\n#define TWICE(a) ((a) * 2)\n#if TWICE(V) == 6\nyes\n#endif\n", "yes\n", ""),
    ("#if defined\nyes\n#endif\n", "yes\n", E('invalid use of "defined" operator')),
    ("#define X\n#ifdef X\nyes\n#endif\n#ifndef X\nno\n#endif\n", "yes\n", ""),
    ("#if i386 == 1\nyes\n#endif\n", "yes\n", ""),
])
def test_expressions_with_macros(pp, source, out, err):
    assert pp(source, "-Xa", "-P") == (out, err, status_of(err))


def test_else_junk_under_xc(pp):
    source = "#if 1\n#else junk\n#endif junk\nz\n"
    assert pp(source, "-Xc", "-P") == (
        "z\n", W("tokens ignored at end of directive line", 2)
        + W("tokens ignored at end of directive line", 3), 0)


def test_group_opened_in_a_header(pp, workdir):
    (workdir / "h.h").write_text("#if 1\n")
    out, err, status = pp('#include "h.h"\nz\n#endif\n', "-Xa", "-P")
    assert out == "z\n"
    lines = err.splitlines()
    assert len(lines) == 2 and status == 2
    assert lines[0].startswith('"./h.h", line ') and lines[0].endswith(
        ": #if on line 1 has no matching #endif")
    assert lines[1] == '"f.c", line 3: #if-less #endif'


def test_skipped_lines_keep_markers_right(pp):
    out, err, status = pp("#if 0\na\nb\n#endif\nc\n", "-Xa", "-E")
    assert (out, err, status) == ('# 1 "f.c"\n# 5\nc\n', "", 0)


def test_messages_inside_an_unevaluated_group_are_silent(pp):
    source = "#if 0\n#if 1 / 0\n#endif\n#if\n#endif\n#ifdef\n#endif\n#endif\nz\n"
    assert pp(source, "-Xa", "-P") == ("z\n", "", 0)


@pytest.mark.parametrize("opts, out, err", [
    (["-csi"], "one\ntwo\n", W("more than one character honored in character constant: 'aM-CM-)'", 4)),
    ([], "one\ntwo\n", W("more than one character honored in character constant: 'M-CM-)'")
     + W("more than one character honored in character constant: 'aM-CM-)'", 4)),
])
def test_multibyte_character_constants(env, workdir, opts, out, err):
    (workdir / "f.c").write_bytes("#if '\u00e9' == 0xC3A9\none\n#endif\n"
                                  "#if 'a\u00e9' == 0x61C3A9\ntwo\n#endif\n".encode())
    e = dict(env_without_lang(env), LC_ALL="C.UTF-8")
    r = subprocess.run([str(CPASS), "-Xa", "-P", *opts, "f.c"], cwd=str(workdir), env=e,
                       capture_output=True, text=True, timeout=60)
    assert (r.stdout, r.stderr, r.returncode) == (out, err, 0)


def test_wide_character_constants(env, workdir):
    (workdir / "f.c").write_bytes("#if L'\u00e9' == 233 && L'a' == 97 && L'\\377' == 255\nyes\n#endif\n"
                                  "#if L''\n#endif\n".encode())
    e = dict(env_without_lang(env), LC_ALL="C.UTF-8")
    r = subprocess.run([str(CPASS), "-Xa", "-P", "f.c"], cwd=str(workdir), env=e,
                       capture_output=True, text=True, timeout=60)
    assert (r.stdout, r.stderr, r.returncode) == ("yes\n", E("empty character constant", 4), 2)

"""cpass -E and -P: copied lines, line markers, trigraphs, comments, invalid tokens and the
messages of the line tokenizer, each at its file and line."""
import subprocess

import pytest

from cpass_util import CPASS, RELEASE, env_without_lang


@pytest.fixture
def pp(env, workdir):
    e = env_without_lang(env)

    def _pp(source, *opts, name="f.c", env_extra=None, binary=False):
        path = workdir / name
        path.write_bytes(source if isinstance(source, bytes) else source.encode())
        ee = dict(e, **(env_extra or {}))
        r = subprocess.run([str(CPASS), *opts, name], cwd=str(workdir), env=ee,
                           capture_output=True, timeout=60)
        out = r.stdout if binary else r.stdout.decode("latin-1")
        return out, r.stderr.decode("latin-1"), r.returncode

    return _pp


PLAIN = "int x;\n\n  char *s = \"a /* b */ c\";\t\nlong y; \n"


def test_plain_file_is_copied_after_its_marker(pp, workdir):
    assert pp(PLAIN, "-Xa", "-E") == ('# 1 "f.c"\n' + PLAIN, "", 0)
    assert not (workdir / "ir.out").exists()


def test_minus_p_writes_the_file_alone(pp):
    assert pp(PLAIN, "-Xa", "-P") == (PLAIN, "", 0)


@pytest.mark.parametrize("opts", [["-o", "out.i"], ["f.c", "out.i"]])
def test_output_named_by_o_or_second_operand(env, workdir, opts):
    (workdir / "f.c").write_text(PLAIN)
    args = opts if opts[0] == "-o" else []
    operands = ["f.c", "out.i"] if not args else ["f.c"]
    r = subprocess.run([str(CPASS), "-Xa", "-E", *args, *operands], cwd=str(workdir),
                       env=env_without_lang(env), capture_output=True, text=True, timeout=60)
    assert (r.stdout, r.stderr, r.returncode) == ("", "", 0)
    assert (workdir / "out.i").read_text() == '# 1 "f.c"\n' + PLAIN


def test_standard_input(env, workdir):
    r = subprocess.run([str(CPASS), "-Xa", "-E", "-"], input=PLAIN, cwd=str(workdir),
                       env=env_without_lang(env), capture_output=True, text=True, timeout=60)
    assert (r.stdout, r.stderr, r.returncode) == ('# 1 "<stdin>"\n' + PLAIN, "", 0)


def test_qy_appends_the_ident_line(pp):
    out, err, status = pp("int x;\n", "-Xa", "-P", "-Qy")
    assert (out, err, status) == (f'int x;\n#ident "cpass: {RELEASE}"\n', "", 0)


@pytest.mark.parametrize("source, opts, out", [
    # A backslash ends line 10: the joined line is written, line 12 gets a marker.
    ("\n" * 9 + "a = \\\nb;\nc\n", ["-E"], '# 1 "f.c"\n' + "\n" * 9 + "a = b;\n# 12\nc\n"),
    ("a\n\n\nb\n", ["-E"], '# 1 "f.c"\na\n\n\nb\n'),
    # The line after a directive line carries its number.
    ("a\n#pragma x\nb\n#\nc\n", ["-E"], '# 1 "f.c"\na\n#pragma\tx\n# 3\nb\n# 5\nc\n'),
    ("#ident \"v\"\nb\n", ["-E"], '# 1 "f.c"\n#ident\t"v"\nb\n'),
    ("a\n#foo\nb\n", ["-P"], "a\nb\n"),
    # Comments: one blank at the end of a line, verbatim with -C; line numbers stay right.
    ("x; /* c */\ny;\n", ["-E"], '# 1 "f.c"\nx;  \ny;\n'),
    ("x; /* c */\n", ["-E", "-C"], '# 1 "f.c"\nx; /* c */\n'),
    ("x /* a\nb */\ny\n", ["-E"], '# 1 "f.c"\nx  \n# 3\ny\n'),
    ("x /* a\nb */\ny\n", ["-E", "-C"], '# 1 "f.c"\nx /* a\nb */\n# 3\ny\n'),
    ("a /* c */ b\n", ["-P"], "a   b\n"),
    ("a /* c */ b\n", ["-P", "-C"], "a /* c */ b\n"),
    ("a // c\nb\n", ["-P"], "a // c\nb\n"),
    ("a // c\nb\n", ["-P", "-B"], "a  \nb\n"),
    ("a // c\n", ["-P", "-B", "-C"], "a // c\n"),
    ("#pragma p // c\n", ["-P", "-B"], "#pragma\tp \n"),
    ('s = "//x";\n', ["-P", "-B"], 's = "//x";\n'),
    # Trigraphs are replaced in every mode; ??= makes a directive line.
    ("??=pragma x\n??( ??) ??< ??> ??/\n??! ??- ??' ??=\n", ["-P"], "#pragma\tx\n[ ] { } | ~ ^ #\n"),
    ("a ??( ???= ?? ?\n", ["-P"], "a [ ?# ?? ?\n"),
    # Tokens that need processing: text before them as it is, then one blank between tokens.
    ("x = 1.2.3;\n", ["-P"], "x =  1.2.3 ;\n"),
    ("c = 'x;\n", ["-P"], "c =  'x;\n"),
    # A missing last newline is supplied.
    ("a\nb", ["-P"], "a\nb\n"),
])
@pytest.mark.parametrize("mode", ["-Xa", "-Xt", "-Xc", "-Xs"])
def test_output(pp, source, opts, out, mode):
    got, err, status = pp(source, mode, *opts)
    assert got == out
    assert status == (2 if "#foo" in source or "1.2.3" in source or "'x" in source else 0)


@pytest.mark.parametrize("source, opts, err, status", [
    ("a\nb ??= ??(\n", ["-Xt", "-transition"],
     '"f.c", line 2: warning: trigraph sequence replaced\n' * 2, 0),
    ("a \\\n??( ??/\n??)\n", ["-Xs", "-transition"],
     '"f.c", line 2: warning: trigraph sequence replaced\n' * 2
     + '"f.c", line 3: warning: trigraph sequence replaced\n', 0),
    ("??(\n", ["-Xa", "-transition"], "", 0),
    ("??(\n", ["-Xc", "-transition"], "", 0),
    ("??(\n", ["-Xt"], "", 0),
    ("a\n/* open\nb\n", ["-Xa"], '"f.c", line 3: warning: EOF in comment\n', 0),
    ("a\n/* x /* y */\n", ["-Xa", "-v"], '"f.c", line 2: warning:  /* encountered inside a comment\n', 0),
    ("/* x /*/\n", ["-Xa", "-v"], "", 0),
    ("/* x /* y */\n", ["-Xa"], "", 0),
    ("a\nb", ["-Xa"], '"f.c", line 2: warning: newline not last character in file\n', 0),
    ("a\nb", ["-Xa", "-w"], "", 0),
    ("a\nb", ["-Xa", "-erroff=E_NEWLINE_NOT_LAST"], "", 0),
    ("a\nb", ["-Xa", "-errtags"],
     '"f.c", line 2: warning: newline not last character in file (E_NEWLINE_NOT_LAST)\n', 0),
    (b"a\nb\0c\n", ["-Xa"], '"f.c", line 2: null character in input\n', 2),
    ("a\n#\fpragma x\n", ["-Xa"], '"f.c", line 2: warning: invalid white space character in directive\n', 0),
    ("a\n#pragma\tx \\\n\vy\n", ["-Xa"],
     '"f.c", line 3: warning: invalid white space character in directive\n', 0),
    ("a\n\f\n", ["-Xa"], "", 0),
    ("x = 1.2.3 + 123abc;\ny = 0x;\n", ["-Xa"],
     '"f.c", line 1: invalid input token: 1.2.3\n"f.c", line 1: invalid input token: 123abc\n'
     '"f.c", line 2: invalid input token: 0x\n', 2),
    ("a\n\\\nc = 'x\n", ["-Xa"], '"f.c", line 3: invalid input token: \'x\n', 2),
    (b"s = \"%d\x01\xe9\n", ["-Xa"], '"f.c", line 1: invalid input token: "%d^AM-i\n', 2),
    ("x = 08;\n", ["-Xa"], '"f.c", line 1: invalid input token: 08\n', 2),
    ("x = 08;\n", ["-Xt"], "", 0),
    ("x = 1LL;\n", ["-Xc"], '"f.c", line 1: invalid input token: 1LL\n', 2),
])
def test_tokenizer_messages(pp, source, opts, err, status):
    out, got, st = pp(source, "-E", *opts)
    assert (got, st) == (err, status)


def test_null_character_becomes_a_blank(pp):
    assert pp(b"a\0b\n", "-Xa", "-P")[0] == "a b\n"


def test_invalid_tokens_are_still_written(pp):
    out, err, status = pp(b"s = \"%d\x01\n", "-Xa", "-P", binary=True)
    assert out == b's =  "%d\x01\n'


@pytest.mark.parametrize("source, err", [
    (b"/* \xff */ x\n", '"f.c", line 1: warning: invalid multibyte character\n'),
    ("/* \u00e9 */ x\n", ""),
])
def test_multibyte_comments(pp, source, err):
    out, got, status = pp(source, "-Xa", "-P", "-csi", "-v", env_extra={"LC_ALL": "C.UTF-8"})
    assert (got, status) == (err, 0)


def test_preprocessed_output_to_a_full_device(env, workdir):
    (workdir / "f.c").write_text(PLAIN)
    with open("/dev/full", "w") as full:
        r = subprocess.run([str(CPASS), "-Xa", "-E", "f.c"], cwd=str(workdir), stdout=full,
                           stderr=subprocess.PIPE, env=env_without_lang(env), text=True, timeout=60)
    assert (r.stderr, r.returncode) == ('"f.c", line 4: stdout I/O error\n', 2)


def test_full_device_named_by_o(env, workdir):
    (workdir / "f.c").write_text(PLAIN)
    r = subprocess.run([str(CPASS), "-Xa", "-E", "-o", "/dev/full", "f.c"], cwd=str(workdir),
                       capture_output=True, env=env_without_lang(env), text=True, timeout=60)
    assert r.stderr == '"f.c", line 4: stdout I/O error\n"f.c", cannot close output file\n'
    assert r.returncode == 2


def test_large_file_is_copied_whole(pp):
    source = "".join(f"int v{i} = {i}; /* c{i} */\n" for i in range(30000))
    out, err, status = pp(source, "-Xa", "-P", "-C")
    assert (out == source, err, status) == (True, "", 0)


def test_long_lines_and_comments_grow_the_buffer(pp):
    long_line = "x = " + " + ".join(f"a{i}" for i in range(40000)) + ";\n"
    long_comment = "/*" + "c\n" * 50000 + "*/ y\n"
    source = "a\n" + long_line + long_comment + "z 1.2.3\n"
    out, err, status = pp(source, "-Xa", "-E")
    assert out == '# 1 "f.c"\na\n' + long_line + "  y\n# 50004\nz  1.2.3\n"
    assert (err, status) == ('"f.c", line 50004: invalid input token: 1.2.3\n', 2)


@pytest.mark.parametrize("source, status", [("a\nb", 2), ("a\nb\n", 0)])
def test_diagnostics_to_a_full_device(env, workdir, source, status):
    # Only a write that failed sets the error indicator: the warning's does.
    (workdir / "f.c").write_text(source)
    with open("/dev/full", "w") as full:
        r = subprocess.run([str(CPASS), "-Xa", "-E", "f.c"], cwd=str(workdir), stderr=full,
                           stdout=subprocess.PIPE, env=env_without_lang(env), text=True, timeout=60)
    assert (r.stdout, r.returncode) == ('# 1 "f.c"\na\nb\n', status)

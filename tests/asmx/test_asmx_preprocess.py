"""Line markers, the C preprocessor (GNU cpp through the staged wrapper, or a fake one), m4,
temporary files and signals."""
import os
import pathlib
import signal
import subprocess
import time

import pytest

from asmx_util import ASMX, assemble, diag, fake_cpp, header, tmpdir_env


@pytest.fixture
def tmp_env(tmp_path):
    return tmpdir_env(tmp_path / "tmp")


def tmp_files(env):
    return sorted(os.listdir(env["TMPDIR"]))


def with_fake(tmp_env, cpp):
    return dict(tmp_env, FORGEBAY_TEST_ASMX_CPP=str(cpp))


@pytest.mark.parametrize("marker, file, line", [
    ('# 12 "inc.s" 1\n', "inc.s", 12),
    ('# 12 "inc.s"\n', "inc.s", 12),
    ('# 5 "b.s" 2\n', "b.s", 5),
    ('# 7 "c.s" 1 3 4\n', "c.s", 7),
])
def test_preprocessor_markers_set_file_and_line(run, workdir, tmp_env, marker, file, line):
    cpp = fake_cpp(workdir, marker + "MOVL\n")
    r = assemble(run, workdir, "ignored\n", "-P", env_extra=with_fake(tmp_env, cpp))
    assert r.stderr.startswith(header() + diag("Illegal mnemonic", file, line))
    assert tmp_files(tmp_env) == []


@pytest.mark.parametrize("marker", ['#12 "inc.s"\n', '# 12 inc.s\n', '# x "inc.s"\n', '# 12 "inc.s"3\n'])
def test_other_marker_shapes_warn(run, workdir, tmp_env, marker):
    cpp = fake_cpp(workdir, "\n" + marker + "MOVL\n")
    r = assemble(run, workdir, "ignored\n", "-P", env_extra=with_fake(tmp_env, cpp))
    temp = r.stderr.split('"')[1]
    assert r.stderr.startswith(header() + diag("Error in the # lineno from preprocessor", temp, 2, warning=True)
                               + diag("Illegal mnemonic", temp, 3))


def test_preprocessor_gets_the_options_and_the_input(run, workdir, tmp_env):
    cpp = fake_cpp(workdir, ".long 1\n")
    r = assemble(run, workdir, ".long 1\n", "-P", "-DX=1", "-I", "inc", "-Uy", env_extra=with_fake(tmp_env, cpp))
    assert (r.stderr, r.returncode) == ("", 0)
    assert (workdir / "args.txt").read_text().split("\n") == ["-DX=1", "-Iinc", "-Uy", "t.s"]


@pytest.mark.parametrize("status, kill, message", [
    (1, False, "Assembly inhibited\n"),
    (0, True, None),
])
def test_failing_preprocessor_inhibits_assembly(run, workdir, tmp_env, status, kill, message):
    cpp = fake_cpp(workdir, ".long 1\n", status=status, kill=kill)
    r = assemble(run, workdir, ".long 1\n", "-P", env_extra=with_fake(tmp_env, cpp))
    if message is None:
        message = f"status {signal.SIGTERM:o}\nFatal error in {cpp}\n"
    assert (r.stderr, r.returncode) == (message, 100)
    assert tmp_files(tmp_env) == []


def test_missing_preprocessor(run, workdir, tmp_env):
    r = assemble(run, workdir, ".long 1\n", "-P", env_extra=with_fake(tmp_env, workdir / "nosuch"))
    assert (r.stderr, r.returncode) == (f"Can't find {workdir / 'nosuch'}\nAssembly inhibited\n", 100)
    assert tmp_files(tmp_env) == []


@pytest.mark.parametrize("source, file, line", [
    ('# 20 "o.s"\nMOVL\n', "o.s", 20),
    ('#line 7 "q.s"\nMOVL\n', "q.s", 7),
    ("#line 7 \nMOVL\n", "t.s", 7),
    ('#  line  9 "p.s"\nMOVL\n', "p.s", 9),
    ("# 20\nMOVL\n", "t.s", 2),
    ("#define N 4\nMOVL\n", "t.s", 2),
])
def test_markers_without_preprocessor(run, workdir, source, file, line):
    r = assemble(run, workdir, source)
    assert r.stderr.startswith(header() + diag("Illegal mnemonic", file, line))


def test_i_ignores_markers(run, workdir):
    r = assemble(run, workdir, '# 20 "o.s"\nMOVL\n', "-i")
    assert r.stderr.startswith(header() + diag("Illegal mnemonic", "t.s", 2))


def test_gnu_cpp_expands_definitions(run, workdir, tmp_env):
    source = "#define N 4\n.align N\n"
    r = assemble(run, workdir, source, env_extra=tmp_env)
    assert diag(".align argument not absolute", line=2) in r.stderr
    r = assemble(run, workdir, source, "-P", env_extra=tmp_env)
    assert (r.stderr, r.returncode) == ("", 0)
    assert tmp_files(tmp_env) == []


def test_gnu_cpp_two_inputs_and_a_definition(run, workdir, tmp_env):
    (workdir / "a.s").write_text(".align M\n")
    (workdir / "b.s").write_text("\n#if 1\n.align M\nMOVL\n#endif\n")
    r = run([ASMX, "-P", "-DM=3", "a.s", "b.s"], env_extra=tmp_env)
    assert r.stderr == (header() + diag("invalid .align argument", "a.s", 1) + diag("invalid .align argument", "b.s", 3)
                        + diag("Illegal mnemonic", "b.s", 4) + diag("syntax error", "b.s", 4))
    assert r.returncode == 127
    assert tmp_files(tmp_env) == []


@pytest.fixture
def m4_defs(workdir):
    d = workdir / "m4lib"
    d.mkdir()
    (d / "cm4defs").write_text("define(`ALIGN4', `.align 4')dnl\n")
    return d


def test_m4_reads_definitions_and_inputs(run, workdir, tmp_env, m4_defs):
    (workdir / "a.s").write_text("ALIGN4\n")
    (workdir / "b.s").write_text("ALIGN4\nNOTDEFINED\n")
    r = run([ASMX, "-m", "-Ym,/usr/bin", f"-Yd,{m4_defs}", "a.s", "b.s"], env_extra=tmp_env)
    temp = r.stderr.split('"')[1]
    assert r.stderr == header() + diag("Illegal mnemonic", temp, 3) + diag("syntax error", temp, 3)
    assert pathlib.Path(temp).parent == pathlib.Path(tmp_env["TMPDIR"])
    assert tmp_files(tmp_env) == []
    r = run([ASMX, "-m", "-Ym,/usr/bin", f"-Yd,{m4_defs}", "a.s"], env_extra=tmp_env)
    assert (r.stderr, r.returncode) == ("", 0)


@pytest.mark.parametrize("source, opts, message", [
    ("m4exit(1)\n", ["-Ym,/usr/bin"], "Assembly inhibited\n"),
    (".long 1\n", ["-Ym,/nonexistent"], "Can't find /nonexistent/m4\nAssembly inhibited\n"),
])
def test_m4_failure_inhibits_assembly(run, workdir, tmp_env, m4_defs, source, opts, message):
    r = assemble(run, workdir, source, "-m", *opts, f"-Yd,{m4_defs}", env_extra=tmp_env)
    assert (r.stderr, r.returncode) == (message, 100)
    assert tmp_files(tmp_env) == []


def test_m4_twice_is_off(run, workdir, tmp_env):
    r = assemble(run, workdir, "ALIGN4\n", "-m", "-m", "-Ym,/nonexistent", env_extra=tmp_env)
    assert r.stderr.startswith(header() + diag("Illegal mnemonic"))


def sig_mask(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for text in f:
            if text.startswith(field + ":"):
                return int(text.split()[1], 16)
    return 0


def start_reading_stdin(env, workdir, tmp_env, preexec_fn=None):
    """asmx -P a.s - , waiting on its open standard input once a.s is preprocessed."""
    (workdir / "a.s").write_text("#define N 4\n.align N\n")
    e = dict(env, **tmp_env)
    p = subprocess.Popen([str(ASMX), "-P", "a.s", "-"], cwd=str(workdir), env=e, stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, preexec_fn=preexec_fn)
    end = time.monotonic() + 20
    while time.monotonic() < end:
        assert p.poll() is None, p.communicate()
        children = pathlib.Path(f"/proc/{p.pid}/task/{p.pid}/children").read_text().split()
        if tmp_files(tmp_env) and not children and sig_mask(p.pid, "SigCgt") & (1 << (signal.SIGTERM - 1)):
            return p
        time.sleep(0.01)
    p.kill()
    pytest.fail("asmx did not come to read its standard input")


@pytest.mark.parametrize("sig", [signal.SIGHUP, signal.SIGINT, signal.SIGTERM])
def test_signal_removes_temporaries(env, workdir, tmp_env, sig):
    p = start_reading_stdin(env, workdir, tmp_env)
    try:
        p.send_signal(sig)
        p.communicate(timeout=20)
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
    assert p.returncode == 127
    assert tmp_files(tmp_env) == []


def test_signal_ignored_at_start_stays_ignored(env, workdir, tmp_env):
    p = start_reading_stdin(env, workdir, tmp_env,
                            preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_IGN))
    try:
        assert sig_mask(p.pid, "SigIgn") & (1 << (signal.SIGINT - 1))
        assert not sig_mask(p.pid, "SigCgt") & (1 << (signal.SIGINT - 1))
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(input=b".long 1\n", timeout=20)
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
    assert (err, p.returncode) == (b"", 0)
    assert tmp_files(tmp_env) == []

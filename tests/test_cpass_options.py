"""cpass options: messages on standard error, exit statuses, the IR file and -fw."""
import os
import shutil
import subprocess

import pytest

from cpass_util import CPASS, CPASS_REAL, RELEASE, data_text, env_without_lang

# The preprocessor's own check of -X ends the run.
X_SINGLE = "command line: fatal: -X flag must have a single argument\n"
OPT_O = "warning: unrecognized -O option value, optimization level 2 assumed\n"


@pytest.fixture
def unit(workdir):
    (workdir / "t.c").write_text("int x;\n")
    return workdir / "t.c"


@pytest.fixture
def cpass(env, unit):
    e = env_without_lang(env)

    def _cpass(*args, **kw):
        return subprocess.run([str(CPASS), *map(str, args)], cwd=str(unit.parent), env=e,
                              capture_output=True, text=True, timeout=60, **kw)

    return _cpass


def test_version_line_and_ir_file(cpass, workdir):
    r = cpass("-V", "-Xa", "t.c")
    assert (r.stderr, r.returncode) == (f"cpass: {RELEASE}\n", 0)
    assert data_text(r.stdout).startswith('\t.file\t"t.c"\n')  # the unit's data
    assert (workdir / "ir.out").is_file()


def test_ir_file_named_by_r(cpass, workdir):
    r = cpass("-Xa", "-r", "my.ir", "t.c")
    assert (r.stderr, r.returncode) == ("", 0)
    assert (workdir / "my.ir").is_file()
    assert not (workdir / "ir.out").exists()


@pytest.mark.parametrize("opts", [["-xe"], ["-xP"], ["-E"], ["-P"]])
def test_no_ir_file_left(cpass, workdir, opts):
    r = cpass("-Xa", *opts, "t.c")
    assert (r.stderr, r.returncode) == ("", 0)
    assert not (workdir / "ir.out").exists()


@pytest.mark.parametrize("opts, stderr, status", [
    (["-O9"], OPT_O, 0),
    (["-Oz"], OPT_O, 0),
    (["-O3"], "", 0),
    (["-Qz"], "bad -Q\n", 2),
    (["-Qy"], "", 0),
    (["-afoo"], "bad -a option\n", 2),
    (["-nfoo"], "bad -n option\n", 2),
    (["-noglobal"], "", 0),
    (["-sfoo"], "bad -s option\n", 2),
    (["-strconst"], "", 0),
    (["-efoo"], "bad -e option\n", 2),
    (["-erroff"], "bad -e option\n", 2),
    (["-erron"], "bad -e option\n", 2),
    (["-el"], "bad -e option\n", 2),
    (["-dgq"], "warning: -dq?\n", 0),
    (["-dgs"], "", 0),
    (["-Lq"], "warning: loop code type q?\n", 0),
    (["-Lb,x"], "warning: loop type x?\n", 0),
    (["-Lb,f"], "", 0),
    (["-xq"], "warning: Unknown flag: -xq ?\n", 0),
    (["-xmaxopt=7"], "warning: bad -maxopt\n", 0),
    (["-xmaxopt=off"], "", 0),
    (["-Xq"], "unknown language version 'q'\n" + X_SINGLE, 2),
    (["-Xsa"], 'language version "sa"?\n' + X_SINGLE, 2),
    (["-Qz", "-V"], f"bad -Q\ncpass: {RELEASE}\n", 2),
    (["-Qz", "-afoo", "-O9"], "bad -Q\nbad -a option\n" + OPT_O, 2),
    (["-N", "x", "-p", "-c", "x", "-i", "-", "-2k", "-1Im", "-ttx", "-F", "-b", "-v"], "", 0),
])
def test_option_messages(cpass, opts, stderr, status):
    r = cpass(*opts, "t.c")
    assert (r.stderr, r.returncode) == (stderr, status)


@pytest.mark.parametrize("opts, stderr, status", [
    (["-w", "-O9"], "", 0),
    (["-w", "-Qz"], "bad -Q\n", 2),
    (["-w", "-erron=%warn", "-O9"], OPT_O, 0),
    (["-erroff=E_BAD_O_OPT", "-O9"], "", 0),
    (["-erroff=%all", "-O9"], "", 0),
    (["-erroff=%all,no%E_BAD_O_OPT", "-O9"], OPT_O, 0),
    (["-erroff=%warn", "-O9", "-Xq"], "unknown language version 'q'\n" + X_SINGLE, 2),
    (["-erroff=E_BAD_SMALL_D_OPT E_BAD_O_OPT", "-O9", "-dq"], "", 0),
    (["-erroff=BOGUS"], "warning: bad message tag: BOGUS\n", 0),
    (["-erroff=E_UNRECOGNIZED_PRAGMA_IGNORED,E_ASM_DISABLES_OPTIMIZATION"], "", 0),
    (["-erroff=BOGUS,E_BAD_O_OPT", "-O9"], "warning: bad message tag: BOGUS\n", 0),
    (["-errtags", "-O9"], OPT_O[:-1] + " (E_BAD_O_OPT)\n", 0),
    (["-O9", "-errtags"], OPT_O, 0),
    (["-errtags", "-Qz"], "bad -Q\n", 2),
    (["-errtags", "-erroff=BOGUS"], "warning: bad message tag: BOGUS (E_BAD_MESSAGE_TAG)\n", 0),
])
def test_message_switches(cpass, opts, stderr, status):
    r = cpass(*opts, "t.c")
    assert (r.stderr, r.returncode) == (stderr, status)


def test_operands_between_options(cpass, workdir):
    r = cpass("-Xa", "t.c", "-r", "late.ir", "-O9")
    assert (r.stderr, r.returncode) == (OPT_O, 0)
    assert (workdir / "late.ir").is_file()


def y_args(n):
    return [a for i in range(n) for a in ("-y", f"arg{i}")]


def test_twenty_back_end_arguments_are_fine(cpass):
    r = cpass(*y_args(20), "t.c")
    assert (r.stderr, r.returncode) == ("", 0)


def test_21st_back_end_argument_overflows(cpass):
    r = cpass(*y_args(21), "t.c")
    assert (r.stderr, r.returncode) == ("internal compiler error: yargv[] overflowed\n", 10)


def test_overflow_after_an_error_cannot_recover(cpass):
    r = cpass("-Qz", *y_args(21), "t.c")
    assert (r.stderr, r.returncode) == ("bad -Q\ncannot recover from previous errors\n", 10)


def test_fatal_error_removes_no_ir_file_but_keeps_status(cpass, workdir):
    r = cpass("-r", str(workdir / "no" / "such" / "x"), "t.c")
    assert r.returncode == 10
    assert r.stderr == f'"t.c", internal compiler error: cannot open {workdir}/no/such/x\n'


@pytest.fixture
def own_copy(tmp_path, unit):
    """A copy of cpass in a directory of its own, with a cpassegr beside it."""
    d = tmp_path / "own"
    d.mkdir()
    shutil.copy2(CPASS_REAL, d / "cpass")
    egr = d / "cpassegr"
    egr.write_text('#!/bin/sh\necho "$0" "$@"\nexit 7\n')
    egr.chmod(0o755)
    return d


@pytest.mark.parametrize("argv0", ["own", "bare"])
def test_fw_runs_the_sibling(own_copy, unit, env, argv0):
    prog = own_copy / "cpass"
    args = [str(prog) if argv0 == "own" else "cpass", "-fw", "-O9", "t.c"]
    r = subprocess.run(args, executable=str(prog), cwd=str(unit.parent), env=env_without_lang(env),
                       capture_output=True, text=True, timeout=60)
    assert (r.stdout, r.returncode) == (f"{own_copy}/cpassegr -fw -O9 t.c\n", 7)
    assert not (unit.parent / "ir.out").exists()


def test_fw_without_sibling_compiles_here(own_copy, unit, env):
    (own_copy / "cpassegr").unlink()
    r = subprocess.run([str(own_copy / "cpass"), "-fw", "t.c"], cwd=str(unit.parent),
                       env=env_without_lang(env), capture_output=True, text=True, timeout=60)
    assert (r.stderr, r.returncode) == ("", 0)
    assert (unit.parent / "ir.out").is_file()


def test_output_close_failure_is_error_24(cpass, workdir):
    r = cpass("-E", "-o", "/dev/full", "t.c")
    assert r.returncode == 2
    assert r.stderr.endswith("cannot close output file\n")


def test_ident_line_ends_preprocessed_output(cpass):
    r = cpass("-Xa", "-E", "-Qy", "t.c")
    assert r.returncode == 0
    assert r.stdout.endswith(f'#ident "cpass: {RELEASE}"\n')


def test_lost_working_directory_is_fatal_44(env, unit, tmp_path):
    gone = tmp_path / "gone"
    gone.mkdir()

    def enter_and_remove():
        os.chdir(gone)
        os.rmdir(gone)

    r = subprocess.run([str(CPASS), str(unit)], env=env_without_lang(env), capture_output=True,
                       text=True, timeout=60, preexec_fn=enter_and_remove)
    assert (r.stderr, r.returncode) == (f'"{unit}", internal compiler error: Unable to find current directory\n', 10)

"""quarn's front door: its options, the entry-point traces and the output plan."""
import pathlib
import re

import pytest

from conftest import preload_shim, preloaded
from quarn_util import RECORDING, assembler, quarn


@pytest.mark.parametrize("yargs,line", [
    (["-asmx", "./as32", "-zz"], "Bad arg to yInit(): -zz"),
    (["-asmx", "./as32", "zz"], "Bad arg to yInit(): zz"),
    (["-S", "-asmx"], "No -asmx arg to Quarn"),
    (["-asmx", "./as32", "-xi", "12a"], "Mal-formed integer: 12a"),
    (["-asmx", "./as32", "-xf", "0x"], "Mal-formed integer: 0x"),
    (["-asmx", "./as32", "-xi"], "Bad arg to yInit(): -xi"),
    (["-asmx", "./as32", "-o"], "Bad arg to yInit(): -o"),
    (["-asmx", "./as32", "-fsr=1g"], "Bad hex digit in -fsr=1g"),
    (["-asmx", "./as32", "-fsr=1f", "-fns"], "-fns illegal in the presence of -fsr"),
    (["-asmx", "./as32", "-fsr=1f", "-ftrap=common"], "-ftrap illegal in the presence of -fsr"),
    (["-asmx", "./as32", "-fsr=1f", "-fround=tozero"], "-fround illegal in the presence of -fsr"),
    (["-asmx", "./as32", "-fns", "-fsr=1"], "-fsr illegal in the presence of -fround, -ftrap, or -fns"),
    (["-asmx", "./as32", "-t", "a.d", "-xanew", "b"], "Bad arg to yInit(): -xanew"),
    (["-asmx", "./as32", "-xanew", "b", "-t", "a.d"], "Bad arg to yInit(): -t"),
    (["-asmx", "./as32", "-O2x"], "Bad arg to yInit(): -O2x"),
])
def test_option_errors(tmp_path, yargs, line):
    r = quarn(tmp_path, "int x;\n", *yargs)
    assert r.returncode == 1
    assert r.stderr.splitlines()[-1] == line


def test_word_outside_the_lists_is_an_assertion(tmp_path):
    r = quarn(tmp_path, "int x;\n", "-asmx", "./as32", "-ftrap=sometimes")
    assert r.returncode == 1
    assert re.fullmatch(r"Assertion failed at line \d+ of .*options\.cpp\n", r.stderr)


def test_option_error_before_yinit(tmp_path):
    r = quarn(tmp_path, "int d = 5;\n", "-asmx", "./as32", args=("-Xa", "-Qz"))
    assert r.returncode == 2
    assert len(r.stderr.splitlines()) == 1 and "bad -Q" in r.stderr


def test_verbose_traces(tmp_path):
    r = quarn(tmp_path, "int f(void) { return 1; }\nint g(void) { return 2; }\n", "-asmx", "./as32", "-v")
    assert r.returncode == 0, r.stderr
    lines = r.stderr.splitlines()
    assert lines[:6] == ["yInit(3, {-asmx, ./as32, -v})", "Exited yInit()", "Entered yIR() for f",
                         "Exited yIR() for f", "Entered yIR() for g", "Exited yIR() for g"]
    assert lines[6] == "Entered yShutDown()"
    assert re.fullmatch(r"Quarn consumed \d+\.\d\d\+\d+\.\d\d = \d+\.\d\d CPU seconds", lines[-1])


def temporaries(directory):
    return sorted(p.name for p in directory.iterdir() if p.name.startswith("quarn"))


@pytest.mark.parametrize("where", ["td", "TMPDIR"])
def test_assembler_run_through_a_temporary(tmp_path, where):
    assembler(tmp_path)
    d = tmp_path / "tmp"
    d.mkdir()
    extra = ["-td", str(d)] if where == "td" else []
    env = {"TMPDIR": str(d)} if where == "TMPDIR" else None
    r = quarn(tmp_path, "int x;\n", "-asmx", "./as32", "-a", "-o", "t.o", "-verbose", *extra, env_extra=env)
    assert r.returncode == 0, r.stderr
    m = re.fullmatch(r"\./as32 -o t\.o -Qy (\S+/quarn\w{6}) \nrm (\S+)\n", r.stderr)
    assert m and m.group(1) == m.group(2) and m.group(1).startswith(str(d) + "/")
    assert temporaries(d) == []
    assert (tmp_path / "t.o").read_bytes()[:4] == b"\x7fELF"


def test_kept_temporary(tmp_path):
    assembler(tmp_path)
    r = quarn(tmp_path, "int x;\n", "-asmx", "./as32", "-a", "-o", "t.o", "-k", "-td", str(tmp_path))
    assert r.returncode == 0, r.stderr
    assert len(temporaries(tmp_path)) == 1


def test_arch_and_stabs_follow_the_path(tmp_path):
    assembler(tmp_path, RECORDING)
    r = quarn(tmp_path, "int x;\n", "-asmx", "./as32", "-a", "-o", "t.o", "-s", "-xarch=486", "-S", "t.s")
    assert r.returncode == 0, r.stderr
    assert (tmp_path / "as.args").read_text().split() == ["-xarch=486", "-s", "-o", "t.o", "-Qy", "t.s"]
    assert (tmp_path / "t.s").exists()


def test_without_outputs_nothing_is_written(tmp_path):
    before = set(p.name for p in tmp_path.iterdir())
    r = quarn(tmp_path, "int x;\n", "-asmx", "./as32", "-a")
    assert r.returncode == 0, r.stderr
    assert set(p.name for p in tmp_path.iterdir()) - before == {"t.c"}


def test_object_without_assembler_is_written_directly(tmp_path):
    r = quarn(tmp_path, "int x;\n", "-asmx", "./nosuch", "-o", "t.o")
    assert r.returncode == 0, r.stderr
    assert (tmp_path / "t.o").exists()


@pytest.mark.parametrize("blkcovdir", ["cov", "cov/"])
def test_coverage_file_under_blkcovdir(tmp_path, blkcovdir):
    (tmp_path / "cov").mkdir()
    r = quarn(tmp_path, "int x;\n", "-asmx", "./as32", "-t", "dir/a.d",
              env_extra={"BLKCOVDIR": str(tmp_path / blkcovdir)})
    assert r.returncode == 0, r.stderr
    assert (tmp_path / "cov" / "a.d").exists()


def test_failing_assembler(tmp_path):
    assembler(tmp_path, "#!/bin/sh\nexit 3\n")
    r = quarn(tmp_path, "int x;\n", "-asmx", "./as32", "-a", "-o", "t.o", "-td", str(tmp_path))
    assert r.returncode == 1
    assert r.stderr == "Failure in ./as32, status = 0x300\nFatal Error exec'ing ./as32\n"
    assert temporaries(tmp_path) == []


def test_assembler_that_cannot_be_run(tmp_path):
    r = quarn(tmp_path, "int x;\n", "-asmx", "./nosuch", "-a", "-o", "t.o", "-S", "t.s")
    assert r.returncode == 1
    assert r.stderr == ("Exec of ./nosuch failed\nFailure in ./nosuch, status = 0x7f00\n"
                        "Fatal Error exec'ing ./nosuch\n")
    assert not (tmp_path / "t.s").exists()


PROCESS_FAIL = pathlib.Path(__file__).parent / "shims" / "process_fail.c"


@pytest.fixture(scope="module")
def process_fail(tmp_path_factory):
    """A preloaded library that makes fork or waitpid fail (FAIL_CALL)."""
    return preload_shim(tmp_path_factory, PROCESS_FAIL)


@pytest.mark.parametrize("call, report", [
    ("fork", r"Front end: Resource temporarily unavailable\nFork for exec of \./as32 failed\n"),
    ("waitpid", r"Front end: No child processes\nWait on \./as32 \(pid \d+\) returned -1, errno = 10\n"),
])
def test_assembler_run_that_the_system_refuses(tmp_path, process_fail, call, report):
    assembler(tmp_path, "#!/bin/sh\nexit 0\n")  # unwaited for: it must not read the temporary
    env = preloaded(process_fail, FAIL_CALL=call)
    r = quarn(tmp_path, "int x;\n", "-asmx", "./as32", "-a", "-o", "t.o", "-td", str(tmp_path), env_extra=env)
    assert r.returncode == 1
    assert re.fullmatch(report + "Fatal Error exec'ing \\./as32\n", r.stderr), r.stderr
    assert temporaries(tmp_path) == []


@pytest.mark.parametrize("sig", ["HUP", "TERM"])
def test_signal_removes_the_temporary(tmp_path, sig):
    assembler(tmp_path, "#!/bin/sh\nkill -%s $PPID\nsleep 1\n" % sig)
    r = quarn(tmp_path, "int x;\n", "-asmx", "./as32", "-a", "-o", "t.o", "-td", str(tmp_path))
    assert r.returncode != 0
    assert temporaries(tmp_path) == []


def test_side_door_trace(tmp_path):
    r = quarn(tmp_path, "int d = 5;\n", "-asmx", "./as32", "-di", args=("-Xa", "-o", "side.s"))
    assert r.returncode == 0, r.stderr
    text = (tmp_path / "side.s").read_text().splitlines()
    trace = r.stderr.split("\n==========\nSide-door file side.s\n\n", 1)[1]
    assert trace.split("==========\n\n")[0].splitlines() == text


def test_section_trace(tmp_path):
    r = quarn(tmp_path, "int d = 5;\nint x;\n", "-asmx", "./as32", "-dtr")
    assert r.returncode == 0, r.stderr
    traces = [l for l in r.stderr.splitlines() if l.startswith("Current Section is ")]
    # Records before the first data (the index stabs among them) leave the section unknown.
    first_data = traces.index("Current Section is SecData")
    assert first_data >= 2 and set(traces[:first_data]) == {"Current Section is SecUnknown"}

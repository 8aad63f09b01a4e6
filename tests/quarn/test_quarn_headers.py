"""Programs that include the C library's headers, which take stddef.h, stdarg.h, varargs.h,
float.h and limits.h from the compiler's own include directory: the front end accepts them, and
the programs cpass compiles print what their gcc builds print."""
import subprocess
from pathlib import Path

import pytest

from conftest import STAGE
from cpass_util import CPASS
from quarn_util import assembler, has_routine_text, i386rt_archive, quarn

HEADERS = Path(__file__).parent / "headers"
PROGRAMS = sorted(p.stem for p in HEADERS.glob("*.c"))
# gcc has no <varargs.h>: that program's expected output is written by hand.
NOT_FOR_GCC = {"varargs"}
OWN_INCLUDE = STAGE / "forgebay" / "include"


def diagnostics(stderr):
    """The compiler's messages about the source ("file", line N: ...), warnings left out."""
    return [line for line in stderr.splitlines()
            if line.startswith('"') and '", line ' in line and ": warning: " not in line]


@pytest.mark.parametrize("name", sorted(set(PROGRAMS) - NOT_FOR_GCC))
def test_gcc_build_prints_the_expected_text(tmp_path, name):
    program = tmp_path / name
    subprocess.run(["gcc", "-m32", "-O0", "-w", str(HEADERS / f"{name}.c"), "-o", str(program)],
                   check=True)
    run = subprocess.run([str(program)], stdout=subprocess.PIPE, text=True, check=True)
    assert run.stdout == (HEADERS / f"{name}.out").read_text()


def test_own_headers_give_the_values_of_gccs(tmp_path):
    """limits.h, float.h and stddef.h against gcc's own: the same sizes, limits and offsets."""
    program = tmp_path / "limits"
    subprocess.run(["gcc", "-m32", "-O0", "-w", "-nostdinc", f"-I{OWN_INCLUDE}", "-I/usr/include",
                    str(HEADERS / "limits.c"), "-o", str(program)], check=True)
    run = subprocess.run([str(program)], stdout=subprocess.PIPE, text=True, check=True)
    assert run.stdout == (HEADERS / "limits.out").read_text()


@pytest.mark.parametrize("name", PROGRAMS)
def test_front_end_accepts_the_headers(tmp_path, name):
    assembler(tmp_path)
    r = quarn(tmp_path, (HEADERS / f"{name}.c").read_text(), "-asmx", "./as32", "-dtr")
    assert r.returncode == 0, r.stderr
    assert diagnostics(r.stderr) == []
    assert "\nmain:\n" in r.stderr


@pytest.mark.parametrize("extra, found", [
    ((), OWN_INCLUDE / "stddef.h"),
    (("-Imine",), Path("mine") / "stddef.h"),
])
def test_own_directory_comes_after_i_before_the_standard_one(tmp_path, extra, found):
    (tmp_path / "mine").mkdir()
    (tmp_path / "mine" / "stddef.h").write_text("typedef unsigned size_t;\n")
    (tmp_path / "t.c").write_text("#include <stddef.h>\n#include <stdio.h>\n")
    r = subprocess.run([str(CPASS), "-Xa", "-H", "-P", *extra, "t.c"], cwd=tmp_path,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    assert r.returncode == 0, r.stderr
    included = [line for line in r.stderr.splitlines() if not line.startswith(('"', "\t"))]
    assert included == [str(found), "/usr/include/stdio.h"]


def test_own_math_h_takes_the_standard_one(tmp_path):
    """The own math.h stands in front of the C library's, which it includes with #include_next."""
    (tmp_path / "t.c").write_text("#include <math.h>\n#include <math.h>\n")
    r = subprocess.run([str(CPASS), "-Xa", "-H", "-P", "t.c"], cwd=tmp_path,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    assert r.returncode == 0, r.stderr
    listing = [line for line in r.stderr.splitlines() if not line.startswith('"')]
    assert listing[:2] == [str(OWN_INCLUDE / "math.h"), "\t/usr/include/math.h"]
    assert listing.count(str(OWN_INCLUDE / "math.h")) == 2


@pytest.mark.parametrize("name", PROGRAMS)
def test_compiled_program_prints_the_gcc_builds_text(tmp_path, name):
    assembler(tmp_path)
    r = quarn(tmp_path, (HEADERS / f"{name}.c").read_text(), "-asmx", "./as32", "-S", "t.s")
    assert r.returncode == 0 and diagnostics(r.stderr) == [], r.stderr
    assert has_routine_text((tmp_path / "t.s").read_text(), "main"), "no routine text for main"
    subprocess.run(["as", "--32", "-o", "t.o", "t.s"], cwd=tmp_path, check=True)
    subprocess.run(["gcc", "-m32", "-no-pie", "-Wl,-z,noexecstack", "t.o", str(i386rt_archive()),
                    "-o", "t"], cwd=tmp_path, check=True)
    run = subprocess.run(["./t"], cwd=tmp_path, stdout=subprocess.PIPE, text=True, timeout=20)
    assert (run.returncode, run.stdout) == (0, (HEADERS / f"{name}.out").read_text())

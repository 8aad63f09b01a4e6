"""The run-time archive, called from a gcc-built program over a table of edge operands: the
results equal C's own operators and casts, only %eax, %ecx and %edx change, the 64-bit routines
remove their arguments and leave the x87 stack alone, the conversions pop st(0) alone."""
import subprocess
from pathlib import Path

import pytest

from quarn_util import i386rt_archive

PROBE = Path(__file__).parent / "runtime" / "probe.c"
ROUTINES = ["__mul64", "__div64", "__rem64", "__udiv64", "__urem64",
            "__xtol", "__xtoul", "__xtoll", "__xtoull"]


@pytest.fixture(scope="module")
def probe(tmp_path_factory):
    program = tmp_path_factory.mktemp("i386rt") / "probe"
    subprocess.run(["gcc", "-m32", "-O0", "-no-pie", "-Wl,-z,noexecstack", str(PROBE),
                    str(i386rt_archive()), "-o", str(program)], check=True)
    return program


@pytest.mark.parametrize("routine", ROUTINES)
def test_edge_operands(probe, routine):
    run = subprocess.run([str(probe), routine], stdout=subprocess.PIPE, text=True)
    assert run.returncode == 0, run.stdout
    assert run.stdout.endswith(" 0 failures\n")


def test_archive_is_position_independent():
    relocations = subprocess.run(["readelf", "-r", str(i386rt_archive())], stdout=subprocess.PIPE,
                                 text=True, check=True).stdout
    assert "R_386_32" not in relocations
    symbols = subprocess.run(["nm", "-g", "--defined-only", str(i386rt_archive())],
                             stdout=subprocess.PIPE, text=True, check=True).stdout.split()
    assert sorted(s for s in symbols if s.startswith("__")) == sorted(ROUTINES)

"""The self-checking corpus: each program checks its own results and prints "ok" with status 0
only when all of them hold. gcc -m32 -O0 builds prove the programs; cpass must take every unit
without a message, and its programs must pass too."""
import re
import subprocess
from pathlib import Path

import pytest

from quarn_util import assembler, has_routine_text, i386rt_archive, quarn

SELFCHECK = Path(__file__).parent / "selfcheck"
# A program is NAME.c with its further units NAME-*.c.
PROGRAMS = sorted(p.stem for p in SELFCHECK.glob("*.c") if "-" not in p.stem)
LINK = ["gcc", "-m32", "-no-pie", "-Wl,-z,noexecstack"]
CPASS_ARGS = ("-Xa",)


def units(name):
    return [SELFCHECK / f"{name}.c", *sorted(SELFCHECK.glob(f"{name}-*.c"))]


def run_program(path):
    return subprocess.run([str(path)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=20)


def test_every_program_has_units():
    assert len(PROGRAMS) >= 9
    assert units("linkage")[1].name == "linkage-other.c"


@pytest.mark.parametrize("name", PROGRAMS)
def test_gcc_build_passes(tmp_path, name):
    program = tmp_path / name
    subprocess.run(["gcc", "-m32", "-O0", "-std=c89", "-pedantic", "-Wall", "-Werror", "-Wno-long-long", "-Wno-overflow",
                    *map(str, units(name)), "-o", str(program)], check=True)
    r = run_program(program)
    assert (r.returncode, r.stdout) == (0, "ok\n"), r.stdout


# A diagnostic of cpass: "file", line N: ...
DIAGNOSTIC = re.compile(r'^"[^"]*", line \d+: ', re.M)


# -pic withholds %ebx from the allocator.
@pytest.mark.parametrize("pic", [(), ("-pic",)], ids=["plain", "pic"])
@pytest.mark.parametrize("name", PROGRAMS)
def test_cpass_takes_every_unit(tmp_path, name, pic):
    assembler(tmp_path)
    for unit in units(name):
        r = quarn(tmp_path, unit.read_text(), "-asmx", "./as32", *pic, "-dtr", "-S", "t.s", args=CPASS_ARGS,
                  name=unit.name)
        assert r.returncode == 0 and r.stdout == "", r.stderr[-2000:]
        assert not DIAGNOSTIC.search(r.stderr), DIAGNOSTIC.findall(r.stderr)
        assert f"\n\nmain:\n" in r.stderr or unit.name != f"{name}.c"


# Modes that change every routine: %ebx withheld for the GOT pointer, the frame filled with a
# pattern before use, one text section per routine.
# The other routine options: test_quarn_selfcheck_modes.py.
MODES = {"plain": (), "pic": ("-pic",)}


@pytest.mark.parametrize("mode", MODES)
@pytest.mark.parametrize("name", PROGRAMS)
def test_cpass_build_passes(tmp_path, name, mode):
    assembler(tmp_path)
    objects = []
    for unit in units(name):
        source = unit.name
        r = quarn(tmp_path, unit.read_text(), "-asmx", "./as32", *MODES[mode], "-S", f"{unit.stem}.s",
                  args=CPASS_ARGS, name=source)
        assert r.returncode == 0, r.stderr
        text = (tmp_path / f"{unit.stem}.s").read_text()
        assert unit.stem != name or has_routine_text(text, "main"), "no routine text for main"
        subprocess.run(["as", "--32", f"{unit.stem}.s", "-o", f"{unit.stem}.o"], cwd=tmp_path, check=True)
        objects.append(f"{unit.stem}.o")
    subprocess.run([*LINK, *objects, str(i386rt_archive()), "-o", name], cwd=tmp_path, check=True)
    r = run_program(tmp_path / name)
    assert (r.returncode, r.stdout) == (0, "ok\n"), r.stdout

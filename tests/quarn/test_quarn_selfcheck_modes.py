"""The self-checking corpus under the options that change every routine's code, in the assembly
text (-S and as --32), through the staged assembler (-a) and in the object quarn writes itself
(-o alone): each program does under an option what it does without it. Under -pic and -PIC the units make a shared library that a gcc-built
main calls."""
import subprocess
from pathlib import Path

import pytest

from conftest import STAGE
from quarn_util import RECORDING, assembler, i386rt_archive, quarn
from test_quarn_selfcheck import PROGRAMS, run_program, units

STUBS = Path(__file__).parent / "stubs"
LINK = ["gcc", "-m32", "-no-pie", "-Wl,-z,noexecstack", "-w"]
ASMX = STAGE / "bin" / "asmx"
MAIN = "int selfcheck_main(void);\nint main(void) { return selfcheck_main(); }\n"

# name: (cpass arguments, -y arguments, how the object is made: "text" for -S and as --32,
# "asmx" for -a with the staged assembler, "object" for quarn's own object). -x always goes
# through the assembler, so it has no object mode.
PIC = ("-2k", "-Dmain=selfcheck_main")
BIG_PIC = ("-2K", "-Dmain=selfcheck_main")
MODES = {
    "text": ((), (), "text"),
    "asmx": ((), (), "asmx"),
    "object": ((), (), "object"),
    "F": ((), ("-F",), "text"),
    "F-object": ((), ("-F",), "object"),
    "Fg-object": (("-dg",), ("-F",), "object"),
    "Fpic-object": (PIC, ("-F", "-pic"), "object"),
    "g-object": (("-dg",), (), "object"),
    "gs-object": (("-dg",), ("-s",), "object"),
    "p": ((), ("-p",), "text"),
    "p-object": ((), ("-p",), "object"),
    "x": ((), ("-x",), "text"),
    "b": ((), ("-b",), "text"),
    "b-object": ((), ("-b",), "object"),
    "pic": (PIC, ("-pic",), "text"),
    "PIC": (BIG_PIC, ("-PIC",), "text"),
    "pic-asmx": (PIC, ("-pic",), "asmx"),
    "pic-object": (PIC, ("-pic",), "object"),
    "PIC-object": (BIG_PIC, ("-PIC",), "object"),
}
SHARED = {mode for mode, (_, yargs, _) in MODES.items() if {"-pic", "-PIC"} & set(yargs)}
# Faults of the back end that only these modes show: (mode, program): reason.
KNOWN = {}


def objects(tmp_path, name, mode):
    args, yargs, via = MODES[mode]
    assembler(tmp_path)
    assembler(tmp_path, RECORDING, "rec")
    made = []
    for unit in units(name):
        stem = unit.stem
        if via == "asmx":
            out = ("-asmx", str(ASMX), "-a", "-o", f"{stem}.o")
        elif via == "object":
            out = ("-asmx", "./rec", "-o", f"{stem}.o")
        else:
            out = ("-asmx", "./as32", "-S", f"{stem}.s")
        r = quarn(tmp_path, unit.read_text(), *yargs, *out, args=("-Xa", *args), name=unit.name)
        assert r.returncode == 0, r.stderr[-2000:]
        assert not (tmp_path / "as.args").exists(), "the object went through the assembler"
        if via == "object":
            r = subprocess.run(["readelf", "-a", f"{stem}.o"], cwd=tmp_path, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True)
            assert (r.returncode, r.stderr) == (0, "")
        if via == "text":
            subprocess.run(["as", "--32", "-o", f"{stem}.o", f"{stem}.s"], cwd=tmp_path, check=True,
                           stderr=subprocess.DEVNULL)
        made.append(f"{stem}.o")
    return made


def build(tmp_path, name, mode):
    made = objects(tmp_path, name, mode)
    program = tmp_path / name
    if mode in SHARED:
        subprocess.run(["gcc", "-m32", "-shared", "-Wl,-z,noexecstack", "-o", "libcheck.so", *made,
                        str(i386rt_archive())], cwd=tmp_path, check=True)
        dynamic = subprocess.run(["readelf", "-d", "libcheck.so"], cwd=tmp_path, stdout=subprocess.PIPE,
                                 text=True, check=True).stdout
        assert "TEXTREL" not in dynamic
        (tmp_path / "main.c").write_text(MAIN)
        subprocess.run([*LINK, "main.c", "-L.", "-lcheck", f"-Wl,-rpath,{tmp_path}", "-o", name], cwd=tmp_path,
                       check=True)
    else:
        stub = [str(STUBS / "instr_func_end.c")] if MODES[mode][1] == ("-b",) else []
        subprocess.run([*LINK, *made, *stub, str(i386rt_archive()), "-o", name], cwd=tmp_path, check=True)
    return program


@pytest.fixture(scope="module")
def plain_outcomes(tmp_path_factory):
    """Each program's outcome when built without any of the options."""
    got = {}
    for name in PROGRAMS:
        d = tmp_path_factory.mktemp(f"plain-{name}")
        try:
            r = run_program(build(d, name, "text"))
            got[name] = (r.returncode, r.stdout)
        except (AssertionError, subprocess.CalledProcessError):
            got[name] = None
    return got


CASES = [pytest.param(name, mode, id=f"{name}-{mode}",
                      marks=[pytest.mark.xfail(reason=KNOWN[mode, name])] if (mode, name) in KNOWN else [])
         for name in PROGRAMS for mode in MODES if mode != "text"]


@pytest.mark.parametrize("name, mode", CASES)
def test_program_does_what_it_does_without_the_option(tmp_path, plain_outcomes, name, mode):
    assert plain_outcomes[name] is not None, f"{name} does not build without the option"
    r = run_program(build(tmp_path, name, mode))
    assert (r.returncode, r.stdout) == plain_outcomes[name]
    if MODES[mode][1] == ("-b",):
        assert r.stderr.startswith("__instr_func_end ")

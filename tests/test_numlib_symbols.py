"""The staged numerical objects export exactly their names and need only the outside routines."""
import functools
import subprocess

import pytest

from conftest import BUILD, STAGE

NUMLIB = STAGE / "lib" / "numlib"

OBJECTS = {
    "pp_dtrmv": ({"___kerlib_pp_dtrmv_": "T"}, {"___kerlib_pp_dgemv_"}),
    "dpssf13": ({"___kerlib_dpssf13_": "T", "dpssf13_": "W"}, set()),
}
for x, prec in [("c", "c"), ("z", "z"), ("d", "z"), ("s", "c")]:
    OBJECTS[f"{x}cnvcor2"] = (
        {f"___kerlib_{x}cnvcor2_": "T", f"{x}cnvcor2_": "W", f"___kerlib_{x}xcopy_": "T"},
        {f"___kerlib_{prec}fft2{k}_" for k in "ifb"} | {"___kerlib_loc_", "___kerlib_dss_memerr_"})


def nm(path, *opts):
    out = subprocess.run(["nm", *opts, str(path)], capture_output=True, text=True, check=True).stdout
    syms = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 2:
            syms.append((parts[0], parts[1]))
        elif len(parts) == 3:
            syms.append((parts[1], parts[2]))
    return syms


@functools.lru_cache()
def c_library_names():
    names = set()
    for lib in ["/lib/x86_64-linux-gnu/libc.so.6", "/lib/x86_64-linux-gnu/libm.so.6"]:
        for kind, name in nm(lib, "-D", "--defined-only"):
            names.add(name.split("@")[0])
    return names


@pytest.mark.parametrize("name", sorted(OBJECTS))
def test_defined_globals_are_exactly_the_exports(name):
    defined, _ = OBJECTS[name]
    syms = nm(NUMLIB / f"{name}.o", "-g", "--defined-only")
    assert dict((s, k) for k, s in syms) == defined


@pytest.mark.parametrize("name", sorted(OBJECTS))
def test_undefined_are_outside_routines_or_c_library(name):
    _, outside = OBJECTS[name]
    undefined = {s for k, s in nm(NUMLIB / f"{name}.o", "-u")}
    undefined.discard("_GLOBAL_OFFSET_TABLE_")   # made by the linker for position-independent code
    libc = {s for s in undefined - outside if s in c_library_names()}
    assert undefined - outside - libc == set()
    assert outside <= undefined | {"___kerlib_dss_memerr_"}


@pytest.mark.parametrize("name", sorted(OBJECTS))
def test_no_cplusplus_names(name):
    assert [s for k, s in nm(NUMLIB / f"{name}.o") if s.startswith("_Z")] == []


def test_own_plain_name_takes_precedence(tmp_path):
    src = tmp_path / "own.c"
    src.write_text(
        '#include <stdio.h>\n'
        'void dcnvcor2_(void) { puts("own dcnvcor2"); }\n'
        'int main(void) { dcnvcor2_(); return 0; }\n')
    exe = tmp_path / "own"
    subprocess.run(["gcc", "-o", str(exe), str(src), str(NUMLIB / "dcnvcor2.o"),
                    str(BUILD / "platform/numlib/libnumlib_platform.a"), "-lstdc++", "-lm"],
                   check=True)
    assert subprocess.run([str(exe)], capture_output=True, text=True).stdout == "own dcnvcor2\n"

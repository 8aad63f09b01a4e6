"""numlib/README.md's calling examples build and run as written: every block marked
`c example NAME` is compiled with the staged objects and the outside routines' stand-ins, and
prints the block marked `text NAME` that follows it."""
import pathlib
import re
import subprocess

import pytest

from conftest import BUILD, STAGE

SOURCE = pathlib.Path(__file__).resolve().parent.parent / "numlib"
FENCE = re.compile(r"^```([^\n]*)\n(.*?)^```$", re.S | re.M)


def examples():
    """NAME: (program, expected output) of every example of the README."""
    blocks = [(m.group(1).split(), m.group(2)) for m in FENCE.finditer((SOURCE / "README.md").read_text())]
    programs = {info[2]: text for info, text in blocks if info[:2] == ["c", "example"]}
    outputs = {info[1]: text for info, text in blocks if info[:1] == ["text"]}
    assert set(programs) == set(outputs)
    return {name: (programs[name], outputs[name]) for name in programs}


# The example of each staged object, by name where it differs.
OBJECT_EXAMPLES = {"data_flow": "generatedag", "cgetrf_flow_c": "generatedagcgetrf"}


def test_every_object_has_an_example():
    for o in sorted(p.stem for p in (STAGE / "lib" / "numlib").glob("*.o")):
        assert OBJECT_EXAMPLES.get(o, o) in examples(), o


@pytest.mark.parametrize("name", sorted(examples()))
def test_example(name, tmp_path):
    program, expected = examples()[name]
    (tmp_path / f"{name}.c").write_text(program)
    build = subprocess.run(["gcc", "-Wall", "-Werror", "-I", str(SOURCE / "data_flow"), "-o", str(tmp_path / name),
                            str(tmp_path / f"{name}.c"), *sorted(str(p) for p in (STAGE / "lib" / "numlib").glob("*.o")),
                            str(BUILD / "platform" / "numlib" / "libnumlib_platform.a"), "-lstdc++", "-lm"],
                           capture_output=True, text=True)
    assert build.returncode == 0, build.stderr
    run = subprocess.run([str(tmp_path / name)], capture_output=True, text=True, timeout=60)
    assert run.returncode == 0, run.stderr
    assert run.stdout == expected

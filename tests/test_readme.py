"""README's examples run as written: every block marked `sh example NAME` runs after the block
marked `sh setup`, from a stand-in clone whose build/stage is the staged tree, and must leave
that clone as it was (the examples work in a scratch directory). The demo steps run alone."""
import os
import pathlib
import re
import shutil
import subprocess

import pytest

from conftest import SCCS_DIR, STAGE

CLONE = pathlib.Path(__file__).resolve().parent.parent
FENCE = re.compile(r"^```([^\n]*)\n(.*?)^```$", re.S | re.M)
KINDS = {"sh setup", "sh clone", "sh gui"}  # and "sh example NAME"


def blocks():
    """(info string, text) of every fenced block of README.md."""
    return [(m.group(1).strip(), m.group(2)) for m in FENCE.finditer((CLONE / "README.md").read_text())]


def examples():
    return {info.split()[2]: text for info, text in blocks() if info.startswith("sh example ")}


# What each example must have done, checked in the shell it ran in (where it left off).
CHECKS = {
    "code-management": """
        test "$(basename "$PWD")" = P
        prs -e -d:I: SCCS/s.x.c | grep -qx 1.1
        ! prs -e -d:I: SCCS/s.x.c | grep -qx 1.2     # the ferryout was undone
        get -p -s ../C/SCCS/s.x.c 2>/dev/null | grep -qx 'int y;'   # the child keeps it
    """,
    "compiler": """
        test "$(./hello)" = 'hello, world'
        readelf -h hello.o | grep -q 'Intel 80386'
        readelf -h hello-as.o | grep -q 'Intel 80386'
        readelf -h hello-asmx.o | grep -q 'Intel 80386'
        grep -q main hello.s
        test ! -e ir.out
    """,
    "debug": """
        for o in direct staged gas asmx; do
            gdb -batch -ex 'break square' -ex run -ex bt ./$o > $o.gdb 2>&1
            grep -q 'square (v=7) at sq.c:3' $o.gdb
            readelf -S $o.o > $o.sections
            grep -q ' \\.stab ' $o.sections
        done
        # without -y -s the stabs go where gdb does not look
        cpass -dg -Xa -y -asmx -y $asmx -y -o -y bare.o sq.c
        readelf -S bare.o > bare.sections
        grep -q '\\.stab\\.excl ' bare.sections
        gcc -m32 -no-pie -Wl,-z,noexecstack bare.o $stage/lib/libi386rt.a -o bare
        gdb -batch -ex 'break square' -ex run -ex bt ./bare > bare.gdb 2>&1
        grep -q 'in square ()' bare.gdb && ! grep -q 'at sq.c' bare.gdb
    """,
    "browser": """
        ls Kelvo_cache/xr_NewRoot > roots && ls Kelvo_cache/xr_Refd > refd
        grep -qx 'b\\.c\\.......\\.bd' roots
        grep -qx 'stdio\\.h\\.......\\.bd' refd
        test "$(ls src)" = b.c
    """,
}


def test_every_block_is_marked():
    kinds = [info for info, _ in blocks()]
    assert kinds.count("sh setup") == 1
    for info in kinds:
        assert info in KINDS or re.fullmatch(r"sh example [\w-]+", info), info
    assert set(examples()) == set(CHECKS)


@pytest.fixture
def clone(tmp_path):
    """A stand-in clone: nothing but build/stage, the staged tree."""
    top = tmp_path / "clone"
    (top / "build").mkdir(parents=True)
    (top / "build" / "stage").symlink_to(STAGE)
    return top


def shell_env(tmp_path):
    (tmp_path / "home").mkdir(exist_ok=True)
    (tmp_path / "tmp").mkdir(exist_ok=True)
    return {"PATH": "/usr/bin:/bin", "HOME": str(tmp_path / "home"), "TMPDIR": str(tmp_path / "tmp"),
            "LC_ALL": "C", "TZ": "UTC", "USER": os.environ.get("USER", "root")}


@pytest.mark.skipif(not (SCCS_DIR / "admin").exists(), reason="the README's SCCS directory")
@pytest.mark.parametrize("name", sorted(CHECKS))
def test_example(name, clone, tmp_path):
    setup = next(text for info, text in blocks() if info == "sh setup")
    script = "set -eu -o pipefail\n" + setup + examples()[name] + CHECKS[name]
    r = subprocess.run(["bash", "-c", script], cwd=clone, env=shell_env(tmp_path), capture_output=True,
                       text=True, timeout=120)
    assert r.returncode == 0, r.stdout + r.stderr
    assert sorted(p.name for p in clone.iterdir()) == ["build"]


DEMO = CLONE / "scripts" / "demo.d"


@pytest.fixture
def demo_clone(tmp_path):
    """A stand-in clone holding the demo steps, without a build."""
    top = tmp_path / "clone"
    shutil.copytree(CLONE / "scripts", top / "scripts")
    return top


@pytest.mark.parametrize("step", sorted(p.name for p in DEMO.iterdir()))
def test_demo_step_needs_a_staged_tree(step, demo_clone, tmp_path):
    r = subprocess.run([demo_clone / "scripts" / "demo.d" / step], env=shell_env(tmp_path),
                       capture_output=True, text=True, timeout=60)
    assert r.returncode != 0
    assert f"{step}: STAGE must name the staged tree" in r.stderr


@pytest.mark.parametrize("step", sorted(p.name for p in DEMO.iterdir()))
def test_demo_step_takes_its_clones_build(step, demo_clone, tmp_path):
    (demo_clone / "build").mkdir()
    (demo_clone / "build" / "stage").symlink_to(STAGE)
    r = subprocess.run([demo_clone / "scripts" / "demo.d" / step], env=shell_env(tmp_path),
                       capture_output=True, text=True, timeout=120)
    assert r.returncode == 0, r.stdout + r.stderr
    assert "STAGE" not in r.stderr

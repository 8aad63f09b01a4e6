"""def.dir.flp, the default file-list program: absolute s-file paths below the current directory."""
import os
import pathlib
import shutil
import subprocess
import tempfile

import pytest

from conftest import STAGE

FLP = STAGE / "bin" / "def.dir.flp"


def flp(cwd):
    return subprocess.run([str(FLP)], cwd=str(cwd), capture_output=True, text=True, timeout=30)


def touch(path, text="x"):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


@pytest.fixture
def tree(tmp_path):
    root = tmp_path.resolve() / "ws"
    for rel in ["SCCS/s.README", "src/SCCS/s.main.c", "src/SCCS/s.b c", "src/deep/er/SCCS/s.x.h",
                "src/SCCS/p.main.c", "src/SCCS/z.main.c", "src/s.notsccs", "src/main.c",
                "Keystow_wsdata/SCCS/s.meta", "sub/Keystow_wsdata/SCCS/s.meta2", "SCCS/s."]:
        touch(root / rel)
    (root / "SCCS" / "s.dir").mkdir()
    outside = tmp_path / "outside"
    touch(outside / "SCCS/s.far")
    touch(outside / "other/SCCS/s.far2")
    os.symlink(outside, root / "linkdir")
    os.symlink(outside / "other/SCCS", root / "src/deep/SCCS")
    os.symlink(outside / "SCCS/s.far", root / "src/SCCS/s.link")
    return root


def test_lists_every_sfile_once_absolute_and_sorted(tree):
    r = flp(tree)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == [str(tree / p) for p in
                                     ["SCCS/s.README", "src/SCCS/s.b c", "src/SCCS/s.main.c",
                                      "src/deep/er/SCCS/s.x.h"]]
    assert r.stderr == ""


def test_from_a_subdirectory_only_that_subtree(tree):
    r = flp(tree / "src" / "deep")
    assert r.stdout.splitlines() == [str(tree / "src/deep/er/SCCS/s.x.h")]


def test_empty_tree_prints_nothing(tmp_path):
    r = flp(tmp_path)
    assert (r.returncode, r.stdout) == (0, "")


def test_unreadable_directory_reported_and_walk_goes_on(other_user):
    # Root reads every directory: then the program runs as nobody, on a tree nobody may enter.
    top = pathlib.Path(tempfile.mkdtemp(prefix="flp."))
    try:
        top.chmod(0o755)
        for rel in ["SCCS/s.top.c", "bad/SCCS/s.hidden.c"]:
            touch(top / rel)
        for d in [top, top / "SCCS", top / "bad", top / "bad/SCCS"]:
            d.chmod(0o755)
        (top / "bad").chmod(0)
        r = subprocess.run([str(other_user.program("def.dir.flp"))], cwd=str(top), capture_output=True,
                           text=True, timeout=30, **other_user.kw)
        assert r.returncode == 1
        assert r.stderr == f'def.dir.flp: cannot read directory "{top}/bad": Permission denied\n'
        assert r.stdout == f"{top}/SCCS/s.top.c\n"
    finally:
        (top / "bad").chmod(0o755)
        shutil.rmtree(top)


def test_directory_that_can_be_read_but_not_searched_reports_each_name(other_user):
    # Its names can be listed but not looked at: each is reported as before, none printed.
    top = pathlib.Path(tempfile.mkdtemp(prefix="flp."))
    try:
        top.chmod(0o755)
        for rel in ["SCCS/s.top.c", "SCCS/s.two.c", "ok/SCCS/s.fine.c"]:
            touch(top / rel)
        for d in [top / "ok", top / "ok/SCCS"]:
            d.chmod(0o755)
        (top / "SCCS").chmod(0o444)
        r = subprocess.run([str(other_user.program("def.dir.flp"))], cwd=str(top), capture_output=True,
                           text=True, timeout=30, **other_user.kw)
        assert r.returncode == 1
        assert r.stderr == "".join(f'def.dir.flp: cannot examine "{top}/SCCS/{n}": Permission denied\n'
                                   for n in ["s.top.c", "s.two.c"])
        assert r.stdout == f"{top}/ok/SCCS/s.fine.c\n"
    finally:
        (top / "SCCS").chmod(0o755)
        shutil.rmtree(top)

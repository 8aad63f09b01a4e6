"""ferryin -n: what a ferryin from the parent would do to the child, changing nothing."""
import re

import pytest

from ferryin_util import FLP, copy_sfile, family, lines  # noqa: F401 (fixtures)
from ws_util import err_code, mailer, top, ws  # noqa: F401 (fixtures)
from wsfiles_util import admin, sfile_of


def test_preview_lists_each_file_and_the_summary(family):
    f = family.create()
    f.shared("dir/b.c", "dir/c.c", "dir/x.c")
    admin(f.P, "dir/a.c", "new\n")
    f.change(f.P, "dir/b.c")
    f.change(f.P, "dir/c.c", "parent\n")
    f.change(f.C, "dir/c.c", "child\n")
    assert f.ws("updatenames", "P").returncode == 0
    assert f.ws("filemv", "dir/x.c", "dir/y.c", cwd=f.P).returncode == 0
    f.tables()
    r = f.ferryin("-n", "-p", "P", "-w", "C", "dir")
    P, C = f.P, f.C
    assert (r.returncode, r.stderr) == (0, "")
    out = [l for l in lines(r.stdout) if "name history" not in l]
    assert out == [
        f"Parent workspace: {P}", f"Child workspace:  {C}", "",
        f"cd {C}/dir; {FLP} &", f"cd {P}/dir; {FLP}", "",
        "Examined files: 4", "",
        "Would ferry in contents changes: 3", "Would ferry in name changes: 1", "",
        "update: dir/b.c", "conflict: dir/c.c", "create: dir/a.c",
        "rename from: dir/x.c", "         to: dir/y.c", "",
        "Examined files: 4", "",
        "Contents Summary:", "       1   create", "       1   update", "       1   conflict",
        "       1   no action (unchanged)", "",
        "Names Summary:", "       1   renamed", "",
        "No changes were ferried in"]


def test_missing_child_lists_the_creates_and_needs_files(family):
    f = family.create(child=False)
    admin(f.P, "dir/a.c")
    admin(f.P, "dir/b.c")
    f.tables()
    r = f.ferryin("-n", "-p", "P", "-w", "C", "dir")
    assert (r.returncode, r.stderr) == (0, "")
    assert f"Child workspace:  {f.C}" in lines(r.stdout)
    assert [l for l in lines(r.stdout) if l.startswith("create:")] == ["create: dir/a.c", "create: dir/b.c"]
    assert not f.C.exists()
    r = f.ferryin("-n", "-p", "P", "-w", "C")
    assert r.returncode == 1
    assert err_code(r.stderr) == [2048]
    assert ("Must specify at least one file, directory or -f argument\n"
            "to a ferryin that creates a child workspace") in r.stderr
    assert not f.C.exists()


@pytest.fixture
def one_update(family):
    """P and C share dir/a.c, which P has changed since."""
    f = family.create()
    f.shared("dir/a.c")
    f.change(f.P, "dir/a.c")
    return f


@pytest.mark.parametrize("operand, code", [
    ("a b", 2604), ("x#y", 2622), ("../../../x", 2613), ("dir/nowhere.c", 2611), ("plain.c", 2602),
    ("link/a.c", 2633)])
def test_unacceptable_operands_are_warned_about_and_skipped(one_update, operand, code):
    f = one_update
    (f.P / "plain.c").write_text("not under SCCS\n")
    (f.P / "link").symlink_to(f.P / "dir")
    f.tables()
    r = f.ferryin("-n", "-w", "C", operand, "dir/a.c")
    assert (r.returncode, r.stderr) == (0, "")
    assert err_code(r.stdout) == [code]
    assert "update: dir/a.c" in lines(r.stdout)
    assert "Examined files: 1" in lines(r.stdout)


def test_sfile_names_and_repeated_names_are_examined_once(one_update):
    f = one_update
    f.tables()
    r = f.ferryin("-n", "-w", "C", "dir/SCCS/s.a.c", "dir/a.c", "./dir/../dir/a.c", f"{f.P}/dir/a.c")
    assert (r.returncode, r.stderr) == (0, "")
    assert lines(r.stdout).count("update: dir/a.c") == 1
    assert "Examined files: 1" in lines(r.stdout)


def test_without_operands_the_args_file_is_used(one_update):
    f = one_update
    f.tables()
    (f.C / "Keystow_wsdata" / "args").write_text("VERSION 1\ndir\n")
    r = f.ferryin("-n", "-w", "C")
    assert (r.returncode, r.stderr) == (0, "")
    assert f"cd {f.P}/dir; {FLP}" in lines(r.stdout)
    assert "update: dir/a.c" in lines(r.stdout)


def test_nothing_to_ferry_in(family):
    f = family.create()
    f.shared("dir/a.c")
    f.tables()
    r = f.ferryin("-n", "-w", "C", "dir")
    assert (r.returncode, r.stderr) == (0, "")
    assert lines(r.stdout)[-9:] == [
        "", "No changes to ferry in", "", "Examined files: 1", "", "Contents Summary:",
        "       1   no action (unchanged)", "", "No changes were ferried in"]

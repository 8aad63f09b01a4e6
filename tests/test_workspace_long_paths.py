"""Paths near and past the library's 1,023 bytes and the system's 4,095 through updatenames,
find -m, filemv and filerm: each either does its work or says 2078 and exits 1, never a silent
skip. Run under the sanitizers by scripts/check.d/sanitize."""
import os
import re

import pytest

from conftest import sccs
from ws_util import long_dirs, mailer, top, ws  # noqa: F401 (fixtures)

LIBRARY_MAX = 1024  # a name the library holds is shorter
SYSTEM_MAX = 4096
TOO_LONG = "(Error 2078) - File name too long"


@pytest.fixture(scope="module")
def branched_sfile(tmp_path_factory):
    """An s-file with two unmerged tips, 1.2 and 1.1.1.1: find -m lists it."""
    d = tmp_path_factory.mktemp("branched")
    (d / "SCCS").mkdir()
    (d / "f.c").write_text("a\n")
    sccs("admin", "-if.c", "SCCS/s.f.c", cwd=d)
    (d / "f.c").unlink()
    for text, args in (("b\n", ()), ("c\n", ("-r1.1",))):
        sccs("get", "-e", *args, "SCCS/s.f.c", cwd=d)
        with open(d / "f.c", "a") as f:
            f.write(text)
        sccs("delta", "-ychange", "SCCS/s.f.c", cwd=d)
    return (d / "SCCS" / "s.f.c").read_bytes()


def plant(root, names, data):
    """ROOT/names.../SCCS/s.f.c made through directory descriptors: the whole name may be
    longer than the system takes at once."""
    fd = os.open(root, os.O_RDONLY)
    try:
        for n in [*names, "SCCS"]:
            os.mkdir(n, dir_fd=fd)
            sub = os.open(n, os.O_RDONLY, dir_fd=fd)
            os.close(fd)
            fd = sub
        out = os.open("s.f.c", os.O_WRONLY | os.O_CREAT, 0o444, dir_fd=fd)
        os.write(out, data)
        os.close(out)
    finally:
        os.close(fd)


@pytest.mark.parametrize("length", [1000, 1010, 1017, 1023, 1024, 1030, 1040, 4090, 4095, 4096, 4100])
def test_long_paths_are_handled_or_refused(ws, top, branched_sfile, length):
    assert ws("create", "w").returncode == 0
    root = top / "w"
    names = long_dirs(root, length, "SCCS/s.f.c")
    plant(root, names, branched_sfile)
    rel = "/".join(names)
    table = root / "Keystow_wsdata" / "nametable"

    r = ws("updatenames", "w")
    if length < LIBRARY_MAX:
        assert r.returncode == 0, r.stderr
        assert re.search(rf"^{rel}/f\.c( [0-9a-f]+){{4}}$", table.read_text(), re.M)
    else:
        assert r.returncode == 1 and TOO_LONG in r.stderr and str(root) in r.stderr, r.stderr

    r = ws("find", "-m", "w")
    if length < SYSTEM_MAX:
        assert r.returncode == 0, r.stderr
        assert r.stdout == f"{root}/{rel}/f.c\n\tUnmerged delta 1.2\n\tUnmerged delta 1.1.1.1\n"
    else:
        assert r.returncode == 1 and "File name too long" in r.stderr and str(root) in r.stderr, r.stderr

    # filemv keeps the names' length; filerm adds "deleted_files/" to them.
    for args, fits in ((["filemv", f"{rel}/f.c", f"{rel}/g.c"], length < LIBRARY_MAX),
                       (["filerm", f"{rel}/g.c" if length < LIBRARY_MAX else f"{rel}/f.c"],
                        length + len("deleted_files/") < LIBRARY_MAX)):
        r = ws(*args, cwd=root)
        if fits:
            assert (r.returncode, r.stderr) == (0, ""), (args, r.stderr)
        else:
            assert r.returncode == 1 and TOO_LONG in r.stderr, (args, r.stderr)
            assert "does not exist" not in r.stderr
    if length < LIBRARY_MAX:
        removed = length + len("deleted_files/") < LIBRARY_MAX
        assert re.search(rf"^{'deleted_files/' if removed else ''}{rel}/g\.c ", table.read_text(), re.M)

"""Commands on a nearly full file system (a small tmpfs mounted over the test's directory): the
first write that finds no room is an error at once, named, the locks are given back, and
nothing already there is lost."""
import os
import subprocess

import pytest

from ferryin_util import FERRYIN, all_valid, deltas, family, metadata_lines  # noqa: F401
from test_resolve import RESOLVE, conflicted
from ws_util import MD, mailer, top, ws  # noqa: F401
from wsfiles_util import admin

PAGE = 4096


@pytest.fixture
def small_fs(top):
    """TOP is a tmpfs of 2 MiB (skipped where no file system can be mounted)."""
    r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=2m", "tmpfs", str(top)], capture_output=True, text=True)
    if r.returncode != 0:
        pytest.skip("no tmpfs can be mounted here: " + r.stderr.strip())
    try:
        yield top
    finally:
        subprocess.run(["umount", "-l", str(top)], check=True)


def leave_free(root, pages):
    """Fills ROOT's file system but for PAGES pages."""
    filler = root / ".filler"
    with open(filler, "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\0" * PAGE)
        except OSError:
            pass
    os.truncate(filler, os.path.getsize(filler) - pages * PAGE)


def left_by_commands(root):
    """Locks, lock temporaries and half-written copies below ROOT's SCCS directories."""
    return sorted(str(p.relative_to(root)) for p in root.rglob("*")
                  if p.parent.name == "SCCS" and not p.name.startswith(("s.", "p.")))


def lock_lines(root):
    return metadata_lines(root, "locks") or []


@pytest.mark.parametrize("pages", [4, 8, 12, 16])
def test_a_child_made_on_a_full_disk_fails_at_once_and_frees_the_parent(family, small_fs, pages):
    f = family.create(child=False)
    for i in range(6):
        admin(f.P, f"dir/f{i}.c", f"text {i}\n")
    f.tables()  # no name histories yet: the creates write them into the parent's s-files
    held = deltas(f.P)
    leave_free(small_fs, pages)
    r = f.run([FERRYIN, "-p", "P", "-w", "C", "dir"], cwd=f.top, timeout=60)
    out = r.stdout + r.stderr
    assert r.returncode == 1 and "No space left on device" in out, out
    assert "cannot create lock file (cm4)" not in out or "no space! (ut10)" in out, out
    assert lock_lines(f.P) == [] and left_by_commands(f.P) == [], out
    assert deltas(f.P) == held and all_valid(f.P) == []


@pytest.mark.parametrize("pages", [4, 8, 12, 16, 24])
@pytest.mark.parametrize("answer", ["accept c", "accept p"])
def test_resolve_on_a_full_disk_ends_and_leaves_the_conflict_to_a_rerun(family, small_fs, pages, answer):
    """Its error is printed (resolve goes on to the end of its input); nothing is lost, and a
    rerun with room again resolves the file, past whatever a failed SCCS command left."""
    f = conflicted(family, "dir/a.c")
    held = deltas(f.C)
    leave_free(small_fs, pages)
    r = f.run([RESOLVE, "-w", "C"], input=answer + "\n", cwd=f.top, timeout=60)
    out = r.stdout + r.stderr
    assert r.returncode == 0, out
    assert all_valid(f.C) == [], out
    now = deltas(f.C)
    assert all(set(sids.items()) <= set(now[name].items()) for name, sids in held.items()), out
    if metadata_lines(f.C, "conflicts"):
        assert "No space left on device" in out, out
    os.unlink(small_fs / ".filler")
    first = out
    r = f.run([RESOLVE, "-w", "C"], input=answer + "\n", cwd=f.top, timeout=60)
    assert r.returncode == 0 and metadata_lines(f.C, "conflicts") == [], first + r.stdout + r.stderr
    want = "child\n" if answer == "accept c" else "parent\n"
    assert (f.C / "dir/a.c").read_text() == want
    assert all_valid(f.C) == [] and left_by_commands(f.C) == []

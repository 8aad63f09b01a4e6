"""Commands on a nearly full file system (a small tmpfs mounted over the test's directory, or
strace's fault injection of a write's ENOSPC, EDQUOT or EROFS): the first write that finds no
room is an error at once, named, the locks are given back, and nothing already there is lost."""
import errno
import os
import shutil
import subprocess

import pytest

from ferryin_util import FERRYIN, all_valid, deltas, family, metadata_lines  # noqa: F401
from test_resolve import RESOLVE, conflicted
from test_ws_rewind import REWIND, files_of
from ws_util import MD, err_code, mailer, top, ws  # noqa: F401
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


def big_file(small_fs):
    """A text of 64 pages beside (not on) the small file system."""
    big = small_fs.parent / "big"
    big.write_text("a line of the merged text\n" * (64 * PAGE // 26))
    return big


@pytest.mark.parametrize("text_pages, pages", [(0, 2), (0, 4), (0, 8), (0, 12), (0, 16), (0, 24),
                                               (8, 24), (8, 32), (8, 40), (8, 48)])
@pytest.mark.parametrize("answer", ["accept c", "accept p", "commit BIG"])
def test_resolve_on_a_full_disk_stops_and_leaves_the_conflict_to_a_rerun(family, small_fs, text_pages, pages,
                                                                         answer):
    """A full disk (its own writes, or an SCCS command that failed on it: with texts of 8 pages
    CSSC's admin and delta die of a signal after their failed writes) ends resolve with status 1
    at once, before another prompt; nothing is lost, the failed command's lock and copies are
    gone, and a rerun with room again resolves the file."""
    def text(side):
        return f"a line of the {side} text\n" * (text_pages * PAGE // 22) or f"{side}\n"
    f = conflicted(family, "dir/a.c", parent=text("parent"), child=text("child"))
    held = deltas(f.C)
    answer = answer.replace("BIG", str(big_file(small_fs)))
    leave_free(small_fs, pages)
    r = f.run([RESOLVE, "-w", "C"], input=answer + "\nlist\n", cwd=f.top, timeout=60)
    out = r.stdout + r.stderr
    assert all_valid(f.C) == [], out
    now = deltas(f.C)
    assert all(set(sids.items()) <= set(now[name].items()) for name, sids in held.items()), out
    if metadata_lines(f.C, "conflicts"):
        assert r.returncode == 1 and "No space left on device" in out, out
        assert r.stdout.count("\na.c: ") == 1 and "1 dir/a.c" not in out, out
    else:
        assert r.returncode == 0, out
    assert lock_lines(f.C) == [] and left_by_commands(f.C) == [], out
    os.unlink(small_fs / ".filler")
    first = out
    r = f.run([RESOLVE, "-w", "C"], input=answer + "\n", cwd=f.top, timeout=60)
    assert r.returncode == 0 and metadata_lines(f.C, "conflicts") == [], first + r.stdout + r.stderr
    want = {"accept c": text("child"), "accept p": text("parent")}.get(answer) or (small_fs.parent / "big").read_text()
    assert (f.C / "dir/a.c").read_text() == want
    assert all_valid(f.C) == [] and left_by_commands(f.C) == []
    assert len(deltas(f.C)["dir/SCCS/s.a.c"]) == len(held["dir/SCCS/s.a.c"]) + (answer != "accept p")


def test_a_merge_without_room_stops_resolve(family, small_fs):
    """The child's and parent's texts (10 pages each) fit, the merge of the two does not."""
    def text(side):
        return f"a line of the {side} text\n" * (10 * PAGE // 22)
    f = conflicted(family, "dir/a.c", parent=text("parent"), child=text("child"))
    leave_free(small_fs, 24)
    r = f.run([RESOLVE, "-w", "C"], input="merge\nlist\n", cwd=f.top, timeout=60)
    out = r.stdout + r.stderr
    assert r.returncode == 1 and "No space left on device" in out and "1 dir/a.c" not in out, out
    assert err_code(out) == [2012, 1008], out
    os.unlink(small_fs / ".filler")
    r = f.run([RESOLVE, "-w", "C"], input="merge\nlist\n", cwd=f.top, timeout=60)
    assert r.returncode == 0 and "1 dir/a.c" in r.stdout, r.stdout + r.stderr
    assert metadata_lines(f.C, "conflicts") == ["dir/a.c"] and all_valid(f.C) == []
    assert left_by_commands(f.C) == [] and not list((f.C / "dir").glob(".d3m.*"))


@pytest.mark.parametrize("error", ["ENOSPC", "EDQUOT", "EROFS"])
def test_a_transaction_stops_at_a_write_that_finds_no_room(family, error):
    """The undo record's line for dir/b.c (the second write of backup/new) meets ERROR
    (strace's fault injection on that path): the actions stop there, dir/c.c is not touched,
    and ws_rewind undoes the rest."""
    strace = shutil.which("strace")
    if not strace:
        pytest.fail("strace is needed (Debian package strace)")
    f = family.create(child=False)
    admin(f.P, "dir/x.c", "first x\n")
    f.tables()
    assert f.run([FERRYIN, "-p", "P", "-w", "C", "dir"], cwd=f.top).returncode == 0
    before = files_of(f.C)
    for rel in ("dir/a.c", "dir/b.c", "dir/c.c"):
        admin(f.P, rel, f"text of {rel}\n")
    f.tables()
    record = str(f.C / MD / "backup/new")
    r = f.run([strace, "-f", "-o", "/dev/null", "-P", record, "-e", f"inject=write:error={error}:when=2",
               FERRYIN, "-w", "C", "dir"], cwd=f.top, timeout=120)
    out = r.stdout + r.stderr
    assert r.returncode == 1 and os.strerror(getattr(errno, error)) in out, out
    assert "create: dir/a.c" in out and "create: dir/c.c" not in out, out
    assert not (f.C / "dir/SCCS/s.c.c").exists() and all_valid(f.C) == [], out
    r = f.run([REWIND, "-w", "C"], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    assert files_of(f.C) == before and all_valid(f.C) == [] and all_valid(f.P) == []

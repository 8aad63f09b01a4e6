"""A ferryin that creates a child killed at every system call from the child's first directory
to the end of its rewrite of the parent's name histories (the child's access control, its
parent.lock, the parent's children.lock, each s-file's lock and new copy) and of its record in
the parent's history, then what a user
would run: the ferryin again, or workspace delete -f of the child. The ferryin makes the whole
child with both family links; the delete leaves no child and no link to it. The parent keeps
every delta and no temporary of the killed run either way, and CSSC val takes every s-file."""
import os
import re
from concurrent.futures import ThreadPoolExecutor

import pytest

from ferryin_util import FERRYIN, all_valid, deltas, family  # noqa: F401
from kill_steps import killed_at, step_calls, traced_calls
from ws_util import MD, mailer, md, top, ws  # noqa: F401
from wsfiles_util import admin

HOST = os.uname().nodename
FILES = ("d/a.c", "d/b.c", "e/c.c")
# The steps killed: from the child's first directory to the last name-history lock in the
# parent, and the parent's record of the command.
STEPS = [(r'^mkdir\(".*/C"', r'^unlink\(".*/P/e/SCCS/z\.c\.c"\)'),
         (r'^open(at)?\(.*/P/' + MD + r'", O_RDWR\|O_CLOEXEC\|O_TMPFILE', r'^unlink\(".*/P/' + MD + r'/history\.lock"\)')]
RECOVERIES = ["ferryin", "delete -f"]
CREATING = [FERRYIN, "-p", "P", "-w", "C", "-c", "made", "d", "e"]


def make_parent(ws, top):
    """P with FILES, their name histories not yet written (the creating ferryin writes them)."""
    top.mkdir()
    assert ws("create", "P", cwd=top).returncode == 0
    for rel in FILES:
        admin(top / "P", rel, f"{rel}\n")
    assert ws("updatenames", "P", cwd=top).returncode == 0
    return top


def names(root):
    """Every name below ROOT, metadata included, with the history files aside (each command
    appends to them) and the metadata locks of dead commands (the next taker of each removes
    it, as it does any dead command's)."""
    def dead_lock(path):
        return path.endswith(".lock") and os.path.islink(path) and not os.path.exists(
            f"/proc/{os.readlink(path).split(':')[1]}")
    return sorted(os.path.relpath(os.path.join(d, n), root) for d, dirs, files in os.walk(root)
                  for n in dirs + files if n != "history" and not dead_lock(os.path.join(d, n)))


def parent_of(root):
    p = md(root, "parent")
    lines = p.read_text().splitlines() if p.exists() else []
    return lines[1] if len(lines) > 1 else None


def children(top):
    p = md(top / "P", "children")
    return p.read_text().splitlines()[1:] if p.exists() else []


@pytest.mark.parametrize("recovery", RECOVERIES)
def test_a_creating_ferryin_killed_at_any_call_is_finished_or_undone(ws, top, env, mailer, recovery):
    first = make_parent(ws, top / "traced")
    calls = traced_calls(CREATING, first, {**env, "FORGEBAY_TEST_MAILER": str(mailer[0])}, umask=0o022)
    # How often the threads' futex is called is chance.
    points = [c for first_, last in STEPS for c in step_calls(calls, first_, last) if c[0] != "futex"]
    # What a ferryin that ran whole leaves in the parent.
    parent_after = names(first / "P")
    assert not [n for n in parent_after if re.search(r"(^|/)(S\.|z\.|\d+\.\d+)|\.lock$|\.tmp$", n)], parent_after

    def one(i, name, number):
        t = make_parent(ws, top / f"k{i}")
        held = deltas(t / "P")
        killed = killed_at(name, number, CREATING)
        r = ws(*killed[1:], program=killed[0], cwd=t)
        where = f"killed at {name} #{number}"
        assert r.returncode == -9, (where, r.stdout, r.stderr)
        made = (t / "C").exists() and os.listdir(t / "C") != []
        if recovery == "ferryin":
            r = ws(*CREATING[1:], program=FERRYIN, cwd=t)
        else:
            r = ws("delete", "-f", "C", cwd=t)
        where += f": {r.stdout}{r.stderr}".replace("\n", " | ")
        if recovery == "delete -f" and not made:
            assert r.returncode == 1 and "(Error 2016)" in r.stderr, where
        else:
            assert r.returncode == 0, where
        assert deltas(t / "P") == held and all_valid(t / "P") == [], where
        if recovery == "ferryin":
            assert deltas(t / "C") == held and all_valid(t / "C") == [], where
            assert parent_of(t / "C") == f"{HOST}:{t}/P", where
            assert children(t) == [f"{HOST}:{t}/C"], where
            assert names(t / "P") == parent_after, where
        else:
            # Gone, or the empty directory the kill left before any of the child was in it.
            assert not (t / "C").exists() or os.listdir(t / "C") == [], where
            assert children(t) == [], where
            # The killed run's lock line and metadata locks in the parent go with the next
            # command there, as any dead command's do.
            r = ws("updatenames", "P", cwd=t)
            assert r.returncode == 0, where + r.stdout + r.stderr
            assert md(t / "P", "locks").read_text() == "VERSION 1\n", where
            assert set(names(t / "P")) <= set(parent_after), where

    def failure(i, name, number):
        try:
            one(i, name, number)
        except AssertionError as e:
            return str(e).splitlines()[0][:600]
        return None

    with ThreadPoolExecutor(4) as pool:
        failed = [f for f in pool.map(lambda p: failure(p[0], *p[1][:2]), enumerate(points)) if f]
    assert failed == [], f"{len(failed)} of {len(points)} kill points:\n" + "\n".join(failed)

"""A move killed at every system call from its move record's rename into place to the record's
removal, on one file system and across two, then what a user would run: the move again, delete -f of the old name
or of the new one. Each leaves exactly one workspace, whole (every s-file, every delta, CSSC
val clean), at the new root when the move was finished."""
import os
from concurrent.futures import ThreadPoolExecutor

import pytest

from ferryin_util import all_valid, deltas
from kill_steps import killed_at, step_calls, traced_calls
from test_workspace_move import check_links, shm  # noqa: F401
from ws_util import MD, WORKSPACE, mailer, top, ws  # noqa: F401
from wsfiles_util import admin

RECORD_WRITTEN = r'^rename\(".*/' + MD + r'/move\.tmp", '
RECORD_DROPPED = r'^unlink\(".*/' + MD + r'/move"\)'
RECOVERIES = ["move", "delete -f old", "delete -f new"]


def make_family(ws, top):
    """p with child w; w with children c1 and c2; s-files of two directories in w."""
    top.mkdir()
    for args in (("create", "p", "w", "c1", "c2"), ("parent", "-p", "p", "w"), ("parent", "-p", "w", "c1", "c2")):
        assert ws(*args, cwd=top).returncode == 0
    for rel in ("src/a.c", "src/b.c", "src/d/c.c"):
        admin(top / "w", rel, f"{rel}\n")
    return top


def files(root):
    """Relative path -> (mode, bytes) of every file below ROOT, metadata aside."""
    out = {}
    for dirpath, _, names in os.walk(root):
        for name in names:
            p = os.path.join(dirpath, name)
            rel = os.path.relpath(p, root)
            if not rel.startswith(MD):
                with open(p, "rb") as f:
                    out[rel] = (oct(os.lstat(p).st_mode), f.read())
    return out


def whole(root, before, held):
    return (os.path.isdir(os.path.join(root, MD)) and files(root) == before and deltas(root) == held
            and all_valid(root) == [])


@pytest.mark.parametrize("recovery", RECOVERIES)
@pytest.mark.parametrize("other_fs", [False, True])
def test_a_move_killed_at_any_call_of_its_record_leaves_one_whole_workspace(ws, top, env, mailer, request, other_fs,
                                                                           recovery):
    far = request.getfixturevalue("shm") if other_fs else None

    def new_root(t):
        return os.path.join(far, t.name, "w") if other_fs else str(t / "moved")

    first = make_family(ws, top / "traced")
    if other_fs:
        os.makedirs(os.path.dirname(new_root(first)))
    calls = traced_calls([WORKSPACE, "move", "w", new_root(first)], first,
                         {**env, "FORGEBAY_TEST_MAILER": str(mailer[0])}, umask=0o022)
    points = step_calls(calls, RECORD_WRITTEN, RECORD_DROPPED)

    def one(i, name, number):
        t = make_family(ws, top / f"k{i}")
        new = new_root(t)
        if other_fs:
            os.makedirs(os.path.dirname(new))
        before, held = files(t / "w"), deltas(t / "w")
        cmd = killed_at(name, number, [WORKSPACE, "move", "w", new])
        r = ws(*cmd[1:], program=cmd[0], cwd=t)
        assert r.returncode == -9, (name, number, r.stderr)
        if recovery == "move":
            r = ws("move", "w", new, cwd=t)
        else:
            r = ws("delete", "-f", "w" if recovery == "delete -f old" else new, cwd=t)
        left = [p for p in (str(t / "w"), new) if os.path.isdir(os.path.join(p, MD))]
        where = f"killed at {name} #{number}: {r.stdout}{r.stderr}"
        assert len(left) == 1 and whole(left[0], before, held), where
        if recovery == "delete -f new":
            # Refused: the copy had not arrived (the old tree is the workspace), or the move
            # is finished first and the deletion is left to be asked again.
            assert r.returncode == 1 and ("(Error 2016)" in r.stderr or "(Error 2099)" in r.stderr), where
        else:
            assert r.returncode == 0, where
        if left[0] == new:
            assert not (t / "w").exists(), where
            check_links(t, new)
            assert not os.path.exists(os.path.join(new, MD, "move")), where
            assert not (t / ".w.Keystow_move").exists(), where

    with ThreadPoolExecutor(4) as pool:
        for done in [pool.submit(one, i, name, number) for i, (name, number, _) in enumerate(points)]:
            done.result()

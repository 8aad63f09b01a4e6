"""Kills at a sample of system calls of the main process (strace's fault injection), then what
a user would run to recover: ws_rewind and the command again, a move again or delete -f of
the old name, rcsfold again. Nothing is lost and CSSC val accepts every s-file."""
import os
import shutil
import subprocess

import pytest

from conftest import STAGE
from ferryin_util import all_valid, deltas, family, get_p, kill_family, metadata_lines  # noqa: F401
from test_rcsfold import deltas as rcs_deltas, parent  # noqa: F401
from test_resolve import RESOLVE, conflicted
from test_rewind_kill import COMMANDS, REWIND, nothing_lost, same_as_before, snapshot
from test_workspace_move import check_links, family as move_family, shm  # noqa: F401
from test_workspace_move import snapshot as tree_snapshot
from ws_util import MD, mailer, top, ws  # noqa: F401

STRACE = shutil.which("strace")
RCSFOLD = STAGE / "bin" / "rcsfold"
WORKSPACE = STAGE / "bin" / "workspace"
# Each class of call, and the sample of its invocations killed.
CALLS = {
    "rename": ("rename,renameat,renameat2", [1, 2, 4, 8, 13]),
    "unlink": ("unlink,unlinkat", [1, 3, 7, 11]),
    "write": ("write", [1, 9, 81]),
    "link": ("link,linkat", [1, 2, 5]),
}
POINTS = [(kind, n) for kind, (_, ns) in CALLS.items() for n in ns]


def under_strace(kind, n, args):
    if not STRACE:
        pytest.fail("strace is needed (Debian package strace)")
    calls = CALLS[kind][0]
    return [STRACE, "-o", "/dev/null", "-e", f"trace={calls}", "-e", f"inject={calls}:signal=SIGKILL:when={n}",
            *args]


def transaction_family(family, command):
    """The family of COMMAND made, with its arguments, destination, the destination's files
    and both workspaces' deltas before it runs."""
    make, args, dest = COMMANDS[command]
    f = make(family)
    target = getattr(f, dest)
    return f, args, dest, target, snapshot(target), {w: deltas(w) for w in (f.P, f.C)}


@pytest.mark.parametrize("kind,n", POINTS)
@pytest.mark.parametrize("command", COMMANDS)
def test_a_transaction_killed_at_a_system_call_loses_nothing(family, command, kind, n):
    f, args, dest, target, before, held = transaction_family(family, command)
    r = f.run(under_strace(kind, n, args(f)), cwd=f.top)
    assert r.returncode in (-9, 0, 4), (r.returncode, r.stdout, r.stderr)
    r = f.run([REWIND, "-w", dest], cwd=f.top)
    # Refused only when the kill came before the command's backup area was made.
    assert r.returncode == 0 or (r.returncode == 1 and "(Error 2640)" in r.stderr), r.stdout + r.stderr
    if r.returncode == 0:
        same_as_before(before, target)
    nothing_lost(held, (f.P, f.C))
    r = f.run(args(f), cwd=f.top)
    assert r.returncode in (0, 4), r.stdout + r.stderr
    nothing_lost(held, (f.P, f.C))


def is_workspace(path):
    return os.path.isdir(os.path.join(path, MD))


@pytest.mark.parametrize("kind,n", POINTS)
@pytest.mark.parametrize("recovery", ["move", "delete -f"])
@pytest.mark.parametrize("other_fs", [False, True])
def test_a_move_killed_at_a_system_call_leaves_one_whole_workspace(ws, move_family, request, other_fs, recovery,
                                                                   kind, n):
    """After the kill one whole workspace holds every file; running the move again, or
    delete -f of the old name once the new one is whole, ends with it at the new root."""
    top = move_family
    before = tree_snapshot(top / "w")
    new = os.path.join(request.getfixturevalue("shm"), "w") if other_fs else str(top / "moved")
    cmd = under_strace(kind, n, [WORKSPACE, "move", "w", new])
    r = ws(*cmd[1:], program=cmd[0])
    assert r.returncode in (-9, 0), r.stderr
    whole = [p for p in (str(top / "w"), new) if is_workspace(p) and tree_snapshot(p) == before]
    assert whole, "no whole workspace is left"
    if recovery == "delete -f":
        r = ws("delete", "-f", "w")
        if is_workspace(new):
            # The move had got its copy across: the delete finishes it, relinking (or finds
            # nothing left of a move that had finished).
            assert r.returncode == 0 or "(Error 2016)" in r.stderr, r.stderr
            assert not (top / "w").exists()
            assert tree_snapshot(new) == before
            check_links(top, new)
            assert [p.name for p in top.iterdir() if p.name.endswith(".Keystow_move")] == []
            return
        else:
            # The old tree is still the workspace: deleted as asked, or kept with an error.
            assert r.returncode == 0 or (top / "w").exists(), r.stderr
            return
    r = ws("move", "w", new)
    assert r.returncode == 0 or (r.returncode == 1 and "(Error 2016)" in r.stderr and not os.path.exists(top / "w")), \
        r.stderr
    assert not (top / "w").exists() and tree_snapshot(new) == before
    check_links(top, new)


@pytest.mark.parametrize("kind,n", POINTS)
def test_rcsfold_killed_at_a_system_call_converts_whole_when_run_again(run, tmp_path, parent, env, kind, n):
    ws_root = tmp_path / "W"
    r = run(under_strace(kind, n, [RCSFOLD, "-p", parent, "-w", ws_root, "f.c"]))
    assert r.returncode in (-9, 0), r.stderr
    r = run([RCSFOLD, "-p", parent, "-w", ws_root, "f.c"])
    assert r.returncode == 0, r.stdout + r.stderr
    sfile = ws_root / "SCCS" / "s.f.c"
    assert len(rcs_deltas(sfile, env)) == 4
    assert all_valid(ws_root) == []


def test_ws_rewind_racing_a_ferryin_is_refused_by_the_locks(family, env):
    """Rounds of a ferryin and a ws_rewind of one workspace started together: each runs whole
    or is refused by the other's lock, and the child's own deltas are never lost."""
    make, args, dest = COMMANDS["ferryin"]
    f = make(family)
    held = {w: deltas(w) for w in (f.P, f.C)}
    for round_ in range(6):
        procs = [subprocess.Popen([str(a) for a in cmd], cwd=f.top, env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
                 for cmd in ([*args(f)], [REWIND, "-w", dest])]
        for p in procs:
            out, err = p.communicate(timeout=120)
            assert p.returncode in (0, 4) or "(Error 2021)" in out + err or "(Error 2642)" in out + err, \
                (round_, p.args, out, err)
        nothing_lost(held, (f.P, f.C))


@pytest.mark.parametrize("kind,n", POINTS)
@pytest.mark.parametrize("answer", ["accept c", "accept p"])
def test_resolve_killed_at_a_system_call_finishes_the_file_when_run_again(family, kind, n, answer):
    f = conflicted(family, "dir/a.c")
    r = f.run(under_strace(kind, n, [RESOLVE, "-w", "C"]), input=answer + "\n", cwd=f.top)
    assert r.returncode in (-9, 0), (r.returncode, r.stdout, r.stderr)
    r = f.run([RESOLVE, "-w", "C"], input=answer + "\n", cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    assert metadata_lines(f.C, "conflicts") == [], r.stdout + r.stderr
    want = "child\n" if answer == "accept c" else "parent\n"
    assert get_p(f.C, "dir/a.c") == want == (f.C / "dir/a.c").read_text()
    assert all_valid(f.C) == []


@pytest.mark.parametrize("kind,n", POINTS)
@pytest.mark.parametrize("command", COMMANDS)
def test_ws_rewind_killed_at_a_system_call_finishes_when_run_again(family, command, kind, n):
    f, args, dest, target, before, held = transaction_family(family, command)
    assert f.run(args(f), cwd=f.top).returncode in (0, 4)
    r = f.run(under_strace(kind, n, [REWIND, "-w", dest]), cwd=f.top)
    assert r.returncode in (-9, 0), (r.returncode, r.stdout, r.stderr)
    r = f.run([REWIND, "-w", dest], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    same_as_before(before, target)
    nothing_lost(held, (f.P, f.C))

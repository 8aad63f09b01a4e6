"""A ferryout or ferryin killed at each step from its backup reset on, then ws_rewind on the
destination: the destination is as before, nothing is lost in either workspace."""
import signal

import pytest

from conftest import STAGE, sccs
from ferryin_util import FERRYIN, KILL_STEPS, all_valid, deltas, family, kill_family  # noqa: F401
from ws_util import MD, mailer, top, ws  # noqa: F401
from wsfiles_util import admin

FERRYOUT = STAGE / "bin" / "ferryout"
REWIND = STAGE / "bin" / "ws_rewind"
AFTER_RESET = KILL_STEPS[KILL_STEPS.index("backup-reset"):]


def snapshot(root):
    """s-files and p-files as bytes, clear files as texts (metadata aside)."""
    out = {}
    for p in sorted(root.rglob("*")):
        rel = p.relative_to(root)
        if rel.parts[0] == MD or not p.is_file():
            continue
        if p.parent.name == "SCCS":
            if p.name.startswith(("s.", "p.")):
                out[str(rel)] = p.read_bytes()
        else:
            out[str(rel)] = p.read_text()
    return out


def same_as_before(before, root):
    now = snapshot(root)
    # Clear files the undone command got may stay; every file that was there is as it was.
    assert {k: now.get(k) for k in before} == before
    assert [k for k in now if "/SCCS/" in f"/{k}" and k not in before] == []


def nothing_lost(held, roots):
    for w in roots:
        assert all_valid(w) == []
        now = deltas(w)
        for name, sids in held[w].items():
            texts = set().union(*(set(v.values()) for v in now.values()))
            assert set(sids.values()) <= texts, (w, name)


def out_family(family):
    """C made by a ferryin of P's dir; C then updates u.c, creates n.c and other/o.c and renames
    r.c to r2.c; P has its clear files."""
    f = family.create(child=False)
    for rel in ("dir/u.c", "dir/r.c", "dir/keep.c"):
        admin(f.P, rel, f"{rel} first\n")
    f.tables()
    assert f.run([FERRYIN, "-p", "P", "-w", "C", "dir"], cwd=f.top).returncode == 0
    f.change(f.C, "dir/u.c", "child u\n")
    admin(f.C, "dir/n.c", "new n\n")
    admin(f.C, "other/o.c", "new o\n")
    f.tables()
    assert f.ws("filemv", "dir/r.c", "dir/r2.c", cwd=f.C).returncode == 0
    f.tables()
    for rel in ("dir/u.c", "dir/r.c", "dir/keep.c"):
        s = f.P / rel.replace("/", "/SCCS/s.", 1)
        sccs("get", "-s", s, cwd=s.parent.parent)
    return f


COMMANDS = {
    "ferryout": (out_family, lambda f: [FERRYOUT, "-w", "C", "-c", "up", "dir", "other"], "P"),
    "ferryin": (kill_family, lambda f: [FERRYIN, "-w", "C", "-c", "down", "dir"], "C"),
}


@pytest.mark.parametrize("step", AFTER_RESET)
@pytest.mark.parametrize("command", COMMANDS)
def test_a_killed_command_is_rewound(family, command, step):
    make, args, dest = COMMANDS[command]
    f = make(family)
    target = getattr(f, dest)
    before = snapshot(target)
    held = {w: deltas(w) for w in (f.P, f.C)}
    r = f.run(args(f), cwd=f.top, env_extra={"FORGEBAY_TEST_KILL_AT": step})
    assert r.returncode == -signal.SIGKILL, (step, r.stdout, r.stderr)
    r = f.run([REWIND, "-w", dest], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    same_as_before(before, target)
    nothing_lost(held, (f.P, f.C))
    for w in ("P", "C"):
        assert f.ws("history", w).returncode == 0
    if command == "ferryout":
        r = f.run(args(f), cwd=f.top)
        assert r.returncode == 0, r.stdout + r.stderr


def test_a_ferryout_killed_before_its_backup_reset_completes_when_run_again(family):
    f = out_family(family)
    r = f.run([FERRYOUT, "-w", "C", "-c", "up", "dir", "other"], cwd=f.top, env_extra={"FORGEBAY_TEST_KILL_AT": "locks"})
    assert r.returncode == -signal.SIGKILL
    r = f.run([FERRYOUT, "-w", "C", "-c", "up", "dir", "other"], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    assert deltas(f.P) == deltas(f.C)


@pytest.mark.parametrize("command", COMMANDS)
def test_a_command_killed_before_its_backup_reset_is_not_taken_for_the_one_before(family, command):
    make, args, dest = COMMANDS[command]
    f = make(family)
    target = getattr(f, dest)
    # The transaction before: the area is its own, and then a kill before the next one's reset.
    assert f.run(args(f), cwd=f.top).returncode in (0, 4)
    after_first = snapshot(target)
    r = f.run(args(f), cwd=f.top, env_extra={"FORGEBAY_TEST_KILL_AT": "locks"})
    assert r.returncode == -signal.SIGKILL
    r = f.run([REWIND, "-w", dest], cwd=f.top)
    assert r.returncode == 1 and "(Error 2640)" in r.stderr, r.stdout + r.stderr
    assert snapshot(target) == after_first

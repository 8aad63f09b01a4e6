"""The return of an x-file that a killed SCCS command left, by the next transaction: killed
itself at every call, waited for by a transaction that meets it meanwhile, and kept aside when
the x-file is not whole. After each, the user's get -e and delta work, no SID is made twice,
and val passes every s-file."""
import os
import pathlib
import signal
import subprocess
import time

import pytest

from conftest import SCCS_DIR, sccs
from ferryin_util import FERRYIN, all_valid, copy_sfile, family, get_p  # noqa: F401
from kill_steps import killed_at, step_calls, strace, traced_calls
from test_kill_xfile import killing_shims
from test_live_locks import stopped_holder
from test_rewind_kill import FERRYOUT
from ws_util import MD, mailer, top, ws  # noqa: F401
from wsfiles_util import admin, delta, sfile_of, table_names

FILE = "dir/a.c"
USER_TEXT = "the user's change\n"
NEXT_TEXT = "the next change\n"
# Short waits for a held SCCS lock: "ATTEMPTS RETRY_MS AGE_MS".
SHORT_WAITS = {"FORGEBAY_TEST_LOCK_WAIT": "60 200 300"}


def sids(root, rel=FILE):
    s = sfile_of(root, rel)
    return sccs("prs", "-e", "-d:I:", s, cwd=s.parent).stdout.split()


def users_killed_delta(f, root, shims, damaged=False):
    """The user checks FILE out in ROOT, changes it and runs delta, killed at its rename: the
    s-file is gone, its x-file holds the new delta (DAMAGED: with a byte changed)."""
    s = sfile_of(root, FILE)
    sccs("get", "-e", "-s", s, cwd=s.parent.parent)
    (root / FILE).write_text(USER_TEXT)
    f.run([killing_shims(shims, "delta") / "delta", "-yuser", s], cwd=s.parent.parent)
    x = s.with_name("x.a.c")
    assert not s.exists() and x.exists()
    if damaged:
        data = bytearray(x.read_bytes())
        data[data.rindex(b"the user's")] ^= 0x20
        x.chmod(0o644)
        x.write_bytes(bytes(data))
    return s


def family_with_orphan(f, shims, damaged=False):
    """P and C share FILE, C has a delta of its own, and the user's next delta in C was killed
    at its rename."""
    f.create()
    f.shared(FILE)
    f.change(f.C, FILE, "child\n")
    f.tables()
    return users_killed_delta(f, f.C, shims, damaged)


def the_users_next_delta(root):
    """get -e, a change and delta in ROOT: both work."""
    s = sfile_of(root, FILE)
    for args in (["get", "-e", "-s", s], ["delta", "-ynext", s]):
        if args[0] == "delta":
            (root / FILE).write_text(NEXT_TEXT)
        r = sccs(*args, cwd=s.parent.parent, check=False)
        assert r.returncode == 0, r.stdout + r.stderr


def left_of_locks(root):
    return sorted(p.name for p in (pathlib.Path(root) / "dir" / "SCCS").iterdir()
                  if p.name.startswith(("x.", "z.", "p.")))


def kept_files(root):
    return sorted(str(p.relative_to(root)) for p in pathlib.Path(root).rglob("kept.*"))


def returned(f):
    """After the return of C's whole x-file: the user's delta is in, the checkout over."""
    assert sids(f.C) == ["1.3", "1.2", "1.1"]
    assert get_p(f.C, FILE) == USER_TEXT
    assert (f.C / FILE).stat().st_mode & 0o222 == 0
    assert kept_files(f.C) == []


def kept_aside(f):
    """After the keep-aside of C's damaged x-file: the parent's s-file came in as a create,
    and the x-file, the checkout and the edited clear file are kept."""
    assert sids(f.C) == ["1.1"]
    assert kept_files(f.C) == ["dir/SCCS/kept.p.a.c", "dir/SCCS/kept.x.a.c", "dir/kept.a.c"]
    assert (f.C / "dir" / "kept.a.c").read_text() == USER_TEXT
    assert (f.C / "dir/SCCS/kept.p.a.c").read_text().split()[:2] == ["1.2", "1.3"]


RECOVERIES = {"whole x-file": (False, returned, ["1.4", "1.3", "1.2", "1.1"]),
              "damaged x-file": (True, kept_aside, ["1.2", "1.1"])}


def check_after(f, outcome, final_sids):
    outcome(f)
    assert left_of_locks(f.C) == []
    the_users_next_delta(f.C)
    assert sids(f.C) == final_sids
    assert get_p(f.C, FILE) == NEXT_TEXT
    assert sids(f.P) == ["1.1"]
    for w in (f.P, f.C):
        assert all_valid(w) == []


@pytest.mark.parametrize("case", RECOVERIES)
def test_after_the_return_the_file_is_checked_out_and_delta_made_again(family, tmp_path, case):
    damaged, outcome, final_sids = RECOVERIES[case]
    f = family
    family_with_orphan(f, tmp_path / "shims", damaged)
    r = f.run([FERRYIN, "-w", "C", "dir"], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    check_after(f, outcome, final_sids)
    if damaged:
        for path in ("dir/SCCS/p.a.c", "dir/a.c"):
            assert f'"{f.C / path}" kept as "{kept_name(f.C / path)}"' in r.stdout, r.stdout


def kept_name(path):
    return path.with_name("kept." + path.name)


def restored(f, saved):
    subprocess.run(["rm", "-rf", str(f.top)], check=True)
    subprocess.run(["cp", "-a", str(saved), str(f.top)], check=True)


@pytest.mark.parametrize("case", RECOVERIES)
def test_a_return_killed_at_any_call_is_finished_by_the_next_run(family, tmp_path, env, case):
    damaged, outcome, final_sids = RECOVERIES[case]
    f = family
    family_with_orphan(f, tmp_path / "shims", damaged)
    # The workspaces are copied once and put back (same paths) before every run.
    saved = tmp_path / "saved"
    subprocess.run(["cp", "-a", str(f.top), str(saved)], check=True)
    z = r'"[^"]*/C/dir/SCCS/z\.a\.c"'
    calls = step_calls(traced_calls([FERRYIN, "-w", "C", "dir"], cwd=f.top, env=env),
                       rf"^link\(.*{z}", rf"^unlink\({z}")
    assert any(c[0] == ("link" if damaged else "rename") for c in calls), calls
    failures = []
    for name, number, line in calls:
        restored(f, saved)
        f.run(killed_at(name, number, [FERRYIN, "-w", "C", "dir"]), cwd=f.top)
        r = f.run([FERRYIN, "-w", "C", "dir"], cwd=f.top)
        try:
            assert r.returncode == 0, r.stdout + r.stderr
            check_after(f, outcome, final_sids)
        except AssertionError as e:
            failures.append((name, number, line, str(e)[:300]))
    assert failures == [], f"{len(failures)} of {len(calls)}"


# The user's delta killed at its unlink of the p-file, after its s-file took the new delta:
# the checkout's entry stays, beside CSSC's q-file (its p-file rewrite) and a dead z-file.
KILLED_AFTER_RENAME = """#!/bin/sh
exec {strace} -qq -o /dev/null -e trace=unlink -e inject=unlink:signal=SIGKILL:when=3 {real} "$@"
"""

AFTER_RENAME_RECOVERIES = {
    "ferryin": [FERRYIN, "-w", "C", "dir"],
    "ferryout": [FERRYOUT, "-w", "C", "-c", "up", "dir"],
}


@pytest.mark.parametrize("recovery", AFTER_RENAME_RECOVERIES)
def test_a_checkout_whose_delta_is_in_is_ended_by_the_next_run(family, tmp_path, recovery):
    f = family.create()
    f.shared(FILE)
    f.tables()
    s = sfile_of(f.C, FILE)
    sccs("get", "-e", "-s", s, cwd=s.parent.parent)
    (f.C / FILE).write_text(USER_TEXT)
    shim = tmp_path / "delta"
    shim.write_text(KILLED_AFTER_RENAME.format(strace=strace(), real=SCCS_DIR / "delta"))
    shim.chmod(0o755)
    f.run([shim, "-yuser", s], cwd=s.parent.parent)
    assert sids(f.C) == ["1.2", "1.1"] and s.with_name("p.a.c").read_text().startswith("1.1 1.2 ")
    r = f.run(AFTER_RENAME_RECOVERIES[recovery], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    assert f'Checkout of delta 1.2 of SCCS file "{s}" ended' in r.stdout, r.stdout
    assert left_of_locks(f.C) == [] and (f.C / FILE).stat().st_mode & 0o222 == 0
    the_users_next_delta(f.C)
    assert sids(f.C) == ["1.3", "1.2", "1.1"]
    assert sids(f.P) == (["1.2", "1.1"] if recovery == "ferryout" else ["1.1"])
    for w in (f.P, f.C):
        assert all_valid(w) == []


SLOW_VAL = """#!/bin/sh
sleep 3
exec {real} "$@"
"""


def test_a_file_whose_xfile_another_command_returns_is_waited_for(family, tmp_path, env):
    """The user's delta in P was killed at its rename. A ferryin into C returns P's x-file,
    its check of the x-file slowed; a ferryin into C2 started meanwhile waits for the lock
    and takes the parent's new delta as the first one does."""
    f = family.create()
    assert f.ws("create", "C2").returncode == 0 and f.ws("parent", "-p", "P", "C2").returncode == 0
    c2 = f.top / "C2"
    f.shared(FILE)
    copy_sfile(f.P, c2, FILE)
    f.tables()
    assert f.ws("updatenames", "C2").returncode == 0
    z = users_killed_delta(f, f.P, tmp_path / "shims").with_name("z.a.c")
    killer = z.read_text()
    slow = tmp_path / "slow"
    slow.mkdir()
    (slow / "val").write_text(SLOW_VAL.format(real=SCCS_DIR / "val"))
    (slow / "val").chmod(0o755)
    first = subprocess.Popen(
        [str(FERRYIN), "-w", "C", "dir"], cwd=f.top, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
        env={**env, "PATH": f"{slow}:{env['PATH']}"})
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and (not z.exists() or z.read_text() in ("", killer)):
        time.sleep(0.01)
    assert z.read_text().startswith(f"{first.pid} "), "the first ferryin never took the lock"
    second = f.run([FERRYIN, "-w", "C2", "dir"], cwd=f.top, env_extra=SHORT_WAITS, timeout=120)
    out = first.communicate(timeout=120)[0]
    assert first.returncode == 0, out
    assert second.returncode == 0, second.stdout + second.stderr
    assert "exists in child only" not in second.stdout, second.stdout
    for w in (f.P, f.C, c2):
        assert sids(w) == ["1.2", "1.1"], w
        assert get_p(w, FILE) == USER_TEXT, w
        assert all_valid(w) == []
        assert FILE in table_names(w), w


def test_a_file_whose_lock_stays_held_is_reported_and_left_for_the_next_run(family, tmp_path):
    """P's a.c is missing beside its x-file while a live command holds its lock past the
    wait: the ferryin reports the file and changes nothing of it; once the holder has gone,
    the next one returns the x-file and takes the delta."""
    f = family.create()
    f.shared(FILE)
    f.tables()
    z = users_killed_delta(f, f.P, tmp_path / "shims").with_name("z.a.c")
    z.unlink()
    holder = stopped_holder(z)
    try:
        r = f.run([FERRYIN, "-w", "C", "dir"], cwd=f.top, env_extra={"FORGEBAY_TEST_LOCK_WAIT": "2 100 100"})
        assert r.returncode == 1, r.stdout + r.stderr
        assert f'SCCS error for file "{sfile_of(f.P, FILE)}" - cannot create lock file (cm4)' in r.stdout + r.stderr
        assert "exists in child only" not in r.stdout
        assert FILE in table_names(f.P) and sids(f.C) == ["1.1"]
    finally:
        holder.send_signal(signal.SIGCONT)
        holder.wait(timeout=60)
    r = f.run([FERRYIN, "-w", "C", "dir"], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    for w in (f.P, f.C):
        assert sids(w) == ["1.2", "1.1"] and get_p(w, FILE) == USER_TEXT
        assert all_valid(w) == []

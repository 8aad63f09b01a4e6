"""Locks left by kills: ferryin killed at every call of its re-checkout of a file (unget, the
merge, get -e), ferryin (making a child or not) and ferryout killed at a sample of their calls
on SCCS files, resolve killed at every call of its last step (the record in the s-file and
the conflicts file), and the z-files a killed SCCS command leaves (linked before its pid is
written, or of a process not yet reaped). The next ws_rewind, ferryin or resolve ends, keeps
the user's checkout, leaves no lock of a dead process and loses nothing."""
import os
import shutil
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

from ferryin_util import FERRYIN, Family, all_valid, check_out, deltas, family, get_p, metadata_lines  # noqa: F401
from kill_steps import killed_at, traced_calls
from test_resolve import RESOLVE, conflicted
from test_rewind_kill import COMMANDS, REWIND
from ws_util import mailer, top, ws  # noqa: F401
from wsfiles_util import admin, sfile_of

FERRYIN_ARGS = [FERRYIN, "-w", "C", "-c", "x", "dir"]


def checked_out_family(f):
    """u.c shared and changed in P; C has it checked out, unchanged: ferryin ungets it, merges
    and gets it for editing again."""
    f.create()
    f.shared("dir/u.c", "dir/a.c")
    f.change(f.P, "dir/u.c", "parent u\n")
    f.tables()
    check_out(f.C, "dir/u.c")
    return f


def fresh(f, make):
    for w in (f.P, f.C):
        shutil.rmtree(w, ignore_errors=True)
    return make(f)


def locks_left(root):
    return sorted(str(p.relative_to(root)) for p in root.rglob("z.*") if p.parent.name == "SCCS")


def recheckout_calls(calls):
    """From the start of the unget to the end of the get -e that follow the backup of the p-file."""
    backed_up = max(i for i, c in enumerate(calls) if "/T.p.u.c." in c[2])
    starts = [i for i, c in enumerate(calls) if i > backed_up and c[0] in ("clone", "clone3", "vfork", "fork")]
    waits = [i for i, c in enumerate(calls) if i > starts[0] and c[0] == "wait4"]
    return calls[starts[0]:waits[1] + 1]


@pytest.mark.parametrize("rewound", [True, False], ids=["ws_rewind, ferryin", "ferryin again"])
def test_ferryin_killed_at_any_call_of_a_recheckout_keeps_the_checkout(family, env, rewound):
    f = checked_out_family(family)
    points = recheckout_calls(traced_calls(FERRYIN_ARGS, f.top, env))
    assert len(points) > 20
    held = {w: deltas(w) for w in (f.P, f.C)}
    for name, number, _ in points:
        f = fresh(f, checked_out_family)
        where = f"killed at {name} #{number}"
        assert f.run(killed_at(name, number, FERRYIN_ARGS), cwd=f.top).returncode == -9, where
        if rewound:
            r = f.run([REWIND, "-w", "C"], cwd=f.top, timeout=60)
            assert r.returncode in (0, 1), where + r.stdout + r.stderr
            assert sfile_of(f.C, "dir/u.c").with_name("p.u.c").exists(), where + r.stdout + r.stderr
        r = f.run(FERRYIN_ARGS, cwd=f.top, timeout=60)
        assert r.returncode == 0, where + r.stdout + r.stderr
        assert sfile_of(f.C, "dir/u.c").with_name("p.u.c").exists(), where
        assert get_p(f.C, "dir/u.c") == "parent u\n", where
        assert locks_left(f.C) == [] and locks_left(f.P) == [], where
        for w in (f.P, f.C):
            assert all_valid(w) == [], where
            now = deltas(w)
            assert all(set(s.items()) <= set(now[n].items()) for n, s in held[w].items()), where


def test_ws_rewind_killed_at_any_call_on_a_checked_out_file_gives_the_checkout_back(top, ws, run, env):
    """After a ferryin that re-checked-out u.c, ws_rewind killed at each of its calls on u.c's
    files; run again, it leaves the checkout as the user had it: p-file and clear file."""
    def family_in(name):
        root = top / name
        root.mkdir()
        f = checked_out_family(Family(root, lambda *a, **kw: ws(*a, **{"cwd": root, **kw}), run))
        before = {n: (sfile_of(f.C, "dir/u.c").with_name(n).read_bytes()) for n in ("p.u.c", "s.u.c")}
        assert f.run(FERRYIN_ARGS, cwd=f.top).returncode == 0
        return f, before

    traced, _ = family_in("traced")
    points = [c for c in traced_calls([REWIND, "-w", "C"], traced.top, env) if "u.c" in c[2]]
    assert len(points) > 10

    def one(i, name, number):
        f, before = family_in(f"k{i}")
        where = f"killed at {name} #{number}"
        assert f.run(killed_at(name, number, [REWIND, "-w", "C"]), cwd=f.top).returncode == -9, where
        r = f.run([REWIND, "-w", "C"], cwd=f.top, timeout=60)
        assert r.returncode == 0, where + r.stdout + r.stderr
        s = sfile_of(f.C, "dir/u.c")
        assert {n: s.with_name(n).read_bytes() for n in before} == before, where
        assert (f.C / "dir/u.c").read_text() == "dir/u.c first\n", where
        assert locks_left(f.C) == [] and all_valid(f.C) == [], where
        shutil.rmtree(f.top)

    with ThreadPoolExecutor(4) as pool:
        for done in [pool.submit(one, i, name, number) for i, (name, number, _) in enumerate(points)]:
            done.result()


def child_family(f):
    """P alone with four files of dir: ferryin -p makes C, writing their name histories into P."""
    f.create(child=False)
    for i in range(4):
        admin(f.P, f"dir/f{i}.c", f"t{i}\n")
    f.tables()
    return f


TRANSACTIONS = {
    "ferryin making the child": (child_family, [FERRYIN, "-p", "P", "-w", "C", "dir"], "C"),
    **{name: (make, args(None), dest) for name, (make, args, dest) in COMMANDS.items()},
}


@pytest.mark.parametrize("command", TRANSACTIONS)
def test_no_lock_of_a_killed_transaction_outlives_ws_rewind_or_the_next_run(top, ws, run, env, command):
    """Killed at every third of its calls on SCCS files; its locks are in the destination and
    in the source (name histories written there). ws_rewind ends and leaves none in either,
    and so does the command run again, which then ends well."""
    make, args, dest = TRANSACTIONS[command]

    def family_in(name):
        root = top / name
        root.mkdir()
        return make(Family(root, lambda *a, **kw: ws(*a, **{"cwd": root, **kw}), run))

    calls = traced_calls(args, family_in("traced").top, env)
    points = [c for c in calls if "/SCCS/" in c[2]][::3]
    assert len(points) > 30

    def one(i, name, number):
        f = family_in(f"k{i}")
        where = f"killed at {name} #{number}"
        assert f.run(killed_at(name, number, args), cwd=f.top).returncode == -9, where
        f.run([REWIND, "-w", dest], cwd=f.top, timeout=60)
        assert locks_left(f.P) == [] and locks_left(f.C) == [], where
        r = f.run(args, cwd=f.top, timeout=60)
        assert r.returncode in (0, 4), where + r.stdout + r.stderr
        assert locks_left(f.P) == [] and locks_left(f.C) == [], where
        assert all_valid(f.P) == [] and all_valid(f.C) == [], where
        shutil.rmtree(f.top)

    with ThreadPoolExecutor(4) as pool:
        for done in [pool.submit(one, i, name, number) for i, (name, number, _) in enumerate(points)]:
            done.result()


def zombie():
    """A process that has ended and is not reaped yet (its pid still answers signal 0)."""
    p = subprocess.Popen(["true"])
    while True:
        with open(f"/proc/{p.pid}/stat") as f:
            if f.read().rsplit(")", 1)[1].split()[0] == "Z":
                return p
        time.sleep(0.01)


@pytest.mark.parametrize("left", ["empty", "zombie"])
def test_a_killed_sccs_commands_zfile_stops_neither_rewind_nor_ferryin(family, left):
    """What a get -e killed in a transaction leaves, for ws_rewind and the next ferryin: both
    end (CSSC would wait for ever on either z-file), and the lock is gone."""
    f = checked_out_family(family)
    assert f.run(FERRYIN_ARGS, cwd=f.top).returncode == 0
    z = sfile_of(f.C, "dir/u.c").with_name("z.u.c")
    reaped = zombie() if left == "zombie" else None
    z.write_text(str(reaped.pid) if reaped else "")
    try:
        r = f.run([REWIND, "-w", "C"], cwd=f.top, timeout=60)
        assert r.returncode == 0 and not z.exists(), r.stdout + r.stderr
        z.write_text(str(reaped.pid) if reaped else "")
        r = f.run(FERRYIN_ARGS, cwd=f.top, timeout=60)
        assert r.returncode == 0 and locks_left(f.C) == [], r.stdout + r.stderr
        assert sfile_of(f.C, "dir/u.c").with_name("p.u.c").exists()
        assert get_p(f.C, "dir/u.c") == "parent u\n" and all_valid(f.C) == []
    finally:
        if reaped:
            reaped.wait()


def last_step_calls(calls):
    """From the end of resolve's last SCCS command to its last touch of the s-file's lock or
    of the conflicts file."""
    start = max(i for i, c in enumerate(calls) if c[0] == "wait4") + 1
    end = max(i for i, c in enumerate(calls) if "/SCCS/z.a.c" in c[2] or "/conflicts" in c[2])
    return calls[start:end + 1]


@pytest.mark.parametrize("answer", ["accept c", "accept p"])
def test_resolve_killed_at_any_call_of_its_last_step_is_finished_by_a_rerun(family, env, answer):
    f = conflicted(family, "dir/a.c")
    points = last_step_calls(traced_calls([RESOLVE, "-w", "C"], f.top, env, input=(answer + "\n").encode()))
    assert len(points) > 20
    want = "child\n" if answer == "accept c" else "parent\n"
    for name, number, _ in points:
        f = fresh(f, lambda g: conflicted(g, "dir/a.c"))
        where = f"killed at {name} #{number}"
        r = f.run(killed_at(name, number, [RESOLVE, "-w", "C"]), input=answer + "\n", cwd=f.top)
        assert r.returncode == -9, where
        r = f.run([RESOLVE, "-w", "C"], input=answer + "\n", cwd=f.top, timeout=60)
        assert r.returncode == 0, where + r.stdout + r.stderr
        assert metadata_lines(f.C, "conflicts") == [], where
        assert not sfile_of(f.C, "dir/a.c").with_name("p.a.c").exists(), where
        assert locks_left(f.C) == [], where
        assert "Conflict from ws" not in sfile_of(f.C, "dir/a.c").read_text(errors="replace"), where
        assert get_p(f.C, "dir/a.c") == want == (f.C / "dir/a.c").read_text(), where
        assert all_valid(f.C) == [], where

"""SCCS commands killed between removing an s-file and renaming their x-file, the whole new
s-file, to it (CSSC replaces s.NAME so): the user's own delta, and the admin and delta that
resolve runs. They leave no s-file, the x-file and a dead z-file. The next ferryin, ferryout,
resolve or ws_rewind puts the x-file back as the s-file: every delta there before the kill,
and the killed delta's own, is there after, and val passes every s-file."""
import pathlib
import shutil

import pytest

from conftest import SCCS_DIR, sccs
from ferryin_util import FERRYIN, all_valid, family  # noqa: F401
from kill_steps import strace
from test_resolve import RESOLVE, conflicted
from test_rewind_kill import FERRYOUT, REWIND
from ws_util import mailer, top, ws  # noqa: F401
from wsfiles_util import sfile_of

FILE = "dir/a.c"
USER_TEXT = "the user's change\n"

# Runs the SCCS command of its name killed at its first rename: the x-file's to the s-file.
SHIM = """#!/bin/sh
exec {strace} -qq -o /dev/null -e trace=rename -e inject=rename:signal=SIGKILL:when=1 {real} "$@"
"""


def killing_shims(d, *names):
    """A directory of stand-ins for the SCCS commands NAMES, each killed at its rename."""
    d.mkdir(exist_ok=True)
    for name in names:
        shim = d / name
        shim.write_text(SHIM.format(strace=strace(), real=SCCS_DIR / name))
        shim.chmod(0o755)
    return d


def users_delta(f, shims, env):
    """The user checks a.c out in C, changes it and runs delta, killed at its rename."""
    s = sfile_of(f.C, FILE)
    sccs("get", "-e", "-s", s, cwd=s.parent.parent)
    (f.C / FILE).write_text(USER_TEXT)
    r = f.run([killing_shims(shims, "delta") / "delta", "-yuser", s], cwd=s.parent.parent)
    return r, USER_TEXT


def resolves(command, answer):
    """resolve's own COMMAND killed at its rename while it takes ANSWER."""
    def kill(f, shims, env):
        path = f"{killing_shims(shims, command)}:{env['PATH']}"
        r = f.run([RESOLVE, "-w", "C"], input=answer + "\n", cwd=f.top, env_extra={"PATH": path})
        return r, None
    return kill


KILLS = {
    "user's delta": users_delta,
    "resolve's admin, accept c": resolves("admin", "accept c"),
    "resolve's delta, accept c": resolves("delta", "accept c"),
    "resolve's admin, accept p": resolves("admin", "accept p"),
}

# The command that finds the killed command's leftovers, and its exit status: a.c is in
# conflict in C, so ferryout is blocked, and ws_rewind refuses a.c, changed since the ferryin
# that made the conflict.
RECOVERIES = {
    "ferryin": ([FERRYIN, "-w", "C", "dir"], {0, 4}),
    "ferryout": ([FERRYOUT, "-w", "C", "-c", "up", "dir"], {2}),
    "resolve": ([RESOLVE, "-w", "C"], {0}),
    "ws_rewind": ([REWIND, "-w", "C"], {1}),
}


def texts(root):
    """Every text of every delta of ROOT's s-files."""
    out = set()
    for s in pathlib.Path(root).rglob("s.*"):
        if s.parent.name == "SCCS":
            for sid in sccs("prs", "-e", "-d:I:", s, cwd=s.parent).stdout.split():
                out.add(sccs("get", "-s", "-p", f"-r{sid}", s, cwd=s.parent).stdout)
    return out


def left_by_commands(root):
    return sorted(str(p.relative_to(root)) for p in pathlib.Path(root).rglob("*")
                  if p.parent.name == "SCCS" and p.name[:2] in ("x.", "z.", "q."))


@pytest.mark.parametrize("recovery", RECOVERIES)
@pytest.mark.parametrize("kill", KILLS)
def test_a_command_killed_at_its_rename_loses_no_delta(family, tmp_path, env, kill, recovery):
    f = conflicted(family, FILE)
    held = {w: texts(w) for w in (f.P, f.C)}
    r, new_text = KILLS[kill](f, tmp_path / "shims", env)
    s = sfile_of(f.C, FILE)
    assert not s.exists() and s.with_name("x.a.c").exists(), r.stdout + r.stderr
    args, statuses = RECOVERIES[recovery]
    r = f.run(args, input="accept c\n", cwd=f.top, timeout=60)
    out = r.stdout + r.stderr
    assert r.returncode in statuses, out
    assert f'SCCS file "{s}" was missing: put back from "{s.with_name("x.a.c")}"' in r.stdout, out
    for w in (f.P, f.C):
        assert all_valid(w) == [], out
        assert left_by_commands(w) == [], out
        assert held[w] <= texts(w), (w, out)
    if new_text:
        assert new_text in texts(f.C), out
        # The delta ended the user's checkout.
        assert recovery == "resolve" or not s.with_name("p.a.c").exists(), out
    if recovery == "resolve":
        assert "child\n" in texts(f.C) and (f.C / FILE).read_text() == sccs(
            "get", "-s", "-p", s, cwd=s.parent).stdout, out

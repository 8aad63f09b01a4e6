"""A workspace whose two files share their first delta: an s-file copied with cp and not yet
made unique. ferryin and ferryout make the copy unique while they match names (in the source
or the destination, table read or rebuilt), before they decide any file, so neither is
blocked for duplicate first deltas; ws_rewind undoes only what the last transaction did and
never meets the copy. Nothing is lost and val passes every s-file."""
import subprocess

import pytest

from conftest import sccs
from ferryin_util import FERRYIN, all_valid, deltas, family  # noqa: F401
from test_rewind_kill import FERRYOUT, REWIND
from ws_util import md, mailer, top, ws  # noqa: F401
from wsfiles_util import root_comments, sfile_of, table

UNIQUE = "Keystow Uniquification: dir/b.c"
DUPLICATES = "Some files in the same workspace have identical first deltas."

# The command, the workspace holding the copy, whether its name table is lost first, the
# exit status, and the workspaces that hold b.c made unique afterwards.
CASES = {
    "ferryin, copy in the child": ([FERRYIN, "-w", "C", "dir"], "C", False, 0, ["C"]),
    "ferryin, copy in the child, table lost": ([FERRYIN, "-w", "C", "dir"], "C", True, 0, ["C"]),
    "ferryin, copy in the parent": ([FERRYIN, "-w", "C", "dir"], "P", False, 0, ["P", "C"]),
    "ferryout, copy in the child": ([FERRYOUT, "-w", "C", "-c", "out", "dir"], "C", False, 0, ["C", "P"]),
    # Blocked, but for the parent's new file b.c, which must be ferried in first.
    "ferryout, copy in the parent": ([FERRYOUT, "-w", "C", "-c", "out", "dir"], "P", False, 2, ["P"]),
    "ws_rewind, copy in the workspace": ([REWIND, "-w", "C"], "C", False, 0, []),
}


def texts(held):
    return {t for sids in held.values() for t in sids.values()}


@pytest.mark.parametrize("case", CASES)
def test_a_copied_sfile_blocks_no_command(family, case):
    args, where, lose_table, status, unique_in = CASES[case]
    f = family.create()
    f.shared("dir/a.c")
    f.tables()
    f.change(f.C, "dir/a.c", "child\n")
    if args[0] == REWIND:
        f.change(f.P, "dir/a.c", "parent\n")
        assert f.run([FERRYIN, "-w", "C", "dir"], cwd=f.top).returncode == 4
    a = sfile_of(getattr(f, where), "dir/a.c")
    copy = a.with_name("s.b.c")
    subprocess.run(["cp", str(a), str(copy)], check=True)
    if lose_table:
        md(getattr(f, where), "nametable").unlink()
    copied = copy.read_bytes()
    held = {w: deltas(w) for w in (f.P, f.C)}
    r = f.run(args, cwd=f.top, input="y\n")
    out = r.stdout + r.stderr
    assert r.returncode == status, out
    assert DUPLICATES not in out, out
    assert "no files were ferried in" not in out and "no files were undone" not in out, out
    for w in (f.P, f.C):
        assert all_valid(w) == [], out
        assert texts(held[w]) <= texts(deltas(w)), (w, out)
        b = sfile_of(w, "dir/b.c")
        if w.name in unique_in:
            assert root_comments(b)[0] == UNIQUE, out
            smids = list(table(w).values())
            assert sorted(table(w)) == ["dir/a.c", "dir/b.c"] and len(set(smids)) == 2, out
        elif b.exists():
            assert w.name == where and b.read_bytes() == copied, out
    if args[0] == REWIND:
        assert sccs("get", "-s", "-p", a, cwd=a.parent).stdout == "child\n", out

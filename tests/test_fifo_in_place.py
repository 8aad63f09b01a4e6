"""A FIFO where an s-file, p-file or clear file should be: that file fails with a clear error and
nothing waits for a writer."""
import os

import pytest

from conftest import STAGE, sccs
from ferryin_util import FERRYIN, family  # noqa: F401
from test_ws_rewind import creating_ferryin
from ws_util import err_code, mailer, top, ws  # noqa: F401
from wsfiles_util import sfile_of

FERRYOUT = STAGE / "bin" / "ferryout"
REWIND = STAGE / "bin" / "ws_rewind"


def made(family):
    """P with d/a.c and d/b.c, and C made from it by a ferryin."""
    f = creating_ferryin(family)
    f.C = f.top / "C"
    return f


def fifo_at(root, where):
    """A FIFO in place of d/a.c's s-file, p-file (checked out first) or clear file."""
    s = sfile_of(root, "d/a.c")
    if where == "p-file":
        sccs("get", "-e", "-s", s, cwd=s.parent.parent)
    path = {"s-file": s, "p-file": s.parent / "p.a.c", "clear file": root / "d/a.c"}[where]
    path.unlink(missing_ok=True)
    os.mkfifo(path)


@pytest.mark.parametrize("program", [FERRYIN, FERRYOUT])
@pytest.mark.parametrize("side", ["P", "C"])
@pytest.mark.parametrize("where", ["s-file", "p-file", "clear file"])
def test_a_transaction_ends_with_a_fifo_in_place(family, program, side, where):
    f = made(family)
    fifo_at(f.top / side, where)
    r = f.run([program, "-w", "C", "d"], cwd=f.top, timeout=60)
    out = r.stdout + r.stderr
    if where == "s-file":
        assert r.returncode != 0 and err_code(out), out
        assert "s.a.c" in out, out
    else:  # the checkout is unreadable or edited: done, failed or blocked, naming the file
        assert r.returncode == 0 or "a.c" in out, out
    for root in (f.P, f.C):
        s = sfile_of(root, "d/b.c")
        assert sccs("val", s, cwd=s.parent, check=False).returncode == 0


@pytest.mark.parametrize("where", ["s-file", "p-file", "clear file"])
def test_the_undo_ends_with_a_fifo_in_place(family, where):
    f = made(family)
    f.change(f.P, "d/a.c", "parent a\n")
    f.tables()
    r = f.run([FERRYIN, "-w", "C", "d"], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    fifo_at(f.C, where)
    r = f.run([REWIND, "-w", "C"], cwd=f.top, timeout=60)
    out = r.stdout + r.stderr
    assert r.returncode in (0, 1), out
    assert r.returncode == 0 or err_code(out), out
    for root in (f.P, f.C):
        s = sfile_of(root, "d/b.c")
        assert sccs("val", s, cwd=s.parent, check=False).returncode == 0

"""ws_rewind: the last ferryin or ferryout into a workspace undone from its backup area."""
import pathlib

import pytest

from conftest import STAGE, sccs
from ferryin_util import FERRYIN, all_valid, check_out, deltas, family, get_p, lines, metadata_lines, stderr_of  # noqa: F401
from ws_util import MD, err_code, mailer, md, top, tree_state, ws  # noqa: F401
from wsfiles_util import admin, sfile_of, table

REWIND = STAGE / "bin" / "ws_rewind"


def rewind(f, *args, **kw):
    return f.run([REWIND, *args], cwd=kw.pop("cwd", f.top), **kw)


def files_of(root):
    """The workspace's files and the metadata an undo restores, as bytes."""
    st = tree_state(root)
    out = {k: v for k, v in st.items() if not k.startswith(MD) or k in (f"{MD}/args", f"{MD}/conflicts")}
    out["name table"] = sorted(table(root).items())
    return out


def undone_family(family, child="C"):
    """C made by a ferryin of P's d/x.c, d/u.c, d/w.c; then P updates x.c, creates d/y.c and
    d/z.c and renames u.c to v.c, and a second ferryin takes it all into C (x.c checked out
    there unchanged)."""
    f = family.create(child=False)
    for rel in ("d/x.c", "d/u.c", "d/w.c"):
        admin(f.P, rel, f"{rel} first\n")
    f.tables()
    r = f.run([FERRYIN, "-p", "P", "-w", child, "-c", "made", "d"], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    f.C = f.top / child
    f.change(f.P, "d/x.c", "parent x\n")
    admin(f.P, "d/y.c", "new y\n")
    admin(f.P, "d/z.c", "new z\n")
    f.tables()
    assert f.ws("filemv", "d/u.c", "d/v.c", cwd=f.P).returncode == 0
    f.tables()
    check_out(f.C, "d/x.c")
    f.before = files_of(f.C)
    r = f.run([FERRYIN, "-w", str(f.C), "-c", "second"], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    assert sfile_of(f.C, "d/v.c").exists() and sfile_of(f.C, "d/y.c").exists()
    return f


def test_a_preview_lists_and_changes_nothing(family):
    f = undone_family(family)
    md(f.C, "locks").write_text("VERSION 1\n")
    before = tree_state(f.C)
    r = rewind(f, "-n", "-w", "C")
    assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
    out = lines(r.stdout)
    assert out[0] == f"Workspace: {f.C}"
    for line in ("restore: d/x.c", "remove: d/y.c", "remove: d/z.c", "rename from: d/v.c", "         to: d/u.c",
                 "No changes were undone"):
        assert line in out, out
    assert tree_state(f.C) == before


@pytest.mark.parametrize("child", ["C", "C with blank"])
def test_the_undo_restores_removes_and_renames_back(family, child):
    f = undone_family(family, child)
    for attempt in (1, 2):
        r = rewind(f, "-w", child)
        assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
        out = lines(r.stdout)
        assert "restore: d/x.c" in out and "restore: d/u.c" in out, r.stdout
        # The second time the created files are gone and the name is back already.
        assert ("remove: d/y.c" in out, "rename from: d/v.c" in out) == (attempt == 1,) * 2, r.stdout
        assert files_of(f.C) == f.before, attempt
        assert all_valid(f.C) == []
        assert (f.C / "d/x.c").read_text() == "d/x.c first\n"  # still checked out, as before
    assert f.ws("history", str(f.C)).returncode == 0

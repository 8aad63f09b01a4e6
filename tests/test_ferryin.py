"""ferryin: the child created, s-files copied, merged and renamed, backups, histories,
the args file, clear files, notification mail, locks and signals."""
import os
import pathlib
import re
import signal
import socket
import subprocess
import time

import pytest

from conftest import SCCS_DIR, sccs
from ferryin_util import FERRYIN, family, lines  # noqa: F401 (fixtures)
from ws_util import MD, err_code, lock_line, add_locks, mailer, md, notify, top, ws  # noqa: F401 (fixtures)
from wsfiles_util import admin, sfile_of, table_names


def ferry(f, *args, **kw):
    return f.run([FERRYIN, *args], cwd=kw.pop("cwd", f.top), env_extra=kw.pop("env_extra", None), **kw)


def stderr_of(r):
    """Standard error without the notes of SCCS get about files without keywords."""
    return "".join(l for l in r.stderr.splitlines(True) if "No id keywords" not in l)


def val_ok(root, rel):
    s = sfile_of(root, rel)
    return sccs("val", s, cwd=s.parent, check=False).returncode == 0


def get_p(root, rel):
    s = sfile_of(root, rel)
    return sccs("get", "-s", "-p", s, cwd=s.parent).stdout


def metadata_lines(root, name):
    p = md(root, name)
    return p.read_text().splitlines()[1:] if p.exists() else None


def test_creating_the_child(family):
    f = family.create(child=False)
    admin(f.P, "dir/a.c", "a text\n")
    admin(f.P, "dir/b.c", "b text\n")
    os.chmod(sfile_of(f.P, "dir/b.c"), 0o440)
    f.tables()
    r = ferry(f, "-p", "P", "-w", "C", "-c", "first", "dir")
    assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
    out = lines(r.stdout)
    assert "Ferrying in contents changes: 2" in out
    assert [l for l in out if l.startswith("create:")] == ["create: dir/a.c", "create: dir/b.c"]
    assert "       2   create" in out
    for rel in ("dir/a.c", "dir/b.c"):
        ps, cs = sfile_of(f.P, rel), sfile_of(f.C, rel)
        assert cs.read_bytes() == ps.read_bytes()
        assert cs.stat().st_mode == ps.stat().st_mode
        assert (f.C / rel).read_text() == get_p(f.P, rel)
        assert (f.C / rel).stat().st_mode & 0o222 == 0
    assert "Name history" in sfile_of(f.C, "dir/a.c").read_text(errors="replace")
    assert metadata_lines(f.C, "backup/new") == ["dir/a.c", "dir/b.c", "Keystow_wsdata/args"]
    assert metadata_lines(f.C, "args") == ["dir"]
    assert metadata_lines(f.C, "locks") == []
    assert metadata_lines(f.P, "locks") == []
    assert metadata_lines(f.C, "parent") and str(f.P) in metadata_lines(f.C, "parent")[0]
    assert any(str(f.C) in l for l in metadata_lines(f.P, "children"))
    assert sorted(table_names(f.C)) == ["dir/a.c", "dir/b.c"]

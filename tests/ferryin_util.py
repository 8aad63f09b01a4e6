"""Helpers of the ferryin tests: a parent P and a child C made with the workspace program,
s-files made with CSSC and copied with cp -p, and the staged ferryin."""
import pathlib
import shutil
import subprocess

import pytest

from conftest import STAGE, sccs
from ws_util import MD, md, tree_state
from wsfiles_util import admin, delta, sfile_of

FERRYIN = STAGE / "bin" / "ferryin"
FLP = STAGE / "bin" / "def.dir.flp"


def copy_sfile(src_root, dst_root, rel):
    """cp -p of REL's s-file from one workspace to the other."""
    dst = sfile_of(dst_root, rel)
    dst.parent.mkdir(parents=True, exist_ok=True)
    subprocess.run(["cp", "-p", str(sfile_of(src_root, rel)), str(dst)], check=True)


class Family:
    """P and C (C's recorded parent is P) below TOP, and the runners."""

    def __init__(self, top, ws, run):
        self.top, self.ws, self.run = top, ws, run
        self.P, self.C = top / "P", top / "C"

    def create(self, child=True):
        assert self.ws("create", "P").returncode == 0
        if child:
            assert self.ws("create", "C").returncode == 0
            assert self.ws("parent", "-p", "P", "C").returncode == 0
        return self

    def shared(self, *rels):
        """Files made in P, given their name history (as a first ferryin would) and copied to C."""
        for rel in rels:
            admin(self.P, rel, f"{rel} first\n")
        assert self.ws("updatenames", "-z", "P").returncode == 0
        for rel in rels:
            copy_sfile(self.P, self.C, rel)

    def change(self, root, rel, text="changed\n"):
        """A delta with a comment of its own (deltas alike in both are taken for one)."""
        delta(root, rel, text, comment=f"{pathlib.Path(root).name}: {text.strip()}")

    def tables(self):
        for w in ("P", "C"):
            if (self.top / w).exists():
                assert self.ws("updatenames", w).returncode == 0

    def ferryin(self, *args, env_extra=None, cwd=None, **kw):
        """Runs ferryin in TOP and checks that neither tree changed."""
        before = [tree_state(r) if r.exists() else None for r in (self.P, self.C)]
        r = self.run([FERRYIN, *args], cwd=cwd or self.top, env_extra=env_extra, **kw)
        after = [tree_state(r) if r.exists() else None for r in (self.P, self.C)]
        assert after == before, "a preview changed a workspace"
        return r


@pytest.fixture
def family(top, ws, run):
    return Family(top, ws, run)


def lines(text):
    return text.splitlines()


def stderr_of(r):
    """Standard error without the notes of SCCS get about files without keywords."""
    # Gets run side by side, so their notes may share a line.
    return "".join(l for l in r.stderr.splitlines(True) if "No id keywords" not in l).strip("\n")


def val_ok(root, rel):
    s = sfile_of(root, rel)
    return sccs("val", s, cwd=s.parent, check=False).returncode == 0


def get_p(root, rel):
    s = sfile_of(root, rel)
    return sccs("get", "-s", "-p", s, cwd=s.parent).stdout


def check_out(root, rel):
    s = sfile_of(root, rel)
    sccs("get", "-e", "-s", s, cwd=s.parent.parent)


def metadata_lines(root, name):
    p = md(root, name)
    return p.read_text().splitlines()[1:] if p.exists() else None


def deltas(root):
    """Every s-file below ROOT (metadata aside) with its SIDs and, per SID, its text."""
    out = {}
    for s in sorted(pathlib.Path(root).rglob("s.*")):
        rel = s.relative_to(root)
        if rel.parts[0] == MD:
            continue
        sids = sccs("prs", "-e", "-d:I:", s, cwd=s.parent).stdout.split()
        out[str(rel)] = {sid: sccs("get", "-s", "-p", f"-r{sid}", s, cwd=s.parent).stdout for sid in sids}
    return out


def all_valid(root):
    return [str(s) for s in pathlib.Path(root).rglob("s.*")
            if MD not in s.parts and sccs("val", s, cwd=s.parent, check=False).returncode != 0]


def kill_family(family):
    """P and C sharing four files; P creates n.c, updates u.c, renames r.c; both change k.c."""
    f = family.create()
    f.shared("dir/u.c", "dir/k.c", "dir/r.c", "dir/keep.c")
    for rel in ("dir/u.c", "dir/k.c", "dir/r.c"):
        s = sfile_of(f.C, rel)
        sccs("get", "-s", s, cwd=s.parent.parent)
    admin(f.P, "dir/n.c", "new\n")
    f.change(f.P, "dir/u.c", "parent u\n")
    f.change(f.P, "dir/k.c", "parent k\n")
    f.change(f.C, "dir/k.c", "child k\n")
    f.tables()
    assert f.ws("filemv", "dir/r.c", "dir/r2.c", cwd=f.P).returncode == 0
    f.tables()
    return f

KILL_STEPS = ["locks", "backup-reset", "backup-copy", "sfile-copy", "merged", "rename", "name-tables",
              "args-rewrite", "command-records"]

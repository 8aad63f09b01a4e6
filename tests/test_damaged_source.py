"""A damaged s-file (its checksum made right again) never replaces a sound one: not through a
ferryin's create or update, nor through ws_rewind's restore of a saved copy. CSSC val says
which mutations are damage."""
import random

import pytest

from conftest import STAGE, sccs
from ferryin_util import FERRYIN, all_valid, family  # noqa: F401
from sfilemeld_util import restamp
from test_sfilemeld_mutations import mutate
from ws_util import MD, mailer, top, ws  # noqa: F401
from wsfiles_util import admin, sfile_of

REWIND = STAGE / "bin" / "ws_rewind"
SEED = 4711


def delete_line(data, rng):
    lines = data.split(b"\n")
    del lines[rng.randrange(1, len(lines) - 1)]
    return restamp(b"\n".join(lines))


def damaged(data, count, seed):
    """COUNT mutations of DATA that CSSC val rejects, numbers and deleted lines alike."""
    rng = random.Random(seed)
    out = []
    while len(out) < count:
        bad = (mutate if len(out) % 2 else delete_line)(data, rng)
        probe = pytest.damaged_dir / "SCCS" / "s.probe.c"
        probe.write_bytes(bad)
        if sccs("val", probe, cwd=probe.parent, check=False).returncode != 0:
            out.append(bad)
    return out


@pytest.fixture
def updates(family, tmp_path):
    """P and C share dir/u.c, which P has changed; P made dir/n.c."""
    pytest.damaged_dir = tmp_path / "probe"
    (pytest.damaged_dir / "SCCS").mkdir(parents=True)
    f = family.create()
    f.shared("dir/u.c")
    f.change(f.P, "dir/u.c", "parent u\nmore\n")
    admin(f.P, "dir/n.c", "new\nlines\n")
    f.tables()
    return f


@pytest.mark.parametrize("rel", ["dir/u.c", "dir/n.c"])
def test_a_damaged_source_reaches_no_destination(updates, rel):
    f = updates
    src = sfile_of(f.P, rel)
    sound = src.read_bytes()
    kept = sfile_of(f.C, "dir/u.c").read_bytes()
    for n, bad in enumerate(damaged(sound, 12, SEED + len(rel))):
        src.chmod(0o644)
        src.write_bytes(bad)
        r = f.run([FERRYIN, "-w", "C", "-c", "x", rel], cwd=f.top)
        assert r.returncode == 1 and "(Error 20" in r.stdout + r.stderr, (n, r.stdout, r.stderr)
        assert sfile_of(f.C, "dir/u.c").read_bytes() == kept, n
        if rel == "dir/n.c":
            assert not sfile_of(f.C, "dir/n.c").exists(), n
        assert all_valid(f.C) == [], n


def test_a_damaged_saved_copy_is_not_restored_over_a_sound_file(updates):
    f = updates
    r = f.run([FERRYIN, "-w", "C", "-c", "x", "dir/u.c"], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    saved = f.C / MD / "backup/files/dir/SCCS/s.u.c"
    sound = saved.read_bytes()
    now = sfile_of(f.C, "dir/u.c").read_bytes()
    for n, bad in enumerate(damaged(sound, 8, SEED)):
        saved.chmod(0o644)
        saved.write_bytes(bad)
        r = f.run([REWIND, "-w", "C"], cwd=f.top)
        assert r.returncode == 1 and "(Error 2043)" in r.stdout + r.stderr, (n, r.stdout, r.stderr)
        assert sfile_of(f.C, "dir/u.c").read_bytes() == now, n

"""sfilemeld with an output, or an s-file, that is not a regular file: a device or FIFO named by
-o receives the merged text, a directory or socket is refused, and none of them is ever replaced.
Each case runs as the invoking user and, when that is root, as nobody."""
import os
import pathlib
import shutil
import socket
import stat
import subprocess
import tempfile
import threading

import pytest

from conftest import STAGE, OtherUser
from sfilemeld_util import ENV, add_delta, fork, lines, no_locks

BASE = [lines("a", "b"), lines("a", "b", "c")]


@pytest.fixture(params=["self"] + (["nobody"] if os.geteuid() == 0 else []))
def user(request, other_user):
    return other_user if request.param == "nobody" else OtherUser(STAGE, {})


@pytest.fixture
def top():
    """A temporary directory that nobody may use too."""
    d = pathlib.Path(tempfile.mkdtemp(prefix="meldout."))
    d.chmod(0o777)
    yield d
    shutil.rmtree(d)


@pytest.fixture
def pair(top):
    """s-files a/s.f.c (one delta ahead) and b/s.f.c; the directories open to everyone."""
    a, b = fork(top, BASE)
    add_delta(a.parent, lines("a", "b", "c", "from a"), "a side")
    for d in (a.parent, b.parent):
        d.chmod(0o777)
    return a, b


def meld_as(user, *args, cwd):
    return subprocess.run([str(user.program("sfilemeld")), *map(str, args)], cwd=str(cwd), env=ENV,
                          capture_output=True, text=True, timeout=60, **user.kw)


def kind_and_mode(path):
    st = os.lstat(path)
    return stat.S_IFMT(st.st_mode), stat.S_IMODE(st.st_mode), st.st_rdev


def merged_into_file(pair, top, user):
    """The merge's exit status and text with a regular -o output."""
    a, b = pair
    out = top / "s.regular"
    r = meld_as(user, "-o", out, a, b, cwd=top)
    assert r.returncode == 1, r.stderr
    text = out.read_bytes()
    out.unlink()
    return r.returncode, text


def test_character_device_takes_the_text(pair, top, user):
    if os.geteuid() != 0:
        pytest.skip("making a device node needs root")
    a, b = pair
    dev = top / "null"
    os.mknod(dev, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
    os.chmod(dev, 0o666)
    before, b_before = kind_and_mode(dev), b.read_bytes()
    r = meld_as(user, "-o", dev, a, b, cwd=top)
    assert (r.returncode, r.stderr) == (merged_into_file(pair, top, user)[0], "")
    assert kind_and_mode(dev) == before
    assert b.read_bytes() == b_before
    assert not list(top.glob("S.*")) and not list(pathlib.Path("/tmp").glob(f"S.{dev.name}.*"))


def test_fifo_with_a_reader_takes_the_text(pair, top, user):
    a, b = pair
    rc, expect = merged_into_file(pair, top, user)
    fifo = top / "s.pipe"
    os.mkfifo(fifo, 0o666)
    os.chmod(fifo, 0o666)
    before = kind_and_mode(fifo)
    got = []
    reader = threading.Thread(target=lambda: got.append(fifo.read_bytes()), daemon=True)
    reader.start()
    r = meld_as(user, "-o", fifo, a, b, cwd=top)
    reader.join(timeout=30)
    assert (r.returncode, r.stderr) == (rc, "")
    assert got == [expect]
    assert kind_and_mode(fifo) == before
    no_locks(top)


@pytest.mark.parametrize("kind", ["directory", "socket"])
def test_directory_or_socket_is_refused(pair, top, user, kind):
    a, b = pair
    target = top / "s.out"
    sock = None
    if kind == "directory":
        target.mkdir()
        target.chmod(0o777)
    else:
        sock = socket.socket(socket.AF_UNIX)
        sock.bind(str(target))
    try:
        before, b_before = kind_and_mode(target), b.read_bytes()
        r = meld_as(user, "-o", target, a, b, cwd=top)
        assert r.returncode == 100
        assert f'"{target}" is not a regular file; it is left as it is  (Error 1018)' in r.stderr
        assert kind_and_mode(target) == before
        assert b.read_bytes() == b_before
        if kind == "directory":
            assert not list(target.iterdir())
        no_locks(top)
    finally:
        if sock:
            sock.close()


def test_sfile_that_is_a_fifo_is_not_rewritten(pair, top, user):
    a, b = pair
    fifo = top / "p" / "s.f.c"
    fifo.parent.mkdir(mode=0o777)
    fifo.parent.chmod(0o777)
    os.mkfifo(fifo, 0o644)
    before = kind_and_mode(fifo)
    r = meld_as(user, a, fifo, cwd=top)
    assert r.returncode == 100
    assert f'"{fifo}" is not a regular file; it is left as it is  (Error 1018)' in r.stderr
    assert kind_and_mode(fifo) == before
    assert sorted(p.name for p in fifo.parent.iterdir()) == ["s.f.c"]

"""Outputs that are devices or FIFOs: every writer writes into them in place, and neither a
failure nor a signal removes or replaces them. The devices are nodes made in the test's own
directory (the null device's numbers), never the machine's /dev/null."""
import os
import stat
import subprocess
import threading

import pytest

from conftest import STAGE

ASMX = STAGE / "bin" / "asmx"
CPASS = STAGE / "bin" / "cpass"


@pytest.fixture
def node(tmp_path):
    path = tmp_path / "null"
    os.mknod(path, stat.S_IFCHR | 0o666, os.makedev(1, 3))
    return path


def still_device(path):
    return stat.S_ISCHR(os.lstat(path).st_mode)


class Fifo:
    """A FIFO whose reader collects what is written into it."""

    def __init__(self, path):
        self.path = path
        os.mkfifo(path)
        self.data = b""
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        with open(self.path, "rb") as f:
            self.data = f.read()

    def received(self):
        self.thread.join(20)
        return self.data


def run(command, cwd):
    return subprocess.run([str(c) for c in command], cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, timeout=60, env=dict(os.environ, LC_ALL="C"))


GOOD_S = ".text\nf:\n\tret\n"
BAD_S = "int $256\n"


@pytest.mark.parametrize("source, status", [(GOOD_S, 0), (BAD_S, 127)])
def test_asmx_writes_into_a_device(tmp_path, node, source, status):
    (tmp_path / "t.s").write_text(source)
    r = run([ASMX, "-o", node, "t.s"], tmp_path)
    assert r.returncode == status, r.stderr
    assert still_device(node)


def test_asmx_writes_the_object_into_a_fifo(tmp_path):
    (tmp_path / "t.s").write_text(GOOD_S)
    fifo = Fifo(tmp_path / "pipe")
    r = run([ASMX, "-o", fifo.path, "t.s"], tmp_path)
    assert (r.returncode, r.stderr) == (0, "")
    assert fifo.received()[:4] == b"\x7fELF"
    assert stat.S_ISFIFO(os.lstat(fifo.path).st_mode)


@pytest.mark.parametrize("yargs", [("-a", "-o"), ("-o",)], ids=["assembler", "object"])
@pytest.mark.parametrize("source, failing", [("int f(void) { return 1; }\n", False),
                                             ("int f(void) { return 1 +; }\n", True)])
def test_cpass_writes_into_a_device(tmp_path, node, yargs, source, failing):
    (tmp_path / "t.c").write_text(source)
    command = [CPASS, "-Xa"]
    for y in ("-asmx", ASMX, *yargs, node):
        command += ["-y", y]
    r = run([*command, "t.c"], tmp_path)
    assert (r.returncode != 0) == failing, r.stderr
    assert still_device(node)

"""No lock of a live process is broken: an empty z-file whose holder is alive but stalled
between linking it and writing its pid (here stopped, and the z-file an hour old) holds
ferryin, ferryout and resolve until the holder has finished; then they go ahead."""
import os
import signal
import subprocess
import sys
import time

import pytest

from ferryin_util import FERRYIN, all_valid, family, get_p  # noqa: F401
from test_kill_locks import locks_left
from test_resolve import RESOLVE, conflicted
from test_rewind_kill import FERRYOUT
from ws_util import mailer, top, ws  # noqa: F401
from wsfiles_util import sfile_of

# Opens the z-file as CSSC does, stops before it writes its pid; continued, it writes the pid
# and ends its lock, or exits 3 when the lock is no longer the file it made.
HOLDER = """
import os, signal, sys
z = sys.argv[1]
fd = os.open(z, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
os.kill(os.getpid(), signal.SIGSTOP)
mine = os.fstat(fd)
try:
    now = os.stat(z)
except FileNotFoundError:
    sys.exit(3)
if (now.st_dev, now.st_ino) != (mine.st_dev, mine.st_ino):
    sys.exit(3)
os.write(fd, str(os.getpid()).encode())
os.close(fd)
os.unlink(z)
"""


def stopped_holder(z):
    holder = subprocess.Popen([sys.executable, "-c", HOLDER, str(z)])
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        with open(f"/proc/{holder.pid}/stat") as f:
            if f.read().rsplit(")", 1)[1].split()[0] == "T":
                break
        time.sleep(0.02)
    long_ago = time.time() - 3600
    os.utime(z, (long_ago, long_ago))
    return holder


def updated_in(side, text):
    """P and C share dir/u.c; SIDE changes it to TEXT."""
    def make(f):
        f.create()
        f.shared("dir/u.c")
        f.change(getattr(f, side), "dir/u.c", text)
        f.tables()
        return f
    return make


# The family, the command, its input, the workspace whose lock is held, the file, and its
# text after the command.
COMMANDS = {
    "ferryin": (updated_in("P", "parent u\n"), [FERRYIN, "-w", "C", "dir"], None, "C", "dir/u.c", "parent u\n"),
    "ferryout": (updated_in("C", "child u\n"), [FERRYOUT, "-w", "C", "-c", "up", "dir"], None, "P", "dir/u.c", "child u\n"),
    "resolve": (lambda f: conflicted(f, "dir/a.c"), [RESOLVE, "-w", "C"], "accept c\n", "C", "dir/a.c", "child\n"),
}


@pytest.mark.parametrize("command", COMMANDS)
def test_an_empty_lock_of_a_live_holder_is_waited_for(family, env, tmp_path, command):
    make, args, answer, held, rel, text = COMMANDS[command]
    f = make(family)
    root = getattr(f, held)
    z = sfile_of(root, rel).with_name("z." + rel.rsplit("/", 1)[1])
    holder = stopped_holder(z)
    mine = os.stat(z)
    answers = tmp_path / "answers"
    answers.write_text(answer or "")
    with open(answers) as given:
        run = subprocess.Popen([str(a) for a in args], cwd=f.top, env=env, text=True, stdin=given,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        # The old rule broke it at once; the command waits now.
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            now = os.stat(z)
            assert run.poll() is None and (now.st_ino, now.st_size) == (mine.st_ino, 0), run.communicate()
            time.sleep(0.1)
    finally:
        holder.send_signal(signal.SIGCONT)
    assert holder.wait(timeout=60) == 0, "the holder's lock was broken"
    out, err = run.communicate(timeout=300)
    assert run.returncode == 0, out + err
    assert get_p(root, rel) == text
    assert locks_left(f.P) == [] and locks_left(f.C) == []
    assert all_valid(f.P) == [] and all_valid(f.C) == []


def test_empty_locks_are_judged_by_one_look_at_the_processes(family, env):
    """Three empty z-files of killed commands on files a ferryout writes: the host's processes
    are looked at once for all three, and each lock goes."""
    from kill_steps import strace
    f = family.create()
    names = ["dir/a.c", "dir/b.c", "dir/c.c"]
    f.shared(*names)
    for rel in names:
        f.change(f.C, rel, f"child {rel}\n")
    f.tables()
    for rel in names:
        sfile_of(f.P, rel).with_name("z." + rel.rsplit("/", 1)[1]).write_bytes(b"")
    time.sleep(0.5)  # older than the look at the processes
    trace = f.top / "trace"
    r = subprocess.run([strace(), "-qq", "-o", str(trace), "-e", "trace=openat", str(FERRYOUT), "-w", "C", "-c", "up",
                        "dir"], cwd=f.top, env=env, capture_output=True, text=True, timeout=300)
    assert r.returncode == 0, r.stdout + r.stderr
    assert len([l for l in trace.read_text().splitlines() if '"/proc",' in l]) == 1
    assert [get_p(f.P, rel) for rel in names] == [f"child {rel}\n" for rel in names]
    assert locks_left(f.P) == [] and all_valid(f.P) == []

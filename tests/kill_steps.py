"""Kills at every system call of a step of a command: the command is traced once (strace -y,
its main process), the calls of the step are picked from the trace, and each is then the
call at which a run of the command is killed (strace's fault injection counts invocations
per call, so a call is named by its name and its number among the calls of that name)."""
import os
import re
import shutil
import subprocess
import tempfile

import pytest

STRACE = shutil.which("strace")
CALL = re.compile(r"(\w+)\(")
UNCOUNTED = ("getrandom", "brk", "restart_syscall")
INTERRUPTED = re.compile(r"= (\? ERESTART\w+|-1 EINTR) ")


def strace():
    if not STRACE:
        pytest.fail("strace is needed (Debian package strace)")
    return STRACE


def traced_calls(args, cwd, env, **kw):
    """(name, number, line) of the calls of the main process of ARGS, in order."""
    fd, out = tempfile.mkstemp(prefix="kill_steps.")
    os.close(fd)
    try:
        subprocess.run([strace(), "-qq", "-y", "-o", out, *map(str, args)], cwd=cwd, env=env,
                       capture_output=True, timeout=120, **kw)
        counts, calls = {}, []
        with open(out, errors="replace") as f:
            for line in f:
                m = CALL.match(line)
                # Calls whose count in a run is chance are not numbered: getrandom (glibc draws
                # a temporary name's letters again when the bits it got would bias them), brk
                # (the heap grows by the lengths of the run's paths, which differ from run to
                # run), a call a signal interrupted, which is made again, and restart_syscall,
                # which resumes a timed wait a signal (a child's end) happened to interrupt
                if m and m.group(1) not in UNCOUNTED and not INTERRUPTED.search(line):
                    counts[m.group(1)] = counts.get(m.group(1), 0) + 1
                    calls.append((m.group(1), counts[m.group(1)], line.rstrip("\n")))
        return calls
    finally:
        os.unlink(out)


def step_calls(calls, first, last):
    """The calls from the first line matching FIRST up to the last line matching LAST (both
    regular expressions), both included."""
    starts = [i for i, c in enumerate(calls) if re.search(first, c[2])]
    ends = [i for i, c in enumerate(calls) if re.search(last, c[2])]
    assert starts and ends and starts[0] <= ends[-1], (first, last)
    return calls[starts[0]:ends[-1] + 1]


def killed_at(name, number, args):
    """ARGS run under strace, killed at the NUMBER-th call NAME."""
    return [strace(), "-qq", "-o", "/dev/null", "-e", f"trace={name}",
            "-e", f"inject={name}:signal=SIGKILL:when={number}", *map(str, args)]

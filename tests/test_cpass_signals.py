"""cpass ends on hangup, interrupt, quit and terminate with the signal number as status; the IR
file stays except under -xe and -xP; a signal ignored at start stays ignored."""
import signal
import subprocess
import time

import pytest

from cpass_util import CPASS, env_without_lang


def mask(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1], 16)
    return 0


def wait_for_handler(proc, sig=signal.SIGTERM, timeout=20):
    """Waits until cpass has installed its handler for SIG (it then reads its input)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if proc.poll() is not None:
            pytest.fail(f"cpass ended early: {proc.returncode}")
        if mask(proc.pid, "SigCgt") & (1 << (sig - 1)):
            return
        time.sleep(0.01)
    pytest.fail("cpass installed no signal handler")


def start(env, workdir, *opts, preexec_fn=None):
    return subprocess.Popen([str(CPASS), *opts], cwd=str(workdir), env=env_without_lang(env),
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            preexec_fn=preexec_fn)


@pytest.mark.parametrize("sig", [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTERM])
@pytest.mark.parametrize("opts, ir_stays", [([], True), (["-xe"], False), (["-xP"], False)])
def test_signal_ends_with_its_number(env, workdir, sig, opts, ir_stays):
    p = start(env, workdir, "-Xa", *opts)
    try:
        wait_for_handler(p, sig)
        assert (workdir / "ir.out").is_file()
        p.send_signal(sig)
        p.communicate(timeout=20)
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
    assert p.returncode == int(sig)
    assert (workdir / "ir.out").exists() == ir_stays


def test_interrupt_ignored_at_start_stays_ignored(env, workdir):
    p = start(env, workdir, "-Xa", preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_IGN))
    try:
        wait_for_handler(p)
        assert mask(p.pid, "SigIgn") & (1 << (signal.SIGINT - 1))
        assert not mask(p.pid, "SigCgt") & (1 << (signal.SIGINT - 1))
        p.send_signal(signal.SIGINT)
        out, err = p.communicate(input=b"int x;\n", timeout=20)
    finally:
        if p.poll() is None:
            p.kill()
            p.wait()
    assert (err, p.returncode) == (b"", 0)

"""revlens on the tool-integration bus: tvctl as the integrating server."""
import subprocess

from conftest import STAGE
from talvex_util import bus, bus_dir, message  # noqa: F401 (fixtures)
from xharness import WAIT

REVLENS = STAGE / "bin" / "revlens"
STARTED, STOPPED, QUIT = "KTRX_Forgebay_Started", "KTRX_Forgebay_Stopped", "KTRX_Forgebay_Quit"


def values(line):
    return [a["value"] for a in message(line)["args"]]


def observer(bus, op):
    w = bus.tvctl("observe", "-n", "1", op)
    w.until("ready")
    return w


def test_started_and_quit_from_the_server_only(bus, xenv, tmp_path):
    server = bus.tvctl("server", stdin=subprocess.PIPE)
    group = server.until("procid").split()[1]
    started = observer(bus, STARTED)
    env = dict(xenv, TALVEX_SESSION=bus.session, TGI_SERVER_PROCID=group)
    proc = subprocess.Popen([REVLENS, tmp_path], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        assert values(started.until("observed"))[:3] == ["KTRX", "KTRX_Revlens", "2.0"]
        assert bus.run("send", QUIT, "i:0", "i:0", "s:x", f"s:{group}").returncode == 0
        stopped = observer(bus, STOPPED)
        try:
            proc.wait(1)
        except subprocess.TimeoutExpired:
            pass
        assert proc.poll() is None
        server.proc.stdin.write(f"{QUIT} i:1 i:0 s:x s:{group}\n")
        server.proc.stdin.flush()
        assert proc.wait(WAIT) == 0
        assert values(stopped.until("observed"))[0] == group
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()

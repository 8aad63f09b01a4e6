"""Tool integration: the driver tgidemo under Xvfb, a private bus, tvctl as the server."""
import subprocess
import time

import pytest

from conftest import BUILD
from talvex_util import Lines, bus, bus_dir, message  # noqa: F401 (fixtures)
from xharness import WAIT

TGIDEMO = BUILD / "tests" / "drivers" / "tgidemo"
STARTED, STOPPED, QUIT = "KTRX_Forgebay_Started", "KTRX_Forgebay_Stopped", "KTRX_Forgebay_Quit"
REFS, MAPPED = "KTRX_Forgebay_AddToolDataRefs", "KTRX_Forgebay_Set_Mapped"


class Demo:
    """A server (tvctl server) and tgidemo started with its procid."""

    def __init__(self, bus, xenv, options=None, launched=True):
        self.bus = bus
        self.server = bus.tvctl("server", stdin=subprocess.PIPE)
        self.group = self.server.until("procid").split()[1]
        env = dict(xenv, TALVEX_SESSION=bus.session)
        if launched:
            env["TGI_SERVER_PROCID"] = self.group
        self.proc = Lines([TGIDEMO] + (["-options", options] if options else []), env, stdin=subprocess.PIPE)
        bus.clients.append(self.proc)
        self.init = int(self.proc.until("init").split()[1])
        self.window = self.proc.until("window").split()[1]
        self.proc.until("ready")

    def type(self, proc, line):
        proc.proc.stdin.write(line + "\n")
        proc.proc.stdin.flush()

    def tell(self, line):
        """The server sends the notice LINE ("OP ARG...")."""
        self.type(self.server, line)
        self.server.until("sent")

    def command(self, line, answer):
        self.type(self.proc, line)
        return self.proc.until(answer)

    def settled(self):
        """A notice from the server that the demo observes, read after everything sent before."""
        time.sleep(0.3)
        self.tell(f"{REFS} s:{self.group} s:KTRX_Test b:sync\\0 i:1")
        return self.proc.until("notice 7")


def observer(bus, op, *args):
    w = bus.tvctl("observe", *args, "-n", "1", op)
    w.until("ready")
    return w


def values(line):
    return [a["value"] for a in message(line)["args"]]


def test_started_and_stopped(bus, xenv):
    started = observer(bus, STARTED)
    demo = Demo(bus, xenv)
    assert demo.init == 0
    assert values(started.until("observed")) == ["KTRX", "KTRX_Test", "2.0", demo.group, demo.proc.proc.pid]
    stopped = observer(bus, STOPPED)
    demo.command("quit", "exit path")
    assert values(stopped.until("observed")) == [demo.group, "KTRX", "KTRX_Test", "2.0", demo.proc.proc.pid]
    assert demo.proc.proc.wait(WAIT) == 0


def test_alone_sends_nothing(bus, xenv):
    demo = Demo(bus, xenv, launched=False)
    assert demo.init == 0
    demo.type(demo.server, "count")
    assert demo.server.until("count") == "count 0"
    stopped = bus.tvctl("-t", "1", "observe", "-n", "1", STOPPED)
    stopped.until("ready")
    demo.command("quit", "exit path")
    assert demo.proc.proc.wait(WAIT) == 0
    assert stopped.until("timeout") == "timeout"


def test_quit_only_from_the_server_of_the_group(bus, xenv):
    demo = Demo(bus, xenv)
    demo.tell(f"{QUIT} i:0 i:0 s:x s:another-group")
    assert bus.run("send", QUIT, "i:0", "i:0", "s:x", f"s:{demo.group}").returncode == 0
    demo.settled()
    assert not [line for line in demo.proc.seen if line.startswith("notice 6")]
    assert demo.proc.proc.poll() is None
    stopped = observer(bus, STOPPED)
    demo.tell(f"{QUIT} i:1 i:0 s:x s:{demo.group}")
    assert demo.proc.until("notice 6").startswith(f"notice 6 sender={demo.group} silent=1 force=0")
    demo.proc.until("exit path")
    assert demo.proc.proc.wait(WAIT) == 0
    assert values(stopped.until("observed"))[0] == demo.group


def test_noquit_leaves_quit_to_the_callback(bus, xenv):
    demo = Demo(bus, xenv, options="NOQUIT")
    demo.tell(f"{QUIT} i:0 i:1 s:x s:{demo.group}")
    demo.proc.until("notice 6")
    demo.settled()
    assert "exit path" not in demo.proc.seen and demo.proc.proc.poll() is None


def map_state(xenv, window):
    out = subprocess.run(["xwininfo", "-id", window], env=xenv, capture_output=True, text=True, timeout=10).stdout
    return next(line.split(":")[1].strip() for line in out.splitlines() if "Map State" in line)


def wait_state(xenv, window, state):
    deadline = time.monotonic() + 10
    while map_state(xenv, window) != state:
        assert time.monotonic() < deadline, f"{window} never {state}"
        time.sleep(0.05)


def test_set_mapped_from_the_server(bus, xenv):
    demo = Demo(bus, xenv)
    wait_state(xenv, demo.window, "IsViewable")
    assert bus.run("send", MAPPED, "i:0", f"s:{demo.group}").returncode == 0
    demo.settled()
    assert map_state(xenv, demo.window) == "IsViewable"
    demo.tell(f"{MAPPED} i:0 s:{demo.group}")
    assert demo.proc.until("notice").startswith("notice 4")
    wait_state(xenv, demo.window, "IsUnMapped")
    demo.tell(f"{MAPPED} i:1 s:{demo.group}")
    assert demo.proc.until("notice").startswith("notice 5")
    wait_state(xenv, demo.window, "IsViewable")


def test_tool_data_references(bus, xenv):
    demo = Demo(bus, xenv)
    demo.tell(f"{REFS} s:{demo.group} s:Other_Tool b:z\\0 i:1")
    demo.tell(f"{REFS} s:{demo.group} s:KTRX_Test b:a\\0bc\\0 i:2")
    line = demo.proc.until("notice")
    assert line == f"notice 7 sender={demo.group} silent=0 force=0 tool=KTRX_Test files=a,bc count=2"
    for names, packed, count in ((" a bc", "a\0bc\0", 2), ("", "\0", 0)):
        watcher = observer(bus, REFS)
        assert demo.command("refs" + names, "refs") == "refs 0"
        m = message(watcher.until("observed"))
        assert [(a["type"], a["value"]) for a in m["args"]] == [
            ("string", demo.group), ("string", "KTRX_Test"), ("bytes", packed), ("integer", count)]


def test_a_launched_tool_does_not_inherit_the_bus(bus, xenv, tmp_path):
    demo = Demo(bus, xenv)
    link = demo.proc.seen[[line.startswith("bus ") for line in demo.proc.seen].index(True)].split()[1]
    assert link.startswith("socket:")
    out = tmp_path / "fds"
    script = tmp_path / "tool.sh"
    script.write_text(f"#!/bin/sh\nfor f in /proc/$$/fd/*; do readlink $f; done >{out}.tmp\nmv {out}.tmp {out}\n")
    script.chmod(0o755)
    assert demo.command(f"launch {script}", "launched") == "launched 0"
    deadline = time.monotonic() + 10
    while not out.exists():
        assert time.monotonic() < deadline
        time.sleep(0.05)
    assert link not in out.read_text().split()

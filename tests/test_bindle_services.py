"""Services of the messaging library in real processes: the service manager tlbindle_svc_mgr
started from the staged tree, services registering and being found, auto-start, child
connections, a peer killed mid-call, rseeksm through a stand-in rsh, and the editor-server
stand-in scribed. Every test has its own socket directory (TLBINDLE_BASE), so the tests run in
parallel; the driver is the build tree's bindle_client."""
import os
import pathlib
import shutil
import signal
import socket
import subprocess
import tempfile
import time

import pytest

from conftest import BUILD, STAGE
from xharness import poll

CLIENT = BUILD / "lib" / "messaging" / "bindle" / "bindle_client"
# The run directory of a staged program: the manager is its ../../lib/tlbindle_svc_mgr.
RUN_AS = ["-r", str(STAGE / "forgebay" / "bin" / "keystow")]
SCRIBED = STAGE / "lib" / "scribed"


class Bindle:
    """Runs bindle_client with the test's socket directory; stops what the test started."""

    def __init__(self, tmp_path):
        self.tmp = tmp_path
        self.base = tmp_path / "base"
        self.env = {"PATH": "/usr/bin:/bin", "TLBINDLE_BASE": str(self.base), "LC_ALL": "C",
                    "HOME": str(tmp_path)}
        self.background = []

    def run(self, *steps, env=None, timeout=30):
        e = dict(self.env, **(env or {}))
        e = {k: v for k, v in e.items() if v is not None}
        done = subprocess.run([str(CLIENT), *map(str, steps)], env=e, capture_output=True, text=True,
                              timeout=timeout)
        return done.stdout.splitlines()

    def start(self, *steps, env=None):
        """A driver in the background; its first line of output is read."""
        proc = subprocess.Popen([str(CLIENT), *map(str, steps)], env=dict(self.env, **(env or {})),
                                stdout=subprocess.PIPE, text=True)
        self.background.append(proc)
        return proc

    def services(self):
        return {line.split()[1]: (line.split()[2], int(line.split()[3]))
                for line in self.run("sm-dump") if line.startswith("service ")}

    def manager_running(self):
        return (self.base / "bindle.sm.socket").exists()

    def stop(self):
        if self.manager_running():
            for _, pid in self.services().values():
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            self.run("sm-halt")
        for proc in self.background:
            proc.kill()
            proc.wait()
        self.background = []


@pytest.fixture
def bindle(tmp_path):
    b = Bindle(tmp_path)
    yield b
    b.stop()


def warnings(lines):
    return [line[len("warning: "):] for line in lines if line.startswith("warning: ")]


def test_manager_from_the_staged_tree_registers_finds_and_halts(bindle):
    # A plain proxy starts the manager (from the run directory's ../../lib) and finds nothing.
    assert bindle.run(*RUN_AS, "connect", "echo") == ["available 0", "connect 0 service not registered"]
    assert bindle.manager_running()
    server = bindle.start("serve", "echo")
    address = server.stdout.readline().split()[1]
    assert bindle.services()["echo"] == (address, server.pid)
    assert bindle.run("connect", "echo", "raw", "hello") == ["available 1", "connect 1", "raw 1"]
    # A service whose socket file is gone is not registered any more.
    os.unlink(address[len("UN:"):])
    assert bindle.run("connect", "echo") == ["available 0", "connect 0 service not registered"]
    assert bindle.run("sm-halt") == ["halt 1"]
    assert not bindle.manager_running()


def test_auto_start_runs_the_request_exactly(bindle, tmp_path):
    log = tmp_path / "scribed.log"
    out = bindle.run(*RUN_AS, "auto", "orx_scribed", SCRIBED, "orx_scribed", "--",
                     "call", "ESfileInEditor", "s:/src/a.c", ";",
                     env={"SCRIBED_LOG": str(log), "MARKER": "a=b c"})
    assert out == ["available 1", "connect 1", "call 1 ESfileInEditor 0"]
    lines = log.read_text().splitlines()
    assert [line for line in lines if line.startswith("argv\t")] == [f"argv\t{SCRIBED}", "argv\torx_scribed"]
    env = sorted(line[len("env\t"):] for line in lines if line.startswith("env\t"))
    assert env == sorted(f"{k}={v}" for k, v in dict(bindle.env, SCRIBED_LOG=str(log), MARKER="a=b c").items())
    # The second proxy finds the running server: it is not started again.
    assert bindle.run("auto", "orx_scribed", SCRIBED, "orx_scribed", "--")[-1] == "connect 1"
    assert sum(line.startswith("pid\t") for line in log.read_text().splitlines()) == 1


def test_asynchronous_auto_start(bindle, tmp_path):
    out = bindle.run(*RUN_AS, "async", "orx_scribed", SCRIBED, "orx_scribed", "--",
                     env={"SCRIBED_LOG": str(tmp_path / "log")})
    assert out == ["connect 1", "available 1"]
    out = bindle.run("async", "nothing", "/nonexistent/program", "--")
    assert out[0] == "connect 1" and out[-1] == "available 0"


@pytest.mark.parametrize("case,expected", [
    ("unstartable", ["available 0", "connect 0 cannot auto-start server"]),
    ("no-daemon", ["warning: SurrogateSM::start(): cannot exec '{dir}/tlbindle_svc_mgr' -- No such file or directory",
                   "warning: SurrogateSM::start(): 'tlbindle_svc_mgr' exited with 4 because exec() failed",
                   "warning: Surrogate::get_sm(): cannot connect to 'sm' -- cannot auto-start server",
                   "available 0", "connect 0 cannot get to 'sm'"]),
    ("no-run-directory", ["warning: SurrogateSM::start(): app hasn't initialized run diretory nor is "
                          "$_TLBINDLE_SM_PATH set",
                          "warning: Surrogate::get_sm(): cannot connect to 'sm' -- cannot auto-start server",
                          "available 0", "connect 0 cannot get to 'sm'"]),
])
def test_auto_start_failures(bindle, tmp_path, case, expected):
    empty = tmp_path / "empty"
    empty.mkdir()
    steps = ["auto", "svc", "/nonexistent/svc", "--"]
    env = {}
    if case == "unstartable":
        steps = RUN_AS + steps
    elif case == "no-daemon":
        env["_TLBINDLE_SM_PATH"] = str(empty)
    out = bindle.run(*steps, env=env)
    assert [line.replace(str(empty), "{dir}") for line in out] == expected


def test_daemon_that_never_gets_reachable(bindle, tmp_path):
    stand_in = tmp_path / "sm"
    stand_in.mkdir()
    count = tmp_path / "count"
    (stand_in / "tlbindle_svc_mgr").write_text(f'#!/bin/sh\necho "$1" >> {count}\nexit 9\n')
    (stand_in / "tlbindle_svc_mgr").chmod(0o755)
    began = time.monotonic()
    out = bindle.run("auto", "svc", "/nonexistent/svc", "--", env={"_TLBINDLE_SM_PATH": str(stand_in)})
    assert out[-1] == "connect 0 cannot get to 'sm'"
    assert "Surrogate::get_sm(): cannot connect to 'sm' -- cannot auto-start server" in warnings(out)
    assert count.read_text().splitlines() == ["-daemon"] * 3
    assert time.monotonic() - began >= 2


def test_peer_killed_mid_call(bindle):
    server = bindle.start(*RUN_AS, "serve", "slow")
    server.stdout.readline()
    caller = bindle.start("connect", "slow", "call", "SLOW", ";", "raw", "after")
    assert caller.stdout.readline() == "available 1\n"
    assert caller.stdout.readline() == "connect 1\n"
    time.sleep(0.2)
    server.kill()
    rest = caller.stdout.read().splitlines()
    assert caller.wait(timeout=10) == 0
    # The broken link stands in for the reply; the next call fails.
    assert "call 1 RUDE_DISCONNECT 0" in rest and "raw 0" in rest


@pytest.mark.parametrize("mode", ["dgram", "stream", "early"])
def test_child_connections(bindle, mode):
    out = bindle.run("child", mode)
    assert out == ["available 1", "connect 1", "raw 1"]
    assert [p.name for p in bindle.base.iterdir()] == ["README"]


@pytest.mark.parametrize("mode", ["dgram", "stream", "early", "async"])
def test_children_and_services_in_a_directory_too_long_for_a_socket_address(bindle, mode):
    # Socket paths of about 200 bytes: the manager, the service and the child's announcement.
    bindle.base = bindle.tmp / ("d" * 100) / ("e" * 60) / "base"
    bindle.base.parent.mkdir(parents=True)
    bindle.env["TLBINDLE_BASE"] = str(bindle.base)
    assert len(str(bindle.base / "bindle.sm.socket")) > 108
    two = ["connect 1", "connect 1", "available 1", "available 1", "raw 1", "raw 1"]
    assert bindle.run("child", mode) == (two if mode == "async" else ["available 1", "connect 1", "raw 1"])
    assert bindle.run(*RUN_AS, "connect", "echo")[0] == "available 0"
    server = bindle.start("serve", "echo")
    server.stdout.readline()
    assert bindle.run("connect", "echo", "raw", "hello") == ["available 1", "connect 1", "raw 1"]


def test_two_asynchronous_children(bindle):
    # Each proxy is told of its own child's address (one by datagram, one by stream).
    out = bindle.run("child", "async")
    assert out == ["connect 1", "connect 1", "available 1", "available 1", "raw 1", "raw 1"]
    assert [p.name for p in bindle.base.iterdir()] == ["README"]


def test_child_that_exits_before_announcing(bindle):
    out = bindle.run("child", "exit3")
    assert len(out) == 3
    assert out[0].startswith("warning: child (pid ") and out[0].endswith(") exited with 3")
    assert out[1:] == ["available 0", "connect 0 wait(2) failure"]


def test_old_form_announcement_with_two_waiting(bindle):
    e = dict(bindle.env)
    done = subprocess.run([str(CLIENT), "child", "oldform"], env=e, capture_output=True, text=True, timeout=30)
    assert done.returncode == 2
    assert ("PendingSlave::by_msg(): cannot deal with more than one pendinge slave if one of them is a "
            "BINDLE 1.8 or older server") in done.stdout + done.stderr


@pytest.mark.parametrize("answer,expected", [
    ("seeksm: nosm", ["rseeksm 1 NO:"]),
    ("seeksm: UN:/tmp/sm/bindle.sm.socket", ["rseeksm 1 UN:/tmp/sm/bindle.sm.socket"]),
    ("sh: seeksm: not found",
     ["warning: rseeksm(): rsh cannot find 'seeksm' -- check $PATH on the remote host", "rseeksm 0 NO:"]),
    ("Permission denied.", ["warning: rseeksm(): remote error 'Permission denied.'", "rseeksm 0 NO:"]),
    ("seeksm: XX:what", ["warning: rseeksm(): bad NetAddr format 'XX:what'", "rseeksm 0 NO:"]),
])
def test_rseeksm(bindle, tmp_path, answer, expected):
    fake = tmp_path / "fakebin"
    fake.mkdir()
    args = tmp_path / "args"
    (fake / "rsh").write_text(f'#!/bin/sh\nprintf "%s\\n" "$@" > {args}\necho "{answer}"\n')
    (fake / "rsh").chmod(0o755)
    env = {"PATH": f"{fake}:/usr/bin:/bin", "_TLBINDLE_SM_PATH": "/opt/sm dir;x"}
    assert bindle.run("rseeksm", "buildhost", env=env) == expected
    assert args.read_text().splitlines() == ["buildhost", "seeksm  -q -s /opt/sm\\ dir\\;x"]


def test_a_proxy_of_another_user_is_refused(bindle):
    if os.geteuid() != 0:
        pytest.skip("needs root to run the proxy as nobody")
    # A socket directory nobody can reach: the service itself must refuse the proxy.
    top = pathlib.Path(tempfile.mkdtemp(prefix="bindle-other."))
    try:
        top.chmod(0o755)
        bindle.base = top / "base"
        bindle.env["TLBINDLE_BASE"] = str(bindle.base)
        server = bindle.start(*RUN_AS, "serve", "mine")
        address = server.stdout.readline().split()[1]
        client = top / "bindle_client"
        shutil.copy2(CLIENT, client)
        bindle.base.chmod(0o755)
        pathlib.Path(address[len("UN:"):]).chmod(0o777)
        other_base = top / "other"
        other_base.mkdir()
        shutil.chown(other_base, "nobody")
        done = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", str(client),
                               "at", address], env={"TLBINDLE_BASE": str(other_base), "PATH": "/usr/bin:/bin"},
                              capture_output=True, text=True, timeout=30)
        assert done.stdout.splitlines() == ["available 0", "connect 0 no authorisation"]
        # The service goes on serving its own user.
        assert bindle.run("at", address, "raw", "x") == ["available 1", "connect 1", "raw 1"]
    finally:
        bindle.base.chmod(0o700)  # the manager halts only through a private socket directory
        bindle.stop()
        shutil.rmtree(top, ignore_errors=True)


def test_children_get_the_users_mask(bindle, tmp_path):
    # A program that ran wsk_init works with mask 0; the manager and the services it starts
    # are children and get the user's mask back.
    log = tmp_path / "log"
    proc = subprocess.run([str(CLIENT), "-w", STAGE / "forgebay" / "bin" / "keystow", "auto", "orx_scribed",
                           SCRIBED, "orx_scribed", "--"], env=dict(bindle.env, SCRIBED_LOG=str(log)),
                          capture_output=True, text=True, timeout=30, preexec_fn=lambda: os.umask(0o027))
    assert proc.stdout.splitlines()[-1:] == ["connect 1"], proc.stdout + proc.stderr
    assert (bindle.base / "bindle.sm.socket").stat().st_mode & 0o777 == 0o750
    assert "umask\t027" in log.read_text().splitlines()


def read_log(path, skip=("pid\t", "argv\t", "umask\t", "env\t")):
    return [line for line in path.read_text().splitlines() if not line.startswith(skip)]


def test_scribed_decodes_requests_and_answers(bindle, tmp_path):
    log = tmp_path / "log"
    answers = tmp_path / "answers"
    answers.write_text("ESsaveFile 7\nESisToolRegistered 1\n")
    out = bindle.run(
        *RUN_AS, "auto", "orx_scribed", SCRIBED, "orx_scribed", "--",
        "tell", "ESaddTermGlyph", "s:error", "z:", "i:0", "i:0", ";",
        "tell", "ESaddTermGlyph", "s:currentError", "s:arrow.xpm", "i:1", "i:255", ";",
        "call", "ESmarkTypeToIx", "s:currentError", ";",
        "call", "ESmarkTypeToIx", "s:warning", ";",
        "call", "ESaddMark", "s:/src/a.c", "i:12", "i:3", "i:1", "s:undeclared", ";",
        "call", "ESaddMark", "s:/src/b.c", "i:1", "i:1", "i:0", "z:", ";",
        "call", "ESsaveFile", "s:/src/a.c", ";",
        "call", "ESisToolRegistered", "s:build", ";",
        "call", "EShasUnsavedEdits", "i:3", "s:Save, then Build", "s:Don't Save, then Build", "s:Cancel", ";",
        "call", "ESsaveAllIfSafe", "i:0", ";",
        "tell", "ESaddMenuBarItem", "s:Build", "i:4", "s:Run", "s:build.build", "i:0", "s:help", "i:1", "z:", "z:",
        "z:", ";",
        "tell", "ESsetHotKeys", "i:1", "i:65472", "i:0", "s:build.build", "i:69", ";",
        "tell", "ESperformVerb", "i:9", "s:build.build", "i:0", ";",
        "tell", "ESsetActiveWindow", "h:-1", "h:2", "H:640", "H:480", ";",
        "tell", "ESbrowseMode", "b:1", ";",
        "tell", "ESaddFile", ";",
        "call", "ESgetActiveWindow", ";",
        env={"SCRIBED_LOG": str(log), "SCRIBED_ANSWERS": str(answers)})
    assert out[2:] == [
        "call 1 ESmarkTypeToIx 1", "call 1 ESmarkTypeToIx -1", "call 1 ESaddMark 1", "call 1 ESaddMark 2",
        "call 1 ESsaveFile 7", "call 1 ESisToolRegistered 1", "call 1 EShasUnsavedEdits 0",
        "call 1 ESsaveAllFilesSync 0",
        "call 1 ESgetActiveWindow 0"]
    assert read_log(log) == [
        "ESaddTermGlyph\terror\t<null>\t0\t0",
        "ESaddTermGlyph\tcurrentError\tarrow.xpm\t1\t255",
        "ESmarkTypeToIx\tcurrentError",
        "ESmarkTypeToIx\twarning",
        "ESaddMark\t/src/a.c\t12\t3\t1\tundeclared",
        "ESaddMark\t/src/b.c\t1\t1\t0\t<null>",
        "ESsaveFile\t/src/a.c",
        "ESisToolRegistered\tbuild",
        "EShasUnsavedEdits\t3\tSave, then Build\tDon't Save, then Build\tCancel",
        "ESsaveAllIfSafe\t0",
        "ESaddMenuBarItem\tBuild\t4\tRun\tbuild.build\t0\thelp\t1\t<null>\t<null>\t<null>",
        "ESsetHotKeys\t1\t65472\t0\tbuild.build\t69",
        "ESperformVerb\t9\tbuild.build\t0",
        "ESsetActiveWindow\t-1\t2\t640\t480",
        "ESbrowseMode\t1",
        "ESaddFile\t<decode error>",
        "ESgetActiveWindow",
    ]


@pytest.mark.parametrize("command,expected", [
    ("ESunsavedEditsCallback 1", "got ESunsavedEditsCallback 1"),
    ("ESperformVerb 42 build.next-error /src/a.c 1 2 3 4 5 6 text", "got ESperformVerb 42"),
])
def test_scribed_sends_notices(bindle, tmp_path, command, expected):
    log = tmp_path / "log"
    commands = tmp_path / "commands"
    commands.write_text(command + "\n")
    name = command.split()[0]
    proc = bindle.start(*RUN_AS, "auto", "orx_scribed", SCRIBED, "orx_scribed", "--", "expect", name,
                        env={"SCRIBED_LOG": str(log), "SCRIBED_COMMANDS": str(commands)})
    assert proc.stdout.readline() == "available 1\n"
    assert proc.stdout.readline() == "connect 1\n"
    pid = int(log.read_text().splitlines()[0].split("\t")[1])
    os.kill(pid, signal.SIGUSR1)
    assert proc.stdout.readline() == expected + "\n"
    assert proc.wait(timeout=10) == 0
    # scribed notes what it sent after sending it.
    assert poll(lambda: read_log(log)[-1:] == ["sent\t" + command])


def test_a_stalled_client_holds_up_no_one(bindle):
    assert bindle.run(*RUN_AS, "connect", "echo")[0] == "available 0"
    server = bindle.start("serve", "echo")
    address = server.stdout.readline().split()[1]
    stalled = []
    for path in (bindle.base / "bindle.sm.socket", pathlib.Path(address[len("UN:"):])):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        # Through the directory, as the library does: TMPDIR may make the path too long.
        directory = os.open(path.parent, os.O_PATH | os.O_DIRECTORY)
        try:
            s.connect(f"/proc/self/fd/{directory}/{path.name}")
        finally:
            os.close(directory)
        s.sendall(b"\x00\x01\x00")  # three bytes of a message header, and then nothing
        stalled.append(s)
    try:
        for _ in range(3):
            assert bindle.run("connect", "echo", "raw", "hello", timeout=20) == ["available 1", "connect 1", "raw 1"]
    finally:
        for s in stalled:
            s.close()

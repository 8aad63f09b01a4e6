"""The session bus: tvbroker and libtv (through tvctl), two or more real processes per case."""
import json
import os
import pathlib
import resource
import socket
import struct
import subprocess
import time

import pytest

from talvex_util import TVBROKER, TVCTL, Bus, bus, bus_dir, message, wait_for  # noqa: F401 (fixtures)


def observed(line):
    """(user values, message) of an "observed U0 U1 {json}" line."""
    _, u0, u1, _ = line.split(" ", 3)
    return (u0, u1), message(line)


def values(m):
    return [a["value"] for a in m["args"]]


def test_observe_by_operation_and_argument(bus):
    watcher = bus.tvctl("observe", "-u", "five", "six", "-n", "1", "Op", "s:x")
    watcher.until("ready")
    assert bus.run("send", "Op", "s:y", "i:1").returncode == 0
    assert bus.run("send", "Op", "s:x", "i:2").returncode == 0
    user, m = observed(watcher.until("observed"))
    assert user == ("five", "six")
    assert (m["op"], values(m), m["class"]) == ("Op", ["x", 2], 1)
    assert watcher.finish()[0] == 0


def test_bytes_and_null_strings_arrive_intact(bus):
    watcher = bus.tvctl("observe", "-n", "1", "Op")
    watcher.until("ready")
    assert bus.run("send", "Op", "b:a\\0bc\\0", "n", "s:").returncode == 0
    _, m = observed(watcher.until("observed"))
    assert [(a["type"], a["value"]) for a in m["args"]] == [("bytes", "a\0bc\0"), ("string", None), ("string", "")]


def test_two_messages_two_readable_events(bus):
    watcher = bus.tvctl("observe", "-n", "2", "-delay", "500", "Op")
    watcher.until("ready")
    assert bus.run("send", "Op", "i:1", "--", "Op", "i:2").returncode == 0
    assert [values(observed(watcher.until("observed"))[1]) for _ in range(2)] == [[1], [2]]
    assert watcher.until("events") == "events 2"


def reply_lines(result):
    out = result.stdout.splitlines()
    callback = [message(line) for line in out if line.startswith("callback ")]
    returned = [line for line in out if line.startswith("returned ")]
    return callback, returned


@pytest.mark.parametrize("handlers, send, state, status, first, by", [
    # Nobody handles the operation: failed with 1053.
    ([], [], 3, 1053, None, None),
    # The handler's in/out string comes back, the in string stays.
    ([["handle", "-n", "1", "Op"]], [], 2, 0, "handled:abc", 0),
    # A rejection goes on to the next handler.
    ([["handle", "-reject", "Op"], ["handle", "-n", "1", "Op"]], [], 2, 0, "handled:abc", 1),
    # Rejected by all: failed with 1053.
    ([["handle", "-reject", "Op"]], [], 3, 1053, "abc", None),
    # A handler's own failure status.
    ([["handle", "-fail", "3021", "Op"]], [], 3, 3021, "abc", 0),
    # Addressed to a process that is not there.
    ([["handle", "-n", "1", "Op"]], ["-to", "99_1"], 3, 1053, "abc", None),
])
def test_requests(bus, handlers, send, state, status, first, by):
    procids = []
    for args in handlers:
        h = bus.tvctl(*args)
        procids.append(h.until("ready").split()[1])
    r = bus.run("send", "-r", *send, "Op", "inout:s:abc", "s:keep")
    assert r.returncode == 0, r.stderr
    (callback,), (returned,) = reply_lines(r)
    assert (callback["state"], callback["status"]) == (state, status)
    assert values(callback) == [first or "abc", "keep"]
    assert [a["mode"] for a in callback["args"]] == [3, 1]
    if by is not None:
        assert callback["handler"] == procids[by]
    # Not processed by its callback: the reply is handed out too.
    assert message(returned) == callback


def test_reply_processed_by_its_callback_is_not_returned(bus):
    r = bus.run("send", "-r", "-process", "Op")
    (callback,), returned = reply_lines(r)
    assert callback["status"] == 1053
    assert returned == ["returned null"]


def test_handler_that_goes_away(bus):
    holder = bus.tvctl("handle", "-hold", "Op")
    holder.until("ready")
    asker = bus.tvctl("send", "-r", "Op")
    holder.until("request")
    holder.proc.kill()
    callback = message(asker.until("callback"))
    assert (callback["state"], callback["status"]) == (3, 1053)


def test_sender_is_stamped_by_the_broker(bus):
    watcher = bus.tvctl("observe", "-n", "1", "Op")
    watcher.until("ready")
    sender = bus.tvctl("handle", "Other")
    procid = sender.until("ready").split()[1]
    # A frame that claims another sender: the broker replaces the claim.
    s = socket.socket(socket.AF_UNIX)
    s.connect(bus.session)
    welcome = s.recv(4096)
    assert welcome[4] == 1
    s.sendall(frame(send_body(sender=procid)))
    m = observed(watcher.until("observed"))[1]
    assert m["sender"] != procid and m["pid"] == os.getpid()
    s.close()


def frame(body):
    return struct.pack(">I", len(body)) + body


def text(s):
    return struct.pack(">I", len(s)) + s


def send_body(sender=b"", args=b"\0\0\0\0"):
    """A "send" frame of a session notice "Op"."""
    return (b"\x05" + struct.pack(">I", 1) + text(sender.encode() if isinstance(sender, str) else sender)
            + struct.pack(">I", 0) + bytes([1, 0, 1, 0]) + struct.pack(">I", 0) + text(b"") + text(b"default")
            + text(b"Op") + args)


@pytest.mark.parametrize("junk", [
    b"\0\0\0\0",                                    # an empty frame
    b"\xff\xff\xff\xff",                            # a length past the limit
    frame(b"\x63"),                                 # an unknown frame
    frame(b"\x05\0\0"),                             # a message cut short
    frame(send_body(args=b"\xff\xff\xff\xff")),     # more arguments than bytes
    frame(send_body(args=struct.pack(">I", 1) + b"\x09" + text(b"string") + b"\x01\0" + text(b"x"))),  # mode 9
])
def test_malformed_frames_drop_only_their_sender(bus, junk):
    watcher = bus.tvctl("observe", "-n", "1", "Op")
    watcher.until("ready")
    s = socket.socket(socket.AF_UNIX)
    s.connect(bus.session)
    s.recv(4096)
    s.sendall(junk)
    s.settimeout(10)
    assert s.recv(4096) == b""  # dropped
    s.close()
    assert bus.run("send", "Op", "s:after").returncode == 0
    assert values(observed(watcher.until("observed"))[1]) == ["after"]
    bus.close()
    assert "malformed frame" in bus.broker.stderr.read()


@pytest.mark.parametrize("session", [None, "", "/nonexistent/bus"])
def test_no_broker(env, session):
    e = dict(env)
    if session is not None:
        e["TALVEX_SESSION"] = session
    r = subprocess.run([TVCTL, "send", "Op"], env=e, capture_output=True, text=True, timeout=20)
    assert (r.returncode, r.stderr) == (2, "tvctl: tv_open: status 1006\n")


def test_broker_prints_its_session_in_shell_syntax(env, bus_dir):
    b = Bus(bus_dir, env)
    try:
        r = subprocess.run(["sh", "-c", f"eval \"$1\"; echo $TALVEX_SESSION",
                            "sh", f"TALVEX_SESSION='{b.session}'; export TALVEX_SESSION;"],
                           capture_output=True, text=True)
        assert r.stdout.strip() == f"{bus_dir}/bus"
        # A second broker for the same directory is refused.
        second = subprocess.run([TVBROKER, "-f", bus_dir], capture_output=True, text=True, timeout=20)
        assert (second.returncode, second.stderr) == (1, f"tvbroker: a broker already serves {bus_dir}/bus\n")
    finally:
        b.close()
    assert not os.path.exists(f"{bus_dir}/bus")


@pytest.mark.parametrize("make, problem", [
    (lambda d: d.chmod(0o755), "is open to others (its mode must be 0700)"),
    (lambda d: os.chown(d, 65534, 65534), "belongs to another user"),
    (lambda d: (d.rmdir(), d.symlink_to("/tmp")), "is a symbolic link"),
    (lambda d: (d.rmdir(), d.write_text("")), "is not a directory"),
])
def test_directory_refused(env, bus_dir, make, problem):
    d = pathlib.Path(bus_dir) / "s"
    d.mkdir(mode=0o700)
    if "another user" in problem and os.geteuid() != 0:
        pytest.skip("needs root to give the directory away")
    make(d)
    r = subprocess.run([TVBROKER, "-f", d], env=env, capture_output=True, text=True, timeout=20)
    assert (r.returncode, r.stderr) == (1, f"tvbroker: refusing {d} {problem}\n")


def test_peer_of_another_user_is_refused(env, bus_dir, other_user):
    if not other_user.kw:
        pytest.skip("needs root to run a client as another user (the check is unit-tested)")
    b = Bus(bus_dir, env)
    try:
        # Open the way to the socket, so that only the broker's own check stands.
        os.chmod(bus_dir, 0o711)
        os.chmod(b.session, 0o666)
        r = subprocess.run([other_user.program("tvctl"), "send", "Op"], env=b.env, capture_output=True,
                           text=True, timeout=20, **other_user.kw)
        assert (r.returncode, r.stderr) == (2, "tvctl: tv_open: status 1044\n")
    finally:
        b.close()
    assert "tvbroker: refused a client of user 65534" in b.broker.stderr.read()


def test_broker_of_another_user_is_refused(env, bus_dir, other_user):
    if not other_user.kw:
        pytest.skip("needs root to run the broker as another user (the check is unit-tested)")
    os.chown(bus_dir, other_user.kw["user"], other_user.kw["group"])
    d = pathlib.Path(bus_dir) / "s"
    subprocess.run(["mkdir", "-m", "700", d], check=True, **other_user.kw)
    broker = subprocess.Popen([other_user.program("tvbroker"), "-f", d], env=env, stdout=subprocess.PIPE,
                              text=True, **other_user.kw)
    try:
        assert broker.stdout.readline().startswith("TALVEX_SESSION=")
        os.chmod(d / "bus", 0o666)
        r = subprocess.run([TVCTL, "send", "Op"], env=dict(env, TALVEX_SESSION=str(d / "bus")),
                           capture_output=True, text=True, timeout=20)
        assert (r.returncode, r.stderr) == (2, "tvctl: tv_open: status 1044\n")
    finally:
        broker.terminate()
        broker.wait(10)



def cpu_seconds(pid):
    fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def test_connection_storm_is_refused_without_spinning(env, bus_dir):
    limit = 48
    bus = Bus(bus_dir, env, preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit)))
    storm = []
    try:
        watcher = bus.tvctl("observe", "-n", "1", "Op")
        watcher.until("ready")
        for _ in range(limit + 20):
            s = socket.socket(socket.AF_UNIX)
            s.connect(bus.session)
            storm.append(s)
        time.sleep(0.5)
        before = cpu_seconds(bus.broker.pid)
        time.sleep(1)
        assert cpu_seconds(bus.broker.pid) - before < 0.5
        for s in storm:
            s.close()
        storm = []
        # new clients are taken again once the broker has seen the storm go (a refused client
        # sent nothing), and the client from before the storm is still served
        wait_for(lambda: bus.run("send", "Op", "s:after").returncode == 0, what="a client taken again")
        assert values(observed(watcher.until("observed"))[1]) == ["after"]
        bus.close()
        assert "out of descriptors: refused a client" in bus.broker.stderr.read()
    finally:
        for s in storm:
            s.close()
        bus.close()

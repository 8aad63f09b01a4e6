"""A private session bus per test: a tvbroker in a directory of its own, and tvctl clients."""
import json
import pathlib
import queue
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import pytest

from conftest import BUILD, STAGE
from xharness import WAIT

TVBROKER = STAGE / "bin" / "tvbroker"
TVCTL = STAGE / "bin" / "tvctl"
FAKES = BUILD / "tests" / "fakes"


def failing_merge_program(directory, how="exit 1"):
    """A weavediff in DIRECTORY (made if need be) that, once the file "fail" exists beside it, ends
    before it announces itself (HOW: "exit 1" or "kill -KILL $$"); with the file "works" there it
    is the stand-in merge tool of FAKES."""
    directory.mkdir(exist_ok=True)
    program = directory / "weavediff"
    program.write_text(f'#!/bin/sh\n[ -e "{directory}/works" ] && exec "{FAKES / "weavediff"}" "$@"\n'
                       f'while [ ! -e "{directory}/fail" ]; do sleep 0.05; done\n{how}\n')
    program.chmod(0o755)
    return directory


class Lines:
    """A process whose standard output is read line by line in the background."""

    def __init__(self, args, env, **kw):
        self.proc = subprocess.Popen([str(a) for a in args], env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, **kw)
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=self._pump, daemon=True).start()

    def _pump(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def line(self, timeout=WAIT):
        """The next line; None at the end of the output."""
        line = self.lines.get(timeout=timeout)
        if line is not None:
            self.seen.append(line)
        return line

    def until(self, prefix, timeout=WAIT):
        """Reads up to the first line starting with PREFIX and returns it."""
        deadline = time.monotonic() + timeout
        while True:
            line = self.line(max(0.1, deadline - time.monotonic()))
            assert line is not None, f"no line {prefix!r} in {self.seen}"
            if line.startswith(prefix):
                return line

    def finish(self, timeout=WAIT):
        """Exit status and the rest of the output and errors."""
        rest = []
        while (line := self.line(timeout)) is not None:
            rest.append(line)
        rc = self.proc.wait(timeout)
        return rc, rest, self.proc.stderr.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()


def message(line):
    """The JSON message of a tvctl line "WORD [...] {json}"."""
    return json.loads(line[line.index("{"):])


class Bus:
    def __init__(self, directory, env, **popen):
        self.dir = directory
        self.broker = subprocess.Popen([TVBROKER, "-f", directory], env=env, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, text=True, **popen)
        first = self.broker.stdout.readline()
        assert first.startswith("TALVEX_SESSION="), first + self.broker.stderr.read()
        self.session = first.split("=", 1)[1].split(";")[0].strip("'")
        self.env = dict(env, TALVEX_SESSION=self.session)
        self.clients = []

    def tvctl(self, *args, env=None, **kw):
        """tvctl in the background; its own wait for a message is WAIT unless ARGS give -t."""
        timeout = [] if args[:1] == ("-t",) else ["-t", WAIT]
        p = Lines([TVCTL, *timeout, *args], env or self.env, **kw)
        self.clients.append(p)
        return p

    def run(self, *args, env=None, timeout=20):
        return subprocess.run([str(TVCTL), *map(str, args)], env=env or self.env, capture_output=True,
                              text=True, timeout=timeout)

    def close(self):
        for c in self.clients:
            c.stop()
        self.broker.send_signal(signal.SIGTERM)
        try:
            self.broker.wait(WAIT)
        except subprocess.TimeoutExpired:
            self.broker.kill()
            self.broker.wait()


@pytest.fixture
def bus_dir():
    """A short private directory (socket names are limited to 107 bytes)."""
    d = tempfile.mkdtemp(prefix="tv")
    yield d
    shutil.rmtree(d, ignore_errors=True)


@pytest.fixture
def bus(env, bus_dir):
    b = Bus(bus_dir, env)
    yield b
    b.close()


def wait_for(condition, timeout=WAIT, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError(f"timed out waiting for {what}")


def json_lines(path):
    p = pathlib.Path(path)
    return [json.loads(line) for line in p.read_text().splitlines()] if p.exists() else []


def fakes_path(env):
    return f"{FAKES}:{env['PATH']}"


__all__ = ["Bus", "Lines", "TVBROKER", "TVCTL", "bus", "bus_dir", "failing_merge_program", "fakes_path", "json_lines",
           "message", "wait_for", "os"]

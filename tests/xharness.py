"""GUI test harness: an X server of the module's own (Xvfb), the programs a test starts under
it, the GUI test dump, windows, input, bells and screenshots.

Fixtures (made available by conftest.py):
  xserver  one Xvfb per test module, on a free display (-displayfd), stopped by its pid.
  xenv     `env` plus DISPLAY, XFILESEARCHPATH of the staged app-defaults and
           FORGEBAY_GUI_DUMP (a directory of the test); no XENVIRONMENT, XAPPLRESDIR or
           XUSERFILESEARCHPATH, no window manager.
  gui      start(args, env_extra=, env=, cwd=) -> GuiProcess under xenv; every process started is ended by its pid when
           the test ends.
Every wait here is bounded; nothing measures time.
"""
import json
import os
import re
import pathlib
import select
import signal
import subprocess
import time

import pytest

FONT_DIRS = [f"/usr/share/fonts/X11/{d}" for d in ("misc", "75dpi", "100dpi")]
WAIT = 30  # seconds any single wait may take before the test fails (a loaded machine needs them)


def tool(name):
    """A test tool of the build tree (build/tests/tools)."""
    from conftest import BUILD  # conftest imports this module: look it up when needed
    return str(BUILD / "tests" / "tools" / name)


def app_defaults_dir():
    from conftest import STAGE
    return STAGE / "forgebay" / "lib" / "locale" / "C" / "app-defaults" / "non-CDE"


class XServer:
    """An Xvfb on a display number it picks itself; stop() ends it by its pid. font_dirs=None
    leaves the server its own font path."""

    def __init__(self, timeout=WAIT, font_dirs=FONT_DIRS):
        read_fd, write_fd = os.pipe()
        font_path = ["-fp", ",".join(font_dirs)] if font_dirs is not None else []
        try:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                 *font_path],
                pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        finally:
            os.close(write_fd)
        number = b""
        deadline = time.monotonic() + timeout
        with os.fdopen(read_fd, "rb", buffering=0) as f:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                ready, _, _ = select.select([f], [], [], 0.2)
                if ready:
                    chunk = f.read(16)
                    if not chunk:
                        break
                    number += chunk
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    @property
    def pid(self):
        return self.proc.pid

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class GuiProcess:
    """A program started under the test's X server; stdout is read line by line."""

    def __init__(self, args, env, dump_dir, cwd=None):
        self.env = env
        self.dump_dir = pathlib.Path(dump_dir)
        self.proc = subprocess.Popen([str(a) for a in args], env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, cwd=cwd)
        self.lines = []
        self._pending = ""

    @property
    def pid(self):
        return self.proc.pid

    def wait_line(self, wanted, timeout=WAIT):
        """Reads stdout until a line equal to WANTED; the lines read so far are in self.lines."""
        deadline = time.monotonic() + timeout
        fd = self.proc.stdout.fileno()
        while time.monotonic() < deadline:
            while "\n" in self._pending:
                line, self._pending = self._pending.split("\n", 1)
                self.lines.append(line)
                if line == wanted:
                    return self.lines
            ready, _, _ = select.select([fd], [], [], 0.2)
            if ready:
                chunk = os.read(fd, 4096)
                if not chunk:
                    break
                self._pending += chunk.decode(errors="replace")
        raise AssertionError(f"no line {wanted!r} from {self.proc.args} (read {self.lines}, "
                             f"exit {self.proc.poll()})")

    def value(self, key):
        """The rest of the first line read that starts with KEY and a blank."""
        for line in self.lines:
            if line.startswith(key + " "):
                return line[len(key) + 1:]
        raise KeyError(key)

    def end(self):
        if self.proc.poll() is None:
            self.proc.kill()
        out, err = self.proc.communicate(timeout=WAIT)
        return out, err

    def finish(self, timeout=WAIT):
        """Waits for the program to end by itself: (exit status, stdout, stderr)."""
        out, err = self.proc.communicate(timeout=timeout)
        return self.proc.returncode, out, err


def gui_dump(proc, timeout=WAIT):
    """Asks PROC for its GUI test dump (SIGUSR1) and returns its widgets: {path: record}."""
    return {w["path"]: w for w in dump_pid(proc.pid, proc.dump_dir, timeout)}


def catches_dump_signal(pid):
    """True once process PID has its SIGUSR1 handler: a signal before it would end the process."""
    try:
        with open(f"/proc/{pid}/status") as status:
            caught = next(line for line in status if line.startswith("SigCgt:")).split()[1]
    except (OSError, StopIteration):
        return False
    return bool(int(caught, 16) >> (signal.SIGUSR1 - 1) & 1)


def dump_pid(pid, dump_dir, timeout=WAIT):
    """The next dump of process PID in DUMP_DIR, as a list of records, depth first."""
    dump_dir = pathlib.Path(dump_dir)
    n = len(list(dump_dir.glob(f"{pid}.*.json"))) + 1
    target = dump_dir / f"{pid}.{n}.json"
    deadline = time.monotonic() + timeout
    while not catches_dump_signal(pid):
        if time.monotonic() > deadline:
            raise AssertionError(f"process {pid} takes no dump signal")
        time.sleep(0.05)
    os.kill(pid, signal.SIGUSR1)
    while not target.exists():
        if time.monotonic() > deadline:
            raise AssertionError(f"process {pid} wrote no dump {target.name}")
        time.sleep(0.05)
    return [json.loads(line) for line in target.read_text().splitlines() if line.strip()]


def poll(condition, timeout=WAIT, interval=0.05):
    """Calls CONDITION until it gives a true value, which is returned; fails after TIMEOUT."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError("condition not reached")
        time.sleep(interval)


def xdotool(env, *args, check=True):
    return subprocess.run(["xdotool", *map(str, args)], env=env, capture_output=True, text=True,
                          timeout=WAIT, check=check).stdout


def find_window(env, name, timeout=WAIT):
    """The id of the first window whose name is NAME, waiting for it to appear."""
    def search():
        out = xdotool(env, "search", "--name", f"^{name}$", check=False).split()
        return out[0] if out else None
    return int(poll(search, timeout))


def wmclose(env, window):
    """Closes WINDOW as a window manager would (WM_DELETE_WINDOW)."""
    subprocess.run([tool("wmclose"), str(window)], env=env, check=True, timeout=WAIT)


def click(env, x, y, button=1):
    xdotool(env, "mousemove", x, y, "click", button)


# The double-click time of a program that SEPARATE_CLICKS starts: the clicks of one click_apart
# call join even when xdotool is slow to run, those of two calls never do.
DOUBLE_CLICK_MS = 250
SEPARATE_CLICKS = ["-xrm", f"*multiClickTime: {DOUBLE_CLICK_MS}"]


def click_apart(env, x, y, button=1, times=1, keys=()):
    """TIMES clicks (2: a double click) at X, Y, with KEYS held, that no later click joins: the
    server has taken the events (a round trip of the same xdotool) and the double-click time
    has passed when it returns."""
    held = [a for k in keys for a in ("keydown", k)]
    let_go = [a for k in keys for a in ("keyup", k)]
    xdotool(env, "mousemove", x, y, *held, "click", "--repeat", times, "--delay", 5, button, *let_go,
            "getmouselocation")
    time.sleep(1.5 * DOUBLE_CLICK_MS / 1000)


class BellCounter:
    """Counts the display's XKB bell notifications from its start on."""

    def __init__(self, env):
        self.proc = subprocess.Popen([tool("xbellcount")], env=env, stdout=subprocess.PIPE, text=True)
        line = ""
        ready, _, _ = select.select([self.proc.stdout], [], [], WAIT)
        if ready:
            line = self.proc.stdout.readline().strip()
        if line != "ready":
            self.close()
            raise AssertionError("xbellcount did not start")
        self.bells = 0

    def count(self, settle=0.5):
        """The bells so far, after waiting SETTLE seconds for late ones."""
        deadline = time.monotonic() + settle
        while True:
            ready, _, _ = select.select([self.proc.stdout], [], [], max(0, deadline - time.monotonic()))
            if not ready:
                return self.bells
            if self.proc.stdout.readline().strip() == "bell":
                self.bells += 1

    def close(self):
        self.proc.kill()
        self.proc.wait()


def shot(env, window, file):
    """Screenshot of WINDOW into FILE (PNG)."""
    subprocess.run(["import", "-window", str(window), str(file)], env=env, check=True, timeout=WAIT,
                   capture_output=True)
    return file


def colour_at(file, x, y):
    """(red, green, blue), 0 to 255, of pixel X, Y of an image file."""
    out = subprocess.run(["convert", str(file), "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],"
                          f"%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)]", "info:-"],
                         capture_output=True, text=True, check=True, timeout=WAIT).stdout
    return tuple(int(v) for v in out.split(","))


def colours_in(file, x, y, width, height):
    """The set of (red, green, blue), 0 to 255, in a region of an image file."""
    out = subprocess.run(["convert", str(file), "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8",
                          "-unique-colors", "txt:-"], capture_output=True, text=True, check=True, timeout=WAIT).stdout
    return {tuple(int(v) for v in m) for m in re.findall(r"^\S+: \((\d+),(\d+),(\d+)", out, re.M)}


@pytest.fixture(scope="module")
def xserver():
    server = XServer()
    try:
        yield server
    finally:
        server.stop()


@pytest.fixture
def xenv(env, xserver, tmp_path):
    dump = tmp_path / "guidump"
    dump.mkdir()
    e = dict(env)
    for name in ("XENVIRONMENT", "XAPPLRESDIR", "XUSERFILESEARCHPATH"):
        e.pop(name, None)
    e.update(DISPLAY=xserver.display, XFILESEARCHPATH=f"{app_defaults_dir()}/%N%S", FORGEBAY_GUI_DUMP=str(dump))
    return e


class GuiSession:
    def __init__(self, env):
        self.env = env
        self.procs = []

    def start(self, args, env_extra=None, env=None, cwd=None):
        e = dict(env if env is not None else self.env)
        e.update(env_extra or {})
        p = GuiProcess(args, e, e.get("FORGEBAY_GUI_DUMP", self.env["FORGEBAY_GUI_DUMP"]), cwd)
        self.procs.append(p)
        return p

    def close(self):
        for p in self.procs:
            p.end()


@pytest.fixture
def gui(xenv):
    session = GuiSession(xenv)
    try:
        yield session
    finally:
        session.close()

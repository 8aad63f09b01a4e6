"""keystowtool: start-up, main window, start-up workspace list and tool integration, under
Xvfb with the test's own broker, HOME and LC_ALL=C."""
import os
import pathlib
import shutil
import signal
import subprocess
import tempfile

import pytest

from conftest import STAGE
from talvex_util import TVCTL, bus, bus_dir, message  # noqa: F401 (fixtures)
from xharness import WAIT, click, find_window, gui_dump, poll, shot, wmclose

KEYSTOWTOOL = STAGE / "bin" / "keystowtool"
KEYSTOW = STAGE / "bin" / "keystow"
WORKSPACE = STAGE / "bin" / "workspace"
TITLE = "Orrel Forgebay Crewline Configuring"
NONE_LOADED = "No workspaces loaded - Select File=>Load Workspaces..."
STARTED, STOPPED, QUIT = "KTRX_Forgebay_Started", "KTRX_Forgebay_Stopped", "KTRX_Forgebay_Quit"


@pytest.fixture
def top():
    """The test's workspaces, in a directory of a short physical path: the canvas and the fields
    show whole workspace names, which must fit the windows whatever TMPDIR is."""
    base = pathlib.Path(os.path.realpath(tempfile.mkdtemp(prefix="ks.", dir="/tmp")))
    d = base / "top"
    d.mkdir()
    yield d
    shutil.rmtree(base, ignore_errors=True)


@pytest.fixture
def kenv(xenv, bus):
    return dict(xenv, TALVEX_SESSION=bus.session, KEYSTOW_GUI_DEBUG="1")


def mkws(env, cwd, *names, parent=None):
    """Workspaces made by the staged workspace program (with PARENT as their parent)."""
    for name in names:
        subprocess.run([WORKSPACE, "create", name], env=env, cwd=cwd, check=True, capture_output=True)
        if parent:
            subprocess.run([WORKSPACE, "parent", "-p", parent, name], env=env, cwd=cwd, check=True,
                           capture_output=True)


class Tool:
    """keystowtool started under the test's X server; ended by File, Exit (else by its pid)."""

    def __init__(self, gui, env, args=(), cwd=None, program=(KEYSTOWTOOL,)):
        self.env = env
        self.proc = gui.start([*program, *args], env=env, cwd=cwd)
        self.window = find_window(env, TITLE)
        self.widgets = gui_dump(self.proc)

    def _refresh(self):
        self.widgets = gui_dump(self.proc)
        return self

    def find(self, name):
        return next(w for path, w in self.widgets.items() if path.split(".")[-1] == name)

    def footer(self):
        return self.find("main_left_label")["label"]

    def dialog(self):
        """(title, message) of the error dialog, or None."""
        shells = [w for w in self.widgets.values() if w["path"].split(".")[-1] == "errorDialog"]
        if not shells:
            return None
        text = [w["label"] for p, w in self.widgets.items()
                if p.startswith(shells[0]["path"] + ".") and p.endswith("Message")]
        return shells[0].get("title"), text[0] if text else None

    def centre(self, name):
        w = self.find(name)
        return w["x"] + w["width"] // 2, w["y"] + w["height"] // 2

    def exit(self, by_menu=False):
        """File, Exit from the menu, or the window manager's close (the same callback); stderr."""
        if by_menu:
            click(self.env, *self.centre("main_file_cas"))
            poll(lambda: self._refresh().find("exit_btn")["viewable"])
            click(self.env, *self.centre("exit_btn"))
        else:
            wmclose(self.env, self.window)
        try:
            rc, _, err = self.proc.finish()
        except subprocess.TimeoutExpired:
            self.proc.end()
            raise
        assert rc == 0
        return err


def test_version_and_refusals(env, tmp_path):
    r = subprocess.run([KEYSTOWTOOL, "-V"], env=env, capture_output=True, text=True)
    assert (r.returncode, r.stdout) == (0, f"{KEYSTOWTOOL}: Crewline 2.1 12/16/98\n")
    r = subprocess.run([KEYSTOWTOOL], env=env, capture_output=True, text=True)
    assert (r.returncode, r.stdout) == (255, f"{KEYSTOWTOOL}: cannot open display, exiting\n")


def test_without_broker(xenv, tmp_path):
    e = dict(xenv, TALVEX_SESSION=str(tmp_path / "no-bus"))
    r = subprocess.run([KEYSTOWTOOL], env=e, capture_output=True, text=True, timeout=20)
    assert r.returncode == 255
    assert r.stderr.endswith("Unable to open Talvex channel\n")


def brokers_of(tmpdir):
    """The pids of the staged brokers running with TMPDIR in their environment."""
    found = []
    for proc in pathlib.Path("/proc").glob("[0-9]*"):
        try:
            if os.readlink(proc / "exe") == os.path.realpath(STAGE / "bin" / "tvbroker") and \
                    f"TMPDIR={tmpdir}".encode() in (proc / "environ").read_bytes().split(b"\0"):
                found.append(int(proc.name))
        except OSError:
            pass
    return found


def test_first_program_of_a_session_starts_its_broker(gui, xenv, bus_dir, top):
    """With no session named, the first program starts the run directory's broker in the private
    directory of TMPDIR; the next program of the session finds it there."""
    e = dict(xenv, TMPDIR=bus_dir, KEYSTOW_GUI_DEBUG="1")
    first = Tool(gui, e, cwd=top)
    session = pathlib.Path(bus_dir) / f"talvex-{os.geteuid()}" / "bus"
    brokers = brokers_of(bus_dir)
    try:
        assert len(brokers) == 1 and session.is_socket()
        assert session.parent.stat().st_mode & 0o777 == 0o700
        second = gui.start([KEYSTOWTOOL], env=e, cwd=top)
        gui_dump(second)
        assert brokers_of(bus_dir) == brokers
        server = subprocess.Popen([TVCTL, "server"], env=dict(e, TALVEX_SESSION=str(session)), text=True,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        assert server.stdout.readline().startswith("procid ")
        server.stdin.write("count\n")
        server.stdin.flush()
        assert server.stdout.readline() == "count 2\n"
        server.stdin.close()
        server.wait(WAIT)
        first.exit()
        assert "Unable to open Talvex channel" not in second.end()[1]
    finally:
        for pid in brokers:
            os.kill(pid, signal.SIGTERM)


def test_main_window(gui, kenv, top, tmp_path):
    tool = Tool(gui, kenv, cwd=top)
    props = subprocess.run(["xprop", "-id", str(tool.window), "WM_NAME", "WM_CLASS", "WM_HINTS"], env=kenv,
                           capture_output=True, text=True, check=True).stdout
    assert f'WM_NAME(STRING) = "{TITLE}"' in props
    assert 'WM_CLASS(STRING) = "keystowtool", "XKeystow"' in props
    icon = props.split("window id # to use for icon: ")[1].split()[0]
    geometry = subprocess.run(["xwininfo", "-id", icon], env=kenv, capture_output=True, text=True,
                              check=True).stdout
    assert "Width: 48" in geometry and "Height: 48" in geometry
    cascades = [w for w in tool.widgets.values() if "Cascade" in w.get("class", "")
                and w["path"].rsplit(".", 1)[0].endswith("main_menubar")]
    assert [(w["label"]) for w in sorted(cascades, key=lambda w: w["x"])] == [
        "File", "Edit", "View", "Transactions", "Options", "Crewline", "Help"]
    assert tool.footer() == NONE_LOADED
    assert tool.find("main_right_label")["label"] == " "
    assert [tool.find(t)["state"] for t in ("main_vertical_tgl", "main_hor_tgl", "main_full_tgl",
                                            "main_short_tgl")] == [True, False, True, False]
    assert tool.dialog() is None
    shot(kenv, tool.window, tmp_path / "main.png")
    err = tool.exit()
    assert "cannot create Crewline menu" not in err
    assert " list " not in err  # outside any workspace nothing is listed


@pytest.mark.parametrize("case", ["path", "keystow", "relative", "blank", "metachar", "containing", "keystow_ws"])
def test_startup_list(gui, kenv, top, case):
    mkws(kenv, top, "W", "a", "b", "my ws", "a;touch x")
    e = dict(kenv)
    args, cwd, program, loaded = [f"{top}/W"], top, (KEYSTOWTOOL,), "1 workspace loaded"
    if case in ("path", "keystow"):
        e["KEYSTOW_WSPATH"] = f"{top}/a:{top}/b"
        loaded = "3 workspaces loaded"
        if case == "keystow":
            program = (KEYSTOW, "keystowtool")
    elif case == "relative":
        args = ["W"]
    elif case == "blank":
        args = [f"{top}/my ws"]
    elif case == "metachar":
        args, cwd = [], top / "a;touch x"
    elif case == "containing":
        args, cwd = [], top / "W" / "sub"
        cwd.mkdir()
    elif case == "keystow_ws":
        args, loaded = [], "2 workspaces loaded"
        e["KEYSTOW_WS"] = f"{top}/W {top}/a"
    tool = Tool(gui, e, args, cwd=cwd, program=program)
    assert tool.dialog() is None
    assert tool.footer() == loaded
    err = tool.exit()
    listed = {"path": f"{WORKSPACE} list {top}/W  {top}/a {top}/b 2>/dev/null",
              "keystow": f"{WORKSPACE} list {top}/W  {top}/a {top}/b 2>/dev/null",
              "relative": f"{WORKSPACE} list {top}/W  2>/dev/null",
              "blank": f"{WORKSPACE} list {top}/my\\ ws  2>/dev/null",
              "metachar": f"{WORKSPACE} list {top}/a\\;touch\\ x 2>/dev/null",
              "containing": f"{WORKSPACE} list {top}/W 2>/dev/null",
              "keystow_ws": f"{WORKSPACE} list {top}/W {top}/a 2>/dev/null"}[case]
    assert listed + "\n\n" in err
    assert not (top / "x").exists() and not (top / "a;touch x" / "x").exists()


STAND_INS = {
    "word": ("echo x", 'build_workspace_list: "x" doesn\'t start with a /'),
    "status": ("exit 1", "Could not get list of workspaces"),
    "dotslash": ("printf '\\t./W\\n'", None),
}


@pytest.mark.parametrize("case", ["word", "status", "missing", "dotslash"])
def test_list_stand_ins(gui, kenv, top, tmp_path, case):
    """A `workspace` first on PATH: its output and status; none at all."""
    mkws(kenv, top, "W")
    bindir = tmp_path / "bin"
    bindir.mkdir()
    e = dict(kenv, KEYSTOW_PATH_ONLY="1", PATH=f"{bindir}:/usr/bin:/bin")
    if case in STAND_INS:
        script = bindir / "workspace"
        script.write_text(f"#!/bin/sh\numask > {tmp_path}/umask\n{STAND_INS[case][0]}\n")
        script.chmod(0o755)
        expected = STAND_INS[case][1]
    else:
        expected = 'Could not find the "workspace" command'
    # Started under umask 022 (whatever the test runner's is), which the stand-in must see.
    wrapper = ("/bin/sh", "-c", 'umask 022; exec "$0" "$@"', KEYSTOWTOOL)
    tool = Tool(gui, e, [f"{top}/W"], cwd=top, program=wrapper)
    if expected is None:
        assert tool.dialog() is None
        assert tool.footer() == "1 workspace loaded"
        tool.exit()
        return
    title, text = tool.dialog()
    assert title == "Error Dialog"
    assert expected in text
    assert tool.footer() == NONE_LOADED
    if case in STAND_INS:
        assert (tmp_path / "umask").read_text().strip() == "0022"
    tool.exit()


def test_parents_and_children(gui, kenv, top):
    mkws(kenv, top, "P")
    mkws(kenv, top, "C1", parent="P")
    mkws(kenv, top, "G", parent="C1")
    home = pathlib.Path(kenv["HOME"])
    (home / ".keystowtoolrc").write_text("keystowtool.load_parents_and_children: True\n")
    tool = Tool(gui, kenv, [f"{top}/C1"], cwd=top)
    assert tool.dialog() is None
    assert tool.footer() == "3 workspaces loaded"
    tool.exit()
    subprocess.run(["rm", "-rf", str(top / "G")], check=True)
    tool = Tool(gui, kenv, [f"{top}/C1"], cwd=top)
    assert f"Workspace {top}/C1's child " in tool.dialog()[1]
    assert "does not exist in file system" in tool.dialog()[1]
    assert tool.footer() == "1 workspace loaded"
    tool.exit()


@pytest.mark.parametrize("rc,states", [
    ("keystowtool.orientation: Horizontal\nkeystowtool.workspace_names: Short\n", [False, True, False, True]),
    ("keystowtool.orientation: horizontal\nkeystowtool.workspace_names: Short \n", [True, False, True, False]),
])
def test_rc_sets_view_toggles(gui, kenv, top, rc, states):
    (pathlib.Path(kenv["HOME"]) / ".keystowtoolrc").write_text(rc)
    tool = Tool(gui, kenv, cwd=top)
    assert [tool.find(t)["state"] for t in ("main_vertical_tgl", "main_hor_tgl", "main_full_tgl",
                                            "main_short_tgl")] == states
    tool.exit()


def values(line):
    return [a["value"] for a in message(line)["args"]]


def observer(bus, op):
    w = bus.tvctl("observe", "-n", "1", op)
    w.until("ready")
    return w


@pytest.mark.parametrize("ending", ["menu", "wmclose", "quit"])
def test_tool_integration(gui, kenv, bus, top, ending):
    server = bus.tvctl("server", stdin=subprocess.PIPE)
    group = server.until("procid").split()[1]
    started = observer(bus, STARTED)
    tool = Tool(gui, dict(kenv, TGI_SERVER_PROCID=group), cwd=top)
    pid = tool.proc.pid
    assert values(started.until("observed")) == ["KTRX", "KTRX_Keystowtool", "2.0", group, pid]
    stopped = observer(bus, STOPPED)
    if ending != "quit":
        tool.exit(by_menu=ending == "menu")
    else:
        # Neither another client's Quit nor a Quit for another group ends it.
        assert bus.run("send", QUIT, "i:0", "i:0", "s:x", f"s:{group}").returncode == 0
        server.proc.stdin.write(f"{QUIT} i:0 i:0 s:x s:another-group\n")
        server.proc.stdin.flush()
        server.until("sent")
        gui_dump(tool.proc)
        assert tool.proc.proc.poll() is None
        server.proc.stdin.write(f"{QUIT} i:0 i:0 s:x s:{group}\n")
        server.proc.stdin.flush()
        server.until("sent")
        assert tool.proc.proc.wait(WAIT) == 0
    assert values(stopped.until("observed")) == [group, "KTRX", "KTRX_Keystowtool", "2.0", pid]


def test_alone_sends_nothing(gui, kenv, bus, top):
    watch = bus.tvctl("-t", "1", "observe", "-n", "1", STARTED)
    watch.until("ready")
    Tool(gui, kenv, cwd=top).exit()
    _, rest, _ = watch.finish()
    assert not any(line.startswith("observed") for line in rest)

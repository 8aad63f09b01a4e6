"""buildscope, the build GUI: start-up beside its editor server (the stand-ins tlbindle_svc_mgr and
scribed of stage/lib, with the test's own TLBINDLE_BASE), the build output window under the
test's Xvfb on small makefiles run by GNU make, and the editor link as scribed logs it."""
import os
import pathlib
import signal
import stat
import subprocess
import time

import pytest

from conftest import BUILD, STAGE
from xharness import find_window, gui_dump, poll, shot, wmclose, xdotool

BUILDSCOPE = STAGE / "bin" / "buildscope"
CLIENT = BUILD / "lib" / "messaging" / "bindle" / "bindle_client"
TITLE = "Forgebay Building"


class Scope:
    """buildscope started in a directory of the test; its scribed log read as lists of fields."""

    def __init__(self, gui, env, cwd, args=()):
        self.env = env
        self.proc = gui.start([BUILDSCOPE, *args], env=env, cwd=cwd)
        self.window = find_window(env, TITLE)
        poll(lambda: self.requests("EStoolRegister"))

    def log(self):
        path = pathlib.Path(self.env["SCRIBED_LOG"])
        lines = path.read_text().splitlines() if path.exists() else []
        return [line.split("\t") for line in lines
                if not line.startswith(("pid\t", "argv\t", "umask\t", "env\t"))]

    def requests(self, name):
        return [fields[1:] for fields in self.log() if fields[0] == name]

    def widgets(self):
        return gui_dump(self.proc)

    def find(self, name):
        return next(w for path, w in self.widgets().items() if path.split(".")[-1] == name)

    def key(self, *keys):
        xdotool(self.env, "windowfocus", "--sync", self.window)
        xdotool(self.env, "key", "--window", self.window, *keys)

    def click(self, *names):
        """Clicks the widgets named NAMES one after another (a cascade, then its item)."""
        for name in names:
            w = poll(lambda: (lambda w: w if w.get("viewable", True) else None)(self.find(name)))
            xdotool(self.env, "mousemove", w["x"] + w["width"] // 2, w["y"] + w["height"] // 2, "click", 1)

    def text(self):
        return self.find("HTML").get("text", "")

    def wait_end(self, end):
        return poll(lambda: end in self.text())

    def sensitive(self, name):
        return self.find(name)["sensitive"]


@pytest.fixture
def benv(xenv, tmp_path):
    e = dict(xenv, TLBINDLE_BASE=str(tmp_path / "base"), SCRIBED_LOG=str(tmp_path / "scribed.log"),
             PATH="/usr/bin:/bin")
    e.pop("TGI_SERVER_PROCID", None)
    yield e
    # The manager and the editor server that the program started.
    if (tmp_path / "base" / "bindle.sm.socket").exists():
        out = subprocess.run([str(CLIENT), "sm-dump"], env=e, capture_output=True, text=True, timeout=20).stdout
        for line in out.splitlines():
            if line.startswith("service "):
                try:
                    os.kill(int(line.split()[3]), signal.SIGKILL)
                except OSError:
                    pass
        subprocess.run([str(CLIENT), "sm-halt"], env=e, capture_output=True, timeout=20)


@pytest.fixture
def project(tmp_path):
    d = tmp_path / "project"
    d.mkdir()
    return d


def makefile(directory, *recipe, target="all"):
    (directory / "Makefile").write_text(f"{target}:\n" + "".join(f"\t{line}\n" for line in recipe))


def test_version_and_missing_display(tmp_path):
    env = {"PATH": "/usr/bin:/bin", "HOME": str(tmp_path)}
    done = subprocess.run([str(BUILDSCOPE), "-V"], env=env, capture_output=True, text=True, timeout=20)
    assert (done.returncode, done.stdout) == (0, f"{BUILDSCOPE}: Forgebay 5.0 12/16/98 buildscope\n")
    done = subprocess.run([str(BUILDSCOPE)], env=env, capture_output=True, text=True, timeout=20)
    assert (done.returncode, done.stdout) == (255, f"{BUILDSCOPE}: can't open display, exiting...\n")


def test_no_editor_server_ends_the_start(benv, tmp_path):
    empty = tmp_path / "nosm"
    empty.mkdir()
    done = subprocess.run([str(BUILDSCOPE)], env=dict(benv, _TLBINDLE_SM_PATH=str(empty)), capture_output=True,
                          text=True, timeout=20)
    assert done.returncode == 1
    assert done.stderr.endswith("cannot get to 'sm'\n")


def test_window_menus_buttons_and_start_up_log(gui, benv, project, tmp_path):
    scope = Scope(gui, benv, project)
    widgets = scope.widgets()
    for path, w in list(widgets.items())[:400]:
        print(path, {k: v for k, v in w.items() if k != "path"})
    shot(benv, scope.window, tmp_path / "window.png")
    print(scope.log())
    assert 0

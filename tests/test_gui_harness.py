"""The GUI harness itself: start-up mask of graphical programs, the test dump, clean-up."""
import json
import os
import pathlib
import subprocess

from conftest import BUILD
from xharness import WAIT, GuiSession, XServer, gui_dump

DRIVER = BUILD / "tests" / "drivers" / "dw_driver"
WITH_XVFB = pathlib.Path(__file__).parent / "tools" / "with-xvfb"


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


def test_gui_startup_keeps_the_user_mask(env, tmp_path):
    f = tmp_path / "made"
    r = subprocess.run(["sh", "-c", f"umask 027; exec {DRIVER} umask {f}"], env=env, capture_output=True,
                       text=True, timeout=30)
    assert r.returncode == 0, r.stderr
    assert r.stdout.split("\n")[:3] == ["umask 0027", "mode 0640", "0027"]


def test_dump_shows_texts_states_items_and_geometry(gui):
    p = gui.start([DRIVER, "dump"])
    p.wait_line("ready")
    tree = gui_dump(p)
    top = "dw_driver.box"
    assert tree[f"{top}.words"]["label"] == "x y"
    assert tree[f"{top}.toggle"]["state"] is True
    assert tree[f"{top}.field"]["value"] == "abc"
    assert tree[f"{top}.list"]["items"] == ["first", "second"]
    assert tree[f"{top}.list"]["selected"] == [2]
    assert tree[f"{top}.choice"]["shown"] == "two"
    for path in (f"{top}.list", f"{top}.field"):
        w = tree[path]
        assert w["managed"] and w["viewable"] and w["sensitive"]
        info = subprocess.run(["xwininfo", "-id", str(w["window"])], env=gui.env, capture_output=True,
                              text=True, check=True, timeout=WAIT).stdout
        fields = dict(line.strip().split(": ", 1) for line in info.splitlines() if ": " in line)
        assert (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"])) == (w["x"], w["y"], w["width"], w["height"])
    second = gui_dump(p)
    assert second[f"{top}.words"]["label"] == "x y"


def test_without_dump_directory_nothing_is_installed(gui):
    env = dict(gui.env)
    del env["FORGEBAY_GUI_DUMP"]
    p = gui.start([DRIVER, "dump"], env=env)
    p.wait_line("ready")
    os.kill(p.pid, 10)  # SIGUSR1 keeps its default action: the driver ends
    assert p.proc.wait(timeout=WAIT) == -10
    assert not list(os.scandir(gui.env["FORGEBAY_GUI_DUMP"]))


def test_server_and_programs_are_ended_by_pid(xenv):
    server = XServer()
    env = dict(xenv, DISPLAY=server.display)
    session = GuiSession(env)
    p = session.start([DRIVER, "dump"])
    p.wait_line("ready")
    session.close()
    server.stop()
    assert not alive(p.pid)
    assert not alive(server.pid)


def test_gtest_display_runner_without_display(env):
    e = dict(env)
    e.pop("DISPLAY", None)
    r = subprocess.run([str(WITH_XVFB), "sh", "-c", "echo $DISPLAY; xdpyinfo >/dev/null && echo served"],
                       env=e, capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stderr
    display, served = r.stdout.split()
    assert display.startswith(":") and served == "served"


def test_xtree_prints_the_next_dump(gui):
    p = gui.start([DRIVER, "dump"])
    p.wait_line("ready")
    r = subprocess.run([str(pathlib.Path(__file__).parent / "tools" / "xtree"), str(p.pid)], env=gui.env,
                       capture_output=True, text=True, timeout=30)
    assert r.returncode == 0, r.stderr
    records = [json.loads(line) for line in r.stdout.splitlines()]
    assert {"path": "dw_driver.box.words", "label": "x y"}.items() <= records[2].items()

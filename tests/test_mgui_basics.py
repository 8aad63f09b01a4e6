"""The code-management GUI library under Xvfb: XPM images and the icon window, the X error
handler, message and prompt dialogs, the Save writer and the overview video."""
import pytest

from mgui_layout import Layout, children, xprop
from xharness import find_window, gui_dump, poll, shot, wmclose, xdotool


@pytest.fixture
def layout(tmp_path):
    return Layout(tmp_path / "run dir")


def run_scene(gui, layout, *args):
    p = gui.start([layout.driver, *args, "-exit"], env_extra={"LC_ALL": "C"})
    status, out, err = p.finish()
    assert status == 0, err
    return out.splitlines(), err


def test_xpm_read_failures(gui, layout):
    (layout.graphics / "invalid.xpm").write_text("this is no image\n")
    (layout.graphics / "colour.xpm").write_text(
        '/* XPM */\nstatic char *c[] = {\n"2 1 1 1",\n"x c nosuchcolourname",\n"xx"};\n')
    out, err = run_scene(gui, layout, "xpm", "file_regular.xpm", "missing.xpm", "invalid.xpm", "colour.xpm")
    assert out[:4] == ["pixmap file_regular.xpm ok", "pixmap missing.xpm unspecified",
                       "pixmap invalid.xpm unspecified", "pixmap colour.xpm unspecified"]
    graphics = layout.root / "forgebay" / "bin" / ".." / "lib" / "locale" / "C" / "graphics"
    assert err.splitlines() == [
        f"could not create pixmap ({graphics}/missing.xpm): Xpm could not open file",
        f"could not create pixmap ({graphics}/invalid.xpm): Xpm file invalid",
        "could not create pixmap: Xpm color failed",
    ]


@pytest.mark.parametrize("image, made", [("file_directory.xpm", True), ("missing.xpm", False)])
def test_icon_window(gui, layout, image, made):
    p = gui.start([layout.driver, "icon", image], env_extra={"LC_ALL": "C"})
    p.wait_line("ready")
    assert p.value("icon") == ("1" if made else "0")
    hints = xprop(gui.env, find_window(gui.env, "mgui_driver icon"), "WM_HINTS")
    assert ("window id # to use for icon" in hints) == made
    if made:
        icon = int(hints.split("to use for icon:")[1].split()[0], 0)
        geometry = xdotool(gui.env, "getwindowgeometry", icon)
        assert "Geometry: 48x48" in geometry


def test_x_error_handler_goes_on(gui, layout):
    out, err = run_scene(gui, layout, "xerror")
    assert "alive" in out
    assert err.splitlines() == [
        "mgui_driver:BadPixmap (invalid Pixmap parameter)",
        "mgui_driver:BadDrawable (invalid Pixmap or Window parameter)",
        "mgui_driver:You have an application that has used up all color maps.",
        "Please exit from 'mgui_driver', kill the offending application, and resume 'mgui_driver' again.",
    ]


def buttons(tree):
    box = "mgui_driver.promptDialog.dialog_box"
    return {name: tree[f"{box}.{name}"] for name in ("OK", "Cancel", "Help")}


def press(gui, w):
    xdotool(gui.env, "mousemove", w["x"] + w["width"] // 2, w["y"] + w["height"] // 2, "click", 1)


def test_prompt_answers(gui, layout, tmp_path):
    p = gui.start([layout.driver, "prompt", "3"], env_extra={"LC_ALL": "C"})
    p.wait_line("ready")
    assert p.value("message") == "1"  # the message dialog did not wait
    window = find_window(gui.env, "mgui prompt")
    tree = poll(lambda: (t := gui_dump(p)) and buttons(t)["OK"]["viewable"] and t)
    b = buttons(tree)
    assert [b[n]["managed"] for n in ("OK", "Cancel", "Help")] == [True, True, False]
    assert (b["OK"]["label"], b["Cancel"]["label"]) == ("Yes", "No")
    shot(gui.env, window, tmp_path / "prompt.png")
    press(gui, b["Cancel"])
    p.wait_line("answer 2")
    # The second showing answers afresh.
    b = buttons(poll(lambda: (t := gui_dump(p)) and buttons(t)["OK"]["viewable"] and t))
    press(gui, b["OK"])
    p.wait_line("answer 1")
    poll(lambda: buttons(gui_dump(p))["OK"]["viewable"])
    wmclose(gui.env, find_window(gui.env, "mgui prompt"))
    lines = p.wait_line("answer 2")
    assert [l for l in lines if l.startswith("answer")] == ["answer 2", "answer 1", "answer 2"]


def test_save_writer(gui, layout, tmp_path):
    out_file = tmp_path / "saved.txt"
    for text, written in [("one\ntwo\n", "one\ntwo\n"), ("one\ntwo", "one\ntwo\n")]:
        out, _ = run_scene(gui, layout, "save", out_file, text)
        assert "dialog none" in out
        assert out_file.read_text() == written
    out, _ = run_scene(gui, layout, "save", tmp_path / "no" / "such", "x")
    assert f'dialog Open of "{tmp_path}/no/such" for writing failed' in out
    out, _ = run_scene(gui, layout, "save", "/dev/full", "x")
    assert "dialog Warning: did not write entire file." in out


def test_overview_video_does_not_freeze_and_is_reaped(gui, layout, tmp_path):
    record, go = tmp_path / "record", tmp_path / "go"
    layout.stub("reelview", f'printf "%s\\n" "$0" "$@" > "{record}"\n'
                            f'while [ ! -e "{go}" ]; do sleep 0.05; done\n')
    p = gui.start([layout.driver, "video"], env_extra={"LC_ALL": "C"})
    p.wait_line("second")  # the event loop ran while the viewer was still waiting
    run_dir = layout.bin
    assert poll(lambda: record.exists() and record.read_text().splitlines()) == [
        f"{run_dir}/../../bin/reelview", "-nobanner",
        f"{run_dir}/../lib/locale/C/LC_MESSAGES/crewline.overview.avx"]
    viewer = [pid for pid, _ in children(p.pid)]
    assert len(viewer) == 1
    go.touch()
    poll(lambda: not children(p.pid))  # ended and reaped: no zombie left
    assert p.proc.poll() is None


def test_unexecutable_viewer(gui, layout):
    layout.stub("reelview", "exit 0\n", mode=0o644)
    p = gui.start([layout.driver, "video"], env_extra={"LC_ALL": "C"})
    lines = p.wait_line(f"Error: unable to exec {layout.bin}/../../bin/reelview")
    if "second" not in lines:
        p.wait_line("second")
    poll(lambda: not children(p.pid))
    assert p.proc.poll() is None

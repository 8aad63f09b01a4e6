"""Icon matrices and the file and s-file choosers of the GUI library under Xvfb: what a
directory shows, checked-out drawing, double clicks, typed names, the buttons' messages and
the workspace bound."""
import time

import pytest

from mgui_layout import Layout
from xharness import dump_pid, gui_dump, poll, shot, find_window, xdotool

DLG = "mgui_driver.FChooser.fcDlg"
FORM = f"{DLG}.fcDlg2.fcForm1"
AREA = f"{FORM}.fcScrollWin.ScrolledWindowClipWindow.fcDrawArea"


@pytest.fixture
def layout(tmp_path):
    return Layout(tmp_path / "run dir")


@pytest.fixture
def tree(tmp_path):
    """d: a subdirectory, s-files of a (checked out) and b, a plain file and a hidden one."""
    d = tmp_path / "d"
    for sub in ("sub", "SCCS", "sub/deeper"):
        (d / sub).mkdir(parents=True)
    for name in ("SCCS/s.a", "SCCS/p.a", "SCCS/s.b", "c.txt", ".hidden"):
        (d / name).write_text("x\n")
    return d


def start(gui, layout, *args):
    p = gui.start([layout.driver, *args], env_extra={"LC_ALL": "C"})
    p.wait_line("ready")
    return p


def icons(p):
    """The icon records of the dump, in the canvas's tree order, by label."""
    lines = dump_pid(p.pid, p.dump_dir)
    canvas = next(w for w in lines if w["path"].endswith("#canvas"))
    found = {w["label"]: w for w in lines if w.get("class") == "GwDrawIcon"}
    return canvas, found


def labels(p):
    _, found = icons(p)
    return sorted(found, key=lambda label: (found[label]["cell"][0], found[label]["cell"][1]))


def click_icon(gui, p, label, *extra):
    canvas, found = icons(p)
    w = found[label]
    x, y = canvas["x"] + w["x"] + w["width"] // 2, canvas["y"] + w["y"] + w["height"] // 2
    xdotool(gui.env, "mousemove", x, y, "click", *extra, 1)


def test_sfile_matrix_shows_the_code_management_view(gui, layout, tree):
    p = start(gui, layout, "matrix", "s", tree)
    assert p.value("loaded") == "1"
    assert labels(p) == ["..", "a", "b", "sub"]
    _, found = icons(p)
    assert (found["a"]["image"], found["a"]["hilite"]) == ("file_lentout.xpm", "file_lentout.xpm+hilite")
    assert (found["b"]["image"], found["sub"]["image"]) == ("file_regular.xpm", "file_directory.xpm")
    # Sorted by name; the wide canvas takes them in one row.
    assert p.value("layout") == "1 4"
    assert [found[n]["cell"] for n in ("..", "a", "b", "sub")] == [[0, 0], [1, 0], [2, 0], [3, 0]]
    shot(gui.env, find_window(gui.env, "mgui_driver matrix"), layout.root / "matrix.png")
    for i, image in enumerate(("file_regular.xpm", "file_lentout.xpm")):
        if i:
            time.sleep(0.7)  # past the canvas's double-click time: the next pair is a new double click
        click_icon(gui, p, "a", "--repeat", 2, "--delay", 60)
        poll(lambda: icons(p)[1]["a"]["image"] == image)


@pytest.mark.parametrize("flags, shown", [
    ((), ["..", "SCCS", "c.txt", "sub"]),
    (("-nofiles",), ["..", "SCCS", "sub"]),
])
def test_file_matrix_filters(gui, layout, tree, flags, shown):
    p = start(gui, layout, "matrix", "f", tree, *flags)
    assert sorted(labels(p)) == sorted(shown)


def test_layout_edges(gui, layout, tree, tmp_path):
    p = start(gui, layout, "matrix", "f", tree, "-narrow")
    layouts = [l for l in p.lines if l.startswith("layout ")]
    assert len(layouts) == 2 and layouts[0] == layouts[1]  # a canvas narrower than a cell
    (tmp_path / "empty").mkdir()
    p = start(gui, layout, "matrix", "s", tmp_path / "empty")
    assert p.value("loaded") == "1"
    assert labels(p) == [".."]


def footer(p):
    return gui_dump(p)[f"{DLG}.fcFooter"]["label"]


def shown_dir(p):
    return gui_dump(p)[f"{FORM}.frame1.fcForm.fcCurDirPathLabel.label"]["label"]


def type_name(gui, p, text):
    field = gui_dump(p)[f"{FORM}.dirNameText"]
    xdotool(gui.env, "mousemove", field["x"] + 20, field["y"] + field["height"] // 2, "click", 1)
    old = gui_dump(p)[f"{FORM}.dirNameText"]["value"]
    if old:
        xdotool(gui.env, "key", "End", *["BackSpace"] * len(old))
    if text:
        xdotool(gui.env, "type", text)
    poll(lambda: gui_dump(p)[f"{FORM}.dirNameText"]["value"] == text)


def press(gui, p, button):
    w = gui_dump(p)[f"{DLG}.fcDlg2.{button}"]
    xdotool(gui.env, "mousemove", w["x"] + w["width"] // 2, w["y"] + w["height"] // 2, "click", 1)


def until_footer(p, text):
    return poll(lambda: footer(p) == text)


def test_chooser_names_and_loading(gui, layout, tree):
    p = start(gui, layout, "chooser", "s", tree)
    assert shown_dir(p) == str(tree)
    type_name(gui, p, " sub")
    press(gui, p, "fcLoadBtn")
    poll(lambda: shown_dir(p) == f"{tree}/sub")
    assert labels(p) == ["..", "deeper"]
    type_name(gui, p, " ")
    press(gui, p, "fcLoadBtn")
    until_footer(p, "Select or enter a directory in the Name: field")
    press(gui, p, "fcAddBtn")
    until_footer(p, "Select files or enter a file in the Name: field")
    click_icon(gui, p, "..")
    press(gui, p, "fcLoadBtn")
    poll(lambda: shown_dir(p) == str(tree))
    click_icon(gui, p, "..")
    click_icon(gui, p, "sub", "--repeat", 1)
    xdotool(gui.env, "keydown", "shift")
    click_icon(gui, p, "..")
    xdotool(gui.env, "keyup", "shift")
    press(gui, p, "fcLoadBtn")
    until_footer(p, "Select or enter a single directory")


def test_chooser_add(gui, layout, tree):
    p = start(gui, layout, "chooser", "s", tree, "-keep")
    type_name(gui, p, "nothing")
    press(gui, p, "fcAddBtn")
    until_footer(p, "Name: field requires a valid directory or file under SCCS")
    type_name(gui, p, "b")  # no clear file, but an s-file
    click_icon(gui, p, "a")
    press(gui, p, "fcAddBtn")
    p.wait_line(f"added {tree}/b {tree}/a")
    # The callback answered 0: selection and name stay.
    tree_now = gui_dump(p)
    assert tree_now[f"{FORM}.dirNameText"]["value"] == "b"
    canvas, _ = icons(p)
    assert canvas["selectedCount"] == 1


def test_chooser_add_clears_on_success(gui, layout, tree):
    p = start(gui, layout, "chooser", "g", tree)
    click_icon(gui, p, "c.txt")
    press(gui, p, "fcAddBtn")
    p.wait_line(f"added {tree}/c.txt")
    poll(lambda: icons(p)[0]["selectedCount"] == 0)


def test_workspace_chooser(gui, layout, tmp_path):
    ws = tmp_path / "ws"
    for sub in ("Keystow_wsdata", "src/Keystow_wsdata", "src/SCCS"):
        (ws / sub).mkdir(parents=True)
    (tmp_path / "ws2" / "x").mkdir(parents=True)
    p = start(gui, layout, "chooser", "wss", ws, "-root", ws)
    assert labels(p) == ["src"]
    type_name(gui, p, "src")
    press(gui, p, "fcLoadBtn")
    poll(lambda: shown_dir(p) == f"{ws}/src")
    assert labels(p) == ["..", "Keystow_wsdata"]
    for outside in (f"{tmp_path}/ws2/x", "/tmp"):
        type_name(gui, p, outside)
        press(gui, p, "fcLoadBtn")
        until_footer(p, "Navigating outside the workspace")
        assert shown_dir(p) == f"{ws}/src"


def test_file_list_program_chooser(gui, layout, tmp_path):
    d = tmp_path / "flp"
    (d / "sub").mkdir(parents=True)
    (d / "prog").write_text("#!/bin/sh\n")
    (d / "prog").chmod(0o755)
    (d / "data").write_text("x\n")
    (d / "data").chmod(0o644)
    p = start(gui, layout, "chooser", "flp", d, "-root", d)
    assert sorted(labels(p)) == ["..", "prog", "sub"]

"""keystowtool's Load Workspaces chooser: what a directory shows, double clicks, loading the
selection and the Name field, Load Directory and its refusals, with real workspaces."""
import pathlib
import subprocess
import time

import pytest

from test_keystowtool import Tool, kenv, mkws, top  # noqa: F401 (fixtures)
from test_keystowtool_canvas import Canvas, window_origin
from test_keystowtool_menus import LOAD_WS_TITLE, menu, until_footer
from talvex_util import bus, bus_dir  # noqa: F401 (fixtures)
from xharness import colour_at, find_window, poll, shot, xdotool

DLG = ".FChooser.fcDlg"
FORM = f"{DLG}.fcDlg2.fcForm1"


class Chooser:
    """The chooser of TOOL, opened from the File menu and moved off the main window."""

    def __init__(self, tool):
        self.tool = tool
        self.open()
        self.window = find_window(tool.env, LOAD_WS_TITLE)
        xdotool(tool.env, "windowmove", self.window, 700, 0)
        poll(lambda: self.widget(DLG)["x"] >= 700)

    def open(self):
        menu(self.tool, "main_file_cas", "main_load_ws_btn")
        poll(lambda: self.widget(DLG)["viewable"])

    def widget(self, suffix):
        return next(w for p, w in self.tool._refresh().widgets.items() if p.endswith(suffix))

    def footer(self):
        return self.widget(f"{DLG}.fcFooter")["label"]

    def until_footer(self, text):
        poll(lambda: self.footer() == text)

    def shown_dir(self):
        return self.widget("fcCurDirPathLabel.label")["label"]

    def canvas(self):
        lines = self.tool._refresh().widgets.values()
        line = next(w for w in lines if w["path"].endswith("fcDrawArea#canvas"))
        icons = {w["label"]: w for w in lines if w["path"].startswith(line["canvas"] + "#")
                 and w.get("class") == "GwDrawIcon"}
        return line, icons

    def icons(self):
        return self.canvas()[1]

    def image_part(self, label):
        line, icons = self.canvas()
        icon = icons[label]
        part = next(w for w in self.tool.widgets.values() if w["path"].startswith(line["canvas"] + "#")
                    and w.get("parent") == icon["id"] and w.get("class") == "GwDrawImage")
        return line, part

    def click(self, label, *extra):
        line, icons = self.canvas()
        w = icons[label]
        x, y = line["x"] + w["x"] + w["width"] // 2, line["y"] + w["y"] + w["height"] // 2
        xdotool(self.tool.env, "mousemove", x, y, "click", *extra, 1)

    def select(self, *labels):
        self.click(labels[0])
        for label in labels[1:]:
            xdotool(self.tool.env, "keydown", "shift")
            self.click(label)
            xdotool(self.tool.env, "keyup", "shift")
        poll(lambda: sorted(l for l, w in self.icons().items() if w["selected"]) == sorted(labels))

    def double_click(self, label):
        time.sleep(0.5)  # past the double-click time of any click before
        self.click(label, "--repeat", 2, "--delay", 60)

    def selected_count(self):
        return self.canvas()[0]["selectedCount"]

    def name(self):
        return self.widget(f"{FORM}.dirNameText")["value"]

    def type_name(self, text, enter=False):
        field = self.widget(f"{FORM}.dirNameText")
        xdotool(self.tool.env, "mousemove", field["x"] + 20, field["y"] + field["height"] // 2, "click", 1)
        old = self.name()
        if old:
            xdotool(self.tool.env, "key", "End", *["BackSpace"] * len(old))
        if text:
            xdotool(self.tool.env, "type", text)
        poll(lambda: self.name() == text)
        if enter:
            xdotool(self.tool.env, "key", "Return")

    def press(self, button):
        w = self.widget(f"{DLG}.fcDlg2.{button}")
        xdotool(self.tool.env, "mousemove", w["x"] + w["width"] // 2, w["y"] + w["height"] // 2, "click", 1)


def drawn(tool):
    return sorted(o["label"] for o in Canvas(tool).icons())


@pytest.fixture
def tree(kenv, top):
    """top: workspaces W and V, W/sub, a plain directory D and a file f."""
    mkws(kenv, top, "W", "V")
    (top / "W" / "sub").mkdir()
    (top / "D").mkdir()
    (top / "f").write_text("x\n")
    return top


def test_window_and_icons(gui, kenv, tree):
    tool = Tool(gui, kenv, cwd=tree)
    ch = Chooser(tool)
    shell = next(w for w in tool.widgets.values() if w.get("title") == LOAD_WS_TITLE)
    assert shell["path"].endswith(".FChooser")
    buttons = [ch.widget(f"{DLG}.fcDlg2.{b}")["label"] for b in ("fcAddBtn", "fcLoadBtn", "fcCancelBtn")]
    assert buttons == ["Load Workspaces", "Load Directory", "Close"]
    assert ch.shown_dir() == str(tree)
    icons = ch.icons()
    assert sorted(icons) == ["..", "D", "V", "W", "f"]
    images = {label: (w["image"], w["hilite"]) for label, w in icons.items()}
    assert images["W"] == images["V"] == ("keystow_16.xpm", "keystow_16.xpm+hilite")
    assert images["D"] == images[".."] == ("file_directory.xpm", "file_directory.xpm+hilite")
    assert images["f"][0] == "file_regular.xpm"

    # Inside a workspace ".." is a directory like any other.
    ch.type_name("W/sub")
    ch.press("fcLoadBtn")
    poll(lambda: ch.shown_dir() == f"{tree}/W/sub")
    assert ch.icons()[".."]["image"] == "file_directory.xpm"
    ch.double_click("..")
    poll(lambda: ch.shown_dir() == f"{tree}/W")

    # A selected workspace shows its highlighted image: black where the image is clear.
    ch.type_name("..", enter=True)
    poll(lambda: ch.shown_dir() == str(tree))
    ch.select("W")
    wx, wy = window_origin(kenv, ch.window)
    line, part = ch.image_part("W")
    png = shot(kenv, ch.window, tree.parent / "chooser.png")
    corner = line["x"] + part["x"] - wx, line["y"] + part["y"] - wy
    assert colour_at(png, *corner) == (0, 0, 0)
    line, part = ch.image_part("V")
    assert colour_at(png, line["x"] + part["x"] - wx, line["y"] + part["y"] - wy) != (0, 0, 0)
    ch.press("fcCancelBtn")
    poll(lambda: not ch.widget(DLG)["viewable"])
    tool.exit()


def test_double_clicks(gui, kenv, tree):
    (tree / "gone").mkdir()
    tool = Tool(gui, kenv, cwd=tree)
    ch = Chooser(tool)
    ch.double_click("W")
    until_footer(tool, "1 workspace loaded")
    assert drawn(tool) == [f"{tree}/W"]
    assert ch.widget(DLG)["viewable"] and ch.selected_count() == 0

    ch.double_click("f")
    time.sleep(0.3)
    assert ch.shown_dir() == str(tree) and ch.footer() == ""

    subprocess.run(["rmdir", str(tree / "gone")], check=True)
    ch.double_click("gone")
    ch.until_footer("gone doesn't exist")
    assert ch.shown_dir() == str(tree)

    ch.double_click("..")
    poll(lambda: ch.shown_dir() == str(tree.parent))
    assert "top" in ch.icons()
    tool.exit()


def test_load_the_selection(gui, kenv, tree):
    tool = Tool(gui, kenv, [f"{tree}/W"], cwd=tree)
    ch = Chooser(tool)
    ch.select("W", "V")
    ch.press("fcAddBtn")
    report = "1 workspace loaded, 1 was already loaded"
    until_footer(tool, report)
    assert ch.footer() == report
    assert drawn(tool) == [f"{tree}/V", f"{tree}/W"]
    assert ch.selected_count() == 0

    ch.select("V")
    ch.press("fcAddBtn")
    until_footer(tool, "1 workspace was already loaded")
    ch.until_footer("1 workspace was already loaded")

    # A plain directory in the selection counts for nothing.
    ch.select("D")
    ch.press("fcAddBtn")
    ch.until_footer("Select workspaces or enter a workspace in the Name field")

    # Reopened, the chooser shows what was made meanwhile.
    ch.press("fcCancelBtn")
    poll(lambda: not ch.widget(DLG)["viewable"])
    mkws(kenv, tree, "N")
    ch.open()
    poll(lambda: ch.icons()["N"]["image"] == "keystow_16.xpm")
    tool.exit()


def test_a_vanished_workspace_is_not_loaded(gui, kenv, tree):
    tool = Tool(gui, kenv, cwd=tree)
    ch = Chooser(tool)
    subprocess.run(["rm", "-rf", str(tree / "V")], check=True)
    ch.select("W", "V")
    ch.press("fcAddBtn")
    until_footer(tool, "1 workspace loaded, 1 not found")
    ch.select("V")
    ch.press("fcAddBtn")
    ch.until_footer("1 workspace not loaded")
    assert drawn(tool) == [f"{tree}/W"]
    tool.exit()


@pytest.mark.parametrize("typed, select, button, footer, shown", [
    ("", None, "fcAddBtn", "Select workspaces or enter a workspace in the Name field", None),
    ("nothing", None, "fcAddBtn", "Name field requires a valid workspace or directory", None),
    ("D", None, "fcAddBtn", "  ", "{top}/D"),
    ("W/..", None, "fcAddBtn", "  ", "{top}"),
    ("{top}/W/sub", None, "Return", "  ", "{top}/W/sub"),
    ("D", "V", "fcAddBtn", "Select or enter a single directory", None),
    ("", None, "fcLoadBtn", "Select or enter a directory in the Name field", None),
    ("nothing", None, "fcLoadBtn", "Name field requires a valid directory", None),
    ("W", None, "fcLoadBtn", "Cannot load a directory which is a workspace", None),
    ("", "W", "fcLoadBtn", "Cannot load a directory which is a workspace", None),
    ("", "D", "fcLoadBtn", "  ", "{top}/D"),
    ("D", "V", "fcLoadBtn", "Select or enter a single directory", None),
    ("", ("D", "V"), "fcLoadBtn", "Select or enter a single directory", None),
    ("", "f", "fcLoadBtn", "Select or enter a directory in the Name field", None),
])
def test_name_field_and_load_directory(gui, kenv, tree, typed, select, button, footer, shown):
    tool = Tool(gui, kenv, cwd=tree)
    ch = Chooser(tool)
    if select:
        ch.select(*([select] if isinstance(select, str) else select))
    ch.type_name(typed.format(top=tree), enter=button == "Return")
    if button != "Return":
        ch.press(button)
    ch.until_footer(footer)
    if shown:
        poll(lambda: ch.shown_dir() == shown.format(top=tree))
        assert ch.name() == ""
    else:
        assert ch.shown_dir() == str(tree)
    assert drawn(tool) == []
    tool.exit()


@pytest.mark.parametrize("typed", ["W", "{top}/W/"])
def test_typed_workspace_is_loaded(gui, kenv, tree, typed):
    tool = Tool(gui, kenv, cwd=tree)
    ch = Chooser(tool)
    ch.type_name(typed.format(top=tree), enter=True)
    until_footer(tool, "1 workspace loaded")
    assert ch.footer() == "1 workspace loaded" and ch.name() == ""
    assert drawn(tool) == [f"{tree}/W"]
    tool.exit()


def test_parents_and_children_with_a_deleted_child(gui, kenv, top):
    mkws(kenv, top, "P")
    mkws(kenv, top, "C", parent="P")
    mkws(kenv, top, "G1", "G2", parent="C")
    subprocess.run(["rm", "-rf", str(top / "G2")], check=True)
    (pathlib.Path(kenv["HOME"]) / ".keystowtoolrc").write_text("keystowtool.load_parents_and_children: True\n")
    tool = Tool(gui, kenv, cwd=top)
    ch = Chooser(tool)
    ch.select("C")
    ch.press("fcAddBtn")
    poll(lambda: tool._refresh().dialog())
    assert f"Workspace {top}/C's child {top}/G2 does not exist in file system" in tool.dialog()[1]
    until_footer(tool, "3 workspaces loaded")
    assert Canvas(tool).forest() == [(f"{top}/P", [f"{top}/C", f"{top}/G1", f"{top}/P"])]
    tool.exit()

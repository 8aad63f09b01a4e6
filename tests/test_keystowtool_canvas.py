"""keystowtool's workspace canvas: the graphs of the loaded workspaces read from the canvas
dump, images, unloading, the View settings, sizes, clicks, double clicks and the popup menu."""
import os
import pathlib
import subprocess

import pytest

from test_keystowtool import WORKSPACE, Tool, kenv, mkws, top  # noqa: F401 (fixtures)
from ferryin_util import FERRYIN, family  # noqa: F401 (fixtures)
from talvex_util import bus, bus_dir  # noqa: F401 (fixtures)
from ws_util import mailer, ws  # noqa: F401 (fixtures)
from xharness import click, colours_in, poll, shot, xdotool

AREA = "main_draw"


class Canvas:
    """The workspace canvas of one dump: the trees, their icons and the points to click."""

    def __init__(self, tool):
        lines = tool._refresh().widgets.values()
        self.line = next(l for l in lines if l["path"].endswith(AREA + "#canvas"))
        self.objects = [l for l in lines if l["path"].startswith(self.line["canvas"] + "#") and "id" in l]
        self.by_id = {o["id"]: o for o in self.objects}
        self.trees = [o for o in self.objects if o["class"] == "GwTree"]
        self.trees.sort(key=lambda t: t["y"])

    def icons(self):
        return [o for o in self.objects if o["class"] == "GwDrawIcon"]

    def icon(self, label):
        return next(o for o in self.icons() if o["label"] == label)

    def image_part(self, label):
        icon = self.icon(label)
        return next(o for o in self.objects if o["parent"] == icon["id"] and o["class"] == "GwDrawImage")

    def point(self, obj):
        return self.line["x"] + obj["x"] + obj["width"] // 2, self.line["y"] + obj["y"] + obj["height"] // 2

    def parent_label(self, label):
        link = self.icon(label)["link"]
        return "root" if link == "root" else self.by_id[link]["label"]

    def forest(self):
        """[(root label, sorted labels of the tree)] from the top."""
        out = []
        for tree in self.trees:
            labels = [o["label"] for o in self.icons() if o["parent"] == tree["id"]]
            root = next(o["label"] for o in self.icons() if o["parent"] == tree["id"] and o["link"] == "root")
            out.append((root, sorted(labels)))
        return out


def window_origin(env, window):
    out = xdotool(env, "getwindowgeometry", "--shell", window)
    values = dict(line.split("=") for line in out.split())
    return int(values["X"]), int(values["Y"])


def names(top, *words):
    return [str(top / w) for w in words]


def click_on(tool, label, *extra):
    c = Canvas(tool)
    xdotool(tool.env, "mousemove", *c.point(c.image_part(label)), *extra)


def in_conflict(family):
    """C, a child of P whose ferryin met a file changed on both sides."""
    f = family.create()
    f.shared("dir/a.c")
    f.tables()
    f.change(f.P, "dir/a.c", "parent\n")
    f.change(f.C, "dir/a.c", "child\n")
    assert f.run([FERRYIN, "-w", "C", "dir"], cwd=f.top).returncode == 4
    return f.C


def test_parent_and_child_make_one_tree(gui, kenv, top):
    mkws(kenv, top, "P")
    mkws(kenv, top, "C1", parent="P")
    tool = Tool(gui, kenv, names(top, "P", "C1"), cwd=top)
    c = Canvas(tool)
    assert c.forest() == [(f"{top}/P", names(top, "C1", "P"))]
    assert c.parent_label(f"{top}/C1") == f"{top}/P"
    assert c.icon(f"{top}/C1")["y"] > c.icon(f"{top}/P")["y"]
    tool.exit()


def test_trees_stack_from_the_top(gui, kenv, top):
    mkws(kenv, top, "X", "Y", "P")
    mkws(kenv, top, "C1", parent="P")
    tool = Tool(gui, kenv, names(top, "X", "C1", "Y", "P"), cwd=top)
    c = Canvas(tool)
    assert [root for root, _ in c.forest()] == names(top, "X", "P", "Y")
    assert c.forest()[1][1] == names(top, "C1", "P")
    ys = [t["y"] for t in c.trees]
    assert ys[0] == 1
    assert ys[1:] == [t["y"] + t["height"] for t in c.trees[:-1]]
    tool.exit()


def test_a_cycle_and_a_conflict_have_their_images(gui, kenv, top, family):
    in_conflict(family)
    mkws(kenv, top, "A")
    mkws(kenv, top, "B", parent="A")
    subprocess.run([WORKSPACE, "parent", "-p", str(top / "B"), "A"], env=kenv, cwd=top, check=True,
                   capture_output=True)
    tool = Tool(gui, kenv, names(top, "C", "A", "B"), cwd=top)
    c = Canvas(tool)
    assert c.forest()[1] == (f"{top}/A", names(top, "A", "B"))
    assert c.icon(f"{top}/A")["image"] == "ws_plain.xpm"
    assert c.icon(f"{top}/B")["image"] == "ws_circ.xpm"
    assert c.icon(f"{top}/C")["image"] == "ws_conf.xpm"
    png = shot(kenv, tool.window, top.parent / "conflict.png")
    wx, wy = window_origin(kenv, tool.window)
    image = c.image_part(f"{top}/C")
    colours = colours_in(png, c.line["x"] + image["x"] - wx, c.line["y"] + image["y"] - wy, image["width"],
                         image["height"])
    assert (224, 32, 32) in colours
    plain = c.image_part(f"{top}/A")
    assert (224, 32, 32) not in colours_in(png, c.line["x"] + plain["x"] - wx, c.line["y"] + plain["y"] - wy,
                                           plain["width"], plain["height"])
    tool.exit()


def selected(tool):
    return sorted(o["label"] for o in Canvas(tool).icons() if o["selected"])


def popup(tool, label, item):
    """Button 3 on LABEL's node, then ITEM of the popup menu; the menu's labels."""
    click_on(tool, label, "click", 3)
    buttons = poll(lambda: [w for w in tool._refresh().widgets.values()
                            if ".popup." in w["path"] and w.get("viewable") and "label" in w])
    xdotool(tool.env, "mousemove", *tool.centre(next(w for w in buttons if w["label"] == item)["path"]
                                                 .split(".")[-1]), "click", 1)
    return [w["label"] for w in buttons]


def test_unload_from_the_popup_menu(gui, kenv, top):
    mkws(kenv, top, "P", "Y")
    mkws(kenv, top, "M", parent="P")
    mkws(kenv, top, "C1", "C2", parent="M")
    tool = Tool(gui, kenv, names(top, "P", "M", "C1", "C2", "Y"), cwd=top)
    assert [r for r, _ in Canvas(tool).forest()] == names(top, "P", "Y")
    click_on(tool, f"{top}/M", "click", 1)
    poll(lambda: selected(tool) == [f"{top}/M"])
    assert popup(tool, f"{top}/M", "Unload Workspaces") == [
        "Ferryin", "Ferryout...", "Load Parent", "Load Children", "Unload Workspaces"]
    poll(lambda: tool._refresh().footer() == "1 workspace unloaded")
    assert Canvas(tool).forest() == [(f"{top}/P", names(top, "P")), (f"{top}/C1", names(top, "C1")),
                                     (f"{top}/C2", names(top, "C2")), (f"{top}/Y", names(top, "Y"))]
    click_on(tool, f"{top}/C1", "click", 1)
    click_on(tool, f"{top}/C2", "keydown", "shift", "click", 1, "keyup", "shift")
    popup(tool, f"{top}/C2", "Unload Workspaces")
    poll(lambda: tool._refresh().footer() == "2 workspaces unloaded")
    assert [r for r, _ in Canvas(tool).forest()] == names(top, "P", "Y")
    tool.exit()


def test_unload_with_nothing_selected(gui, kenv, top):
    mkws(kenv, top, "P")
    tool = Tool(gui, kenv, names(top, "P"), cwd=top)
    click(tool.env, *tool.centre("main_file_cas"))
    poll(lambda: tool._refresh().find("main_unload_btn")["viewable"])
    click(tool.env, *tool.centre("main_unload_btn"))
    poll(lambda: tool._refresh().footer() == "No workspaces selected to unload")
    tool.exit()


@pytest.mark.parametrize("rc,label,below", [
    ("", "{top}/a/P", True),
    ("keystowtool.workspace_names: Short\nkeystowtool.orientation: Horizontal\n", "P", False),
])
def test_view_settings(gui, kenv, top, rc, label, below):
    (top / "a").mkdir()
    mkws(kenv, top / "a", "P")
    mkws(kenv, top / "a", "C", parent="P")
    (pathlib.Path(kenv["HOME"]) / ".keystowtoolrc").write_text(rc.replace("\\n", "\n"))
    tool = Tool(gui, kenv, [str(top / "a" / "P"), str(top / "a" / "C")], cwd=top)
    c = Canvas(tool)
    p = c.icon(label.format(top=top))
    child = next(o for o in c.icons() if o is not p)
    assert (child["y"] > p["y"] + p["height"] - 1) == below
    assert (child["x"] >= p["x"] + p["width"]) == (not below)
    tool.exit()


def test_canvas_size_follows_the_view(gui, kenv, top):
    mkws(kenv, top, "A", "B")
    tool = Tool(gui, kenv, names(top, "A", "B"), cwd=top)
    main = tool.find("mainWin")
    view = (main["width"] - 4, main["height"] - tool.find("main_menubar")["height"]
            - tool.find("msg_rowcol")["height"] - 4)
    c = Canvas(tool)
    assert (c.line["width"], c.line["height"]) == view
    xdotool(kenv, "windowsize", tool.window, 150, 300)
    trees = lambda: max(t["width"] for t in Canvas(tool).trees)  # noqa: E731
    poll(lambda: Canvas(tool).line["width"] == trees())
    tool.exit()


def test_the_last_of_many_is_scrolled_into_view(gui, kenv, top):
    words = [f"w{i:02}" for i in range(40)]
    mkws(kenv, top, *words)
    tool = Tool(gui, kenv, names(top, *words), cwd=top)
    c = Canvas(tool)
    last = c.icon(f"{top}/w39")
    clip = tool.find("ClipWindow")  # the slider's part of the canvas, in root coordinates
    top_y = c.line["y"] + last["y"]
    assert c.line["y"] < clip["y"], "not scrolled"
    assert clip["y"] <= top_y and top_y + last["height"] <= clip["y"] + clip["height"]
    tool.exit()


RECORDER = """#!/bin/sh
printf '%s|%s|%s|{tag}\\n' "$(pwd)" "$(umask)" "$KEYSTOW_CURR_ITEM" >> {out}
"""


def recorder(tmp, tag):
    script = tmp / f"record-{tag}"
    script.write_text(RECORDER.format(tag=tag, out=tmp / "runs"))
    script.chmod(0o755)
    return script


def runs(tmp, n):
    out = tmp / "runs"
    poll(lambda: out.exists() and len(out.read_text().splitlines()) >= n)
    return sorted(tuple(line.split("|")) for line in out.read_text().splitlines())


def double_click(tool, label):
    click_on(tool, label, "click", "--repeat", 2, "--delay", 60, 1)


@pytest.fixture
def scripts(kenv, top):
    tmp = top.parent
    normal, conflict = recorder(tmp, "normal"), recorder(tmp, "conflict")
    (pathlib.Path(kenv["HOME"]) / ".keystowtoolrc").write_text(
        f"keystowtool.normal_double_click: {normal}\nkeystowtool.conflict_double_click: {conflict}\n")
    return tmp, normal


def user_umask():
    mask = os.umask(0)
    os.umask(mask)
    return f"{mask:04o}"


def test_double_click_runs_the_command_in_the_workspace(gui, kenv, top, scripts, family):
    tmp, normal = scripts
    mkws(kenv, top, "a;b")
    in_conflict(family)
    tool = Tool(gui, kenv, names(top, "a;b", "C"), cwd=top)
    double_click(tool, f"{top}/a;b")
    assert runs(tmp, 1) == [(f"{top}/a;b", user_umask(), f"{top}/a;b", "normal")]
    assert tool._refresh().footer() == f"Starting {normal}..."
    (tmp / "runs").unlink()
    double_click(tool, f"{top}/C")
    assert runs(tmp, 1) == [(f"{top}/C", user_umask(), f"{top}/C", "conflict")]
    tool.exit()


def test_a_vanished_workspace_says_why_and_runs_nothing(gui, kenv, top, scripts):
    tmp, _ = scripts
    mkws(kenv, top, "gone")
    mkws(kenv, top, "here")
    tool = Tool(gui, kenv, names(top, "gone", "here"), cwd=top)
    subprocess.run(["rm", "-rf", str(top / "gone")], check=True)
    click_on(tool, f"{top}/gone", "click", 1)
    poll(lambda: tool._refresh().footer() == "gone doesn't exist")
    double_click(tool, f"{top}/gone")
    gui_settle = tool._refresh()
    assert not (tmp / "runs").exists() and gui_settle.footer() == "gone doesn't exist"
    # A workspace that can be reached clears the footer: one blank, as the right one starts.
    click_on(tool, f"{top}/here", "click", 1)
    poll(lambda: tool._refresh().footer() == " ")
    tool.exit()


def test_view_menu_lays_the_canvas_out_again(gui, kenv, top):
    mkws(kenv, top, "P")
    mkws(kenv, top, "C", parent="P")
    tool = Tool(gui, kenv, names(top, "P", "C"), cwd=top)
    for path in ("main_view_cas", "main_cas2", "main_hor_tgl", "main_view_cas", "main_cas3", "main_short_tgl"):
        poll(lambda: tool._refresh().find(path)["viewable"])
        click(kenv, *tool.centre(path))
    c = poll(lambda: Canvas(tool) if {o["label"] for o in Canvas(tool).icons()} == {"P", "C"} else None)
    assert c.icon("C")["x"] >= c.icon("P")["x"] + c.icon("P")["width"]
    assert c.parent_label("C") == "P"
    tool.exit()

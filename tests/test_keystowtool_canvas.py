"""keystowtool's workspace canvas: the graphs of the loaded workspaces read from the canvas
dump, images, unloading, the View settings, sizes, clicks, double clicks and the popup menu."""
import os
import pathlib
import subprocess

import pytest

from test_keystowtool import WORKSPACE, Tool, kenv, mkws, top  # noqa: F401 (fixtures)
from talvex_util import bus, bus_dir  # noqa: F401 (fixtures)
from xharness import colours_in, poll, shot, xdotool

AREA = "main_draw"


class Canvas:
    """The workspace canvas of one dump: the trees, their icons and the points to click."""

    def __init__(self, tool):
        lines = tool._refresh().widgets.values()
        self.line = next(l for l in lines if l["path"].endswith(AREA + "#canvas"))
        self.objects = [l for l in lines if "#" in l["path"] and "id" in l]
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


def test_a_cycle_and_a_conflict_have_their_images(gui, kenv, top):
    mkws(kenv, top, "A", "K")
    mkws(kenv, top, "B", parent="A")
    subprocess.run([WORKSPACE, "parent", "-p", str(top / "B"), "A"], env=kenv, cwd=top, check=True,
                   capture_output=True)
    (top / "K" / "Keystow_wsdata" / "conflicts").write_text("VERSION 1\ndir/a.c\n")
    tool = Tool(gui, kenv, names(top, "A", "B", "K"), cwd=top)
    c = Canvas(tool)
    assert c.forest()[0] == (f"{top}/A", names(top, "A", "B"))
    assert c.icon(f"{top}/A")["image"] == "ws_plain.xpm"
    assert c.icon(f"{top}/B")["image"] == "ws_circ.xpm"
    assert c.icon(f"{top}/K")["image"] == "ws_conf.xpm"
    png = shot(kenv, tool.window, top.parent / "conflict.png")
    wx, wy = window_origin(kenv, tool.window)
    image = c.image_part(f"{top}/K")
    colours = colours_in(png, c.line["x"] + image["x"] - wx, c.line["y"] + image["y"] - wy, image["width"],
                         image["height"])
    assert (224, 32, 32) in colours
    tool.exit()

"""revlens's history window under Xvfb: the delta graph, its decorations, the selection's
commands, the delta details and the textual history, on s-files made at test time with cssc.

h.c has the trunk 1.1, 1.2, 1.3 and the branch 1.2.1.1 unless a test makes it otherwise."""
import os
import pathlib
import shutil
import stat
import subprocess

import pytest

from conftest import STAGE, sccs
from xharness import find_window, gui_dump, poll, shot, xdotool
from test_revlens import ALL, canvas, footer_text, menu_choose
from test_revlens_ops import INFO, footer_becomes, output_text, press, select

REVLENS = STAGE / "bin" / "revlens"
HISTORY = "Versioning: History"


def delta(d, env, name, text, comment, sid=None):
    sccs("get", "-e", *([f"-r{sid}"] if sid else []), f"SCCS/s.{name}", cwd=d, env=env)
    (d / name).chmod(0o644)
    (d / name).write_text(text)
    sccs("delta", f"-y{comment}", f"SCCS/s.{name}", cwd=d, env=env)


def make_file(d, env, name="h.c", trunk=3, branch_from="1.2"):
    """NAME with deltas 1.1 .. 1.TRUNK and, when BRANCH_FROM is set, one branch delta from it."""
    (d / "SCCS").mkdir(parents=True, exist_ok=True)
    (d / name).write_text("one\n")
    sccs("admin", f"-i{name}", "-ystart", f"SCCS/s.{name}", cwd=d, env=env)
    (d / name).unlink()
    for level in range(2, trunk + 1):
        delta(d, env, name, "".join(f"line {i}\n" for i in range(level)), f"level {level}")
    if branch_from:
        delta(d, env, name, "branch\n", "on the branch", sid=branch_from)
    return d / name


@pytest.fixture
def d(tmp_path, env):
    d = tmp_path / "d"
    make_file(d, env)
    return d


def graph(dump):
    """The history graph: its canvas line, its nodes {label: record} and its lines."""
    area = next(w for w in dump.values() if w["path"].endswith("hist_draw_win#canvas"))
    objects = [w for w in dump.values() if w["path"].startswith(area["canvas"] + "#") and "class" in w
               and w["path"] != area["path"]]
    nodes = {w.get("text", w.get("label")): w for w in objects if w["class"] in ("GwDrawText", "GwDrawIcon")}
    lines = [w for w in objects if w["class"] == "GwDrawLine"]
    return area, nodes, lines


def joined(nodes, lines, style=0):
    """The pairs of node labels that a line of STYLE joins (right edge to left edge)."""
    pairs = set()
    for line in lines:
        if line.get("style", 0) != style:
            continue
        x0, y0, x1, y1 = line["points"]
        ends = [None, None]
        for label, n in nodes.items():
            if n["x"] + n["width"] == x0 and n["y"] <= y0 <= n["y"] + n["height"]:
                ends[0] = label
            if n["x"] == x1 and n["y"] <= y1 <= n["y"] + n["height"]:
                ends[1] = label
        pairs.add(tuple(ends))
    return pairs


def widget(proc, suffix):
    return poll(lambda: next((w for p, w in gui_dump(proc).items() if p.endswith(suffix)), None))


def history_footer(proc):
    return next(w["label"] for p, w in gui_dump(proc).items() if p.endswith("hist_form.ftr") and "label" in w)


def open_history(gui, xenv, d, name="h.c", env_extra=None, count=None):
    proc = gui.start([REVLENS, d], env_extra=env_extra)
    find_window(xenv, ALL)
    poll(lambda: name in canvas(gui_dump(proc))[1] or None)
    select(xenv, proc, [name])
    menu_choose(xenv, proc, "file_cas", "File History")
    win = find_window(xenv, HISTORY)
    poll(lambda: graph(gui_dump(proc))[1] or None)
    return proc, win


def click_nodes(xenv, proc, labels):
    """Clicks the first node and shift-clicks the others ([] clicks the empty graph)."""
    area, nodes, _ = graph(gui_dump(proc))
    xdotool(xenv, "mousemove", area["x"] + area["width"] - 5, area["y"] + area["height"] - 5, "click", 1)
    for i, label in enumerate(labels):
        n = nodes[label]
        x, y = area["x"] + n["x"] + n["width"] // 2, area["y"] + n["y"] + n["height"] // 2
        if i:
            xdotool(xenv, "mousemove", x, y, "keydown", "shift", "click", 1, "keyup", "shift")
        else:
            xdotool(xenv, "mousemove", x, y, "click", 1)
    poll(lambda: graph(gui_dump(proc))[0]["selectedCount"] == len(labels) or None)


def test_graph_of_a_branch(gui, xenv, d, tmp_path):
    proc, win = open_history(gui, xenv, d)
    dump = gui_dump(proc)
    area, nodes, lines = graph(dump)
    assert {k: n["cell"] for k, n in nodes.items()} == {"1.1": [0, 0], "1.2": [1, 0], "1.3": [2, 0],
                                                         "1.2.1.1": [2, 1]}
    assert joined(nodes, lines) == {("1.1", "1.2"), ("1.2", "1.3"), ("1.2", "1.2.1.1")}
    shell = next(w for p, w in dump.items() if p.endswith("file_history_dlg_sh"))
    assert shell["title"] == HISTORY
    assert next(w for p, w in dump.items() if p.endswith(".history_dlg"))["dialogTitle"] == \
        "Versioning: File History - h.c"
    shot(xenv, win, tmp_path / "history.png")
    shutil.copy(tmp_path / "history.png", "/tmp/rlgraph_history.png")

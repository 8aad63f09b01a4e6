"""The staged tool box: keystowtool, revlens and snapmktool started from the staged tree show
the Tools menu with the suite's programs, Help staying rightmost."""
import pytest

from conftest import STAGE
from talvex_util import bus, bus_dir  # noqa: F401 (fixtures)
from xharness import gui_dump, poll, shot, xdotool

PROGRAMS = ["keystowtool", "revlens", "snapmktool"]
TOOLS = ["Building", "Configuring", "Snapmarking", "Versioning"]


def cascades_of(tree, menu_bar):
    """The cascade buttons of MENU_BAR, left to right."""
    return sorted((w for p, w in tree.items() if p.rsplit(".", 1)[0] == menu_bar and "Cascade" in w["class"]),
                  key=lambda w: w["x"])


@pytest.mark.parametrize("program", PROGRAMS)
def test_tools_menu_of_the_staged_tree(gui, xenv, bus, tmp_path, program):
    proc = gui.start([STAGE / "bin" / program], env_extra={"TALVEX_SESSION": bus.session}, cwd=tmp_path)
    tree = poll(lambda: (t := gui_dump(proc)) and any(p.endswith(".tools_menu_cascade") for p in t) and t)
    cascade_path = next(p for p in tree if p.endswith(".tools_menu_cascade"))
    cascade = tree[cascade_path]
    assert cascade["label"] == "Crewline" and cascade["viewable"]
    assert cascades_of(tree, cascade_path.rsplit(".", 1)[0])[-1]["label"] == "Help"
    xdotool(xenv, "mousemove", cascade["x"] + cascade["width"] // 2, cascade["y"] + cascade["height"] // 2, "click", 1)
    buttons = poll(lambda: (b := [w for p, w in gui_dump(proc).items() if ".tools_menu.tool_" in p]) and
                   all(w["viewable"] for w in b) and b)
    assert sorted([w["label"] for w in buttons]) == TOOLS
    assert [w["label"] for w in sorted(buttons, key=lambda w: w["y"])] == TOOLS
    shot(xenv, "root", tmp_path / f"{program}_tools.png")
    xdotool(xenv, "key", "Escape")
    _, err = proc.end()
    assert "cannot create Crewline menu" not in err

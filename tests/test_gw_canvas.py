"""The canvas library under Xvfb through its gesture driver gwdemo: the canvas dump, rubber
band, Shift toggling, drag threshold, drop between canvases, double-click timing and what a
selected icon and a tree link look like."""
import pytest

from conftest import BUILD
from xharness import colour_at, dump_pid, poll, shot, xdotool

DRIVER = BUILD / "tests" / "drivers" / "gwdemo"
BLACK, GOLD, RED = (0, 0, 0), (255, 215, 0), (255, 0, 0)


def start(gui, *args):
    p = gui.start([DRIVER, *args], env_extra={"LC_ALL": "C"})
    p.wait_line("ready")
    return p


class Scene:
    """The canvases and objects of one dump; points are root coordinates."""

    def __init__(self, proc):
        lines = dump_pid(proc.pid, proc.dump_dir)
        self.canvas_list = [l for l in lines if "canvas" in l]
        self.objects = [l for l in lines if "id" in l and "canvas" not in l]
        self.by_id = {o["id"]: o for o in self.objects}
        self.widgets = {l["path"]: l for l in lines if "class" in l and "id" not in l}

    def icon(self, label):
        return next(o for o in self.objects if o.get("label") == label)

    def origin(self, obj):
        return self.canvas_list[0] if obj["canvasId"] == 0 else self.canvas_list[1]

    def point(self, obj, dx=None, dy=None):
        c = self.origin(obj)
        x = obj["x"] + (obj["width"] // 2 if dx is None else dx)
        y = obj["y"] + (obj["height"] // 2 if dy is None else dy)
        return c["x"] + x, c["y"] + y

    def image_of(self, label):
        icon = self.icon(label)
        return next(o for o in self.objects if o["parent"] == icon["id"] and "image" in o)

    def selected(self):
        return sorted(o["label"] for o in self.objects if "label" in o and o["selected"])


def drag(env, start_point, end_point, *keys, steps=1):
    x0, y0 = start_point
    x1, y1 = end_point
    args = ["mousemove", x0, y0]
    for k in keys:
        args += ["keydown", k]
    args += ["mousedown", 1]
    for i in range(1, steps + 1):
        args += ["mousemove", x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps]
    args += ["mouseup", 1]
    for k in keys:
        args += ["keyup", k]
    xdotool(env, *args)


def band_over_alpha_and_beta(s):
    """Corners of a band just around the icons alpha and beta."""
    alpha, beta = s.icon("alpha"), s.icon("beta")
    return s.point(alpha, dx=-5, dy=-5), s.point(beta, dx=beta["width"] + 5, dy=beta["height"] + 5)


def test_dump_lists_icons_images_cells_links_and_lines(gui):
    s = Scene(start(gui))
    assert [c["canvas"] for c in s.canvas_list] == ["gwdemo.row.canvasA", "gwdemo.row.canvasB"]
    assert (s.canvas_list[0]["width"], s.canvas_list[0]["height"]) == (520, 420)
    alpha = s.icon("alpha")
    assert alpha["class"] == "GwDrawIcon" and alpha["selectable"] == 1 and alpha["selected"] == 0
    assert (alpha["image"], alpha["hilite"]) == ("folder.xpm", "folder-hi.xpm")
    assert (alpha["x"], alpha["y"]) == (20, 20)
    cells = {o["label"]: o["cell"] for o in s.objects if "cell" in o}
    assert cells == {"t0": [0, 0], "t1": [1, 0], "t2": [2, 0], "t3": [3, 0], "t4": [0, 1]}
    top, kid1 = s.icon("top"), s.icon("kid1")
    assert top["link"] == "root" and kid1["link"] == top["id"]
    lines = [o for o in s.objects if o["class"] == "GwDrawLine" and o["width"] > 1]
    assert len(lines) == 2
    text = next(o for o in s.objects if o.get("text") == "alpha")
    assert s.by_id[text["parent"]]["label"] == "alpha"


def test_a_click_where_the_dump_says_selects_the_icon(gui, xenv):
    p = start(gui)
    s = Scene(p)
    xdotool(xenv, "mousemove", *s.point(s.icon("gamma")), "click", 1)
    p.wait_line("selection 1")
    assert Scene(p).selected() == ["gamma"]
    xdotool(xenv, "mousemove", *s.point(s.icon("gamma"), dx=1, dy=60), "click", 1)  # the background
    p.wait_line("selection 0")


def test_rubber_band_selects_toggles_and_cancels(gui, xenv):
    p = start(gui)
    s = Scene(p)
    corner_before, corner_after = band_over_alpha_and_beta(s)
    drag(xenv, corner_before, corner_after, steps=4)
    p.wait_line("selection 2")
    assert Scene(p).selected() == ["alpha", "beta"]

    xdotool(xenv, "mousemove", *s.point(s.icon("gamma")), "keydown", "shift", "click", 1, "keyup", "shift")
    poll(lambda: Scene(p).selected() == ["alpha", "beta", "gamma"])
    drag(xenv, corner_before, corner_after, "shift", steps=4)  # toggles the two, gamma keeps its state
    poll(lambda: Scene(p).selected() == ["gamma"])



def test_a_key_press_cancels_the_rubber_band(gui, xenv):
    p = start(gui)
    s = Scene(p)
    corner_before, corner_after = band_over_alpha_and_beta(s)
    xdotool(xenv, "mousemove", *corner_before, "mousedown", 1, "mousemove", *corner_after, "key", "a",
            "mouseup", 1)
    xdotool(xenv, "mousemove", *s.point(s.icon("gamma")), "keydown", "shift", "click", 1, "keyup", "shift")
    p.wait_line("selection 1")  # gamma alone: the band selected nothing
    assert Scene(p).selected() == ["gamma"]


def test_shift_click_without_extend_select_does_nothing(gui, xenv):
    p = start(gui, "-noextend")
    s = Scene(p)
    xdotool(xenv, "mousemove", *s.point(s.icon("alpha")), "click", 1)
    p.wait_line("selection 1")
    xdotool(xenv, "mousemove", *s.point(s.icon("beta")), "keydown", "shift", "click", 1, "keyup", "shift")
    xdotool(xenv, "mousemove", *s.point(s.icon("gamma")), "click", 1)
    p.wait_line("selection 1")  # the click on gamma; a toggled beta would have reported 2
    assert "selection 2" not in p.lines
    assert Scene(p).selected() == ["gamma"]


@pytest.mark.parametrize("distance,drags", [(6, True), (5, False)])
def test_drag_starts_beyond_the_threshold(gui, xenv, distance, drags):
    p = start(gui)
    s = Scene(p)
    x, y = s.point(s.image_of("alpha"))
    drag(xenv, (x, y), (x + distance, y))
    # A later drag that surely starts marks the end of what the first gesture did.
    bx, by = s.point(s.image_of("beta"))
    drag(xenv, (bx, by), (bx, by + 20), steps=2)
    p.wait_line("drop beta on beta")
    assert ("drop alpha on alpha" in p.lines) == drags


def test_drop_on_the_second_canvas(gui, xenv):
    p = start(gui)
    s = Scene(p)
    drag(xenv, s.point(s.image_of("alpha")), s.point(s.image_of("target")), steps=3)
    p.wait_line("drop alpha on target")


@pytest.mark.parametrize("gap,double", [(200, True), (700, False)])
def test_double_click_by_event_times(gui, gap, double):
    p = gui.start([DRIVER, "-synthclick", str(gap)], env_extra={"LC_ALL": "C"})
    p.wait_line("synth done")
    assert ("dblclick alpha" in p.lines) == double


def test_selected_icons_show_the_highlight_or_an_outline(gui, xenv, tmp_path):
    p = start(gui)
    s = Scene(p)
    window = s.widgets["gwdemo.row.canvasA"]["window"]

    def at(file, obj, dx, dy):  # the shot is of the canvas window: canvas coordinates
        return colour_at(file, obj["x"] + dx, obj["y"] + dy)

    alpha_image, beta_image = s.image_of("alpha"), s.image_of("beta")
    label = next(o for o in s.objects if o.get("text") == "alpha")
    before = shot(xenv, window, tmp_path / "before.png")
    assert at(before, alpha_image, 5, 5) == GOLD
    assert at(before, beta_image, 0, 0) == GOLD
    label_bg = at(before, label, 0, 0)

    xdotool(xenv, "mousemove", *s.point(alpha_image), "click", 1)
    p.wait_line("selection 1")
    selected = shot(xenv, window, tmp_path / "alpha.png")
    assert at(selected, alpha_image, 5, 5) == RED
    assert at(selected, label, 0, 0) == BLACK != label_bg  # the label is inverted

    xdotool(xenv, "mousemove", *s.point(beta_image), "click", 1)
    poll(lambda: Scene(p).selected() == ["beta"])
    outlined = shot(xenv, window, tmp_path / "beta.png")
    assert at(outlined, beta_image, 0, 0) == BLACK
    assert at(outlined, beta_image, 5, 5) == GOLD
    assert at(outlined, alpha_image, 5, 5) == GOLD


def _link_end(kid, layout):
    if layout:
        return [kid["x"] + kid["width"] // 2, kid["y"] - 1]
    return [kid["x"] - 1, kid["y"] + kid["height"] // 2]


@pytest.mark.parametrize("layout", [[], ["-tree-down"]])
def test_tree_links_are_drawn_in_the_foreground(gui, xenv, tmp_path, layout):
    p = start(gui, *layout)
    s = Scene(p)
    window = s.widgets["gwdemo.row.canvasA"]["window"]
    picture = shot(xenv, window, tmp_path / "tree.png")
    top, kid2 = s.icon("top"), s.icon("kid2")
    line = next(o for o in s.objects if o["class"] == "GwDrawLine" and o["width"] > 1
                and o["points"][2:] == _link_end(kid2, layout))
    x0, y0, x1, y1 = line["points"]
    if layout:
        assert (x0, y0) == (top["x"] + top["width"] // 2, top["y"] + top["height"] + 1)
    mx, my = (x0 + x1) // 2, (y0 + y1) // 2
    near = [colour_at(picture, mx + dx, my + dy)
            for dx in (-1, 0, 1) for dy in (-1, 0, 1)]
    assert BLACK in near

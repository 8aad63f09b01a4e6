"""The jobs chart plug-in under Xvfb, loaded by the test host jobchart_host as the build GUI
loads it: bar colours and places, clicks and the selection outline, the scroll bar, resizing,
and two charts at once. Checks are small colour counts in regions of screenshots."""
import os
import subprocess

import pytest

from conftest import BUILD, STAGE
from xharness import find_window, poll, shot, xdotool

HOST = BUILD / "tests" / "drivers" / "jobchart_host"
PLUGIN = STAGE / "lib" / "libJobloom.so.1"
GREEN, BLUE, RED, BLACK = (0, 255, 0), (0, 0, 255), (255, 0, 0), (0, 0, 0)


class Host:
    """The host process and its command FIFO; chart geometry in root coordinates."""

    def __init__(self, gui, tmp_path, slots=1):
        fifo = tmp_path / "commands"
        os.mkfifo(fifo)
        self.proc = gui.start([HOST, PLUGIN, "-slots", slots, "-commands", fifo], env_extra={"LC_ALL": "C"})
        self.proc.wait_line("ready")
        self.fifo = open(fifo, "w")
        self.env = gui.env
        self.tmp = tmp_path
        self.shots = 0

    def send(self, line, answer="ok"):
        self.fifo.write(line + "\n")
        self.fifo.flush()
        self.proc.wait_line(answer)

    def where(self, slot, widget):
        """Root x, y, width and height of a widget of the chart."""
        self.send(f"where {slot} {widget}")
        assert self.proc.lines[-2].startswith("at "), self.proc.lines[-2:]
        return tuple(int(v) for v in self.proc.lines[-2].split()[1:])

    def screen(self):
        self.shots += 1
        return Image(shot(self.env, "root", self.tmp / f"chart{self.shots}.png"))


class Axes:
    """Where times and rows of one chart lie: the time axis is as wide as the scroll bar and
    starts where it does; the plot area runs from 5 below the chart's top to 50 above the
    scroll bar, over rows + 2 units."""

    def __init__(self, host, slot, rows, t0, t1):
        self.area = host.where(slot, "jobChart")
        self.bar = host.where(slot, "scrollBar")
        self.rows, self.t0, self.t1 = rows, t0, t1

    def x(self, t):
        sx, _, sw, _ = self.bar
        return sx + (t - self.t0) / (self.t1 - self.t0) * sw

    def y(self, row):
        top = self.area[1] + 5
        bottom = self.bar[1] - 50
        return bottom - (row + 1) / (self.rows + 2) * (bottom - top)


class Image:
    def __init__(self, path):
        data = subprocess.run(["convert", str(path), "-depth", "8", "ppm:-"], capture_output=True,
                              check=True).stdout
        fields = data.split(maxsplit=4)
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = fields[4]
        self.path = path

    def count(self, colour, x0, y0, x1, y1):
        """Pixels of COLOUR in the rectangle from X0, Y0 to X1, Y1 (inclusive)."""
        want = bytes(colour)
        n = 0
        for y in range(max(int(y0), 0), min(int(y1), self.height - 1) + 1):
            row = y * self.width * 3
            for x in range(max(int(x0), 0), min(int(x1), self.width - 1) + 1):
                if self.pixels[row + 3 * x:row + 3 * x + 3] == want:
                    n += 1
        return n

    def span(self, colour, y0, y1, x0=0, x1=None):
        """The first and last x with COLOUR between Y0 and Y1."""
        xs = [x for x in range(int(x0), int(x1 if x1 is not None else self.width - 1) + 1)
              if self.count(colour, x, y0, x, y1)]
        return (xs[0], xs[-1]) if xs else None


def build_scene(host, slot=0):
    """Five rows (alpha 2, beta 3), 0 to 10 s: a running, a succeeded and a failed bar."""
    host.send(f"new {slot} alpha alpha beta beta beta")
    host.send(f"viewable {slot} 10")
    host.send(f"elapsed {slot} 10")
    host.send(f"start {slot} alpha 1 jobA", "row 0")
    host.send(f"start {slot} alpha 2 jobB", "row 1")
    host.send(f"start {slot} beta 3 jobC", "row 2")
    host.send(f"update {slot} 8")
    host.send(f"stop {slot} 1 0")
    host.send(f"stop {slot} 2 1")
    return Axes(host, slot, 5, 0, 10)


def assert_bar(img, axes, row, colour, t0, t1):
    y = axes.y(row)
    span = img.span(colour, y - 2, y + 2, axes.x(0) - 4, axes.x(10) + 4)
    assert span, f"no {colour} bar in row {row} ({img.path})"
    assert abs(span[0] - axes.x(t0)) <= 4 and abs(span[1] - axes.x(t1)) <= 4, (span, axes.x(t0), axes.x(t1))


@pytest.fixture
def host(gui, tmp_path):
    return Host(gui, tmp_path)


def test_bars_show_their_state_at_their_places(host):
    axes = build_scene(host)
    img = host.screen()
    assert_bar(img, axes, 0, GREEN, 1, 8)
    assert_bar(img, axes, 1, BLUE, 2, 8)
    assert_bar(img, axes, 2, RED, 3, 8)
    # Nothing in the idle rows.
    for row in (3, 4):
        y = axes.y(row)
        assert sum(img.count(c, axes.x(0), y - 3, axes.x(10), y + 3) for c in (GREEN, BLUE, RED)) == 0


def test_click_selects_and_calls_back(host):
    axes = build_scene(host)
    host.send("callback 0 on")
    y_blue, x_mid = axes.y(1), axes.x(5)
    xdotool(host.env, "mousemove", int(x_mid), int(y_blue), "click", 1)
    host.proc.wait_line("clicked jobB")
    host.send("update 0 8")
    assert [l for l in host.proc.lines if l.startswith("clicked")] == ["clicked jobB"]
    img = host.screen()
    # Drawn 6 wide, and an outline above and below it.
    assert img.count(BLUE, x_mid, y_blue - 3, x_mid, y_blue + 3) >= 5
    assert img.count(BLACK, x_mid - 10, y_blue - 10, x_mid + 10, y_blue - 5) >= 10
    assert img.count(BLACK, x_mid - 10, y_blue + 5, x_mid + 10, y_blue + 10) >= 10

    # Without a callback a click still selects: the outline moves to the red bar.
    host.send("callback 0 off")
    y_red = axes.y(2)
    xdotool(host.env, "mousemove", int(x_mid), int(y_red), "click", 1)
    host.send("update 0 8")
    img = host.screen()
    # Dotted: count over a few dots.
    assert img.count(RED, x_mid - 6, y_red - 3, x_mid + 6, y_red + 3) >= 30
    assert img.count(BLUE, x_mid, y_blue - 3, x_mid, y_blue + 3) <= 3
    assert img.count(BLACK, x_mid - 10, y_red - 10, x_mid + 10, y_red - 5) >= 10
    assert [l for l in host.proc.lines if l.startswith("clicked")] == ["clicked jobB"]

    host.send("callback 0 on")
    host.fifo.write("call 0 probe\n")
    host.fifo.flush()
    host.proc.wait_line("clicked probe")


def test_scroll_bar_drag_moves_the_window(host):
    host.send("new 0 alpha")
    host.send("viewable 0 10")
    host.send("start 0 alpha 5 early", "row 0")
    host.send("update 0 9")
    host.send("stop 0 0 0")
    host.send("elapsed 0 100")
    axes = Axes(host, 0, 1, 90, 100)
    y = axes.y(0)
    img = host.screen()
    assert img.count(BLUE, axes.x(90), y - 3, axes.x(100), y + 3) == 0

    sx, sy, sw, sh = axes.bar
    slider = sx + sw - sh - (sw - 2 * sh) * 0.05
    xdotool(host.env, "mousemove", int(slider), sy + sh // 2, "mousedown", 1)
    xdotool(host.env, "mousemove", sx + sh // 2, sy + sh // 2)
    xdotool(host.env, "mousemove", sx + 2, sy + sh // 2, "mouseup", 1)
    host.send("update 0 9")
    axes = Axes(host, 0, 1, 0, 10)
    img = host.screen()
    assert_bar(img, axes, 0, BLUE, 5, 9)


def test_resize_lays_the_chart_out_again(host):
    axes = build_scene(host)
    window = find_window(host.env, "Jobchart Host")
    xdotool(host.env, "windowsize", window, 800, 500)
    poll(lambda: host.where(0, "jobChart")[2:] == (800, 500))
    host.send("update 0 8")
    wide = Axes(host, 0, 5, 0, 10)
    ax, ay, aw, ah = wide.area
    sx, sy, sw, sh = wide.bar
    assert (sy + sh, sx + sw) == (ay + ah, ax + aw - 20)
    assert sw > axes.bar[2] + 150
    img = host.screen()
    assert_bar(img, wide, 1, BLUE, 2, 8)
    # The caption sits between the time scale and the scroll bar.
    assert img.count(BLACK, sx, sy - 30, sx + sw, sy - 10) > 20


def test_two_charts_share_palettes_and_outlive_each_other(gui, tmp_path):
    host = Host(gui, tmp_path, slots=2)
    build_scene(host, 0)
    second = build_scene(host, 1)
    host.send("callback 0 on")
    first = Axes(host, 0, 5, 0, 10)
    xdotool(host.env, "mousemove", int(first.x(5)), int(first.y(1)), "click", 1)
    host.proc.wait_line("clicked jobB")
    host.send("destroy 0")
    host.send("start 1 beta 9 late", "row 2")
    host.send("update 1 10")
    host.send("elapsed 1 10")
    img = host.screen()
    assert_bar(img, second, 1, BLUE, 2, 8)
    assert_bar(img, second, 2, GREEN, 9, 10)
    # A new chart in the freed place draws with palettes made again.
    host.send("new 0 gamma")
    host.send("viewable 0 10")
    host.send("elapsed 0 10")
    host.send("start 0 gamma 2 g", "row 0")
    host.send("update 0 6")
    host.send("stop 0 0 1")
    img = host.screen()
    assert_bar(img, Axes(host, 0, 1, 0, 10), 0, RED, 2, 6)
    assert_bar(img, second, 2, RED, 3, 8)


def ink_runs(img, colour, x0, x1, y0, y1, gap=3):
    """The runs of columns from X0 to X1 that hold COLOUR between Y0 and Y1, joined across fewer
    than GAP empty columns (the letters of one text): (first, last) each."""
    runs = []
    for x in range(int(x0), int(x1) + 1):
        if img.count(colour, x, y0, x, y1):
            if runs and runs[-1][1] >= x - gap:
                runs[-1][1] = x
            else:
                runs.append([x, x])
    return [tuple(r) for r in runs]


def test_scale_labels_stand_apart(host):
    # The default range: a label every second would run together.
    host.send("new 0 alpha alpha beta beta beta")
    host.send("viewable 0 60")
    host.send("elapsed 0 60")
    host.send("start 0 alpha 0 jobA", "row 0")
    host.send("start 0 alpha 0 jobB", "row 1")
    host.send("update 0 30")
    axes = Axes(host, 0, 5, 0, 60)
    img = host.screen()
    axis_y = axes.bar[1] - 50
    labels = ink_runs(img, BLACK, axes.x(0) - 10, axes.x(60) + 10, axis_y + 5, axis_y + 18)
    # Each run is one label of at most two digits.
    assert len(labels) >= 10, (labels, img.path)
    assert all(last - first < 20 for first, last in labels), (labels, img.path)
    # The host labels end left of the axis and its ticks, where the bars start.
    axis_x = int(axes.x(0))
    for row in (1, 4):
        y = axes.y(row)
        hosts = ink_runs(img, BLACK, axes.area[0], axis_x - 1, y - 6, y - 2) + \
            ink_runs(img, BLACK, axes.area[0], axis_x - 1, y + 2, y + 6)
        assert hosts and max(last for _, last in hosts) < axis_x - 3, (row, hosts, axis_x, img.path)

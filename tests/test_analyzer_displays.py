"""The analyzer's displays in the staged program on t1: the overview after opening, a click on
a column choosing its sample, typed selections and the arrows, and the statistics display."""
import subprocess

import pytest

from conftest import BUILD, STAGE
from xharness import click, colours_in, find_window, gui_dump, poll, shot, xdotool

ANALYZER = STAGE / "bin" / "analyzer"
WRITER = BUILD / "tests" / "drivers" / "an_write_experiment"
SHOTS = BUILD / "tests" / "shots"


@pytest.fixture
def t1(tmp_path):
    subprocess.run([WRITER, tmp_path, "t1"], check=True)
    return tmp_path / "t1.er"


def widget(tree, name):
    found = [w for p, w in tree.items() if p.endswith("." + name)]
    assert len(found) == 1, (name, len(found))
    return found[0]


def footer(tree):
    """The message line's text (the label inside the scrolled label)."""
    return "".join(w.get("label", "") for p, w in tree.items() if ".analyzer_footer" in p)


def test_overview_click_chooses_a_sample(gui, t1, tmp_path):
    proc = gui.start([ANALYZER, t1])
    window = find_window(gui.env, "Analyzer - t1.er")
    tree = poll(lambda: (lambda t: t if widget(t, "samples_text").get("value") == "1-2" else None)(
        gui_dump(proc)))
    assert widget(tree, "draw_area2")["managed"]
    assert "(100% of total data shown)" in widget(tree, "gauge_label")["label"]
    SHOTS.mkdir(parents=True, exist_ok=True)
    shot(gui.env, window, SHOTS / "overview.png")
    area = widget(tree, "draw_area1")
    # Column 2: start marker 39, gap 6, column 1 25, gap 6.
    click(gui.env, area["x"] + 39 + 6 + 25 + 6 + 12, area["y"] + 120)
    tree = poll(lambda: (lambda t: t if widget(t, "samples_text").get("value") == "2" else None)(
        gui_dump(proc)))
    assert "(50% of total data shown)" in widget(tree, "gauge_label")["label"]
    shot(gui.env, window, SHOTS / "overview_selected.png")


def test_typed_selections_and_arrows(gui, t1):
    proc = gui.start([ANALYZER, t1])
    find_window(gui.env, "Analyzer - t1.er")
    tree = poll(lambda: (lambda t: t if widget(t, "samples_text").get("value") == "1-2" else None)(
        gui_dump(proc)))
    text = widget(tree, "samples_text")
    prev_b = widget(tree, "prev_sample_button")
    next_b = widget(tree, "next_sample_button")
    assert not prev_b["sensitive"] and not next_b["sensitive"]

    def typed(value):
        click(gui.env, text["x"] + 5, text["y"] + text["height"] // 2)
        xdotool(gui.env, "key", "End")
        xdotool(gui.env, "key", "--repeat", "12", "BackSpace")
        if value:
            xdotool(gui.env, "type", value)
        xdotool(gui.env, "key", "Return")

    for value, shown, message in [
        ("x", "", "Sample selection unrecognized. Please reenter."),
        ("1-3", "", "Range out of bounds. Please enter new range. [1-2]"),
        ("", "", "No Sample Selected"),
        ("2,1", "1-2", ""),
    ]:
        typed(value)
        tree = poll(lambda: (lambda t: t if footer(t).strip() == message else None)(gui_dump(proc)))
        if shown:
            assert widget(tree, "samples_text")["value"] == shown
    typed("1")
    poll(lambda: widget(gui_dump(proc), "next_sample_button")["sensitive"])
    click(gui.env, next_b["x"] + next_b["width"] // 2, next_b["y"] + next_b["height"] // 2)
    tree = poll(lambda: (lambda t: t if widget(t, "samples_text").get("value") == "2" else None)(
        gui_dump(proc)))
    assert not widget(tree, "next_sample_button")["sensitive"]
    assert widget(tree, "prev_sample_button")["sensitive"]


def choose(gui, proc, option, item):
    """Posts the option menu OPTION and activates ITEM in it."""
    tree = gui_dump(proc)
    button = [w for p, w in tree.items() if p.endswith(option + ".OptionButton")][0]
    xdotool(gui.env, "mousemove", button["x"] + button["width"] // 2,
            button["y"] + button["height"] // 2, "mousedown", 1)
    entry = poll(lambda: (lambda e: e if e["viewable"] else None)(widget(gui_dump(proc), item)))
    xdotool(gui.env, "mousemove", entry["x"] + entry["width"] // 2,
            entry["y"] + entry["height"] // 2, "sleep", "0.2", "mouseup", 1)


@pytest.mark.parametrize("data_item,shot_name,managed2", [
    ("analyzer_ut_btn", "histogram.png", False),
    ("button65", "statistics.png", False),
])
def test_display_switch(gui, t1, data_item, shot_name, managed2):
    proc = gui.start([ANALYZER, t1])
    window = find_window(gui.env, "Analyzer - t1.er")
    poll(lambda: widget(gui_dump(proc), "samples_text").get("value") == "1-2")
    choose(gui, proc, "data_menu", data_item)
    tree = poll(lambda: (lambda t: t if widget(t, "draw_area2")["managed"] == managed2 else None)(
        gui_dump(proc)))
    area = widget(tree, "draw_area1")
    SHOTS.mkdir(parents=True, exist_ok=True)
    shot(gui.env, window, SHOTS / shot_name)
    assert footer(tree).strip() == ""
    assert area["x"] < widget(tree, "samples_text")["x"] + 20

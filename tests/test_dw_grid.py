"""The grid widget of libDwWidgets under Xvfb: cells from "gridData", layout, selection,
keyboard moves and editing."""
import pytest

from conftest import BUILD
from xharness import SEPARATE_CLICKS, click_apart, colour_at, colours_in, dump_pid, gui_dump, poll, shot, xdotool

DRIVER = BUILD / "tests" / "drivers" / "dw_driver"
GRID = "dw_driver.grid"


def items(*labels, editable=()):
    """gridData of LABELS, data 1, 2, ...; those in EDITABLE editable."""
    return "".join(f"({l}, nil, {int(l in editable)}, 0, 0, nil, nil, {i + 1})" for i, l in enumerate(labels))


def start(gui, data, *args, variant=(), **kw):
    p = gui.start([DRIVER, "grid", *variant, "-xrm", f"*grid.gridData: {data}", *args], **kw)
    p.wait_line("ready")
    return p


def cells(p, grid=GRID):
    """The grid's cells from the dump: {label: record}."""
    return {w["label"]: w for w in dump_pid(p.pid, p.dump_dir) if w["path"].startswith(grid + ".cell.")}


def centre(w):
    return w["x"] + w["width"] // 2, w["y"] + w["height"] // 2


def focus_of(p, grid=GRID):
    return next((label for label, c in cells(p, grid).items() if c["focus"]), None)


# Cells from the resource file

def test_grid_data_places_cells_by_row_and_column(gui, tmp_path):
    p = start(gui, "(Item1, nil, 0, 0, 0, nil, nil, 7)(Item2, nil, 1, 1, 0, red, nil, 8)")
    c = cells(p)
    assert (c["Item1"]["row"], c["Item1"]["column"]) == (0, 0)
    assert (c["Item2"]["row"], c["Item2"]["column"]) == (1, 0)
    grid = gui_dump(p)[GRID]
    image = shot(gui.env, grid["window"], tmp_path / "grid.png")

    x, y = c["Item2"]["x"] - grid["x"] + c["Item2"]["width"] - 4, c["Item2"]["y"] - grid["y"] + 4
    assert colour_at(image, x, y) == (255, 0, 0)


@pytest.mark.parametrize("data, warning", [
    ("(a, nil, 0, 0, 0, nil, nil, 1)(b, nil, 0, 1, 0, nil, nil, 2", "Invalid gridData syntax. No ,"),
    ("(a, nil, 0, 0, 0, nil, nil, 1)(b, nil, 2, 1, 0, nil, nil, 2)",
     "Invalid onItems syntax. editable field must be 0 or 1"),
])
def test_bad_item_warns_and_keeps_the_items_before(gui, data, warning):
    p = start(gui, data)
    assert list(cells(p)) == ["a"]
    assert warning in p.end()[1]


def test_text_without_parenthesis_fails_the_conversion(gui):
    p = start(gui, "Item1, nil")
    assert cells(p) == {}
    err = p.end()[1]
    assert "Invalid GridData syntax. Missing (" in err
    assert "gridData" in err.split("Missing (")[1]


def test_cell_rows_and_shared_places(gui):
    p = start(gui, "(first, nil, 0, -1, 0, nil, nil, 1)(second, nil, 0, 0, 0, nil, nil, 2)")
    assert list(cells(p)) == ["first"]
    assert "DwGrid: data has invalid row reference. Setting to 0" in p.end()[1]


def test_missing_picture_file_warns_and_leaves_no_picture(gui, tmp_path):
    p = start(gui, f"(pic, {tmp_path}/none.xpm, 0, 0, 0, nil, nil, 1)")
    assert list(cells(p)) == ["pic"]
    assert "DwGrid: failure XpmOpenFailed" in p.end()[1]


def test_application_child_ends_the_driver(gui):
    p = gui.start([DRIVER, "grid", "child", "-exit", "-xrm", f"*grid.gridData: {items('a')}"])
    status, _, err = p.finish()
    assert status == 1
    assert "Applications cannot add children to DwGrid widgets" in err


# Automatic layout

AUTO = ["-xrm", "*grid.autoLayout: True", "-xrm", "*grid.scrollBarDisplayPolicy: AS_NEEDED", "-xrm", "*grid.fixedCellWidth: 60", "-xrm", "*grid.fixedCellHeight: 20"]
TEN = items(*[f"c{i}" for i in range(10)])


def columns_of(p):
    per = {}
    for c in sorted(cells(p).values(), key=lambda c: c["row"]):
        per.setdefault(c["column"], []).append(c["label"])
    return [v for _, v in sorted(per.items())]


def test_auto_layout_spreads_cells_over_the_columns_that_fit(gui):
    # 3 columns of 60 and 3 rows of 20 (plus highlight frames of 4) fit.
    p = start(gui, TEN, *AUTO, "-xrm", "*grid.width: 190", "-xrm", "*grid.height: 80")
    assert [len(c) for c in columns_of(p)] == [4, 3, 3]
    assert columns_of(p)[0] == ["c0", "c1", "c2", "c3"]


def test_auto_layout_fills_columns_top_to_bottom_and_follows_a_resize(gui):
    p = start(gui, items("a", "b", "c", "d"), *AUTO, "-xrm", "*grid.width: 190", "-xrm", "*grid.height: 80",
              variant=["resize", "400", "40"])
    assert [len(c) for c in columns_of(p)] == [1, 1, 1, 1]
    p2 = start(gui, items("a", "b", "c", "d"), *AUTO, "-xrm", "*grid.width: 190", "-xrm", "*grid.height: 80")
    assert columns_of(p2) == [["a", "b", "c"], ["d"]]


def test_grid_without_a_size_takes_its_preferred_size_at_most_1100_by_900(gui):
    many = items(*[f"label{i:03d}" for i in range(60)])
    p = start(gui, many)
    grid = gui_dump(p)[GRID]
    assert grid["width"] <= 1100 and grid["height"] <= 900
    small = start(gui, items("a"))
    w, h = map(int, small.value("pref").split("x"))
    g = gui_dump(small)[GRID]
    assert (g["width"], g["height"]) == (w, h)


# Selection

ROW = "".join(f"({l}, nil, 0, 0, {i}, nil, nil, {i + 1})" for i, l in enumerate(["apple", "banana", "cherry"]))


def click_cell(gui, p, label, times=1):
    click_apart(gui.env, *centre(cells(p)[label]), times=times)


def test_single_selection(gui):
    p = start(gui, ROW, *SEPARATE_CLICKS)
    click_cell(gui, p, "banana")
    p.wait_line("singleSelectionCallback banana/2")
    assert cells(p)["banana"]["selected"]
    click_cell(gui, p, "banana")
    p.wait_line("singleSelectionCallback none")
    click_cell(gui, p, "cherry", times=2)
    p.wait_line("defaultActionCallback cherry/3")
    assert [c for c, r in cells(p).items() if r["selected"]] == ["cherry"]


def test_multiple_selection_keeps_the_order(gui):
    p = start(gui, ROW, *SEPARATE_CLICKS, "-xrm", "*grid.selectionPolicy: MULTIPLE_SELECT")
    click_cell(gui, p, "cherry")
    p.wait_line("multipleSelectionCallback cherry/3")
    click_cell(gui, p, "apple")
    p.wait_line("multipleSelectionCallback cherry/3,apple/1")
    click_cell(gui, p, "cherry")
    p.wait_line("multipleSelectionCallback apple/1")


@pytest.mark.parametrize("count, cleared", [("0", True), ("5", False)])
def test_num_selected_cells_only_clears(gui, count, cleared):
    p = start(gui, ROW, *SEPARATE_CLICKS, "-xrm", "*grid.selectionPolicy: MULTIPLE_SELECT", variant=["select", count])
    grid = "dw_driver.box.grid"
    for label in ("apple", "banana"):
        click_apart(gui.env, *centre(cells(p, grid)[label]))
    p.wait_line("multipleSelectionCallback apple/1,banana/2")
    click_apart(gui.env, *centre(gui_dump(p)["dw_driver.box.set"]))
    p.wait_line("numSelectedCells set")
    selected = [c for c, r in cells(p, grid).items() if r["selected"]]
    assert selected == ([] if cleared else ["apple", "banana"])


# Keyboard and editing

WORDS = "".join(f"({l}, nil, 0, {i}, 0, nil, nil, {i + 1})" for i, l in enumerate(["apple", "bean", "corn", "berry"]))


def test_typing_moves_the_focus_to_matching_labels(gui):
    p = start(gui, WORDS, *SEPARATE_CLICKS)
    click_cell(gui, p, "corn")
    p.wait_line("singleSelectionCallback corn/3")
    xdotool(gui.env, "type", "b")
    poll(lambda: focus_of(p) == "berry")
    xdotool(gui.env, "type", "b")
    poll(lambda: focus_of(p) == "bean")
    xdotool(gui.env, "key", "Escape")
    poll(lambda: focus_of(p) == "apple")
    xdotool(gui.env, "key", "Down")
    poll(lambda: focus_of(p) == "bean")
    xdotool(gui.env, "key", "Return")
    p.wait_line("singleSelectionCallback bean/2")
    xdotool(gui.env, "key", "Return")
    p.wait_line("defaultActionCallback bean/2")


def test_editing_a_cell_reports_the_new_label(gui, tmp_path):
    p = start(gui, "(fixed, nil, 0, 0, 0, nil, nil, 1)(edit, nil, 1, 1, 0, nil, nil, 2)")
    click_cell(gui, p, "edit")
    text = poll(lambda: (t := gui_dump(p)) and t[f"{GRID}.text"]["managed"] and t[f"{GRID}.text"])
    assert text["value"] == "edit"
    xdotool(gui.env, "key", "End", "type", "ed")
    xdotool(gui.env, "key", "Return")
    p.wait_line("textChanged edited")
    assert "edited" in cells(p)
    shot(gui.env, gui_dump(p)[GRID]["window"], tmp_path / "edited.png")


def scroll_lines(p):
    """The driver's "vscroll" lines so far (what it printed is read for a moment)."""
    try:
        p.wait_line("no such line", timeout=0.3)
    except AssertionError:
        pass
    return [line for line in p.lines if line.startswith("vscroll ")]


def test_arrows_scroll_the_focus_cell_into_view(gui, tmp_path):
    column = "".join(f"(c{i}, nil, 0, {i}, 0, nil, nil, {i})" for i in range(20))
    p = start(gui, column, *SEPARATE_CLICKS, "-xrm", "*grid.width: 120", "-xrm", "*grid.height: 100")
    tree = gui_dump(p)
    assert tree[f"{GRID}.vert_scroll"]["managed"]
    click_cell(gui, p, "c0")
    p.wait_line("singleSelectionCallback c0/0")
    for _ in range(10):
        xdotool(gui.env, "key", "Down")
    poll(lambda: focus_of(p) == "c10")
    grid, focused = gui_dump(p)[GRID], cells(p)["c10"]
    assert grid["y"] < focused["y"] and focused["y"] + focused["height"] <= grid["y"] + grid["height"]
    assert cells(p)["c0"]["y"] < grid["y"]  # scrolled out
    shot(gui.env, grid["window"], tmp_path / "scrolled.png")
    top = lambda: min((c for c in cells(p).values() if c["y"] >= grid["y"]), key=lambda c: c["y"])["label"]
    before = top()
    pitch = cells(p)["c1"]["y"] - cells(p)["c0"]["y"]
    xdotool(gui.env, "key", "Next")
    poll(lambda: int(top()[1:]) > int(before[1:]))
    # The scroll bar counts pixels: its value is the top row's place, a step one row.
    value, step, page = map(int, poll(lambda: scroll_lines(p))[-1].split()[1:])
    assert (value, step) == (int(top()[1:]) * pitch, pitch) and page % pitch == 0 and page >= pitch
    xdotool(gui.env, "key", "Prior")
    poll(lambda: top() == before)


@pytest.mark.parametrize("auto, result", [(False, "1"), (True, "0")])
def test_override_data_replaces_and_adds_cells(gui, auto, result):
    table = "(old, nil, 0, 0, 0, nil, nil, 1)(other, nil, 0, 0, 1, nil, nil, 2)(corner, nil, 0, 1, 0, nil, nil, 3)"
    p = start(gui, table, *(AUTO if auto else []), variant=["override"])
    assert p.value("override") == result
    if not auto:
        c = cells(p)
        assert "old" not in c and (c["new"]["row"], c["new"]["column"]) == (0, 0)
        assert (c["added"]["row"], c["added"]["column"]) == (1, 1)  # a place that had no cell
        assert "other" in c and "corner" in c


# Headings and sizes

TABLE = "".join(f"({l}, nil, 0, {r}, {c}, nil, nil, {r * 2 + c})"
                for r, c, l in [(0, 0, "a0"), (0, 1, "b0"), (1, 0, "a1"), (1, 1, "b1")])
HEADINGS = ["-xrm", "*grid.dataColHeadings: (Name, 0)(Size, 1)(Beyond, 5)",
            "-xrm", "*grid.dataRowHeadings: (first, 0)(second, 1)",
            "-xrm", "*grid.dataColWidths: (120, 1)", "-xrm", "*grid.dataRowHeights: (40, 0)"]


def headings(p, grid=GRID):
    return {w["label"]: w for w in dump_pid(p.pid, p.dump_dir) if w["path"].startswith(grid + ".heading.")}


def test_headings_stand_beside_their_rows_and_columns(gui, tmp_path):
    p = start(gui, TABLE, *HEADINGS)
    h, c = headings(p), cells(p)
    assert sorted(h) == ["Name", "Size", "first", "second"]  # "Beyond" names no column
    for heading, cell in [("Name", "a0"), ("Size", "b0")]:
        assert (h[heading]["x"], h[heading]["width"]) == (c[cell]["x"], c[cell]["width"])
        assert h[heading]["y"] + h[heading]["height"] == c[cell]["y"]
    for heading, cell in [("first", "a0"), ("second", "a1")]:
        assert (h[heading]["y"], h[heading]["height"]) == (c[cell]["y"], c[cell]["height"])
        assert h[heading]["x"] + h[heading]["width"] == c[cell]["x"]
    # Given sizes plus the highlight frame of 2 on each side.
    assert c["b0"]["width"] == 124 and c["a0"]["height"] == 44
    assert c["a1"]["height"] < 44 and c["a0"]["width"] < 124
    grid = gui_dump(p)[GRID]
    image = shot(gui.env, grid["window"], tmp_path / "headings.png")
    for heading in h.values():
        x, y = heading["x"] - grid["x"], heading["y"] - grid["y"]
        assert (0, 0, 0) in colours_in(image, x, y, heading["width"], heading["height"]), heading["label"]


def test_automatic_layout_has_no_headings(gui):
    p = start(gui, TABLE, *HEADINGS, *AUTO, "-xrm", "*grid.width: 300", "-xrm", "*grid.height: 100")
    assert headings(p) == {}
    assert {cell["height"] for cell in cells(p).values()} == {20}  # no row takes its given 40


@pytest.mark.parametrize("resource, text, warning", [
    ("dataColWidths", "(0, 1)", "Invalid RowHeight/ColWidth syntax. width/height value must be > 0"),
    ("dataRowHeights", "(5, -1)", "Invalid RowHeight/ColWidth syntax. row/col value must be >= 0"),
    ("dataRowHeadings", "(first, 0", "Invalid RowHeading syntax. No )"),
])
def test_bad_heading_or_size_warns(gui, resource, text, warning):
    p = start(gui, TABLE, "-xrm", f"*grid.{resource}: {text}")
    assert headings(p) == {}
    err = p.end()[1]
    assert warning in err and resource in err


def test_focus_cell_has_a_highlight_frame(gui, tmp_path):
    p = start(gui, ROW, *SEPARATE_CLICKS, "-xrm", "*grid.highlightColor: blue")
    grid = gui_dump(p)[GRID]
    banana = cells(p)["banana"]
    x, y = banana["x"] - grid["x"], banana["y"] - grid["y"]
    assert colour_at(shot(gui.env, grid["window"], tmp_path / "before.png"), x + 1, y + 1) != (0, 0, 255)
    click_cell(gui, p, "banana")
    p.wait_line("singleSelectionCallback banana/2")
    poll(lambda: cells(p)["banana"]["focus"])
    image = shot(gui.env, grid["window"], tmp_path / "focus.png")
    assert colour_at(image, x + 1, y + 1) == (0, 0, 255)
    assert colour_at(image, x + banana["width"] - 2, y + banana["height"] - 2) == (0, 0, 255)


def test_focus_frame_goes_with_the_focus(gui, tmp_path):
    p = start(gui, ROW, *SEPARATE_CLICKS, "-xrm", "*grid.highlightColor: blue", variant=["select", "0"])
    grid_path = "dw_driver.box.grid"
    grid = gui_dump(p)[grid_path]
    banana = cells(p, grid_path)["banana"]
    x, y = banana["x"] - grid["x"], banana["y"] - grid["y"]
    click_apart(gui.env, *centre(banana))
    p.wait_line("singleSelectionCallback banana/2")
    poll(lambda: colour_at(shot(gui.env, grid["window"], tmp_path / "focus.png"), x + 1, y + 1) == (0, 0, 255))
    xdotool(gui.env, "key", "Tab")
    poll(lambda: colour_at(shot(gui.env, grid["window"], tmp_path / "away.png"), x + 1, y + 1) != (0, 0, 255))


@pytest.mark.parametrize("headings, stays", [([], True), (["-xrm", "*grid.dataColHeadings: (Name, 0)"], False)])
def test_a_scroll_bar_no_longer_needed_goes_only_with_headings_along_it(gui, headings, stays):
    """Under the as-needed policy the vertical bar of a column too long for the grid is shown;
    once the grid is tall enough it stays unless column headings run along it."""
    column = "".join(f"(c{i}, nil, 0, {i}, 0, nil, nil, {i})" for i in range(8))
    p = start(gui, column, "-xrm", "*grid.scrollBarDisplayPolicy: AS_NEEDED", "-xrm", "*grid.width: 120",
              "-xrm", "*grid.height: 100", *headings, variant=["resize", "200", "600"])
    poll(lambda: gui_dump(p)[GRID]["height"] > 300)
    assert len([c for c in cells(p).values()]) == 8
    assert gui_dump(p)[f"{GRID}.vert_scroll"]["managed"] == stays


def test_a_font_list_without_a_default_font_warns(gui):
    p = start(gui, items("a", "b"), variant=["xftfont"])
    assert "a" in cells(p)  # drawn all the same
    _, err = p.end()
    assert "Couldn't get the default font from the supplied font_list" in err

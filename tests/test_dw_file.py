"""The file chooser of libDwWidgets under Xvfb: the listing with SCCS kinds, the filter, the
name field, Update, selection and the creation-only resources."""
import pytest

from conftest import BUILD
from xharness import SEPARATE_CLICKS, BellCounter, click, click_apart, dump_pid, gui_dump, poll, shot, xdotool

DRIVER = BUILD / "tests" / "drivers" / "dw_driver"
FILE = "dw_driver.file"


@pytest.fixture
def fixture_dir(tmp_path):
    d = tmp_path / "files"
    (d / "sub").mkdir(parents=True)
    (d / "SCCS").mkdir()
    for name in ("a.c", "b.h", ".hid", "x.c", "y.c", "z.c", "SCCS/s.x.c", "SCCS/p.x.c", "SCCS/s.y.c", "SCCS/p.z.c"):
        (d / name).write_text("x\n")
    return d


def start(gui, directory, *args, variant=(), **kw):
    p = gui.start([DRIVER, "file", directory, *variant, *args], **kw)
    p.wait_line("ready")
    return p


def entries(p):
    return [tuple(line.split()[1:]) for line in p.lines if line.startswith("entry ")]


def cell_labels(p):
    return [w["label"] for w in dump_pid(p.pid, p.dump_dir) if w["path"].startswith(f"{FILE}.gridArea.cell.")]


def cell(p, label):
    return next(w for w in dump_pid(p.pid, p.dump_dir)
                if w["path"].startswith(f"{FILE}.gridArea.cell.") and w["label"] == label)


def line(tree, name):
    return tree[f"{FILE}.{name}.label"]["label"]


def centre(w):
    return w["x"] + w["width"] // 2, w["y"] + w["height"] // 2


def type_name(gui, p, text):
    field = gui_dump(p)[f"{FILE}.textField"]
    xdotool(gui.env, "mousemove", *centre(field), "click", 1, "type", text)
    poll(lambda: gui_dump(p)[f"{FILE}.textField"]["value"] == text)
    xdotool(gui.env, "key", "Return")


def test_sccs_listing(gui, fixture_dir, tmp_path):
    bells = BellCounter(gui.env)
    try:
        p = start(gui, fixture_dir, variant=["sccs"])
        assert entries(p) == [("..", "1", "2"), ("SCCS", "1", "1"), ("a.c", "2", "0"), ("b.h", "2", "0"),
                              ("sub", "1", "1"), ("x.c", "4", "3"), ("y.c", "8", "4"), ("z.c", "255", "none")]
        assert p.value("message") == "SCCS Error:  Missing s. file."
        assert bells.count() >= 1
    finally:
        bells.close()
    assert cell_labels(p)[0] == "(..) Go Up One Directory"
    shot(gui.env, gui_dump(p)["dw_driver"]["window"], tmp_path / "chooser.png")


def test_sccs_mode_without_sccs_directory(gui, tmp_path):
    (tmp_path / "plain.c").write_text("")
    p = start(gui, tmp_path, variant=["sccs"])
    assert p.value("message") == "Cannot access SCCS directory."
    assert ("plain.c", "2", "0") in entries(p)


@pytest.mark.parametrize("resources, shown, hidden", [
    ([], ["a.c", "b.h"], [".hid"]),
    (["-xrm", "*file.showHiddenFiles: True"], [".hid"], []),
    (["-xrm", "*file.currentFilter: .*"], [".hid"], ["a.c"]),
    (["-xrm", "*file.currentFilter: *.c *.h"], ["a.c", "b.h"], ["x.o"]),
])
def test_filter(gui, fixture_dir, resources, shown, hidden):
    (fixture_dir / "x.o").write_text("")
    names = [e[0] for e in entries(start(gui, fixture_dir, *resources))]
    assert all(n in names for n in shown) and not any(n in names for n in hidden)


def test_filter_line_and_root(gui):
    p = start(gui, "/")
    assert p.value("filter") == "* (All Files)"
    assert p.value("directory") == "/"
    assert ".." not in [e[0] for e in entries(p)]


@pytest.mark.parametrize("navigate, outcome", [("True", "directory"), ("False", "ok")])
def test_return_on_a_directory_name(gui, fixture_dir, navigate, outcome):
    p = start(gui, fixture_dir, "-xrm", f"*file.navigateOnReturn: {navigate}")
    type_name(gui, p, "sub")
    if outcome == "directory":
        poll(lambda: line(gui_dump(p), "directory") == f"{fixture_dir}/sub")
    else:
        p.wait_line(f"okCallback reason 31 value sub directory {fixture_dir}")


def test_unset_variable(gui, fixture_dir):
    p = start(gui, fixture_dir)
    type_name(gui, p, "$NOSUCH/x")
    poll(lambda: line(gui_dump(p), "messageLabel") == "Unknown environment variable used.")


def press(gui, p, button):
    click(gui.env, *centre(gui_dump(p)[f"{FILE}.{button}"]))


def test_update_with_a_directory_and_a_pattern(gui, fixture_dir, tmp_path):
    other = tmp_path / "other"
    other.mkdir()
    for n in ("m.c", "n.h"):
        (other / n).write_text("")
    p = start(gui, fixture_dir)
    field = gui_dump(p)[f"{FILE}.textField"]
    xdotool(gui.env, "mousemove", *centre(field), "click", 1, "type", f"{other} *.c")
    poll(lambda: gui_dump(p)[f"{FILE}.textField"]["value"] == f"{other} *.c")
    press(gui, p, "updateButton")
    poll(lambda: line(gui_dump(p), "directory") == str(other))
    assert line(gui_dump(p), "currentFilter") == "*.c"
    assert poll(lambda: "m.c" in cell_labels(p)) and "n.h" not in cell_labels(p)


def test_update_on_a_missing_directory_keeps_the_entries(gui, fixture_dir):
    p = start(gui, fixture_dir)
    before = cell_labels(p)
    field = gui_dump(p)[f"{FILE}.textField"]
    xdotool(gui.env, "mousemove", *centre(field), "click", 1, "type", "/nonexistent/dir")
    poll(lambda: gui_dump(p)[f"{FILE}.textField"]["value"] == "/nonexistent/dir")
    press(gui, p, "updateButton")
    poll(lambda: line(gui_dump(p), "messageLabel") == "Cannot access directory.")
    assert cell_labels(p) == before


def test_directory_of_1024_bytes_is_refused(gui, fixture_dir):
    p = start(gui, "/" + "d" * 1100)
    assert p.value("message") == "Cannot access directory."


def test_multi_select_fills_the_name_field(gui, fixture_dir):
    p = start(gui, fixture_dir, "-xrm", "*file.multiSelectMode: True", *SEPARATE_CLICKS)
    for name in ("a.c", "b.h"):
        click_apart(gui.env, *centre(cell(p, name)))
    assert p.wait_line(f"fileCallback reason 10 value (null) directory {fixture_dir}").count(
        f"fileCallback reason 10 value (null) directory {fixture_dir}") >= 1
    poll(lambda: gui_dump(p)[f"{FILE}.textField"]["value"] == "a.c b.h")
    assert [c["label"] for c in dump_pid(p.pid, p.dump_dir)
            if c["path"].startswith(f"{FILE}.gridArea.cell.") and c["selected"]] == ["a.c", "b.h"]


@pytest.mark.parametrize("variant", [(), ("dircb",)])
def test_double_clicked_directory_opens(gui, fixture_dir, variant):
    p = start(gui, fixture_dir, variant=list(variant))
    click_apart(gui.env, *centre(cell(p, "sub")), times=2)
    if variant:
        p.wait_line(f"directoryCallback reason 10 value sub directory {fixture_dir}/sub")
        poll(lambda: line(gui_dump(p), "directory") == f"{fixture_dir}/sub")
        assert cell_labels(p) == ["(..) Go Up One Directory", "given.c"]  # the application's entries
    else:
        poll(lambda: line(gui_dump(p), "directory") == f"{fixture_dir}/sub")


def test_creation_only_resources_and_children(gui, fixture_dir):
    p = start(gui, fixture_dir, variant=["setmulti"])
    assert "XmNmultiSelectMode may only be set at creation time." in p.end()[1]
    p = start(gui, fixture_dir, variant=["workarea2"])
    assert "DwFile: Only one work area child is allowed" in p.end()[1]
    p = start(gui, fixture_dir, variant=["children"])
    children = dict(tuple(l.split()[1:]) for l in p.lines if l.startswith("child "))
    assert children["0"] == children["1"] == "okButton"
    assert children["12"] == "gridArea" and children["16"] == "textField" and children["13"] == "messageLabel"
    assert children["8"] == children["11"] == children["18"] == "null"


def test_enter_and_escape_press_ok_and_cancel(gui, fixture_dir):
    p = start(gui, fixture_dir, *SEPARATE_CLICKS)
    field = gui_dump(p)[f"{FILE}.textField"]
    xdotool(gui.env, "mousemove", *centre(field), "click", 1, "type", "new.c")
    poll(lambda: gui_dump(p)[f"{FILE}.textField"]["value"] == "new.c")
    xdotool(gui.env, "key", "KP_Enter")
    p.wait_line(f"okCallback reason 31 value new.c directory {fixture_dir}")
    xdotool(gui.env, "key", "Escape")
    p.wait_line(f"cancelCallback reason 32 value new.c directory {fixture_dir}")
    click_apart(gui.env, *centre(cell(p, "a.c")))  # the grid takes them too
    p.wait_line(f"fileCallback reason 10 value (null) directory {fixture_dir}")
    xdotool(gui.env, "key", "KP_Enter")
    p.wait_line(f"okCallback reason 31 value a.c directory {fixture_dir}")

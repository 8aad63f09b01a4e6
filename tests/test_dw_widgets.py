"""Widgets of libDwWidgets under Xvfb: caption, scrolled label, dialog and bell, help
fallback dialog, window-manager type and app-defaults search path."""
import subprocess

import pytest

from conftest import BUILD
from xharness import BellCounter, click, colour_at, find_window, gui_dump, poll, shot, wmclose, xdotool

DRIVER = BUILD / "tests" / "drivers" / "dw_driver"
TOP = "dw_driver"


def start(gui, *args, **kw):
    p = gui.start([DRIVER, *args], **kw)
    p.wait_line("ready")
    return p


def run_to_end(gui, *args, env=None):
    p = gui.start([DRIVER, *args, "-exit"], env=env)
    return p.finish()


def centre(w):
    return w["x"] + w["width"] // 2, w["y"] + w["height"] // 2


# Caption

def test_caption_without_children_prefers_8_by_5(gui):
    tree = gui_dump(start(gui, "caption-empty"))
    c = tree[f"{TOP}.caption"]
    assert (c["width"], c["height"]) == (8, 5)


def test_bottom_caption_is_flush_with_a_taller_control(gui):
    tree = gui_dump(start(gui, "caption-row", "2", "60"))
    cap, ctl = tree[f"{TOP}.caption.caption0"], tree[f"{TOP}.caption.control0"]
    assert ctl["height"] == 60
    assert cap["y"] + cap["height"] == ctl["y"] + ctl["height"]
    assert cap["x"] + cap["width"] < ctl["x"]


def test_last_of_an_odd_number_of_children_is_not_placed(gui):
    tree = gui_dump(start(gui, "caption-odd"))
    caption, lonely = tree[f"{TOP}.caption"], tree[f"{TOP}.caption.lonely"]
    assert (lonely["x"], lonely["y"]) == (caption["x"], caption["y"])
    assert tree[f"{TOP}.caption.control0"]["x"] > caption["x"]


def test_caption_width_is_read_only(gui):
    status, _, err = run_to_end(gui, "caption-width")
    assert status == 0
    assert "XmNcaptionWidth cannot be set at widget creation" in err
    assert "XmNcaptionWidth is read-only" in err


# Scrolled label

LONG = "a long text that never fits into one hundred pixels"


def test_label_that_fits_shows_no_arrows(gui):
    tree = gui_dump(start(gui, "slabel", "short", "200", "0"))
    assert not tree[f"{TOP}.slabel.leftArrow"]["managed"]
    assert not tree[f"{TOP}.slabel.rightArrow"]["managed"]
    assert tree[f"{TOP}.slabel.label"]["x"] == tree[f"{TOP}.slabel"]["x"]


def test_holding_the_right_arrow_scrolls_to_the_end(gui, tmp_path):
    p = start(gui, "slabel", LONG, "100", "0")
    tree = gui_dump(p)
    sl, label = tree[f"{TOP}.slabel"], tree[f"{TOP}.slabel.label"]
    right = tree[f"{TOP}.slabel.rightArrow"]
    assert right["managed"] and not tree[f"{TOP}.slabel.leftArrow"]["managed"]
    assert label["x"] == sl["x"] and label["label"] == LONG
    image = shot(gui.env, sl["window"], tmp_path / "start.png")
    assert colour_at(image, sl["width"] - 2, 0) == colour_at(image, 1, 0)  # arrow in the background colour
    x, y = centre(right)
    xdotool(gui.env, "mousemove", x, y, "mousedown", 1)
    try:
        tree = poll(lambda: (t := gui_dump(p)) and not t[f"{TOP}.slabel.rightArrow"]["managed"] and t)
    finally:
        xdotool(gui.env, "mouseup", 1)
    label = tree[f"{TOP}.slabel.label"]
    assert tree[f"{TOP}.slabel.leftArrow"]["managed"]
    assert label["x"] + label["width"] == sl["x"] + sl["width"]
    shot(gui.env, sl["window"], tmp_path / "end.png")


def test_a_fourth_child_ends_the_program(gui):
    status, _, err = run_to_end(gui, "slabel-child")
    assert status == 1
    assert "Applications cannot add children to DwScrolledLabel widgets" in err


# Dialog and bell

WIDE_CANCEL = ["-xrm", "*Cancel.marginWidth: 7"]  # its natural width becomes 58


def test_buttons_share_the_width_and_the_gaps(gui):
    p = start(gui, "dialog", "300", *WIDE_CANCEL)
    assert p.value("buttons") == "2 gap 60 width 60 height 27 border 0"
    tree = gui_dump(p)
    d = tree[f"{TOP}.dialog"]
    assert d["width"] == 300
    assert tree[f"{TOP}.dialog.OK"]["x"] - d["x"] == 60
    assert tree[f"{TOP}.dialog.Cancel"]["x"] - d["x"] == 180
    assert tree[f"{TOP}.dialog.Cancel"]["width"] == 60


def test_without_buttons_the_height_has_no_button_term(gui):
    with_buttons = start(gui, "dialog", "0")
    button_height = int(with_buttons.value("buttons").split()[6])
    height = gui_dump(with_buttons)[f"{TOP}.dialog"]["height"]
    without = start(gui, "dialog", "0", "nobuttons")
    assert without.value("buttons").split()[0] == "0"
    assert gui_dump(without)[f"{TOP}.dialog"]["height"] == height - 2 - button_height


def test_second_work_area_is_refused(gui):
    p = start(gui, "dialog", "0", "twowork")
    tree = gui_dump(p)
    d, second = tree[f"{TOP}.dialog"], tree[f"{TOP}.dialog.work2"]
    assert (second["x"], second["y"]) == (d["x"], d["y"])
    _, err = p.end()
    assert "Only one XmWORK_AREA child may be added to DwDialog/DwPrint." in err


def test_child_move_request_is_refused(gui):
    assert start(gui, "dialog", "0", "move").value("move") == "refused"


@pytest.mark.parametrize("audible, bells", [("bell", 1), ("none", 0)])
def test_bell_follows_the_audible_warning(gui, audible, bells):
    counter = BellCounter(gui.env)
    try:
        status, _, _ = run_to_end(gui, "bell", "-xrm", f"*audibleWarning: {audible}")
        assert status == 0
        assert counter.count() == bells
    finally:
        counter.close()


# Help fallback

NO_HELP = f"{TOP}.no help_popup"


def no_help_dialog(p, shell=NO_HELP):
    """The dump once the "no help" dialog of SHELL is showing."""
    return poll(lambda: (t := gui_dump(p)) and t.get(shell, {}).get("viewable") and t)


@pytest.mark.parametrize("register", [True, False], ids=["registered", "never-registered"])
def test_help_request_shows_the_no_help_dialog_each_time(gui, tmp_path, register):
    p = start(gui, "help", *(["register"] if register else []))
    if register:
        assert (p.value("init"), p.value("init-null"), p.value("context3")) == ("-6", "-4", "-1")
    ask = gui_dump(p)[f"{TOP}.box.ask"]
    for close_by in ("button", "window manager"):
        click(gui.env, *centre(ask))
        tree = no_help_dialog(p)
        shell = tree[NO_HELP]
        assert shell["title"] == "No libDtHelp available"
        box = f"{NO_HELP}.no help"
        assert tree[f"{box}.Message"]["label"] == "Can't bring up help dialogs"
        assert tree[f"{box}.OK"]["label"] == "Close"
        assert not tree[f"{box}.Cancel"]["managed"] and not tree[f"{box}.Help"]["managed"]
        window = find_window(gui.env, "No libDtHelp available")
        shot(gui.env, window, tmp_path / "nohelp.png")
        if close_by == "button":
            click(gui.env, *centre(tree[f"{box}.OK"]))
        else:
            wmclose(gui.env, shell["window"])
        poll(lambda: NO_HELP not in gui_dump(p))


def test_dialog_help_button_shows_the_no_help_dialog(gui):
    p = start(gui, "dialog", "0", "help")
    click(gui.env, *centre(gui_dump(p)[f"{TOP}.dialog.Help"]))
    shell = f"{TOP}.dialog.no help_popup"
    tree = no_help_dialog(p, shell)
    assert tree[f"{shell}.no help.Message"]["label"] == "Can't bring up help dialogs"


def test_catalogue_found_through_nlspath_replaces_the_message(gui, tmp_path):
    source = tmp_path / "libDwWidgets.msg"
    source.write_text('$quote "\n$set 2\n78 "Help is elsewhere"\n')
    subprocess.run(["gencat", str(tmp_path / "libDwWidgets.cat"), str(source)], check=True)
    p = start(gui, "help", env_extra={"NLSPATH": f"{tmp_path}/%N.cat"})
    click(gui.env, *centre(gui_dump(p)[f"{TOP}.box.ask"]))
    tree = no_help_dialog(p)
    assert tree[f"{NO_HELP}.no help.Message"]["label"] == "Help is elsewhere"
    assert tree[NO_HELP]["title"] == "No libDtHelp available"


# Window-manager type and the app-defaults search path

WM_PROPERTIES = ["_MOTIF_WM_INFO", "_DT_SM_WINDOW_INFO", "_ORREL_WM_PROTOCOLS"]


@pytest.mark.parametrize("properties, wm_type", [
    ([], "0"),
    (["_MOTIF_WM_INFO"], "2"),
    (["_MOTIF_WM_INFO", "_DT_SM_WINDOW_INFO"], "1"),
    (["_DT_SM_WINDOW_INFO", "_MOTIF_WM_INFO"], "1"),
    (["_ORREL_WM_PROTOCOLS"], "3"),
])
def test_window_manager_type_from_root_properties(gui, properties, wm_type):
    def xprop(*args):
        subprocess.run(["xprop", "-root", *args], env=gui.env, check=True, timeout=10)
    for name in WM_PROPERTIES:
        xprop("-remove", name)
    try:
        for name in properties:
            xprop("-f", name, "32c", "-set", name, "1")
        status, out, _ = run_to_end(gui, "wmtype")
        assert (status, out) == (0, f"wmtype {wm_type}\n")
    finally:
        for name in WM_PROPERTIES:
            xprop("-remove", name)


def test_window_manager_type_without_display(run):
    r = run([DRIVER, "wmtype"])
    assert r.stdout == "wmtype -1\n"


@pytest.mark.parametrize("old, expected_prefix", [(None, ""), ("/old/%N", "/old/%N:")])
def test_resource_search_path(run, old, expected_prefix):
    r = run([DRIVER, "respath", "/opt/x/bin"], env_extra={"XFILESEARCHPATH": old} if old else None)
    assert r.stdout == (expected_prefix + "/opt/x/bin/../lib/locale/%L/app-defaults/non-CDE/%N%S:"
                        "/opt/x/bin/../lib/locale/C/app-defaults/non-CDE/%N%S\n")

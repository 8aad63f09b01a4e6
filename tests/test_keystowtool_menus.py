"""keystowtool's File, Edit, View and Help items: loading the parents and children of the
selected workspaces, the delete refusal, the View radio toggles and the overview video."""
import os
import pathlib
import re
import subprocess

import pytest

from conftest import BUILD, STAGE
from mgui_layout import children
from test_keystowtool import Tool, kenv, mkws, top  # noqa: F401 (fixtures)
from test_keystowtool_canvas import Canvas, click_on, names
from talvex_util import bus, bus_dir  # noqa: F401 (fixtures)
from xharness import click, poll, shot, xdotool

LOAD_WS_TITLE = "Forgebay Configuring: Load Workspaces"


def menu(tool, *path):
    """Opens the cascades of PATH in turn and activates its last item."""
    for name in path:
        poll(lambda: tool._refresh().find(name)["viewable"])
        click(tool.env, *tool.centre(name))


def select(tool, *labels):
    """Selects the icons of LABELS alone, in that order."""
    click_on(tool, labels[0], "click", 1)
    for label in labels[1:]:
        click_on(tool, label, "keydown", "shift", "click", 1, "keyup", "shift")
    poll(lambda: sorted(o["label"] for o in Canvas(tool).icons() if o["selected"]) == sorted(labels))


def roomy(tool):
    """Room for every tree of the test in the window."""
    xdotool(tool.env, "windowsize", tool.window, 1000, 1000)
    poll(lambda: tool._refresh().find("mainWin")["height"] == 1000)


def drawn(tool):
    return sorted(o["label"] for o in Canvas(tool).icons())


def until_footer(tool, text):
    poll(lambda: tool._refresh().footer() == text)


def load_parent(tool):
    menu(tool, "main_file_cas", "main_load_par_btn")


def load_children(tool):
    menu(tool, "main_file_cas", "main_load_ch_btn")


def test_load_parent(gui, kenv, top):
    mkws(kenv, top, "PA", "PB", "PD", "C")
    mkws(kenv, top, "A", parent="PA")
    mkws(kenv, top, "B", parent="PB")
    mkws(kenv, top, "D", parent="PD")
    subprocess.run(["rm", "-rf", str(top / "PD")], check=True)
    tool = Tool(gui, kenv, names(top, "A", "B", "C", "D"), cwd=top)
    roomy(tool)
    load_parent(tool)
    until_footer(tool, "No workspaces selected to load parent")

    select(tool, f"{top}/A", f"{top}/C", f"{top}/B")
    load_parent(tool)
    until_footer(tool, "2 parent workspaces loaded")
    assert drawn(tool) == names(top, "A", "B", "C", "D", "PA", "PB")

    select(tool, f"{top}/C")
    load_parent(tool)
    until_footer(tool, "C does not have a parent")

    # A parent gone from disk is passed over without a word.
    select(tool, f"{top}/D")
    load_parent(tool)
    until_footer(tool, " ")  # cleared: one blank
    assert drawn(tool) == names(top, "A", "B", "C", "D", "PA", "PB")
    tool.exit()


def test_load_parent_of_one(gui, kenv, top):
    mkws(kenv, top, "P")
    mkws(kenv, top, "A", parent="P")
    tool = Tool(gui, kenv, names(top, "A"), cwd=top)
    select(tool, f"{top}/A")
    load_parent(tool)
    until_footer(tool, "A's parent P loaded")
    assert Canvas(tool).forest() == [(f"{top}/P", names(top, "A", "P"))]
    tool.exit()


def test_load_children(gui, kenv, top):
    mkws(kenv, top, "P", "Q", "R", "S")
    mkws(kenv, top, "P1", "P2", "P3", parent="P")
    mkws(kenv, top, "Q1", parent="Q")
    mkws(kenv, top, "R1", "R2", parent="R")
    subprocess.run(["rm", "-rf", str(top / "R1"), str(top / "R2")], check=True)
    (pathlib.Path(kenv["HOME"]) / ".keystowtoolrc").write_text("keystowtool.workspace_names: Short\n")
    tool = Tool(gui, kenv, names(top, "P", "Q", "R", "S"), cwd=top)
    roomy(tool)
    load_children(tool)
    until_footer(tool, "No workspaces selected to load children")

    select(tool, "P")
    load_children(tool)
    until_footer(tool, "3 children workspaces loaded")
    assert drawn(tool) == ["P", "P1", "P2", "P3", "Q", "R", "S"]

    select(tool, "Q")
    load_children(tool)
    until_footer(tool, "Q's child Q1 loaded")

    select(tool, "S")
    load_children(tool)
    until_footer(tool, "S does not have any children")

    # Every child gone from disk: nothing drawn and nothing said.
    select(tool, "R")
    load_children(tool)
    until_footer(tool, " ")  # cleared: one blank
    assert drawn(tool) == ["P", "P1", "P2", "P3", "Q", "Q1", "R", "S"]
    tool.exit()


def test_popup_menu_loads_parents(gui, kenv, top):
    from test_keystowtool_canvas import popup
    mkws(kenv, top, "P")
    mkws(kenv, top, "A", parent="P")
    tool = Tool(gui, kenv, names(top, "A"), cwd=top)
    select(tool, f"{top}/A")
    popup(tool, f"{top}/A", "Load Parent")
    until_footer(tool, "A's parent P loaded")
    tool.exit()


@pytest.mark.parametrize("item", ["main_delete_btn1", "main_delete_btn2"])
def test_delete_with_nothing_selected(gui, kenv, top, item):
    mkws(kenv, top, "A")
    tool = Tool(gui, kenv, names(top, "A"), cwd=top)
    menu(tool, "main_edit_cas", "main_cas4", item)
    until_footer(tool, "No workspaces selected to delete")
    assert tool.dialog() == ("Error Dialog", "No workspaces selected to delete")
    tool.exit()


def toggles(tool):
    return [tool.find(t)["state"] for t in ("main_vertical_tgl", "main_hor_tgl", "main_full_tgl", "main_short_tgl")]


def test_view_toggles_there_and_back(gui, kenv, top):
    mkws(kenv, top, "P")
    mkws(kenv, top, "C", parent="P")
    tool = Tool(gui, kenv, names(top, "P", "C"), cwd=top)

    def layout():
        c = Canvas(tool)
        labels = {o["label"] for o in c.icons()}
        p, child = (c.icon(f"{top}/P"), c.icon(f"{top}/C")) if f"{top}/P" in labels else (c.icon("P"), c.icon("C"))
        across = child["x"] >= p["x"] + p["width"]
        return ("horizontal" if across else "vertical"), ("full" if f"{top}/P" in labels else "short")

    steps = [("main_cas2", "main_hor_tgl", ("horizontal", "full"), [False, True, True, False]),
             ("main_cas3", "main_short_tgl", ("horizontal", "short"), [False, True, False, True]),
             ("main_cas2", "main_vertical_tgl", ("vertical", "short"), [True, False, False, True]),
             ("main_cas3", "main_full_tgl", ("vertical", "full"), [True, False, True, False])]
    for cascade, item, shape, states in steps:
        menu(tool, "main_view_cas", cascade, item)
        poll(lambda: layout() == shape)
        assert toggles(tool) == states
    tool.exit()


@pytest.fixture
def private_stage(tmp_path):
    """A copy of the staged layout whose ../../bin holds the viewer stand-in."""
    root = pathlib.Path(os.path.realpath(tmp_path)) / "stage"
    (root / "forgebay" / "bin").mkdir(parents=True)
    program = root / "forgebay" / "bin" / "keystowtool"
    program.write_bytes((STAGE / "forgebay" / "bin" / "keystowtool").read_bytes())
    program.chmod(0o755)
    (root / "forgebay" / "lib").symlink_to(STAGE / "forgebay" / "lib")
    (root / "lib").symlink_to(STAGE / "lib")
    (root / "bin").mkdir()
    return program


def demos(tool):
    menu(tool, "helpButton")
    item = poll(lambda: next((w for w in tool._refresh().widgets.values() if w["path"].endswith(".spare1")
                              and w["viewable"]), None))
    click(tool.env, item["x"] + item["width"] // 2, item["y"] + item["height"] // 2)


def test_demos_play_the_video_without_waiting(gui, kenv, top, private_stage, tmp_path):
    record, go = tmp_path / "record", tmp_path / "go"
    viewer = private_stage.parent.parent.parent / "bin" / "reelview"
    viewer.write_text(f'#!/bin/sh\nprintf "%s\\n" "$0" "$@" > "{record}"\n'
                      f'while [ ! -e "{go}" ]; do sleep 0.05; done\n')
    viewer.chmod(0o755)
    tool = Tool(gui, kenv, cwd=top, program=(private_stage,))
    try:
        demos(tool)
        run_dir = private_stage.parent
        assert poll(lambda: record.exists() and record.read_text().splitlines()) == [
            f"{run_dir}/../../bin/reelview", "-nobanner",
            f"{run_dir}/../lib/locale/C/LC_MESSAGES/crewline.overview.avx"]
        # The window goes on while the viewer plays.
        menu(tool, "main_file_cas", "main_load_ws_btn")
        poll(lambda: any(w.get("title") == LOAD_WS_TITLE and w["viewable"] for w in tool._refresh().widgets.values()))
        assert len(children(tool.proc.pid)) == 1
    finally:
        go.touch()
    poll(lambda: not children(tool.proc.pid))  # ended and reaped: no zombie left
    tool.exit()


def test_demos_with_an_unexecutable_viewer(gui, kenv, top, private_stage):
    viewer = private_stage.parent.parent.parent / "bin" / "reelview"
    viewer.write_text("#!/bin/sh\nexit 0\n")
    viewer.chmod(0o644)
    tool = Tool(gui, kenv, cwd=top, program=(private_stage,))
    demos(tool)
    tool.proc.wait_line(f"Error: unable to exec {private_stage.parent}/../../bin/reelview")
    poll(lambda: not children(tool.proc.pid))
    menu(tool, "main_file_cas", "main_load_par_btn")
    until_footer(tool, "No workspaces selected to load parent")
    tool.exit()


def test_send_comments_on_the_topic_of_the_resource_file(gui, kenv, top, tmp_path):
    tool = Tool(gui, kenv, cwd=top)
    menu(tool, "helpButton", "Send Comments")
    topic = poll(lambda: next((w for w in tool._refresh().widgets.values()
                               if w["path"].endswith(".commentbox.commentPanel.panedWindow.commentWindowForm.windowLabel")
                               and w["viewable"]), None))
    assert topic["shown"] == "Crewline"
    shot(kenv, "root", tmp_path / "comments.png")
    assert "CommentTopic" not in tool.exit()


@pytest.mark.parametrize("listing, shown", [
    ("#!/bin/sh\necho \"Crewline 2.1 $*\"\n", "Crewline 2.1 -h\n"),
    (None, "version: not found"),
])
def test_product_versions_in_the_window(gui, kenv, top, tmp_path, listing, shown):
    """The versions command's output, or its error, in the Product Versions window."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    if listing:
        (bin_dir / "version").write_text(listing)
        (bin_dir / "version").chmod(0o755)
    tool = Tool(gui, dict(kenv, PATH=f"{bin_dir}:{kenv['PATH']}"), cwd=top)
    menu(tool, "helpButton", "About Toolname")
    button = poll(lambda: next((w for w in tool._refresh().widgets.values() if w["path"].endswith(".prod_version")
                                and w["viewable"]), None))
    click(tool.env, button["x"] + button["width"] // 2, button["y"] + button["height"] // 2)
    text = poll(lambda: next((w for w in tool._refresh().widgets.values()
                              if w["path"].endswith(".product_version_text") and w["viewable"]), None))
    assert shown in text["value"]
    shot(kenv, "root", tmp_path / "versions.png")
    assert "not found" not in tool.exit()


def test_send_comments_mails_the_comment_address(gui, kenv, top, tmp_path):
    """Send mails the comments to the comment address and a copy to the user."""
    mailer = tmp_path / "mailer"
    mailer.write_text(f'#!/bin/sh\necho "$@" >> {tmp_path}/mail.args\ncat > /dev/null\n')
    mailer.chmod(0o755)
    tool = Tool(gui, dict(kenv, FORGEBAY_TEST_MAILER=str(mailer), LOGNAME="tester"), cwd=top)
    menu(tool, "helpButton", "Send Comments")

    def viewable(suffix):
        return poll(lambda: next((w for w in tool._refresh().widgets.values()
                                  if w["path"].endswith(suffix) and w["viewable"]), None))
    text = viewable(".commentbox.commentPanel.panedWindow.commentWindowForm.textSW.text")
    xdotool(tool.env, "mousemove", text["x"] + 10, text["y"] + 10, "click", 1, "type", "hello")
    poll(lambda: viewable(".commentWindowForm.textSW.text")["value"] == "hello")
    send = viewable(".commentbox.OK")
    click(tool.env, send["x"] + send["width"] // 2, send["y"] + send["height"] // 2)
    args = tmp_path / "mail.args"
    poll(lambda: args.exists() and len(args.read_text().splitlines()) == 2)
    config = (BUILD / "include" / "forgebay_config.h").read_text()
    address = re.search(r'#define FORGEBAY_COMMENT_ADDRESS "([^"]*)"', config).group(1)
    assert sorted(args.read_text().splitlines()) == sorted([address, "tester"])
    # The Help menu's resources of the app-defaults file all convert.
    assert "convert" not in tool.exit().lower()

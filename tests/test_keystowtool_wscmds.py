"""keystowtool's workspace commands on real workspaces: Create Workspace, Create Empty Child
Workspace, Delete, Rename and Parent through the staged workspace program, and stand-ins for
what it cannot do (a silent non-zero exit, a death by signal)."""
import os
import pathlib
import shutil
import subprocess
import time

import pytest

from test_keystowtool import WORKSPACE, Tool, kenv, mkws, top  # noqa: F401 (fixtures)
from test_keystowtool_canvas import Canvas, names
from test_keystowtool_menus import drawn, menu, roomy, select, until_footer
from test_keystowtool_props import dismiss_error, error_text, press, type_into, widget
from test_keystowtool_wsprops import DotChooser
from talvex_util import bus, bus_dir  # noqa: F401 (fixtures)
from ws_util import md
from wsfiles_util import admin, root_comments, sfile_of, table
from xharness import find_window, gui_dump, poll, wmclose, xdotool


def viewable(tool, suffix):
    return widget(tool, suffix)["viewable"]


def open_dialog(tool, item, box):
    menu(tool, *item)
    poll(lambda: viewable(tool, box))


def is_ws(path):
    return (pathlib.Path(path) / "Keystow_wsdata").is_dir()


def until_error(tool, text):
    """The error dialog shows TEXT; it is dismissed then."""
    poll(lambda: error_text(tool) == text)
    dismiss_error(tool)


def dialog_footer(tool, name):
    return widget(tool, f"{name}.label")["label"]


CREATE = ("main_file_cas", "main_create_ws_btn")
CREATE_CHILD = ("main_file_cas", "main_create_cws_btn")
RENAME = ("main_edit_cas", "main_rename_btn")
PARENT = ("main_edit_cas", "main_parent_btn")


def create(tool, text):
    open_dialog(tool, CREATE, "create_ws_dialog")
    type_into(tool, "create_ws_dir", text)
    press(tool, "create_ws_ok_btn")


def test_create_workspace(gui, kenv, top):
    tool = Tool(gui, kenv, cwd=top)
    roomy(tool)
    create(tool, f"{top}/w1")
    until_footer(tool, f"{top}/w1 workspace created")
    assert drawn(tool) == names(top, "w1") and is_ws(top / "w1")
    assert not viewable(tool, "create_ws_dialog")

    create(tool, f"{top}/w2 {top}/w3")
    until_footer(tool, "2 workspaces created")
    assert drawn(tool) == names(top, "w1", "w2", "w3") and is_ws(top / "w2") and is_ws(top / "w3")

    for text, error in [("", "Enter a directory that will be a workspace."),
                        (f"{top}/none/w4", "Workspace Directory field requires a valid containing directory")]:
        create(tool, text)
        until_error(tool, error)
        assert viewable(tool, "create_ws_dialog")

    # Inside a workspace: the program refuses; nothing is drawn.
    press(tool, "create_ws_cancel_btn")
    create(tool, f"{top}/w1/inner")
    until_footer(tool, "Create workspace(s)... failed")
    assert error_text(tool).startswith("workspace")
    dismiss_error(tool)
    assert drawn(tool) == names(top, "w1", "w2", "w3")
    tool.exit()


def test_create_child(gui, kenv, top):
    mkws(kenv, top, "P")
    (top / "plain").mkdir()
    tool = Tool(gui, kenv, [f"{top}/P"], cwd=top)
    roomy(tool)
    select(tool, f"{top}/P")
    open_dialog(tool, CREATE_CHILD, "create_cws_form1")
    assert widget(tool, "create_cws_pdir")["value"] == f"{top}/P"
    type_into(tool, "create_cws_cdir", f"{top}/C")
    press(tool, "create_cws_ok_btn")
    until_footer(tool, f"{top}/C Child workspace created")
    assert Canvas(tool).parent_label(f"{top}/C") == f"{top}/P"
    assert (top / "C" / "Keystow_wsdata" / "parent").read_text().strip().endswith(f"{top}/P")

    open_dialog(tool, CREATE_CHILD, "create_cws_form1")
    type_into(tool, "create_cws_pdir", f"{top}/plain")
    type_into(tool, "create_cws_cdir", f"{top}/D")
    press(tool, "create_cws_ok_btn")
    poll(lambda: dialog_footer(tool, "create_cws_footer") ==
         "Parent Workspace Directory field requires a valid workspace")
    assert not (top / "D").exists()
    tool.exit()


def test_delete_three_the_second_refusing(gui, kenv, top):
    mkws(kenv, top, "A", "B", "C")
    # B refuses deletion to everyone.
    (top / "B" / "Keystow_wsdata" / "access_control").write_text("VERSION 2\nworkspace-delete\t-\n")
    tool = Tool(gui, kenv, names(top, "A", "B", "C"), cwd=top)
    roomy(tool)
    select(tool, f"{top}/A", f"{top}/B", f"{top}/C")
    menu(tool, "main_edit_cas", "main_cas4", "main_delete_btn1")
    poll(lambda: viewable(tool, "delete_ws_dialog"))
    assert widget(tool, "delete_text")["value"] == "".join(f"{top}/{n}\n" for n in "ABC")
    press(tool, "delete_ws_ok_btn")
    until_footer(tool, "2 of 3 workspaces deleted")
    assert drawn(tool) == names(top, "B")
    assert not (top / "A").exists() and is_ws(top / "B") and not (top / "C").exists()
    assert error_text(tool).startswith("workspace")
    err = tool.exit()
    for n in "ABC":
        assert f"/usr/bin/nice -0 {WORKSPACE} delete -f {top}/{n} 2>&1\n" in err


def test_delete_metadata_only_and_cancel(gui, kenv, top):
    mkws(kenv, top, "A", "B")
    tool = Tool(gui, kenv, names(top, "A", "B"), cwd=top)
    roomy(tool)
    select(tool, f"{top}/A")
    menu(tool, "main_edit_cas", "main_cas4", "main_delete_btn2")
    poll(lambda: viewable(tool, "delete_ws_dialog"))
    assert widget(tool, "delete_ws_label1")["label"] == "Delete the Keystow_wsdata directory for each workspace?"
    press(tool, "delete_ws_ok_btn")
    until_footer(tool, f"workspace '{top}/A' deleted")
    assert (top / "A").is_dir() and not is_ws(top / "A")
    assert drawn(tool) == names(top, "B")

    select(tool, f"{top}/B")
    menu(tool, "main_edit_cas", "main_cas4", "main_delete_btn1")
    poll(lambda: viewable(tool, "delete_ws_dialog"))
    press(tool, "delete_ws_cancel_btn")
    poll(lambda: not viewable(tool, "delete_ws_dialog"))
    assert is_ws(top / "B") and drawn(tool) == names(top, "B")
    err = tool.exit()
    assert f"/usr/bin/nice -0 {WORKSPACE} delete -f -d {top}/A 2>&1\n" in err
    assert f"delete -f {top}/B" not in err


def rename(tool, old, new):
    open_dialog(tool, RENAME, "rename_form1")
    type_into(tool, "rename_oldws", old)
    type_into(tool, "rename_newws", new)
    press(tool, "rename_dialog.ok_btn")


def test_rename(gui, kenv, top):
    mkws(kenv, top, "A")
    tool = Tool(gui, kenv, names(top, "A"), cwd=top)
    roomy(tool)
    for new, footer in [(f"{top}/B C", "Spaces are not allowed in workspace name."),
                        (f"{top}/none/B", "New Workspace Name field requires a valid containing directory")]:
        rename(tool, f"{top}/A", new)
        poll(lambda: dialog_footer(tool, "rename_footer") == footer)
        press(tool, "rename_dialog.cancel_btn")
    rename(tool, f"{top}/A", f"{top}/B")
    until_footer(tool, "A renamed to B")
    assert drawn(tool) == names(top, "B") and is_ws(top / "B") and not (top / "A").exists()
    assert widget(tool, "rename_oldws")["value"] == f"{top}/B"
    assert widget(tool, "rename_newws")["value"] == ""
    assert not viewable(tool, "rename_form1")
    tool.exit()


def parent(tool, new_parent, child):
    open_dialog(tool, PARENT, "parent_form1")
    type_into(tool, "parent_pws", new_parent)
    type_into(tool, "parent_cws", child)
    press(tool, "parent_dialog.ok_btn")


def test_parent(gui, kenv, top):
    mkws(kenv, top, "P", "Q")
    mkws(kenv, top, "C", parent="P")
    tool = Tool(gui, kenv, names(top, "P", "Q", "C"), cwd=top)
    roomy(tool)
    assert widget(tool, "main_parent_btn")["label"] == "Parent..."
    parent(tool, f"{top}/C", f"{top}/C")
    until_error(tool, "Cannot reparent a workspace to itself")
    press(tool, "parent_dialog.cancel_btn")

    parent(tool, f"{top}/Q", f"{top}/C")
    until_footer(tool, "C from P to Q reparented")
    assert Canvas(tool).parent_label(f"{top}/C") == f"{top}/Q"
    assert widget(tool, "parent_label2")["label"] == "Child Workspace DIrectory:"

    parent(tool, "", f"{top}/C")
    until_footer(tool, "C unparented from Q")
    assert Canvas(tool).parent_label(f"{top}/C") == "root"

    # No parent before or after: the unparent command runs all the same, and says nothing.
    parent(tool, "", f"{top}/Q")
    poll(lambda: not viewable(tool, "parent_form1"))
    assert tool._refresh().footer().strip() == ""
    err = tool.exit()
    assert f"{WORKSPACE} parent -u {top}/Q 2>&1\n" in err


def stand_in(tmp_path, body):
    bindir = tmp_path / "bin"
    bindir.mkdir(exist_ok=True)
    script = bindir / "workspace"
    script.write_text(f"#!/bin/sh\n{body}\n")
    script.chmod(0o755)
    return bindir


@pytest.mark.parametrize("body", ["exit 1", "kill -9 $$"])
def test_failures_are_not_successes(gui, kenv, top, tmp_path, body):
    """A silent non-zero exit or a death: every dialog stays open, nothing is drawn or moved."""
    mkws(kenv, top, "P", "Q")
    mkws(kenv, top, "C", parent="P")
    bindir = stand_in(tmp_path, body)
    e = dict(kenv, KEYSTOW_PATH_ONLY="1", PATH=f"{bindir}:/usr/bin:/bin")
    tool = Tool(gui, e, (), cwd=top)
    roomy(tool)
    create(tool, f"{top}/w1")
    until_footer(tool, "Create workspace(s)... failed")
    assert viewable(tool, "create_ws_dialog") and drawn(tool) == []
    assert error_text(tool)
    dismiss_error(tool)
    press(tool, "create_ws_cancel_btn")

    open_dialog(tool, CREATE_CHILD, "create_cws_form1")
    type_into(tool, "create_cws_pdir", f"{top}/P")
    type_into(tool, "create_cws_cdir", f"{top}/D")
    press(tool, "create_cws_ok_btn")
    until_footer(tool, "Creating Child workspace... failed")
    assert viewable(tool, "create_cws_form1") and drawn(tool) == []
    dismiss_error(tool)
    press(tool, "create_cws_cancel_btn")

    # Without messages the status is the reason: in the main footer and the dialog's own.
    rename(tool, f"{top}/P", f"{top}/R")
    poll(lambda: tool._refresh().footer().strip() not in ("", "renaming P to R..."))
    assert dialog_footer(tool, "rename_footer") == tool.footer()
    if body == "exit 1":
        assert tool.footer().startswith('Command "') and tool.footer().endswith("exited with status 1")
    assert viewable(tool, "rename_form1") and is_ws(top / "P") and not (top / "R").exists()
    press(tool, "rename_dialog.cancel_btn")

    parent(tool, f"{top}/Q", f"{top}/C")
    until_footer(tool, f"Workspace '{top}/C' reparent failed")
    assert error_text(tool)
    dismiss_error(tool)
    assert viewable(tool, "parent_form1")
    tool.exit()


def control_drag(tool, label, point):
    c = Canvas(tool)
    x, y = c.point(c.image_part(label))
    xdotool(tool.env, "mousemove", x, y, "keydown", "ctrl", "mousedown", 1, "mousemove", x + 4, y + 4,
            "mousemove", x + 12, y + 12, "mousemove", *point, "sleep", "0.2", "mouseup", 1, "keyup", "ctrl")


def point_of(tool, label):
    c = Canvas(tool)
    return c.point(c.image_part(label))


def answer(tool, label):
    button = poll(lambda: next((w for w in tool._refresh().widgets.values()
                                if "questionDialog" in w["path"] and w.get("viewable") and w.get("label") == label),
                               None))
    xdotool(tool.env, "mousemove", button["x"] + button["width"] // 2, button["y"] + button["height"] // 2,
            "click", 1)


def test_control_drops(gui, kenv, top):
    mkws(kenv, top, "P", "Q")
    mkws(kenv, top, "C", parent="P")
    tool = Tool(gui, kenv, names(top, "P", "Q", "C"), cwd=top)
    roomy(tool)
    control_drag(tool, f"{top}/C", point_of(tool, f"{top}/Q"))
    question = poll(lambda: next((w for w in tool._refresh().widgets.values()
                                  if w["path"].endswith("questionDialog") and w.get("viewable")), None))
    assert question["title"] == "Forgebay Configuring: Question Dialog"
    answer(tool, "No")
    until_footer(tool, "Reparent cancelled")
    assert Canvas(tool).parent_label(f"{top}/C") == f"{top}/P"

    control_drag(tool, f"{top}/C", point_of(tool, f"{top}/Q"))
    answer(tool, "Yes")
    until_footer(tool, "C from P to Q reparented")
    assert Canvas(tool).parent_label(f"{top}/C") == f"{top}/Q"
    assert (top / "C" / "Keystow_wsdata" / "parent").read_text().strip().endswith(f"{top}/Q")

    # On its own parent, on itself, a root on the empty canvas: nothing runs.
    control_drag(tool, f"{top}/C", point_of(tool, f"{top}/Q"))
    control_drag(tool, f"{top}/C", point_of(tool, f"{top}/C"))
    control_drag(tool, f"{top}/P", (900, 900))
    gui_dump(tool.proc)
    assert Canvas(tool._refresh()).parent_label(f"{top}/C") == f"{top}/Q"
    err = tool.exit()
    assert err.count(" parent -p ") == 1


UNIQ_TITLE = "Forgebay Configuring: Uniquification"
NOT_HERE = "<File does not exist in this workspace>"


@pytest.fixture
def renamed_pair(kenv, top):
    """P, whose a.c was in the table, renamed to c.c and copied to b.c; W, never updated."""
    mkws(kenv, top, "P", "W")
    admin(top / "P", "a.c", "old text\n")
    admin(top / "W", "x.c")
    subprocess.run([WORKSPACE, "updatenames", "P"], env=kenv, cwd=top, check=True, capture_output=True)
    old = table(top / "P")["a.c"]
    os.rename(sfile_of(top / "P", "a.c"), sfile_of(top / "P", "c.c"))
    shutil.copy(sfile_of(top / "P", "c.c"), sfile_of(top / "P", "b.c"))
    return old


def update_both(gui, kenv, top):
    tool = Tool(gui, kenv, names(top, "P", "W"), cwd=top)
    roomy(tool)
    select(tool, f"{top}/P", f"{top}/W")
    menu(tool, "main_edit_cas", "main_cas6", "main_update1_btn")
    poll(lambda: viewable(tool, "ws_sel_uniq_form"))
    return tool


def test_update_nametables_asks_which_name(gui, kenv, top, renamed_pair):
    tool = update_both(gui, kenv, top)
    assert widget(tool, "sel_list")["items"] == ["b.c", "c.c", NOT_HERE]
    assert "\n    a.c\n" in widget(tool, "info_text")["value"]
    assert tool.footer() == f"updatind names in '{top}/P' ..."
    lst = widget(tool, "sel_list")
    height = lst["height"] // 6
    xdotool(tool.env, "mousemove", lst["x"] + 20, lst["y"] + height + height // 2, "click", 1)
    poll(lambda: widget(tool, "sel_list")["selected"] == [2])
    press(tool, "messageBox5.ok_btn")
    until_footer(tool, "2 workspaces' nametables updated")
    t = table(top / "P")
    assert t["c.c"] == renamed_pair and t["b.c"] != renamed_pair and "a.c" not in t
    assert root_comments(sfile_of(top / "P", "b.c"))[0] == "Keystow Uniquification: b.c"
    assert list(table(top / "W")) == ["x.c"]
    tool.exit()


@pytest.mark.parametrize("how", ["cancel", "wmclose"])
def test_update_nametables_cancelled(gui, kenv, top, renamed_pair, how):
    before = md(top / "P", "nametable").read_text()
    tool = update_both(gui, kenv, top)
    # Exit waits while the question is open.
    wmclose(tool.env, tool.window)
    time.sleep(0.5)
    assert tool.proc.pid and tool._refresh().find("ws_sel_uniq_form")["viewable"]
    if how == "cancel":
        press(tool, "messageBox5.cancel_btn")
    else:
        wmclose(tool.env, find_window(tool.env, UNIQ_TITLE))
    until_footer(tool, "workspace updatenames canceled")
    assert md(top / "P", "nametable").read_text() == before
    assert not md(top / "P", "locks").exists() or md(top / "P", "locks").read_text() == "VERSION 1\n"
    assert not md(top / "W", "nametable").exists()
    tool.exit()


def warning_text(tool):
    return widget(tool, "Warning.Message")["label"].strip()


def test_messages_after_exit_0_are_a_warning(gui, kenv, top, tmp_path):
    """The real program, then a message: the change is drawn and the message is a warning."""
    bindir = stand_in(tmp_path, f'"{WORKSPACE}" "$@" || exit\necho "workspace: mail not sent"')
    e = dict(kenv, KEYSTOW_PATH_ONLY="1", PATH=f"{bindir}:/usr/bin:/bin")
    tool = Tool(gui, e, cwd=top)
    roomy(tool)
    create(tool, f"{top}/a;b")
    until_footer(tool, f"{top}/a;b workspace created")
    poll(lambda: viewable(tool, "Warning") and warning_text(tool) == "workspace: mail not sent")
    assert is_ws(top / "a;b") and drawn(tool) == names(top, "a;b")
    press(tool, "Warning.OK")
    poll(lambda: not viewable(tool, "Warning"))

    rename(tool, f"{top}/a;b", f"{top}/B")
    until_footer(tool, "a;b renamed to B")
    poll(lambda: viewable(tool, "Warning"))
    assert drawn(tool) == names(top, "B") and not viewable(tool, "rename_form1") and is_ws(top / "B")
    press(tool, "Warning.OK")
    poll(lambda: not viewable(tool, "Warning"))

    mkws(kenv, top, "P")
    parent(tool, f"{top}/P", f"{top}/B")
    until_footer(tool, "B parented to P")
    poll(lambda: viewable(tool, "Warning"))
    assert not viewable(tool, "parent_form1")
    tool.exit()


def test_label_click_and_delete_key(gui, kenv, top):
    mkws(kenv, top, "A")
    tool = Tool(gui, kenv, names(top, "A"), cwd=top)
    roomy(tool)
    c = Canvas(tool)
    label = next(o for o in c.objects if o["parent"] == c.icon(f"{top}/A")["id"] and o["class"] != "GwDrawImage")
    xdotool(tool.env, "mousemove", *c.point(label), "click", 1)
    until_footer(tool, f"renaming workspace '{top}/A'...  Type in a new name.")
    poll(lambda: viewable(tool, "rename_form1"))
    assert widget(tool, "rename_oldws")["value"] == f"{top}/A"
    press(tool, "rename_dialog.cancel_btn")

    select(tool, f"{top}/A")
    xdotool(tool.env, "key", "Delete")
    poll(lambda: viewable(tool, "delete_ws_dialog"))
    assert widget(tool, "delete_text")["value"] == f"{top}/A\n"
    press(tool, "delete_ws_cancel_btn")
    assert is_ws(top / "A")
    tool.exit()


def test_rename_and_parent_messages_are_the_failure(gui, kenv, top, tmp_path):
    """The program prints a message and exits 1: the message, each line followed by an empty
    line, is the report; nothing moves."""
    mkws(kenv, top, "P", "Q")
    mkws(kenv, top, "C", parent="P")
    bindir = stand_in(tmp_path, f'[ "$1" = list ] && exec "{WORKSPACE}" "$@"\n'
                                'echo "workspace: cannot $1"; echo "  not today"; exit 1')
    e = dict(kenv, KEYSTOW_PATH_ONLY="1", PATH=f"{bindir}:/usr/bin:/bin")
    tool = Tool(gui, e, names(top, "P", "Q", "C"), cwd=top)
    roomy(tool)
    rename(tool, f"{top}/C", f"{top}/D")
    until_footer(tool, "renaming C failed")
    # The dump shows a label's lines joined.
    poll(lambda: dialog_footer(tool, "rename_footer") == "workspace: cannot move  not today")
    assert viewable(tool, "rename_form1") and drawn(tool) == names(top, "C", "P", "Q")
    press(tool, "rename_dialog.cancel_btn")

    parent(tool, f"{top}/Q", f"{top}/C")
    until_footer(tool, f"Workspace '{top}/C' reparent failed")
    assert error_text(tool) == "workspace: cannot parent  not today"
    dismiss_error(tool)
    assert dialog_footer(tool, "parent_footer") == f"Workspace '{top}/C' reparent failed"
    assert viewable(tool, "parent_form1") and Canvas(tool).parent_label(f"{top}/C") == f"{top}/P"
    tool.exit()


def test_rename_without_the_program_says_why(gui, kenv, top, tmp_path):
    mkws(kenv, top, "A")
    e = dict(kenv, KEYSTOW_PATH_ONLY="1", PATH=f"{tmp_path}/empty:/usr/bin:/bin")
    tool = Tool(gui, e, cwd=top)
    rename(tool, f"{top}/A", f"{top}/B")
    poll(lambda: 'Could not find the "workspace" command' in dialog_footer(tool, "rename_footer"))
    assert viewable(tool, "rename_form1") and is_ws(top / "A") and not (top / "B").exists()
    tool.exit()


class ParentChooser(DotChooser):
    """The chooser of the Create Empty Child Workspace dialog's parent field."""

    def open(self):
        press(self.tool, "pdir_dotdot")
        poll(lambda: self.widget(".FChooser.fcDlg")["viewable"])


def test_dotdot_fills_the_parent_field(gui, kenv, top):
    mkws(kenv, top, "P")
    tool = Tool(gui, kenv, cwd=top)
    open_dialog(tool, CREATE_CHILD, "create_cws_form1")
    ch = ParentChooser(tool)
    assert ch.shown_dir() == str(top)
    ch.type_name("P")
    ch.press("fcAddBtn")
    poll(lambda: not ch.viewable())
    assert widget(tool, "create_cws_pdir")["value"] == f"{top}/P"
    tool.exit()


@pytest.mark.parametrize("item,words", [("main_update1_btn", "workspace updatenames"),
                                        ("main_update2_btn", "workspace updatenames -z")])
def test_update_one_nametable(gui, kenv, top, item, words):
    mkws(kenv, top, "W")
    admin(top / "W", "x.c")
    admin(top / "W", "src/y.c")
    tool = Tool(gui, kenv, names(top, "W"), cwd=top)
    menu(tool, "main_edit_cas", "main_cas6", item)
    until_footer(tool, "No workspaces selected to update nametable")
    select(tool, f"{top}/W")
    menu(tool, "main_edit_cas", "main_cas6", item)
    until_footer(tool, f"{top}/W's nametable updated")
    written = md(top / "W", "nametable").read_text()
    assert sorted(table(top / "W")) == ["src/y.c", "x.c"]
    assert f"COMMAND {words} {top}/W \n" in md(top / "W", "history").read_text()
    tool.exit()
    subprocess.run([WORKSPACE, "updatenames", "W"], env=kenv, cwd=top, check=True, capture_output=True)
    assert md(top / "W", "nametable").read_text() == written

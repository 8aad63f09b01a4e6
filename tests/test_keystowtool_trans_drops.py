"""keystowtool's Transactions window opened by workspace drops on the canvas, Return in the
ferryin and ferryout panes' parent and child fields, the choosers kept in step with the From field and the modes
of the ". . ." choosers, on real workspaces."""
from talvex_util import bus, bus_dir  # noqa: F401 (fixtures)
from test_keystowtool import Tool, kenv, mkws, top  # noqa: F401 (fixtures)
from test_keystowtool_canvas import Canvas, window_origin
from test_keystowtool_menus import menu, roomy, select
from test_keystowtool_props import choose, press, type_into, widget
from test_keystowtool_trans import (footers, open_chooser, chooser_add, chooser_footer, shown_widget, showing,
                                    stand_in, until_left, with_files)  # noqa: F401 (fixtures)
from test_keystowtool_wscmds import point_of
from xharness import find_window, poll, shot, xdotool

QUESTION = "Workspaces are not related.\nPlease specify desired transaction."
NO_FILES = "No files to ferryin - Select File=>Add Files to List..."
NO_FILES_OUT = "No files to ferryout - Select File=>Add Files to List..."


def drag(tool, label, point):
    c = Canvas(tool)
    x, y = c.point(c.image_part(label))
    xdotool(tool.env, "mousemove", x, y, "mousedown", 1, "mousemove", x + 4, y + 4, "mousemove", x + 12, y + 12,
            "mousemove", *point, "sleep", "0.2", "mouseup", 1)


def pane(tool, form="ibc"):
    """(category shown, FORM up, its parent field, its child field) of the Transactions window;
    FORM is ibc (ferryin) or ob (ferryout)."""
    tool._refresh()
    return (widget(tool, "trans_option1")["shown"], widget(tool, f"trans_{form}_form")["viewable"],
            widget(tool, f"trans_{form}_parent")["value"], widget(tool, f"trans_{form}_child")["value"])


def until_pane(tool, wanted, form="ibc"):
    try:
        poll(lambda: widget(tool._refresh(), "trans_shell")["viewable"] and pane(tool, form) == wanted)
    except AssertionError:
        raise AssertionError(f"pane {pane(tool, form)}") from None


def aside(tool):
    """The Transactions window moved off the main window's menu bar and canvas, its output window
    closed."""
    xdotool(tool.env, "windowmove", find_window(tool.env, "Forgebay Configuring: Transactions"), 640, 0)
    poll(lambda: widget(tool._refresh(), "trans_shell")["x"] >= 640)
    if any(p.endswith("output_dialog") and w["viewable"] for p, w in tool.widgets.items()):
        press(tool, "output_close")
        poll(lambda: not widget(tool._refresh(), "output_dialog")["viewable"])


def close(tool):
    press(tool._refresh(), "trans_ibc_close")
    poll(lambda: not widget(tool._refresh(), "trans_form")["viewable"])


def question_button(tool, label):
    return poll(lambda: next((w for w in tool._refresh().widgets.values() if "propagationPrompt" in w["path"]
                              and w.get("viewable") and w.get("label") == label), None))


def answer(tool, label):
    b = question_button(tool, label)
    xdotool(tool.env, "mousemove", b["x"] + b["width"] // 2, b["y"] + b["height"] // 2, "click", 1)
    poll(lambda: not showing(tool, "propagationPrompt.dialog_box"))


def test_drops_open_the_transaction_they_ask_for(gui, kenv, top):
    mkws(kenv, top, "P", "Q")
    mkws(kenv, top, "C", parent="P")
    tool = Tool(gui, kenv, [f"{top}/P", f"{top}/C", f"{top}/Q"], cwd=top)
    roomy(tool)
    P, C, Q = (f"{top}/{n}" for n in "PCQ")

    # On its child: a ferryin update from it; on empty space: a ferryin create from it.
    drag(tool, P, point_of(tool, C))
    until_pane(tool, ("Ferryin Update", True, P, C))
    assert footers(tool)[0] == NO_FILES
    aside(tool)
    drag(tool, P, (600, 850))
    until_pane(tool, ("Ferryin Create", True, P, ""))
    assert footers(tool)[0] == "Enter a Child Workspace Directory"

    # On its parent: a ferryout from it.
    drag(tool, C, point_of(tool, P))
    until_pane(tool, ("Ferryout", True, P, C), "ob")
    assert not widget(tool, "trans_ibc_form")["viewable"]
    assert footers(tool)[0] == NO_FILES_OUT
    window = find_window(kenv, "Forgebay Configuring: Transactions")
    shot(kenv, window, top.parent / "ferryout-drop.png")

    # On an unrelated workspace: the question, Cancel leaving everything as it was.
    drag(tool, P, point_of(tool, Q))
    question = poll(lambda: next((w for w in tool._refresh().widgets.values()
                                  if w["path"].endswith("propagationPrompt") and w.get("viewable")), None))
    assert question["title"] == "Forgebay Configuring: Question"
    message = [w["label"] for p, w in tool.widgets.items() if "propagationPrompt" in p and p.endswith("Message")]
    assert message == [QUESTION.replace("\n", "")]  # the dump joins the lines
    for label in ("Ferryin from P to Q...", "Ferryout from P to Q...", "Cancel"):
        question_button(tool, label)
    shot(kenv, "root", top.parent / "question.png")
    answer(tool, "Cancel")
    assert pane(tool, "ob") == ("Ferryout", True, P, C)
    drag(tool, P, point_of(tool, Q))
    answer(tool, "Ferryin from P to Q...")
    until_pane(tool, ("Ferryin Update", True, P, Q))
    drag(tool, P, point_of(tool, Q))
    answer(tool, "Ferryout from P to Q...")
    until_pane(tool, ("Ferryout", True, Q, P), "ob")

    # On itself: nothing opens.
    menu(tool, "main_trans_cas", "main_cas5", "main_create_btn")
    close(tool)
    drag(tool, C, point_of(tool, C))
    drag(tool, Q, point_of(tool, Q))
    tool._refresh()
    assert not widget(tool, "trans_form")["viewable"]
    assert not showing(tool, "propagationPrompt.dialog_box")
    assert [Canvas(tool).parent_label(w) for w in (P, C, Q)] == ["root", P, "root"]
    tool.exit()


def test_a_drop_fills_the_list_from_the_childs_args_file(gui, stand_in, top):
    env, _, args = stand_in
    with_files(env, top, "P", "a.c", "src/b.c")
    mkws(env, top, "C", parent="P")
    (top / "C" / "Keystow_wsdata" / "args").write_text("VERSION 1\nsrc/\n")
    tool = Tool(gui, env, [f"{top}/P", f"{top}/C"], cwd=top)
    roomy(tool)
    drag(tool, f"{top}/P", point_of(tool, f"{top}/C"))
    until_pane(tool, ("Ferryin Update", True, f"{top}/P", f"{top}/C"))
    assert widget(tool, "trans_ibc_list")["items"] == ["src/"]
    assert footers(tool)[0] == " "
    press(tool, "trans_ibc_ib_btn")
    until_left(tool, "Ferryin completed")
    assert args.read_text().splitlines() == ["-w", f"{top}/C", "-p", f"{top}/P", "src/"]
    # The ferryout of C dropped on P takes C's list too.
    aside(tool)
    drag(tool, f"{top}/C", point_of(tool, f"{top}/P"))
    until_pane(tool, ("Ferryout", True, f"{top}/P", f"{top}/C"), "ob")
    assert widget(tool, "trans_ob_list")["items"] == ["src/"]
    assert footers(tool)[0] == " "
    tool.exit()


def enter(tool, suffix, text):
    type_into(tool, suffix, text)
    xdotool(tool.env, "key", "Return")


UPDATE, CREATE, FERRYOUT = ("main_cas5", "main_update_btn"), ("main_cas5", "main_create_btn"), ("main_ferryout_btn",)
REFUSALS = [
    (UPDATE, "trans_ibc_child", "nowhere", "Enter a valid Child Workspace Directory"),
    (CREATE, "trans_ibc_child", "/nonexistent/C", "Enter a valid containing directory for Child Workspace Directory"),
    (CREATE, "trans_ibc_parent", "nowhere", "Enter a valid Parent Workspace Directory"),
    # The ferryout's parent must be a workspace, not only a directory.
    (FERRYOUT, "trans_ob_parent", ".", "Enter a valid Parent Workspace Directory"),
    (FERRYOUT, "trans_ob_child", "nowhere", "Enter a valid Child Workspace Directory"),
]


def test_return_refuses_a_bad_field(gui, kenv, top):
    mkws(kenv, top, "P")
    tool = Tool(gui, kenv, [f"{top}/P"], cwd=top)
    for category, field, text, footer in REFUSALS:
        menu(tool, "main_trans_cas", *category)
        poll(lambda: widget(tool._refresh(), "trans_shell")["viewable"])
        if category == REFUSALS[0][0]:
            aside(tool)
        enter(tool, field, text)
        until_left(tool, footer)
    tool.exit()


def test_return_in_the_fields(gui, kenv, top):
    mkws(kenv, top, "P")
    mkws(kenv, top, "C", parent="P")
    (top / "C" / "Keystow_wsdata" / "args").write_text("VERSION 1\nx.c\n")
    tool = Tool(gui, kenv, [f"{top}/P", f"{top}/C"], cwd=top)
    menu(tool, "main_trans_cas", "main_cas5", "main_update_btn")
    poll(lambda: widget(tool._refresh(), "trans_shell")["viewable"])

    # To, relative, with an empty From: both made absolute, From from C's parent file, the list
    # from C's args file.
    enter(tool, "trans_ibc_child", "C")
    poll(lambda: widget(tool._refresh(), "trans_ibc_parent")["value"] == f"{top}/P")
    assert widget(tool, "trans_ibc_child")["value"] == f"{top}/C"
    assert widget(tool, "trans_ibc_list")["items"] == ["x.c"]
    assert footers(tool)[0] == " "

    # A list already there is kept; an empty one asks for files.
    (top / "C" / "Keystow_wsdata" / "args").write_text("VERSION 1\n")
    enter(tool, "trans_ibc_child", "C")
    poll(lambda: widget(tool._refresh(), "trans_ibc_child")["value"] == f"{top}/C")
    assert widget(tool, "trans_ibc_list")["items"] == ["x.c"]
    press(tool, "trans_ibc_select_btn")
    press(tool, "trans_ibc_delete_btn")
    poll(lambda: widget(tool._refresh(), "trans_ibc_list")["items"] == [])
    enter(tool, "trans_ibc_child", "C")
    until_left(tool, "No files to ferryin - Hit =>Add...")

    # A child without a parent file leaves From empty and asks for it.
    mkws(kenv, top, "R")
    type_into(tool, "trans_ibc_parent", "")
    enter(tool, "trans_ibc_child", "R")
    until_left(tool, "Enter a Parent Workspace Directory")
    assert widget(tool, "trans_ibc_parent")["value"] == ""
    enter(tool, "trans_ibc_parent", "P")
    poll(lambda: widget(tool._refresh(), "trans_ibc_parent")["value"] == f"{top}/P")
    assert footers(tool)[0] == " "
    tool.exit()


def chooser_dir(tool):
    return shown_widget(tool, "fcCurDirPathLabel.label")["label"]


def resync_prompt(tool):
    poll(lambda: showing(tool, "resyncPrompt.dialog_box"))
    return [w["label"] for p, w in tool.widgets.items() if "resyncPrompt" in p and p.endswith("Message")]


def test_return_in_the_ferryout_fields(gui, kenv, top):
    """The ferryout's child field is its From field: Return there fills the parent and the list
    and moves the chooser."""
    mkws(kenv, top, "P")
    mkws(kenv, top, "C", parent="P")
    with_files(kenv, top, "D", "d.c")
    (top / "C" / "Keystow_wsdata" / "args").write_text("VERSION 1\nx.c\n")
    tool = Tool(gui, kenv, [f"{top}/P", f"{top}/C"], cwd=top)
    menu(tool, "main_trans_cas", "main_ferryout_btn")
    poll(lambda: widget(tool._refresh(), "trans_ob_form")["viewable"])
    enter(tool, "trans_ob_child", "C")
    poll(lambda: widget(tool._refresh(), "trans_ob_parent")["value"] == f"{top}/P")
    assert widget(tool, "trans_ob_child")["value"] == f"{top}/C"
    assert widget(tool, "trans_ob_list")["items"] == ["x.c"]
    assert footers(tool)[0] == " "

    open_chooser(tool, "trans_ob_add_btn")
    assert chooser_dir(tool) == f"{top}/C"
    enter(tool, "trans_ob_child", "D")
    poll(lambda: chooser_dir(tool) == f"{top}/D")
    assert widget(tool, "trans_ob_list")["items"] == ["x.c"]
    type_into(tool, "trans_ob_child", f"{top}/C")
    chooser_add(tool, "d.c")
    assert resync_prompt(tool) == [f"Child Workspace Directory has been changed from {top}/D to {top}/C.  Is it ok "
                                   f"to load {top}/C into the chooser?"]
    press(tool, "resyncPrompt.dialog_box.Cancel")
    poll(lambda: not showing(tool, "resyncPrompt.dialog_box"))
    assert widget(tool, "trans_ob_list")["items"] == ["x.c"]
    tool.exit()


def update_of_c_with_the_chooser(gui, kenv, top, move_aside=False):
    """P and Q with a file each, C a child of P; Ferryin Update of C with the chooser open at P."""
    with_files(kenv, top, "P", "p.c")
    with_files(kenv, top, "Q", "q.c")
    mkws(kenv, top, "C", parent="P")
    tool = Tool(gui, kenv, [f"{top}/P", f"{top}/C", f"{top}/Q"], cwd=top)
    select(tool, f"{top}/C")
    menu(tool, "main_trans_cas", "main_cas5", "main_update_btn")
    poll(lambda: widget(tool._refresh(), "trans_ibc_parent")["value"] == f"{top}/P")
    if move_aside:
        aside(tool)
    open_chooser(tool)
    assert chooser_dir(tool) == f"{top}/P"
    return tool


def test_the_chooser_follows_the_from_field(gui, kenv, top):
    tool = update_of_c_with_the_chooser(gui, kenv, top)

    # From changed without Return: the add asks first and adds nothing either way.
    type_into(tool, "trans_ibc_parent", f"{top}/Q")
    chooser_add(tool, "p.c")
    assert resync_prompt(tool) == [f"Parent Workspace Directory has been changed from {top}/P to {top}/Q.  Is it ok "
                                   f"to load {top}/Q into the chooser?"]
    press(tool, "resyncPrompt.dialog_box.Cancel")
    poll(lambda: not showing(tool, "resyncPrompt.dialog_box"))
    assert chooser_dir(tool) == f"{top}/P" and widget(tool, "trans_ibc_list")["items"] == []
    chooser_add(tool, "p.c")
    resync_prompt(tool)
    press(tool, "resyncPrompt.dialog_box.OK")
    poll(lambda: chooser_dir(tool) == f"{top}/Q")
    assert widget(tool, "trans_ibc_list")["items"] == []
    chooser_add(tool, "q.c")
    poll(lambda: chooser_footer(tool) == "1 of 1 added")
    assert widget(tool, "trans_ibc_list")["items"] == ["q.c"]

    # Return in From moves a chooser that is up; an empty From empties it.
    enter(tool, "trans_ibc_parent", "P")
    poll(lambda: chooser_dir(tool) == f"{top}/P")
    assert "p.c" in [w["label"] for w in tool.widgets.values() if w.get("class") == "GwDrawIcon"]
    enter(tool, "trans_ibc_parent", "")
    poll(lambda: chooser_dir(tool) == "")
    # The next add roots it at From again before adding.
    type_into(tool, "trans_ibc_parent", f"{top}/P")
    chooser_add(tool, "p.c")
    poll(lambda: chooser_footer(tool) == "1 of 1 added")
    assert chooser_dir(tool) == f"{top}/P"
    assert widget(tool, "trans_ibc_list")["items"] == ["q.c", "p.c"]

    # The other list kind takes the chooser down: it would add to a list not shown.
    choose(tool, "trans_option2", "trans_ibc_flp_btn")
    poll(lambda: not showing(tool, "fcDlg"))
    tool.exit()


def chooser_windows(tool):
    """{window: (title, x)} of the ". . ." choosers that are up (they share their widget paths)."""
    ids = xdotool(tool.env, "search", "--onlyvisible", "--name", "^Choose (Workspace|Directory)$", check=False).split()
    return {w: (xdotool(tool.env, "getwindowname", w).strip(), window_origin(tool.env, w)[0]) for w in ids}


def chooser_titles(tool):
    return sorted(title for title, _ in chooser_windows(tool).values())


def dotdot(tool, button, x):
    """BUTTON's chooser, moved to X so that it does not cover the Transactions window."""
    press(tool._refresh(), button)
    window = poll(lambda: next((w for w, (_, wx) in chooser_windows(tool).items() if wx < 640), None))
    xdotool(tool.env, "windowmove", window, x, 0)
    poll(lambda: window_origin(tool.env, window)[0] >= x)


def test_dotdot_modes(gui, kenv, top):
    """The To field of a create chooses a directory, every other field a workspace."""
    mkws(kenv, top, "P")
    tool = Tool(gui, kenv, cwd=top)
    menu(tool, "main_trans_cas", "main_cas5", "main_create_btn")
    poll(lambda: widget(tool._refresh(), "trans_shell")["viewable"])
    dotdot(tool, "ibc_parent_dotdot", 650)
    assert chooser_titles(tool) == ["Choose Workspace"]
    dotdot(tool, "ibc_child_dotdot", 900)
    assert chooser_titles(tool) == ["Choose Directory", "Choose Workspace"]
    choose(tool, "trans_option1", "trans_ib_update_btn")
    poll(lambda: widget(tool._refresh(), "trans_option1")["shown"] == "Ferryin Update")
    press(tool, "ibc_child_dotdot")
    poll(lambda: chooser_titles(tool) == ["Choose Workspace", "Choose Workspace"])
    tool.exit()


def test_ferryout_child_checks_the_parent_it_fills_in(gui, kenv, top):
    mkws(kenv, top, "P")
    mkws(kenv, top, "C", parent="P")
    (top / "D").mkdir()
    tool = Tool(gui, kenv, [f"{top}/C"], cwd=top)
    # P stops being a workspace: C's parent file names a plain directory now.
    for entry in sorted((top / "P" / "Keystow_wsdata").rglob("*"), reverse=True):
        entry.rmdir() if entry.is_dir() else entry.unlink()
    (top / "P" / "Keystow_wsdata").rmdir()
    menu(tool, "main_trans_cas", "main_ferryout_btn")
    poll(lambda: widget(tool._refresh(), "trans_ob_form")["viewable"])
    aside(tool)
    type_into(tool, "trans_ob_parent", "")
    enter(tool, "trans_ob_child", "C")
    until_left(tool, "Child's parent file is invalid - enter a valid Parent Workspace Directory")
    assert widget(tool, "trans_ob_parent")["value"] == f"{top}/P"
    type_into(tool, "trans_ob_parent", f"{top}/D")
    enter(tool, "trans_ob_child", "C")
    until_left(tool, "Enter a valid Parent Workspace Directory")
    tool.exit()


def test_typed_names_in_the_choosers(gui, stand_in, top, tmp_path):
    env, _, _ = stand_in
    with_files(env, top, "P", "src/a.c")
    mkws(env, top, "C", parent="P")
    (tmp_path / "flps").mkdir()
    tool = Tool(gui, env, [f"{top}/P", f"{top}/C"], cwd=top)
    select(tool, f"{top}/C")
    menu(tool, "main_trans_cas", "main_cas5", "main_update_btn")
    poll(lambda: widget(tool._refresh(), "trans_ibc_parent")["value"] == f"{top}/P")
    open_chooser(tool)
    chooser_add(tool, "missing.c")
    poll(lambda: chooser_footer(tool) == "Name field requires a valid file or directory")
    assert shown_widget(tool, "dirNameText")["value"] == "missing.c"  # kept for a correction
    assert widget(tool, "trans_ibc_list")["items"] == []
    # a.c is known from its s-file alone (it has no clear file).
    assert not (top / "P" / "src" / "a.c").exists()
    chooser_add(tool, "src/a.c")
    poll(lambda: widget(tool._refresh(), "trans_ibc_list")["items"] == ["src/a.c"])

    # The FLP chooser moves into a typed directory and adds nothing.
    choose(tool, "trans_option2", "trans_ibc_flp_btn")
    poll(lambda: not showing(tool, "fcDlg"))
    open_chooser(tool)
    chooser_add(tool, str(tmp_path / "flps"))
    poll(lambda: shown_widget(tool, "fcCurDirPathLabel.label")["label"] == str(tmp_path / "flps"))
    assert widget(tool, "trans_ibc_list")["items"] == []
    chooser_add(tool, str(tmp_path / "none"))
    poll(lambda: chooser_footer(tool) == "Name field requires a valid file or directory")
    tool.exit()


def test_category_set_up_moves_the_chooser_on_show(gui, kenv, top):
    tool = update_of_c_with_the_chooser(gui, kenv, top, move_aside=True)
    # Ferryin Create from Q: the chooser on show follows the new From field.
    select(tool, f"{top}/Q")
    menu(tool, "main_trans_cas", "main_cas5", "main_create_btn")
    poll(lambda: widget(tool._refresh(), "trans_ibc_parent")["value"] == f"{top}/Q")
    poll(lambda: chooser_dir(tool) == f"{top}/Q")
    tool.exit()

"""keystowtool's Transactions window: the ferryin pane run on real workspaces through a
recording stand-in first on PATH, its footers and log, Stop, outcomes, and the output window."""
import os
import pathlib
import subprocess

import pytest

from conftest import STAGE
from ferryin_util import FERRYIN, family  # noqa: F401 (fixtures)
from test_keystowtool import KEYSTOWTOOL, Tool, kenv, mkws, top  # noqa: F401 (fixtures)
from test_keystowtool_canvas import Canvas, click_on
from test_keystowtool_menus import menu, select
from test_keystowtool_props import choose, press, type_into, widget
from talvex_util import bus, bus_dir  # noqa: F401 (fixtures)
from ws_util import mailer, ws  # noqa: F401 (fixtures)
from wsfiles_util import admin
from xharness import find_window, poll, shot, wmclose, xdotool

TITLE = "Forgebay Configuring: Transactions"
RECORD = 'printf "%s\\n" "$@" > "$STAND_IN_ARGS"\n'


@pytest.fixture
def stand_in(tmp_path, kenv):
    """ferryin first on PATH (with KEYSTOW_PATH_ONLY): records its arguments, then runs BODY
    (the real ferryin by default). Returns (env, set_body, args_file)."""
    bindir = tmp_path / "bin"
    bindir.mkdir()
    args = tmp_path / "ferryin.args"
    script = bindir / "ferryin"

    def set_body(body=f'exec {FERRYIN} "$@"\n'):
        script.write_text("#!/bin/sh\n" + RECORD + body)
        script.chmod(0o755)

    set_body()
    env = dict(kenv, KEYSTOW_PATH_ONLY="1", PATH=f"{bindir}:{STAGE / 'bin'}:/usr/bin:/bin",
               STAND_IN_ARGS=str(args))
    return env, set_body, args


def showing(tool, suffix):
    return any(p.endswith(suffix) and w["viewable"] for p, w in tool._refresh().widgets.items())


def shown_widget(tool, suffix):
    """The viewable widget whose path ends in SUFFIX (the two choosers share their names)."""
    return next(w for p, w in tool._refresh().widgets.items() if p.endswith(suffix) and w["viewable"])


def press_shown(tool, suffix):
    w = shown_widget(tool, suffix)
    xdotool(tool.env, "mousemove", w["x"] + w["width"] // 2, w["y"] + w["height"] // 2, "click", 1)


def retype(tool, suffix, text):
    """TEXT into the field SUFFIX, which does not know the End key (the Save dialog's)."""
    field = shown_widget(tool, suffix)
    n = len(field["value"]) + 1
    xdotool(tool.env, "mousemove", field["x"] + 10, field["y"] + field["height"] // 2, "click", 1)
    xdotool(tool.env, "key", *["BackSpace"] * n, *["Delete"] * n)
    xdotool(tool.env, "type", "--", text)
    try:
        poll(lambda: shown_widget(tool, suffix)["value"] == text)
    except AssertionError:
        raise AssertionError(f"{suffix}: {shown_widget(tool, suffix)['value']!r}") from None


def open_create(tool, *selected):
    if selected:
        select(tool, *selected)
    menu(tool, "main_trans_cas", "main_cas5", "main_create_btn")
    poll(lambda: widget(tool, "trans_shell")["viewable"])


def footers(tool):
    tool._refresh()
    return widget(tool, "trans_status_label")["label"], widget(tool, "trans_status_label2")["label"]


def until_left(tool, text):
    try:
        poll(lambda: footers(tool)[0] == text)
    except AssertionError:
        raise AssertionError(f"footers {footers(tool)}, log {log(tool)[-500:]!r}") from None


def log(tool):
    texts = [w for p, w in tool._refresh().widgets.items() if p.endswith("output_text")]
    return texts[0]["value"] if texts else ""


def ferryin(tool):
    press(tool._refresh(), "trans_ibc_ib_btn")


def args_file(ws, *entries):
    """WS's args file naming ENTRIES, as a transaction leaves it."""
    (ws / "Keystow_wsdata" / "args").write_text("VERSION 1\n" + "".join(f"{e}\n" for e in entries))


def add_root(tool, ws):
    """WS's root (".") into the empty file list through Add...: the Ferryin button is gray
    until the list has an entry."""
    assert not widget(tool._refresh(), "trans_ibc_ib_btn")["sensitive"]
    open_chooser(tool)
    chooser_add(tool, str(ws))
    poll(lambda: widget(tool._refresh(), "trans_ibc_list")["items"] == ["."])
    assert widget(tool, "trans_ibc_ib_btn")["sensitive"]
    press(tool, "fcCancelBtn")


def create_c(tool, top):
    """The Ferryin Create of C from P, P's root in the file list."""
    open_create(tool, f"{top}/P")
    type_into(tool, "trans_ibc_child", f"{top}/C")
    add_root(tool, top / "P")


def with_files(env, top, name, *rels):
    mkws(env, top, name)
    for rel in rels:
        admin(top / name, rel, f"{rel}\n")
    subprocess.run([STAGE / "bin" / "workspace", "updatenames", "-z", name], env=env, cwd=top, check=True,
                   capture_output=True)


def test_create_and_preview(gui, stand_in, top):
    env, _, args = stand_in
    with_files(env, top, "P", "a.c", "b.c")
    mkws(env, top, "Q")
    tool = Tool(gui, env, [f"{top}/P", f"{top}/Q"], cwd=top)
    xdotool(env, "windowsize", tool.window, 1000, 800)
    open_create(tool, f"{top}/P", f"{top}/Q")
    assert footers(tool)[0] == "Select no more than 1 workspace for a Ferryin Create"
    press(tool, "trans_ibc_close")
    poll(lambda: not widget(tool._refresh(), "trans_form")["viewable"])

    open_create(tool, f"{top}/P")
    assert widget(tool._refresh(), "trans_ibc_parent")["value"] == f"{top}/P"
    assert footers(tool)[0] == "Enter a Child Workspace Directory"
    window = find_window(env, TITLE)
    icon = subprocess.run(["xprop", "-id", str(window), "WM_ICON_NAME"], env=env, capture_output=True, text=True)
    assert '"Create"' in icon.stdout
    hints = subprocess.run(["xprop", "-id", str(window), "WM_HINTS"], env=env, capture_output=True, text=True)
    assert "id # to use for icon" in hints.stdout

    # Preview first: nothing is made and no node appears. ferryin needs the files of a create.
    type_into(tool, "trans_ibc_child", f"{top}/C")
    open_chooser(tool)
    chooser_add(tool, f"{top}/P")
    poll(lambda: widget(tool._refresh(), "trans_ibc_list")["items"] == ["."])
    press(tool, "fcCancelBtn")
    press(tool, "trans_ibc_preview")
    ferryin(tool)
    until_left(tool, "Ferryin preview completed")
    assert args.read_text().splitlines() == ["-w", f"{top}/C", "-p", f"{top}/P", "-n", "."]
    assert not (top / "C").exists()
    assert f"{top}/C" not in [o["label"] for o in Canvas(tool).icons()]

    # The output window came up over this one.
    press(tool, "output_close")
    poll(lambda: not widget(tool._refresh(), "output_dialog")["viewable"])
    for toggle in ("trans_ibc_preview", "trans_ibc_verbose", "trans_ibc_backups"):
        was = widget(tool._refresh(), toggle)["state"]
        press(tool, toggle)
        poll(lambda: widget(tool._refresh(), toggle)["state"] != was)
    text = widget(tool._refresh(), "trans_text1")
    xdotool(env, "mousemove", text["x"] + 10, text["y"] + 10, "click", 1)
    xdotool(env, "type", "it's")
    poll(lambda: widget(tool._refresh(), "trans_text1")["value"] == "it's")
    before = log(tool)
    ferryin(tool)
    until_left(tool, "Ferryin completed")
    assert args.read_text().splitlines() == ["-w", f"{top}/C", "-p", f"{top}/P", "-c", "it's", "-v", "-B",
                                               "."]
    run = log(tool)[len(before):]
    program = env["PATH"].split(":")[0] + "/ferryin"
    head = f"\n\n{program} -w {top}/C -p {top}/P -c 'it'\\''s' -v -B .\n"
    assert run.startswith(head), run
    assert " 2>&1" not in run
    assert "create: a.c" in run
    assert footers(tool)[1] == "2 of 2 changes processed"
    assert widget(tool, "output_status")["label"] == "Ferryin completed"
    poll(lambda: f"{top}/C" in [o["label"] for o in Canvas(tool).icons()])
    assert Canvas(tool).parent_label(f"{top}/C") == f"{top}/P"
    shot(env, window, top.parent / "trans.png")

    # A create onto a workspace is refused; an empty From field comes from C's parent file.
    ferryin(tool)
    poll(lambda: (tool._refresh().find("errorDialog") or {}).get("viewable"))
    message = [w["label"] for p, w in tool.widgets.items() if "trans_shell" in p and p.endswith("Message")]
    assert message == [f"Ferryin create failed - child workspace `{top}/C` already exists."]
    tool.exit()


def test_parent_from_the_childs_parent_file(gui, stand_in, top):
    env, _, args = stand_in
    with_files(env, top, "P", "a.c")
    mkws(env, top, "C", parent="P")
    tool = Tool(gui, env, [f"{top}/C"], cwd=top)
    menu(tool, "main_trans_cas", "main_cas5", "main_update_btn")
    poll(lambda: widget(tool._refresh(), "trans_shell")["viewable"])
    type_into(tool, "trans_ibc_parent", "")
    type_into(tool, "trans_ibc_child", f"{top}/C")
    # The list comes from C's args file: with both lists empty the Ferryin button is gray.
    args_file(top / "C", "a.c")
    press(tool, "trans_ibc_load_btn")
    poll(lambda: widget(tool._refresh(), "trans_ibc_list")["items"] == ["a.c"])
    ferryin(tool)
    until_left(tool, "Ferryin completed")
    assert widget(tool._refresh(), "trans_ibc_parent")["value"] == f"{top}/P"
    assert args.read_text().splitlines()[:4] == ["-w", f"{top}/C", "-p", f"{top}/P"]
    tool.exit()


def open_update(tool, *selected):
    select(tool, *selected)
    menu(tool, "main_trans_cas", "main_cas5", "main_update_btn")
    poll(lambda: widget(tool._refresh(), "trans_shell")["viewable"])


def fields(tool):
    tool._refresh()
    return widget(tool, "trans_ibc_parent")["value"], widget(tool, "trans_ibc_child")["value"]


def test_update_from_two_selected(gui, stand_in, top):
    env, _, _ = stand_in
    mkws(env, top, "P", "Q")
    mkws(env, top, "C", parent="P")
    tool = Tool(gui, env, [f"{top}/P", f"{top}/Q", f"{top}/C"], cwd=top)
    xdotool(env, "windowsize", tool.window, 1000, 1000)
    open_update(tool, f"{top}/C", f"{top}/P")
    poll(lambda: fields(tool) == (f"{top}/P", f"{top}/C"))
    choose(tool, "trans_option1", "trans_undo_btn")
    poll(lambda: not widget(tool._refresh(), "trans_ibc_form")["viewable"])
    choose(tool, "trans_option1", "trans_ib_update_btn")
    poll(lambda: widget(tool._refresh(), "trans_ibc_form")["viewable"])
    press(tool, "trans_ibc_close")
    poll(lambda: not widget(tool._refresh(), "trans_form")["viewable"])

    # Unrelated: the user picks the direction.
    open_update(tool, f"{top}/P", f"{top}/Q")
    poll(lambda: showing(tool, "directionPrompt.dialog_box"))
    labels = {b: widget(tool, f"directionPrompt.dialog_box.{b}")["label"] for b in ("OK", "Cancel", "Help")}
    assert labels == {"OK": "Ferryin from P to Q...", "Cancel": "Ferryin from Q to P...", "Help": "Cancel"}
    press(tool, "directionPrompt.dialog_box.Cancel")
    poll(lambda: fields(tool) == (f"{top}/Q", f"{top}/P"))

    # Its third button answers neither: the fields stay as they were.
    press(tool, "trans_ibc_close")
    poll(lambda: not widget(tool._refresh(), "trans_form")["viewable"])
    open_update(tool, f"{top}/P", f"{top}/Q")
    poll(lambda: showing(tool, "directionPrompt.dialog_box"))
    press(tool, "directionPrompt.dialog_box.Help")
    poll(lambda: not showing(tool, "directionPrompt.dialog_box"))
    assert fields(tool) == (f"{top}/Q", f"{top}/P")

    # A ferryout from P to Q has Q for its parent.
    press(tool, "trans_ibc_close")
    poll(lambda: not widget(tool._refresh(), "trans_form")["viewable"])
    menu(tool, "main_trans_cas", "main_ferryout_btn")
    poll(lambda: showing(tool, "directionPrompt.dialog_box"))
    labels = {b: widget(tool, f"directionPrompt.dialog_box.{b}")["label"] for b in ("OK", "Cancel", "Help")}
    assert labels == {"OK": "Ferryout from P to Q...", "Cancel": "Ferryout from Q to P...", "Help": "Cancel"}
    press(tool, "directionPrompt.dialog_box.OK")
    poll(lambda: (widget(tool._refresh(), "trans_ob_parent")["value"],
                  widget(tool, "trans_ob_child")["value"]) == (f"{top}/Q", f"{top}/P"))
    tool.exit()


BIG = 300 * 1024
OUTCOMES = {
    # A burst bigger than any pipe, then exit 0: every byte reaches the log.
    "burst": (f"head -c {BIG} /dev/zero | tr '\\0' x; echo; exit 0\n", "Ferryin completed"),
    # The output closes half a second before the failure status.
    "late_status": ("exec >/dev/null 2>&1; sleep 0.5; exit 1\n", "Ferryin failed due to an error"),
    "killed": ("echo going; kill -9 $$\n", "Ferryin failed due to abnormal termination"),
    "long_lines": ("head -c 3000 /dev/zero | tr '\\0' y; echo; printf 'last line'\n", "Ferryin completed"),
    "unknown": ("exit 9\n", "Ferryin exited: 9 - unknown exit code"),
    # keystowtool itself under a descriptor limit above FD_SETSIZE.
    "wide_limit": ("echo ok\n", "Ferryin completed"),
}


@pytest.mark.parametrize("case", OUTCOMES)
def test_outcomes(gui, stand_in, top, case):
    env, set_body, _ = stand_in
    body, outcome = OUTCOMES[case]
    set_body(body)
    mkws(env, top, "P")
    program = (KEYSTOWTOOL,)
    if case == "wide_limit":
        program = ("/bin/sh", "-c", 'ulimit -n 4096 && exec "$0" "$@"', str(KEYSTOWTOOL))
    tool = Tool(gui, env, [f"{top}/P"], cwd=top, program=program)
    create_c(tool, top)
    ferryin(tool)
    until_left(tool, outcome)
    text = log(tool)
    if case == "burst":
        assert "x" * BIG + "\n" in text
    if case == "long_lines":
        assert ("y" * 3000 + "\nlast line") in text
    assert widget(tool, "trans_ibc_ib_btn")["label"] == "Ferryin"
    tool.exit()


def group_members(pgid):
    out = subprocess.run(["ps", "-e", "-o", "pgid="], capture_output=True, text=True).stdout
    return [line for line in out.split() if line == str(pgid)]


def test_stop(gui, stand_in, top, tmp_path):
    env, set_body, _ = stand_in
    pidfile = tmp_path / "pid"
    set_body(f"echo $$ > {pidfile}; echo started; sh -c 'sleep 60'; echo never\n")
    mkws(env, top, "P")
    tool = Tool(gui, env, [f"{top}/P"], cwd=top)
    create_c(tool, top)
    ferryin(tool)
    poll(lambda: "started" in log(tool))
    assert widget(tool, "trans_ibc_ib_btn")["label"] == "Stop"
    shot(env, find_window(env, TITLE), tmp_path / "running.png")
    pgid = int(pidfile.read_text())
    assert group_members(pgid)
    ferryin(tool)
    until_left(tool, "Ferryin failed due to user stopping the process")
    assert log(tool).endswith("started\n\nStopped\n")
    assert widget(tool, "trans_ibc_ib_btn")["label"] == "Ferryin"
    poll(lambda: not group_members(pgid))
    tool.exit()


def test_conflicts_and_the_resolve_question(gui, stand_in, top, family):
    env, _, _ = stand_in
    f = family.create()
    f.shared("dir/a.c")
    f.tables()
    f.change(f.P, "dir/a.c", "parent\n")
    f.change(f.C, "dir/a.c", "child\n")
    tool = Tool(gui, env, [str(f.C)], cwd=top)
    select(tool, str(f.C))
    menu(tool, "main_trans_cas", "main_cas5", "main_update_btn")
    poll(lambda: widget(tool._refresh(), "trans_ibc_parent")["value"] == str(f.P))
    open_chooser(tool)
    chooser_add(tool, "dir")
    poll(lambda: widget(tool._refresh(), "trans_ibc_list")["items"] == ["dir/"])
    ferryin(tool)
    try:
        poll(lambda: showing(tool, "resolvePrompt.dialog_box"))
    except AssertionError:
        raise AssertionError(f"footers {footers(tool)}, log {log(tool)[-800:]!r}") from None
    message = [w["label"] for p, w in tool.widgets.items() if "resolvePrompt" in p and p.endswith("Message")]
    # The dump joins the message's lines.
    assert message == ["Ferryin detected conflict(s) between files you ferried in and files in your "
                       "workspace.Do you want to resolve them now?"]
    press(tool, "resolvePrompt.dialog_box.Cancel")
    until_left(tool, "Ferryin created conflicts; to resolve, double click on conflicting workspace")
    assert "to resolve conflicts" not in log(tool)
    assert "conflict: dir/a.c" in log(tool)
    tool.exit()


def test_output_window(gui, stand_in, top, tmp_path):
    env, set_body, _ = stand_in
    set_body("echo one; echo two\n")
    mkws(env, top, "P")
    tool = Tool(gui, env, [f"{top}/P"], cwd=top,
                program=("/bin/sh", "-c", 'umask 022; exec "$0" "$@"', str(STAGE / "bin" / "keystowtool")))
    create_c(tool, top)
    ferryin(tool)
    until_left(tool, "Ferryin completed")
    out = widget(tool._refresh(), "output_dialog")
    assert (out["width"], out["height"]) == (600, 450)
    shot(env, out["window"], tmp_path / "output.png")
    saved = tmp_path / "saved.log"
    menu(tool, "output_file_cas", "output_saveas_btn")
    poll(lambda: widget(tool._refresh(), "save_dialog")["viewable"])
    retype(tool, "save_dialog.Text", str(saved))
    press(tool, "save_dialog.OK")
    poll(saved.exists)
    # The log ends in a newline, so the writer adds none.
    assert log(tool).endswith("two\n")
    assert saved.read_text() == log(tool)
    assert saved.stat().st_mode & 0o777 == 0o644
    saved.write_text("")
    menu(tool, "output_file_cas", "output_save_btn")
    poll(lambda: saved.read_text() == log(tool))

    menu(tool, "output_file_cas", "output_saveas_btn")
    poll(lambda: widget(tool._refresh(), "save_dialog")["viewable"])
    retype(tool, "save_dialog.Text", "/nonexistent/x")
    press(tool, "save_dialog.OK")
    poll(lambda: any(p.endswith("Message") and w["label"] == 'Open of "/nonexistent/x" for writing failed'
                     for p, w in tool._refresh().widgets.items()))
    press(tool, "output_shell.errorDialog.dialog_box.OK")
    menu(tool, "output_edit_cas", "output_clear_btn")
    poll(lambda: log(tool) == "")
    press(tool, "output_close")
    poll(lambda: not widget(tool._refresh(), "output_dialog")["viewable"])
    tool.exit()


def created_by_a_ferryin(gui, stand_in, top):
    """C created from P by a ferryin of the stand-in that prints one line; the tool."""
    env, set_body, _ = stand_in
    set_body("echo one\n")
    mkws(env, top, "P")
    tool = Tool(gui, env, [f"{top}/P"], cwd=top)
    create_c(tool, top)
    ferryin(tool)
    until_left(tool, "Ferryin completed")
    return tool


def test_output_window_stays_down_when_asked(gui, stand_in, top):
    home = pathlib.Path(stand_in[0]["HOME"])
    (home / ".keystowtoolrc").write_text("keystowtool.auto_display_output: False\n")
    tool = created_by_a_ferryin(gui, stand_in, top)
    assert not any(p.endswith("output_dialog") and w["viewable"] for p, w in tool._refresh().widgets.items())
    tool.exit()


def open_chooser(tool, button="trans_ibc_add_btn"):
    """Add... and the chooser moved beside the Transactions window (there is no window manager)."""
    press(tool._refresh(), button)
    poll(lambda: any(p.endswith("dirNameText") and w["viewable"] for p, w in tool._refresh().widgets.items()))
    shell = next(w for p, w in tool.widgets.items() if p.endswith("FChooser") and
                 tool.widgets.get(p + ".fcDlg", {}).get("viewable"))
    xdotool(tool.env, "windowmove", shell["window"], 620, 0)
    poll(lambda: shown_widget(tool, "dirNameText")["x"] > 620)


def chooser_add(tool, name):
    retype(tool, "dirNameText", name)
    press_shown(tool, "fcAddBtn")


def chooser_footer(tool):
    return shown_widget(tool, "fcFooter")["label"]


def stacked_above(env, upper, lower):
    """Whether window UPPER is above LOWER among the root's children (listed top first)."""
    out = subprocess.run(["xwininfo", "-root", "-children"], env=env, capture_output=True, text=True,
                         check=True).stdout
    order = [int(line.split()[0], 16) for line in out.splitlines() if line.strip().startswith("0x")]
    return order.index(int(upper)) < order.index(int(lower))


def test_closing_a_chooser_brings_the_transactions_window_back(gui, stand_in, top):
    env, _, _ = stand_in
    mkws(env, top, "P")
    tool = Tool(gui, env, [f"{top}/P"], cwd=top)
    open_create(tool, f"{top}/P")
    trans = find_window(env, TITLE)
    open_chooser(tool)
    xdotool(env, "windowraise", tool.window)
    poll(lambda: stacked_above(env, tool.window, trans))
    press(tool, "fcCancelBtn")
    poll(lambda: not showing(tool, "fcDlg") and stacked_above(env, trans, tool.window))
    tool.exit()


def test_file_list(gui, stand_in, top, tmp_path):
    env, _, _ = stand_in
    with_files(env, top, "P", "src/a.c")
    mkws(env, top, "C", parent="P")
    (tmp_path / "flp").write_text("#!/bin/sh\n")
    tool = Tool(gui, env, [f"{top}/P", f"{top}/C"], cwd=top)
    select(tool, f"{top}/C")
    menu(tool, "main_trans_cas", "main_cas5", "main_update_btn")
    poll(lambda: widget(tool._refresh(), "trans_ibc_parent")["value"] == f"{top}/P")
    until_left(tool, "No files to ferryin - Hit =>Add...")

    # An empty list written on Yes is the one entry of two blanks.
    press(tool, "trans_ibc_save_btn")
    poll(lambda: showing(tool, "emptyArgsPrompt.dialog_box"))
    message = [w["label"] for p, w in tool.widgets.items() if "emptyArgsPrompt" in p and p.endswith("Message")]
    assert message == [f"Files/Directories list for {top}/C is empty.  Is it ok to write out an empty "
                       "arguments file?"]
    press(tool, "emptyArgsPrompt.dialog_box.OK")
    until_left(tool, "Saved args file for C")
    assert (top / "C" / "Keystow_wsdata" / "args").read_text().splitlines()[1:] == ["  "]

    open_chooser(tool)
    chooser_add(tool, "src")
    poll(lambda: chooser_footer(tool) == "1 of 1 added")
    assert widget(tool, "trans_ibc_list")["items"] == ["src/"]
    chooser_add(tool, "src")
    poll(lambda: chooser_footer(tool) == "1 file(s) already in file list")
    chooser_add(tool, f"{top}/P")
    poll(lambda: widget(tool._refresh(), "trans_ibc_list")["items"] == ["src/", "."])
    for outside in (f"{top}/C", f"{top}/P/../C"):
        chooser_add(tool, outside)
        poll(lambda: chooser_footer(tool) == "Enter a file or directory under the workspace")
    press(tool, "trans_ibc_save_btn")
    until_left(tool, "Saved args file for C")
    assert (top / "C" / "Keystow_wsdata" / "args").read_text().splitlines()[1:] == ["src/", "."]
    # Opened again on C, the list comes from its args file: no prompt to add files.
    press(tool, "trans_ibc_close")
    poll(lambda: not widget(tool._refresh(), "trans_form")["viewable"])
    menu(tool, "main_trans_cas", "main_cas5", "main_update_btn")
    poll(lambda: widget(tool._refresh(), "trans_form")["viewable"])
    assert widget(tool, "trans_ibc_list")["items"] == ["src/", "."]
    assert footers(tool)[0] != "No files to ferryin - Hit =>Add..."

    # File-list programs come from their own chooser and must be executable files.
    choose(tool, "trans_option2", "trans_ibc_flp_btn")
    poll(lambda: widget(tool._refresh(), "trans_ibc_list")["items"] == [])
    assert not widget(tool, "trans_ibc_save_btn")["sensitive"]
    open_chooser(tool)
    chooser_add(tool, str(tmp_path / "flp"))
    poll(lambda: chooser_footer(tool) == "FLP's must be executable files")
    (tmp_path / "flp").chmod(0o755)
    chooser_add(tool, str(tmp_path / "flp"))
    poll(lambda: widget(tool._refresh(), "trans_ibc_list")["items"] == [str(tmp_path / "flp")])
    choose(tool, "trans_option2", "trans_ibc_dir_btn")
    poll(lambda: widget(tool._refresh(), "trans_ibc_list")["items"] == ["src/", "."])

    press(tool, "trans_ibc_select_btn")
    poll(lambda: widget(tool._refresh(), "trans_ibc_list")["selected"] == [1, 2])
    assert widget(tool, "trans_ibc_ib_btn")["sensitive"]
    press(tool, "trans_ibc_delete_btn")
    poll(lambda: widget(tool._refresh(), "trans_ibc_list")["items"] == [])
    # The FLP list still has its program.
    assert widget(tool, "trans_ibc_ib_btn")["sensitive"]
    choose(tool, "trans_option2", "trans_ibc_flp_btn")
    poll(lambda: widget(tool._refresh(), "trans_ibc_list")["items"] == [str(tmp_path / "flp")])
    press(tool, "trans_ibc_select_btn")
    press(tool, "trans_ibc_delete_btn")
    poll(lambda: not widget(tool._refresh(), "trans_ibc_ib_btn")["sensitive"])
    press(tool, "trans_ibc_close")
    poll(lambda: not any(p.endswith("fcDlg") and w["viewable"] for p, w in tool._refresh().widgets.items()))
    tool.exit()


@pytest.mark.parametrize("items, form, fields_of", [
    (["Ferryout..."], "trans_ob_form", lambda top: (f"{top}/P", f"{top}/C")),
    (["Ferryin", "Update..."], "trans_ibc_form", lambda top: (f"{top}/P", f"{top}/C")),
    (["Ferryin", "Create..."], "trans_ibc_form", lambda top: (f"{top}/C", "")),
])
def test_canvas_popup_opens_the_transactions(gui, kenv, top, tmp_path, items, form, fields_of):
    """The canvas popup's transactions open the Transactions window as the menu bar's do."""
    mkws(kenv, top, "P")
    mkws(kenv, top, "C", parent="P")
    tool = Tool(gui, kenv, [f"{top}/P", f"{top}/C"], cwd=top)
    select(tool, f"{top}/C")
    click_on(tool, f"{top}/C", "click", 3)
    for item in items:
        button = poll(lambda: next((w for w in tool._refresh().widgets.values() if w.get("label") == item
                                    and w["viewable"] and (".popup." in w["path"] or ".pullright." in w["path"])),
                                   None))
        xdotool(kenv, "mousemove", button["x"] + button["width"] // 2, button["y"] + button["height"] // 2,
                "click", 1)
    poll(lambda: widget(tool._refresh(), "trans_shell")["viewable"] and widget(tool, form)["viewable"])
    prefix = form.rsplit("_", 1)[0]
    assert (widget(tool, f"{prefix}_parent")["value"], widget(tool, f"{prefix}_child")["value"]) == fields_of(top)
    shot(kenv, "root", tmp_path / "popup.png")
    tool.exit()


@pytest.mark.parametrize("how", ["Close", "window manager"])
def test_closing_the_transactions_window_closes_its_output(gui, stand_in, top, how):
    tool = created_by_a_ferryin(gui, stand_in, top)
    assert widget(tool._refresh(), "output_dialog")["viewable"]
    if how == "Close":
        press(tool, "trans_ibc_close")
    else:
        wmclose(tool.env, widget(tool, "trans_shell")["window"])
    poll(lambda: not widget(tool._refresh(), "trans_form")["viewable"])
    poll(lambda: not widget(tool._refresh(), "output_dialog")["viewable"])
    tool.exit()

"""keystowtool's ferryout and undo panes on real workspaces: C made from P by ferryin, a delta
in P blocking a ferryout from C, the follow-up ferryin, and ws_rewind; the programs run
through recording stand-ins first on PATH that exec the staged ones."""
import pathlib
import re
import subprocess

import pytest

from conftest import STAGE
from ferryin_util import FERRYIN, family  # noqa: F401 (fixtures)
from test_keystowtool import Tool, kenv, mkws, top  # noqa: F401 (fixtures)
from test_keystowtool_canvas import Canvas, double_click
from test_keystowtool_menus import menu, select
from test_keystowtool_props import choose, press, type_into, widget
from test_keystowtool_trans import args_file, footers, log, showing, until_left, with_files
from talvex_util import bus, bus_dir  # noqa: F401 (fixtures)
from ws_util import mailer, ws  # noqa: F401 (fixtures)
from wsfiles_util import delta
from xharness import find_window, poll, shot, xdotool

FERRYOUT = STAGE / "bin" / "ferryout"
WS_REWIND = STAGE / "bin" / "ws_rewind"
TITLE = "Forgebay Configuring: Transactions"
RECORD = 'printf "%s\\n" "$@" > "$ARGS_DIR/{name}"\n'


class Programs:
    """ferryin, ferryout and ws_rewind first on PATH: each records its arguments in
    ARGS_DIR/<name>, then runs its body (the staged program by default)."""

    def __init__(self, tmp_path, kenv):
        self.bin = tmp_path / "bin"
        self.bin.mkdir()
        self.args_dir = tmp_path / "args"
        self.args_dir.mkdir()
        for name, real in (("ferryin", FERRYIN), ("ferryout", FERRYOUT), ("ws_rewind", WS_REWIND)):
            self.body(name, f'exec {real} "$@"\n')
        self.env = dict(kenv, KEYSTOW_PATH_ONLY="1", PATH=f"{self.bin}:{STAGE / 'bin'}:/usr/bin:/bin",
                        ARGS_DIR=str(self.args_dir))

    def body(self, name, text):
        script = self.bin / name
        script.write_text("#!/bin/sh\n" + RECORD.format(name=name) + text)
        script.chmod(0o755)

    def path(self, name):
        return str(self.bin / name)

    def args(self, name):
        f = self.args_dir / name
        return f.read_text().splitlines() if f.exists() else None


@pytest.fixture
def programs(tmp_path, kenv):
    return Programs(tmp_path, kenv)


def made_by_ferryin(env, top, *rels):
    """P with RELS, and C made from P by ferryin."""
    with_files(env, top, "P", *rels)
    r = subprocess.run([FERRYIN, "-w", "C", "-p", "P", "."], env=env, cwd=top, capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr


def open_ferryout(tool, child):
    select(tool, child)
    menu(tool, "main_trans_cas", "main_ferryout_btn")
    poll(lambda: showing(tool, "trans_ob_form"))


def error_text(tool):
    tool._refresh()
    return [w["label"] for p, w in tool.widgets.items()
            if "trans_shell.errorDialog" in p and p.endswith("Message") and tool.widgets[p]["viewable"]]


def comment(tool, text):
    field = widget(tool, "trans_text2")
    xdotool(tool.env, "mousemove", field["x"] + 10, field["y"] + 10, "click", 1)
    xdotool(tool.env, "type", text)
    poll(lambda: widget(tool, "trans_text2")["value"] == text)


def ferryout(tool):
    press(tool._refresh(), "trans_ob_ob_btn")


def test_comment_preview_and_a_ferryout(gui, programs, top):
    env = programs.env
    made_by_ferryin(env, top, "a.c")
    delta(top / "C", "a.c", "child\n", comment="child change")
    tool = Tool(gui, env, [f"{top}/P", f"{top}/C"], cwd=top)
    xdotool(env, "windowsize", tool.window, 1000, 800)
    open_ferryout(tool, f"{top}/C")
    assert (widget(tool, "trans_ob_parent")["value"], widget(tool, "trans_ob_child")["value"]) == (
        f"{top}/P", f"{top}/C")
    assert widget(tool, "trans_ob_list")["items"] == ["."]
    assert '"Ferryout"' in subprocess.run(["xprop", "-id", str(find_window(env, TITLE)), "WM_ICON_NAME"], env=env,
                                          capture_output=True, text=True).stdout

    ferryout(tool)
    poll(lambda: error_text(tool) == ["Ferryout failed - comment required"])
    assert programs.args("ferryout") is None
    press(tool, "trans_shell.errorDialog.dialog_box.OK")

    press(tool, "trans_ob_preview")
    ferryout(tool)
    until_left(tool, "Ferryout preview completed")
    assert programs.args("ferryout") == ["-w", f"{top}/C", "-p", f"{top}/P", "-n", "."]
    press(tool, "output_close")
    press(tool, "trans_ob_preview")
    comment(tool, "it's done")
    ferryout(tool)
    until_left(tool, "Ferryout completed")
    assert programs.args("ferryout") == ["-w", f"{top}/C", "-p", f"{top}/P", "-c", "it's done", "."]
    assert "-c 'it'\\''s done'" in log(tool)
    assert footers(tool)[1] == "1 of 1 changes processed"
    shot(env, find_window(env, TITLE), top.parent / "ferryout.png")
    tool.exit()


OUTCOMES = {
    3: "Ferryout blocked, executed ferryin - no files were ferried out",
    4: "Ferryout blocked, executed ferryin and created conflict(s) - no files were ferried out",
    9: "Ferryout exited: 9 - unknown exit code",
}


@pytest.mark.parametrize("status", OUTCOMES)
def test_outcomes(gui, programs, top, status):
    env = programs.env
    programs.body("ferryout", f"exit {status}\n")
    mkws(env, top, "P")
    mkws(env, top, "C", parent="P")
    args_file(top / "C", ".")
    tool = Tool(gui, env, [f"{top}/C"], cwd=top)
    open_ferryout(tool, f"{top}/C")
    comment(tool, "c")
    ferryout(tool)
    until_left(tool, OUTCOMES[status])
    tool.exit()


def blocked(env, top):
    """C made from P; then a.c changes in P and b.c in C: a ferryout from C is blocked."""
    made_by_ferryin(env, top, "a.c", "b.c")
    delta(top / "P", "a.c", "parent\n", comment="parent change")
    delta(top / "C", "b.c", "child\n", comment="child change")


# "quiet": the follow-up is as quiet as the ferryout, and its form shows it.
@pytest.mark.parametrize("how", ["toggle", "rc_file", "quiet"])
def test_blocked_with_auto_ferryin(gui, programs, top, how):
    env = programs.env
    blocked(env, top)
    if how == "rc_file":
        (pathlib.Path(env["HOME"]) / ".keystowtoolrc").write_text("keystowtool.auto_ferryin_update: True\n")
    tool = Tool(gui, env, [f"{top}/P", f"{top}/C"], cwd=top)
    xdotool(env, "windowsize", tool.window, 1000, 800)
    open_ferryout(tool, f"{top}/C")
    if how != "rc_file":
        press(tool, "trans_ob_auto")
    if how == "quiet":
        press(tool, "trans_ob_quiet")
        poll(lambda: widget(tool._refresh(), "trans_ob_quiet")["state"])
    comment(tool, "mine")
    ferryout(tool)
    until_left(tool, "Ferryin completed")
    tool._refresh()
    assert widget(tool, "trans_option1")["shown"] == "Ferryin Update"
    assert widget(tool, "trans_ibc_form")["viewable"] and not widget(tool, "trans_ob_form")["viewable"]
    assert (widget(tool, "trans_ibc_parent")["value"], widget(tool, "trans_ibc_child")["value"]) == (
        f"{top}/P", f"{top}/C")
    assert widget(tool, "trans_ibc_list")["items"] == ["a.c"]
    quiet = ["-q"] if how == "quiet" else []
    assert programs.args("ferryin") == ["-w", f"{top}/C", "-p", f"{top}/P", *quiet, "a.c"]
    assert bool(widget(tool, "trans_ibc_quiet")["state"]) == (how == "quiet")
    assert "Ferryout blocked" not in widget(tool, "output_status")["label"]
    assert "The ferryin that needs to be done is:" in log(tool)
    shot(env, find_window(env, TITLE), top.parent / "followup.png")
    tool.exit()


def test_blocked_asks_and_a_blocked_preview_runs_nothing(gui, programs, top):
    env = programs.env
    blocked(env, top)
    tool = Tool(gui, env, [f"{top}/P", f"{top}/C"], cwd=top)
    open_ferryout(tool, f"{top}/C")
    comment(tool, "mine")
    ferryout(tool)
    poll(lambda: showing(tool, "ferryinPrompt.dialog_box"))
    message = [w["label"] for p, w in tool.widgets.items() if "ferryinPrompt" in p and p.endswith("Message")]
    assert message == ["Your ferryout was blocked and a ferryin will be required.  Do you want to do the ferryin "
                       "now?"]
    assert [widget(tool, f"ferryinPrompt.dialog_box.{b}")["label"] for b in ("OK", "Cancel")] == [
        "Ferryin now", "Cancel"]
    press(tool, "ferryinPrompt.dialog_box.Cancel")
    until_left(tool, "Ferryout blocked, ferryin not executed  - no files ferried out")
    assert programs.args("ferryin") is None

    press(tool, "output_close")
    press(tool, "trans_ob_preview")
    ferryout(tool)
    until_left(tool, "Ferryout preview would block, would not execute ferryin")
    assert programs.args("ferryin") is None
    tool.exit()


MARKER = 'echo "The ferryin that needs to be done is:" >&2\n'
# The line after the marker, the exit status, what reaches ferryin (None: nothing runs).
FOLLOWUPS = {
    # Workspace names with blanks are refused by the suite, so a stand-in names this one.
    "blank": ("\t{ferryin} -w {top}/C -p {top}/P a\\ b.c d/e.c", 2, ["a b.c", "d/e.c"]),
    "command": ("\t{ferryin} -w {top}/C -p {top}/P a.c; touch {top}/pwned", 2, None),
    "workspace": ("\t{ferryin} -w {top}/P -p {top}/C a.c", 2, None),
    "option": ("\t{ferryin} -w {top}/C -p {top}/P -C a.c", 2, None),
    "program": ("\t/bin/touch -w {top}/C -p {top}/P a.c", 2, None),
    "outside": ("\t{ferryin} -w {top}/C -p {top}/P ../x.c", 2, None),
    # A run that succeeds with the marker in its output, as a file-list program may write it.
    "succeeded": ("\t{ferryin} -w {top}/C -p {top}/P a.c", 0, None),
}


@pytest.mark.parametrize("case", FOLLOWUPS)
def test_the_followup_line(gui, programs, top, case):
    env = programs.env
    mkws(env, top, "P")
    mkws(env, top, "C", parent="P")
    args_file(top / "C", ".")
    line, status, files = FOLLOWUPS[case]
    line = line.format(ferryin=programs.path("ferryin"), top=top)
    programs.body("ferryout", MARKER + f"printf '%s\\n' '{line}' >&2\nexit {status}\n")
    programs.body("ferryin", "exit 0\n")
    (pathlib.Path(env["HOME"]) / ".keystowtoolrc").write_text("keystowtool.auto_ferryin_update: True\n")
    tool = Tool(gui, env, [f"{top}/C"], cwd=top)
    open_ferryout(tool, f"{top}/C")
    comment(tool, "c")
    ferryout(tool)
    if files:
        until_left(tool, "Ferryin completed")
        assert programs.args("ferryin") == ["-w", f"{top}/C", "-p", f"{top}/P", *files]
        assert widget(tool, "trans_ibc_list")["items"] == files
        tool.exit()
        return
    if status == 0:
        until_left(tool, "Ferryout completed")
    else:
        poll(lambda: error_text(tool))
        assert error_text(tool)[0].startswith("Your ferryout was blocked and a ferryin will be required.  However")
        assert error_text(tool)[0].endswith('(select "Show Output...")')
        until_left(tool, "Ferryout blocked, ferryin not executed  - no files ferried out")
    assert programs.args("ferryin") is None
    assert not (top / "pwned").exists()
    assert widget(tool, "trans_ob_form")["viewable"]
    tool.exit()


def open_undo(tool, *selected):
    if selected:
        select(tool, *selected)
    menu(tool, "main_trans_cas", "main_undo_btn")
    poll(lambda: showing(tool, "trans_undo_form"))


def test_undo_of_a_ferryin_that_made_conflicts(gui, programs, top, family):
    env = programs.env
    # The undo's output is all there a second before it ends, so its counts can be seen.
    programs.body("ws_rewind", f'{WS_REWIND} "$@"; rc=$?; sleep 1; exit $rc\n')
    f = family.create()
    f.shared("dir/a.c", "dir/b.c")
    f.tables()
    f.change(f.P, "dir/a.c", "parent\n")
    f.change(f.C, "dir/a.c", "child\n")
    f.change(f.P, "dir/b.c", "parent b\n")
    assert f.run([FERRYIN, "-w", "C", "dir"], cwd=f.top).returncode == 4
    tool = Tool(gui, env, [str(f.P), str(f.C)], cwd=top)
    assert Canvas(tool).icon(str(f.C))["image"] == "ws_conf.xpm"
    select(tool, str(f.P), str(f.C))
    menu(tool, "main_trans_cas", "main_undo_btn")
    poll(lambda: tool._refresh().footer() == "Select no more than 1 workspace for an Undo")
    press(tool, "trans_undo_close")
    poll(lambda: not widget(tool._refresh(), "trans_form")["viewable"])
    open_undo(tool, str(f.C))
    assert widget(tool, "trans_undo_dir")["value"] == str(f.C)
    assert footers(tool)[0] == "To undo all changes from last transaction - Select Undo"
    press(tool, "trans_undo_undo")
    # Before the outcome the output window's footer counts the files.
    counted = poll(lambda: re.fullmatch(r"(\d+) removes, (\d+) restores",
                                        widget(tool._refresh(), "output_status")["label"]))
    until_left(tool, "Undo completed")
    assert programs.args("ws_rewind") == ["-w", str(f.C)]
    text = log(tool)
    # Lines of metadata files are not counted.
    removes, restores = (len(re.findall(rf"^{state}: (?!Keystow_wsdata/)", text, re.M)) for state in ("remove", "restore"))
    changes = sum(int(n) for n in re.findall(r"^Undoing \w+ changes: (\d+)$", text, re.M))
    assert restores and changes
    assert counted.groups() == (str(removes), str(restores))
    assert footers(tool)[1] == f"{removes + restores} of {changes} changes processed"
    assert widget(tool, "output_status")["label"] == "Undo completed"
    poll(lambda: Canvas(tool).icon(str(f.C))["image"] == "ws_plain.xpm")
    tool.exit()


def test_undo_field_checks(gui, programs, top):
    env = programs.env
    (top / "plain").mkdir()
    mkws(env, top, "W")
    tool = Tool(gui, env, [f"{top}/W"], cwd=top)
    open_undo(tool)
    type_into(tool, "trans_undo_dir", "")
    press(tool, "trans_undo_undo")
    until_left(tool, "Enter a Workspace Directory")
    assert footers(tool)[1].strip() == ""
    type_into(tool, "trans_undo_dir", f"{top}/plain")
    press(tool, "trans_undo_undo")
    until_left(tool, f"Undo failed - non-existent workspace: {top}/plain")
    assert programs.args("ws_rewind") is None
    assert error_text(tool) == []
    tool.exit()


def test_a_followup_that_makes_conflicts_offers_the_resolve_pane(gui, programs, top):
    env = programs.env
    blocked(env, top)
    delta(top / "C", "a.c", "child a\n", comment="child a")
    (pathlib.Path(env["HOME"]) / ".keystowtoolrc").write_text("keystowtool.auto_ferryin_update: True\n")
    tool = Tool(gui, env, [f"{top}/P", f"{top}/C"], cwd=top)
    open_ferryout(tool, f"{top}/C")
    comment(tool, "mine")
    ferryout(tool)
    poll(lambda: showing(tool, "resolvePrompt.dialog_box"))
    press(tool, "resolvePrompt.dialog_box.OK")
    until_left(tool, "Ferryin completed, conflict(s) were created")
    assert widget(tool, "trans_resolve_form")["viewable"]
    assert widget(tool, "trans_resolve_dir")["value"] == f"{top}/C"
    assert widget(tool, "trans_resolve_list")["items"] == ["a.c"]
    assert widget(tool, "trans_option1")["shown"] == "Resolve"
    assert Canvas(tool).icon(f"{top}/C")["image"] == "ws_conf.xpm"
    tool.exit()


def test_a_resolve_pane_opened_during_a_run_leaves_the_form_usable(gui, programs, top, family):
    env = programs.env
    programs.body("ferryout", "sleep 2\n")
    f = family.create()
    f.shared("dir/a.c")
    f.tables()
    f.change(f.P, "dir/a.c", "parent\n")
    f.change(f.C, "dir/a.c", "child\n")
    assert f.run([FERRYIN, "-w", "C", "dir"], cwd=f.top).returncode == 4
    tool = Tool(gui, env, [str(f.P), str(f.C)], cwd=top)
    open_ferryout(tool, str(f.C))
    xdotool(env, "windowmove", find_window(env, TITLE), 700, 0)
    poll(lambda: widget(tool._refresh(), "trans_ob_form")["x"] >= 700)
    comment(tool, "c")
    ferryout(tool)
    poll(lambda: widget(tool._refresh(), "trans_ob_ob_btn")["label"] == "Stop")
    assert not widget(tool, "widget3")["sensitive"]
    double_click(tool, str(f.C))
    poll(lambda: showing(tool, "trans_resolve_form"))
    poll(lambda: widget(tool._refresh(), "trans_ob_ob_btn")["label"] == "Ferryout")
    assert widget(tool, "trans_option1")["sensitive"]
    assert all(widget(tool, w)["sensitive"] for w in ("widget3", "widget4", "trans_rc11", "trans_option4"))
    tool.exit()


def test_the_followup_roots_the_choosers_at_the_parent(gui, programs, top):
    """A chooser opened on the ferryout pane (at the child) is at the parent after the follow-up."""
    from test_keystowtool_trans import open_chooser, press_shown
    env = programs.env
    blocked(env, top)
    tool = Tool(gui, env, [f"{top}/P", f"{top}/C"], cwd=top)
    xdotool(env, "windowsize", tool.window, 1000, 800)
    open_ferryout(tool, f"{top}/C")
    open_chooser(tool, "trans_ob_add_btn")
    press_shown(tool, "fcCancelBtn")
    poll(lambda: not any(p.endswith("dirNameText") and w["viewable"] for p, w in tool._refresh().widgets.items()))
    press(tool, "trans_ob_auto")
    comment(tool, "mine")
    ferryout(tool)
    until_left(tool, "Ferryin completed")
    press(tool._refresh(), "output_close")  # it covers the pane
    poll(lambda: not widget(tool._refresh(), "output_dialog")["viewable"])
    open_chooser(tool, "trans_ibc_add_btn")
    assert not showing(tool, "resyncPrompt.dialog_box")
    shot(env, "root", top.parent / "chooser.png")
    tool.exit()

"""revlens's file commands under Xvfb: menu sensitivity, check out, check in, uncheckout, edit,
latest diffs and the Command Output window, on SCCS files made at test time.

The fixture directory d (inside a workspace) holds SCCS/s.a.c without a.c and b.c checked out."""
import os
import pathlib
import subprocess

import pytest

from conftest import STAGE, sccs
from xharness import SEPARATE_CLICKS, click_apart, find_window, gui_dump, poll, shot, xdotool
from test_revlens import ALL, canvas, footer_text, menu_choose

REVLENS = STAGE / "bin" / "revlens"
INFO = "Versioning: Information Dialog"
QUESTION = "Versioning: Question Dialog"


def make_d(parent, env, names=("a.c", "b.c"), checked_out=("b.c",)):
    d = parent / "d"
    (d / "SCCS").mkdir(parents=True)
    for name in names:
        (d / name).write_text(f"{name}\n")
        sccs("admin", f"-i{name}", f"SCCS/s.{name}", cwd=d, env=env)
        (d / name).unlink()
    for name in checked_out:
        sccs("get", "-e", f"SCCS/s.{name}", cwd=d, env=env)
    return d


@pytest.fixture
def ws_dir(tmp_path, env):
    subprocess.run([STAGE / "bin" / "workspace", "create", "ws"], env=env, cwd=tmp_path, check=True,
                   capture_output=True)
    return make_d(tmp_path / "ws", env)


def started(gui, xenv, d, count, env_extra=None):
    proc = gui.start([REVLENS, d], env_extra=env_extra)
    find_window(xenv, ALL)
    poll(lambda: len(canvas(gui_dump(proc))[1]) == count or None)
    return proc


def select(xenv, proc, names):
    """Clicks the first name and shift-clicks the others ([] clicks the empty canvas)."""
    area, icons = canvas(gui_dump(proc))
    xdotool(xenv, "mousemove", area["x"] + 450, area["y"] + 300, "click", 1)
    for i, name in enumerate(names):
        icon = icons[name]
        x, y = area["x"] + icon["x"] + icon["width"] // 2, area["y"] + icon["y"] + icon["height"] // 2
        if i:
            xdotool(xenv, "mousemove", x, y, "keydown", "shift", "click", 1, "keyup", "shift")
        else:
            xdotool(xenv, "mousemove", x, y, "click", 1)
    poll(lambda: canvas(gui_dump(proc))[0]["selectedCount"] == len(names) or None)


def sensitivity(proc, menu):
    return {w["label"]: w["sensitive"] for p, w in gui_dump(proc).items()
            if f".{menu}." in p and w.get("class") == "XmPushButton"}


def footer_becomes(proc, text):
    seen = []

    def check():
        seen.append(footer_text(gui_dump(proc)))
        return seen[-1] == text or None
    try:
        poll(check)
    except AssertionError:
        raise AssertionError(f"footer {seen[-1]!r}, not {text!r}")


def output_text(proc):
    return next(w["value"] for p, w in gui_dump(proc).items() if p.endswith("output_text_wdgt"))


def press(xenv, proc, name, suffix=""):
    b = poll(lambda: next((w for p, w in gui_dump(proc).items()
                           if p.endswith(name) and w.get("viewable") and suffix in p), None))
    xdotool(xenv, "mousemove", b["x"] + b["width"] // 2, b["y"] + b["height"] // 2, "click", 1)


def answer(xenv, proc, label):
    """Presses the button LABEL of the question dialog."""
    find_window(xenv, QUESTION)
    b = poll(lambda: next((w for p, w in gui_dump(proc).items() if ".question_dlg." in p
                           and w.get("label") == label and w.get("viewable")), None))
    xdotool(xenv, "mousemove", b["x"] + b["width"] // 2, b["y"] + b["height"] // 2, "click", 1)


COMMANDS = ("Check Out", "Check Out and Edit", "Check In...", "Uncheckout")


@pytest.mark.parametrize("names, sensitive", [
    (["a.c", "b.c"], {"Check Out": False, "Check Out and Edit": False, "Check In...": False,
                      "Uncheckout": False}),
    (["a.c"], {"Check Out": True, "Check Out and Edit": True, "Check In...": False, "Uncheckout": False}),
    (["b.c"], {"Check Out": False, "Check Out and Edit": False, "Check In...": True, "Uncheckout": True}),
    (["b.c", "sub"], {"Check Out": False, "Check Out and Edit": False, "Check In...": False,
                      "Uncheckout": False}),
])
def test_menus_follow_selection(gui, xenv, ws_dir, names, sensitive):
    (ws_dir / "sub").mkdir()
    proc = started(gui, xenv, ws_dir, 4)
    assert not any(sensitivity(proc, "version_pd")[c] for c in COMMANDS)
    select(xenv, proc, names)
    for menu in ("version_pd", "popup_menu"):
        got = sensitivity(proc, menu)
        assert {c: got[c] for c in COMMANDS} == sensitive, menu
    assert sensitivity(proc, "file_pm")["File History"] == (len(names) == 1)
    assert sensitivity(proc, "file_pm")["Edit"]
    workspace = next(w for p, w in gui_dump(proc).items() if p.endswith(".workspace_cas"))
    assert workspace["sensitive"]
    select(xenv, proc, [])
    footer_becomes(proc, "Select a file to activate commands")
    assert not any(sensitivity(proc, "version_pd")[c] for c in COMMANDS)


def test_list_methods_and_outside_workspace(gui, xenv, tmp_path, env):
    d = make_d(tmp_path, env)
    proc = started(gui, xenv, d, 3)
    workspace = next(w for p, w in gui_dump(proc).items() if p.endswith(".workspace_cas"))
    assert not workspace["sensitive"]
    select(xenv, proc, ["a.c"])
    before = sensitivity(proc, "version_pd")
    menu_choose(xenv, proc, "view_cas", "List Checked In")
    find_window(xenv, "Forgebay Versioning: List only checked in Files")
    assert sensitivity(proc, "version_pd") == before
    menu_choose(xenv, proc, "view_cas", "List All")
    find_window(xenv, ALL)
    poll(lambda: not any(sensitivity(proc, "version_pd")[c] for c in COMMANDS) or None)


def test_check_out_then_in(gui, xenv, tmp_path, env):
    d = make_d(tmp_path, env, checked_out=())
    proc = started(gui, xenv, d, 3)
    select(xenv, proc, ["a.c", "b.c"])
    # b.c is checked out behind the menus' back: the command passes over it.
    sccs("get", "-e", "SCCS/s.b.c", cwd=d, env=env)
    menu_choose(xenv, proc, "version_cas", "Check Out")
    footer_becomes(proc, "2 of 2 checked out")
    assert (d / "SCCS" / "p.a.c").exists() and (d / "a.c").read_text() == "a.c\n"
    menu_choose(xenv, proc, "view_cas", "Command Output")
    find_window(xenv, "Versioning: Command Output")
    text = output_text(proc)
    assert text == f"get -e {d}/SCCS/s.a.c\n1.1\nnew delta 1.2\n1 lines\n\n", text

    press(xenv, proc, "out_close_btn")
    (d / "a.c").write_text("a.c\nmore\n")
    select(xenv, proc, ["a.c"])
    menu_choose(xenv, proc, "version_cas", "Check In...")
    find_window(xenv, "Versioning: Check In Dialog")
    press(xenv, proc, "chk_in_text")
    xdotool(xenv, "type", "it's a b")
    press(xenv, proc, "chk_dlg_apply_btn")
    footer_becomes(proc, "1 of 1 checked in")
    prs = sccs("prs", "-d:I: :C:", "-r1.2", "SCCS/s.a.c", cwd=d, env=env).stdout
    assert prs == "1.2 it's a b\n\n"
    assert sccs("val", "SCCS/s.a.c", cwd=d, env=env, check=False).returncode == 0

    # Apply left the dialog open; a.c is checked in now, so a second Apply is refused and reported.
    before = output_text(proc)
    press(xenv, proc, "chk_dlg_apply_btn")
    find_window(xenv, INFO)
    assert output_text(proc)[len(before):].startswith(f"File '{d}/a.c' already checked in\n\n")


def test_uncheckout_questions(gui, xenv, tmp_path, env):
    d = make_d(tmp_path, env, names=("a.c", "b.c", "c.c"), checked_out=("a.c", "b.c", "c.c"))
    for n in ("a.c", "b.c", "c.c"):
        (d / n).write_text("changed\n")
    proc = started(gui, xenv, d, 4)
    select(xenv, proc, ["a.c", "b.c", "c.c"])
    menu_choose(xenv, proc, "version_cas", "Uncheckout")
    answer(xenv, proc, "Yes")
    answer(xenv, proc, "No")
    answer(xenv, proc, "Yes")
    footer_becomes(proc, "2 of 3 Unlentout")
    assert [(d / "SCCS" / f"p.{n}").exists() for n in ("a.c", "b.c", "c.c")] == [False, True, False]
    assert (d / "a.c").stat().st_mode & 0o222 == 0

    select(xenv, proc, ["b.c"])
    menu_choose(xenv, proc, "version_cas", "Uncheckout")
    answer(xenv, proc, "No")
    footer_becomes(proc, "Unchecking out selected files...")
    assert (d / "SCCS" / "p.b.c").exists()


def test_edit_and_latest_diffs(gui, xenv, tmp_path, env):
    d = make_d(tmp_path, env, names=("a.c", "b c.c"), checked_out=())
    log = tmp_path / "editor.log"
    editor = tmp_path / "editor"
    editor.write_text(f"#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" \"PROJECTDIR=${{PROJECTDIR-unset}}\" >> {log}\n"
                      f"echo >> {log}\n")
    editor.chmod(0o755)
    proc = started(gui, xenv, d, 3, env_extra={"REVLENS_EDITOR_CMD": str(editor), "PROJECTDIR": "/p"})
    select(xenv, proc, ["b c.c"])
    menu_choose(xenv, proc, "file_cas", "Edit")
    footer_becomes(proc, f"Invoking {editor}...")
    poll(lambda: log.exists() and log.read_text() or None)
    assert log.read_text() == f"1|{d}/b c.c|PROJECTDIR=|\n"

    select(xenv, proc, ["a.c"])
    menu_choose(xenv, proc, "file_cas", "Latest Diffs")
    footer_becomes(proc, "No differences, a.c is not checked out")

    select(xenv, proc, [".."])
    menu_choose(xenv, proc, "file_cas", "Edit")
    footer_becomes(proc, "You can not edit a directory")

    # A writable a.c makes the check-out fail; the editor opens all the same.
    (d / "a.c").write_text("mine\n")
    select(xenv, proc, ["a.c"])
    menu_choose(xenv, proc, "version_cas", "Check Out and Edit")
    poll(lambda: log.read_text().count("\n") == 2 or None)
    assert log.read_text().splitlines()[1] == f"1|{d}/a.c|PROJECTDIR=|"
    find_window(xenv, INFO)
    assert not (d / "SCCS" / "p.a.c").exists()


@pytest.mark.parametrize("editor", [None, "/nonexistent/editor -x"])
def test_an_editor_that_cannot_start_is_reported(gui, xenv, tmp_path, env, editor):
    """The default editor (not on this machine) or a missing one: the information dialog says so."""
    d = make_d(tmp_path, env, names=("a.c",), checked_out=())
    proc = started(gui, xenv, d, 2, env_extra={"REVLENS_EDITOR_CMD": editor} if editor else {})
    select(xenv, proc, ["a.c"])
    menu_choose(xenv, proc, "file_cas", "Edit")
    find_window(xenv, INFO)
    assert poll(lambda: any(w.get("label", "").startswith("There was a problem bringing up")
                            and w["viewable"] for w in gui_dump(proc).values()))
    shot(xenv, find_window(xenv, INFO), tmp_path / "editor.png")


def test_demos_runs_the_viewer_unwaited(gui, xenv, tmp_path, env):
    import shutil
    from mgui_layout import children
    stage = tmp_path / "stage"
    shutil.copytree(STAGE, stage, symlinks=True, copy_function=os.link)
    record, go = tmp_path / "record", tmp_path / "go"
    viewer = stage / "bin" / "reelview"
    viewer.write_text(f'#!/bin/sh\nprintf "%s\\n" "$0" "$@" > "{record}"\n'
                      f'while [ ! -e "{go}" ]; do sleep 0.05; done\n')
    viewer.chmod(0o755)
    d = make_d(tmp_path, env)
    proc = gui.start([stage / "bin" / "revlens", d], env_extra={"LC_ALL": "C"})
    find_window(xenv, ALL)
    menu_choose(xenv, proc, "dwHelpBtn", "Demos")
    run_dir = f"{stage}/bin/../forgebay/bin"
    assert poll(lambda: record.exists() and record.read_text().splitlines()) == [
        f"{run_dir}/../../bin/reelview", "-nobanner",
        f"{run_dir}/../lib/locale/C/LC_MESSAGES/crewline.overview.avx"]
    # The window answers while the viewer runs.
    select(xenv, proc, ["a.c"])
    assert len(children(proc.pid)) == 1
    go.touch()
    poll(lambda: not children(proc.pid) or None)
    assert proc.proc.poll() is None


def test_crafted_pfile_and_malformed_sfile(gui, xenv, tmp_path, env):
    d = make_d(tmp_path, env, checked_out=("a.c", "b.c"))
    (d / "SCCS" / "p.a.c").write_text("1.1;touch${IFS}x 1.2 root 26/12/27 01:00:00\n")
    (d / "SCCS" / "s.b.c").write_text("\x01h00000\n\x01s 00001/00000/00000\n\x01d D junk\n")
    proc = started(gui, xenv, d, 3)
    select(xenv, proc, ["a.c"])
    menu_choose(xenv, proc, "file_cas", "Latest Diffs")
    poll(lambda: "Invalid SID" in output_text(proc) or None)
    assert not (d / "x").exists() and not (tmp_path / "x").exists()
    select(xenv, proc, ["b.c"])
    poll(lambda: "bad delta line" in footer_text(gui_dump(proc)) or None)
    assert proc.proc.poll() is None


def test_output_toggles_and_clear(gui, xenv, tmp_path, env):
    d = make_d(tmp_path, env, checked_out=())
    proc = started(gui, xenv, d, 3)
    menu_choose(xenv, proc, "view_cas", "Command Output")
    find_window(xenv, "Versioning: Command Output")
    press(xenv, proc, "res_tgl")
    select(xenv, proc, ["a.c"])
    menu_choose(xenv, proc, "version_cas", "Check Out")
    footer_becomes(proc, "1 of 1 checked out")
    press(xenv, proc, "res_tgl")
    line = f"get -e {d}/SCCS/s.a.c\n\n"
    assert output_text(proc) == line
    # Clear removes what stands before the insertion point.
    text = poll(lambda: next((w for p, w in gui_dump(proc).items() if p.endswith("output_text_wdgt")), None))
    xdotool(xenv, "mousemove", text["x"] + 5, text["y"] + 5, "click", 1, "key", "ctrl+Home", "Right", "Right", "Right")
    press(xenv, proc, "clear_btn")
    assert output_text(proc) == line[3:]


def test_output_inserts_at_the_cursor_in_characters(gui, xenv, tmp_path, env):
    """In a UTF-8 locale a report with a two-byte character moves the insertion point by its
    characters, so the next report lands right after it."""
    d = make_d(tmp_path, env, names=("a.c", "b.c", "\u00e9.c"), checked_out=())
    proc = started(gui, xenv, d, 4, env_extra={"LC_ALL": "C.UTF-8"})
    menu_choose(xenv, proc, "view_cas", "Command Output")
    find_window(xenv, "Versioning: Command Output")
    lines = {}
    for name in ("a.c", "\u00e9.c", "b.c"):
        select(xenv, proc, [name])
        menu_choose(xenv, proc, "version_cas", "Check Out")
        lines[name] = f"get -e {d}/SCCS/s.{name}\n"
        poll(lambda: lines[name] in output_text(proc) or None)
        if name == "a.c":
            text = next(w for p, w in gui_dump(proc).items() if p.endswith("output_text_wdgt"))
            xdotool(xenv, "mousemove", text["x"] + 5, text["y"] + 5, "click", 1, "key", "ctrl+Home")
            poll(lambda: next(w for p, w in gui_dump(proc).items() if p.endswith("output_text_wdgt"))["insert"] == 0
                 or None)
    out = output_text(proc)
    assert out.startswith(lines["\u00e9.c"])
    assert out.index(lines["\u00e9.c"]) < out.index(lines["b.c"]) < out.index(lines["a.c"]), out


# --- Double click, Check In from the base window, editors that fail ---

def icon_centre(proc, name):
    area, icons = canvas(gui_dump(proc))
    icon = icons[name]
    return area["x"] + icon["x"] + icon["width"] // 2, area["y"] + icon["y"] + icon["height"] // 2


def history_dialog_title(proc):
    return next((w.get("dialogTitle") for p, w in gui_dump(proc).items()
                 if p.endswith(".history_dlg") and w.get("viewable")), None)


@pytest.mark.parametrize("mode", ["Show File History", "Toggle SCCS State"])
def test_double_click_by_mode_and_state(gui, xenv, tmp_path, env, mode):
    (pathlib.Path(env["HOME"]) / ".revlensrc").write_text(f"revlens.dbl_click: {mode}\n")
    d = make_d(tmp_path, env)  # a.c checked in (no clear file), b.c checked out
    (d / "b.c").write_text("b.c\nmore\n")
    proc = gui.start([REVLENS, *SEPARATE_CLICKS, d])
    find_window(xenv, ALL)
    poll(lambda: len(canvas(gui_dump(proc))[1]) == 3 or None)

    click_apart(xenv, *icon_centre(proc, "a.c"), times=2)
    if mode == "Show File History":
        poll(lambda: history_dialog_title(proc) == "Versioning: File History - a.c" or None)
        assert not (d / "SCCS" / "p.a.c").exists()
        press(xenv, proc, "hist_close_btn")  # it lies over the base window
        poll(lambda: history_dialog_title(proc) is None or None)
    else:
        footer_becomes(proc, "1 of 1 checked out")
        assert (d / "SCCS" / "p.a.c").exists()
        assert history_dialog_title(proc) is None

    click_apart(xenv, *icon_centre(proc, "b.c"), times=2)
    if mode == "Show File History":
        poll(lambda: history_dialog_title(proc) == "Versioning: File History - b.c" or None)
        return
    # A checked-out file opens the Check In dialog for the comment.
    find_window(xenv, "Versioning: Check In Dialog")
    footer_becomes(proc, "Enter your comments in a popup...")
    press(xenv, proc, "chk_in_text")
    xdotool(xenv, "type", "by a double click")
    press(xenv, proc, "chk_dlg_in_btn")
    footer_becomes(proc, "1 of 1 checked in")
    assert not (d / "SCCS" / "p.b.c").exists()
    assert sccs("prs", "-d:C:", "-r1.2", "SCCS/s.b.c", cwd=d, env=env).stdout == "by a double click\n\n"


@pytest.mark.parametrize("mode", ["Show File History", "Toggle SCCS State"])
def test_double_click_in_check_in_new_checks_in_both_modes(gui, xenv, tmp_path, env, mode):
    (pathlib.Path(env["HOME"]) / ".revlensrc").write_text(f"revlens.dbl_click: {mode}\n")
    d = make_d(tmp_path, env, names=("a.c",), checked_out=())
    (d / "new.c").write_text("new\n")
    proc = gui.start([REVLENS, *SEPARATE_CLICKS, d])
    find_window(xenv, ALL)
    menu_choose(xenv, proc, "version_cas", "Check In New...")
    find_window(xenv, "Versioning: Check In New Files")

    def new_icon():
        dump = gui_dump(proc)
        area = next(w for p, w in dump.items() if p.endswith("chk_canvas#canvas"))
        return next(((area["x"] + w["x"] + w["width"] // 2, area["y"] + w["y"] + w["height"] // 2)
                     for w in dump.values() if w["path"].startswith(area["canvas"] + "#")
                     and w.get("label") == "new.c"), None)
    click_apart(xenv, *poll(new_icon), times=2)
    footer_becomes(proc, "1 of 1 checked in")
    assert sccs("val", "SCCS/s.new.c", cwd=d, env=env, check=False).returncode == 0


def test_check_in_from_the_base_window_needs_a_selection(gui, xenv, tmp_path, env):
    """The Check In dialog's Apply with nothing selected in the base window: its own error dialog."""
    d = make_d(tmp_path, env)
    proc = started(gui, xenv, d, 3)
    select(xenv, proc, ["b.c"])
    menu_choose(xenv, proc, "version_cas", "Check In...")
    find_window(xenv, "Versioning: Check In Dialog")
    select(xenv, proc, [])
    press(xenv, proc, "chk_dlg_apply_btn")
    find_window(xenv, "Versioning: Error Dialog")
    assert poll(lambda: any(w.get("label") == "You must select file(s) from the Revlens Window" and w["viewable"]
                            for w in gui_dump(proc).values()))
    assert (d / "SCCS" / "p.b.c").exists()


def test_an_editor_that_exits_with_a_failure_is_reported(gui, xenv, tmp_path, env):
    d = make_d(tmp_path, env, names=("a.c",), checked_out=())
    editor = tmp_path / "myedit"
    editor.write_text("#!/bin/sh\nexit 1\n")
    editor.chmod(0o755)
    proc = started(gui, xenv, d, 2, env_extra={"REVLENS_EDITOR_CMD": str(editor)})
    select(xenv, proc, ["a.c"])
    menu_choose(xenv, proc, "file_cas", "Edit")
    find_window(xenv, INFO)
    assert poll(lambda: any(w.get("label", "").startswith("There was a problem bringing up")
                            and w["viewable"] for w in gui_dump(proc).values()))
    assert not footer_text(gui_dump(proc)).startswith("Invoking")
    shot(xenv, find_window(xenv, INFO), tmp_path / "editor_failed.png")

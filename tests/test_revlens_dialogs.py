"""revlens's Check In New, Delete, Move and Find dialogs under Xvfb, on SCCS files and
workspaces made at test time; fakes of `workspace` (first on PATH, KEYSTOW_PATH_ONLY) where a
test needs chosen output or a failure."""
import os
import pathlib
import subprocess

import pytest

from conftest import STAGE, sccs
from mgui_layout import children
from xharness import find_window, gui_dump, poll, shot, xdotool
from test_revlens import canvas, icons_of, menu_choose
from test_revlens_ops import footer_becomes, make_d, output_text, press, select, started

CHECKIN_NEW = "Versioning: Check In New Files"
FIND = "Forgebay Versioning: Find"
ERROR = "Versioning: Error Dialog"
INFO = "Versioning: Information Dialog"


def workspace(tmp_path, env, name="ws"):
    subprocess.run([STAGE / "bin" / "workspace", "create", name], env=env, cwd=tmp_path, check=True,
                   capture_output=True)
    return tmp_path / name


def widget(proc, suffix, viewable=True):
    return poll(lambda: next((w for p, w in gui_dump(proc).items()
                              if p.endswith(suffix) and (w.get("viewable") or not viewable)), None))


def type_into(xenv, proc, suffix, text, enter=False):
    field = widget(proc, suffix)
    xdotool(xenv, "mousemove", field["x"] + 10, field["y"] + field["height"] // 2, "click", 1)
    xdotool(xenv, "key", "ctrl+a", "End", "shift+Home", "BackSpace")
    if text:
        xdotool(xenv, "type", text)
    if enter:
        xdotool(xenv, "key", "Return")


def new_list(proc):
    """The Check In New list's icons: {label: record} and the drawing area."""
    dump = gui_dump(proc)
    area = next(w for p, w in dump.items() if p.endswith("chk_canvas"))
    canvas = next(w for p, w in dump.items() if p.endswith("chk_canvas#canvas"))
    icons = {w["label"]: w for w in dump.values() if w["path"].startswith(canvas["canvas"] + "#")
             and w.get("class") == "GwDrawIcon"}
    return area, icons


def new_names_become(proc, names):
    poll(lambda: sorted(new_list(proc)[1]) == sorted(names) or None)


def fake_workspace(tmp_path, body):
    """A `workspace` program of the test, first on PATH: BODY is its shell script."""
    bin_dir = tmp_path / "fakebin"
    bin_dir.mkdir(exist_ok=True)
    f = bin_dir / "workspace"
    f.write_text("#!/bin/sh\n" + body)
    f.chmod(0o755)
    return {"PATH": f"{bin_dir}:{os.environ['PATH']}", "KEYSTOW_PATH_ONLY": "1"}


def press_label(xenv, proc, label, inside=".error_dlg."):
    b = poll(lambda: next((w for p, w in gui_dump(proc).items() if inside in p and w.get("label") == label
                           and w.get("viewable") and w["class"].startswith("XmPushButton")), None))
    xdotool(xenv, "mousemove", b["x"] + b["width"] // 2, b["y"] + b["height"] // 2, "click", 1)


# --- Check In New ---

@pytest.fixture
def new_dir(tmp_path, env):
    d = make_d(workspace(tmp_path, env), env, names=("old.c",), checked_out=())
    for name in ("x.c", "y.c", "z.h"):
        (d / name).write_text(f"{name}\n")
    os.symlink("x.c", d / "l.c")
    (d / "sub").mkdir()
    return d


def test_check_in_new_lists_filters_and_checks_in(gui, xenv, tmp_path, env, new_dir):
    d = new_dir
    proc = started(gui, xenv, d, 3)
    menu_choose(xenv, proc, "version_cas", "Check In New...")
    win = find_window(xenv, CHECKIN_NEW)
    new_names_become(proc, ["x.c", "y.c", "z.h"])
    assert widget(proc, "dir_text_fld")["value"] == str(d)
    assert widget(proc, "by_pattern_text")["value"] == "*"
    assert not widget(proc, "chk_in_btn")["sensitive"] and not widget(proc, "chknew_apply_btn")["sensitive"]
    type_into(xenv, proc, "by_pattern_text", "*.c", enter=True)
    new_names_become(proc, ["x.c", "y.c"])
    shot(xenv, win, tmp_path / "checkin_new.png")

    area, icons = new_list(proc)
    for i, name in enumerate(["x.c", "y.c"]):
        icon = icons[name]
        x, y = area["x"] + icon["x"] + icon["width"] // 2, area["y"] + icon["y"] + icon["height"] // 2
        xdotool(xenv, "mousemove", x, y, *(["keydown", "shift"] if i else []), "click", 1,
                *(["keyup", "shift"] if i else []))
    poll(lambda: widget(proc, "chknew_apply_btn")["sensitive"] or None)
    assert widget(proc, "chk_in_btn")["sensitive"]
    type_into(xenv, proc, "chk_text", "it's new")
    press(xenv, proc, "chknew_apply_btn")
    footer_becomes(proc, "2 of 2 checked in")
    for name in ("x.c", "y.c"):
        assert sccs("val", f"SCCS/s.{name}", cwd=d, env=env, check=False).returncode == 0
        assert sccs("prs", "-d:C:", f"SCCS/s.{name}", cwd=d, env=env).stdout == "it's new\n\n"
    type_into(xenv, proc, "by_pattern_text", "*", enter=True)
    new_names_become(proc, [",x.c", ",y.c", "z.h"])
    assert find_window(xenv, CHECKIN_NEW) == win  # still open
    menu_choose(xenv, proc, "file_cas", "Exit")
    assert proc.finish()[0] == 0


def test_check_in_new_comment_wraps_at_the_right_edge(gui, xenv, tmp_path, env, new_dir):
    proc = started(gui, xenv, new_dir, 3)
    menu_choose(xenv, proc, "version_cas", "Check In New...")
    win = find_window(xenv, CHECKIN_NEW)
    type_into(xenv, proc, "chk_text", "a first comment line long enough to reach past the right edge of the box")
    poll(lambda: widget(proc, "chk_text")["value"].endswith("of the box"))
    assert not any(p.endswith("chk_textSW.HorScrollBar") and w["viewable"] for p, w in gui_dump(proc).items())
    shot(xenv, win, tmp_path / "comment.png")


def test_check_in_new_errors(gui, xenv, tmp_path, env, new_dir):
    proc = started(gui, xenv, new_dir, 3)
    menu_choose(xenv, proc, "version_cas", "Check In New...")
    find_window(xenv, CHECKIN_NEW)
    type_into(xenv, proc, "dir_text_fld", str(tmp_path / "nothing"), enter=True)
    find_window(xenv, ERROR)
    assert any(w.get("label") == "You must specify an existing directory..." and w["viewable"]
               for w in gui_dump(proc).values())
    press_label(xenv, proc, "OK")

    bare = tmp_path / "bare"  # no SCCS directory: the create fails
    bare.mkdir()
    (bare / "n.c").write_text("n\n")
    type_into(xenv, proc, "dir_text_fld", str(bare), enter=True)
    new_names_become(proc, ["n.c"])
    area, icons = new_list(proc)
    xdotool(xenv, "mousemove", area["x"] + icons["n.c"]["x"] + 5, area["y"] + icons["n.c"]["y"] + 5, "click", 1)
    poll(lambda: widget(proc, "chknew_apply_btn")["sensitive"] or None)
    press(xenv, proc, "chknew_apply_btn")
    find_window(xenv, INFO)
    # The dump joins a label's lines.
    assert any(w.get("label") == "There was an error checkingin one or more files. To seethe command output, "
               "select View->Command Output." for w in gui_dump(proc).values())
    assert "Can't create lock file" in output_text(proc)
    assert not (bare / "SCCS").exists()


# --- Delete and Move ---

def test_delete_runs_filerm_with_each_path_one_argument(gui, xenv, tmp_path, env):
    ws = workspace(tmp_path, env)
    d = make_d(ws, env, names=("a.c", "b c.c", "k.c"), checked_out=())
    proc = started(gui, xenv, d, 4)
    select(xenv, proc, ["a.c", "b c.c"])
    menu_choose(xenv, proc, "workspace_cas", "Delete Files...")
    find_window(xenv, "Versioning: Delete Confirmation")
    assert widget(proc, "sccs_del_scl_textwdgt")["value"] == f"{d}/a.c\n{d}/b c.c\n"
    press(xenv, proc, "sccs_del_ok_btn")
    poll(lambda: not (d / "SCCS" / "s.a.c").exists() or None)
    poll(lambda: not widget(proc, "sccs_del_dlg", viewable=False)["viewable"] or None)
    deleted = [p.name for p in (ws / "deleted_files").rglob("s.*")]
    assert sorted(deleted) == ["s.a.c", "s.b c.c"]
    poll(lambda: sorted(icons_of(proc)) == ["..", "k.c"] or None)


def test_delete_failure_keeps_the_dialog(gui, xenv, tmp_path, env):
    log = tmp_path / "args"
    extra = fake_workspace(tmp_path, f'printf "%s\\n" "$@" > {log}\necho "workspace: no such luck" >&2\nexit 1\n')
    d = make_d(workspace(tmp_path, env), env, names=("a.c", "b c.c"), checked_out=())
    proc = started(gui, xenv, d, 3, env_extra=extra)
    select(xenv, proc, ["a.c", "b c.c"])
    menu_choose(xenv, proc, "workspace_cas", "Delete Files...")
    press(xenv, proc, "sccs_del_ok_btn")
    find_window(xenv, ERROR)
    assert poll(lambda: log.exists() and log.read_text()) == f"filerm\n{d}/a.c\n{d}/b c.c\n"
    assert any(w.get("label") == "workspace: no such luck" and w["viewable"] for w in gui_dump(proc).values())
    assert widget(proc, "sccs_del_dlg")["viewable"]
    assert widget(proc, "sccs_del_scl_textwdgt")["value"] == f"{d}/a.c\n{d}/b c.c\n"


def test_move_needs_a_destination_and_retries(gui, xenv, tmp_path, env):
    log = tmp_path / "args"
    extra = fake_workspace(tmp_path, f'printf "%s\\n" "$@" >> {log}\necho "workspace: refused" >&2\nexit 1\n')
    d = make_d(workspace(tmp_path, env), env, names=("a.c",), checked_out=())
    proc = started(gui, xenv, d, 2, env_extra=extra)
    select(xenv, proc, ["a.c"])
    menu_choose(xenv, proc, "workspace_cas", "Move Files...")
    find_window(xenv, "Versioning: Move Confirmation")
    press(xenv, proc, "sccs_mv_ok_btn")
    poll(lambda: any(".dwdllabel." in p and w.get("label") == "Enter path in the Destination field"
                     for p, w in gui_dump(proc).items()) or None)
    assert not log.exists()
    type_into(xenv, proc, "sccs_mv_dest_textwdgt", "$(touch x) y", enter=True)
    find_window(xenv, ERROR)
    press_label(xenv, proc, "OK")
    press(xenv, proc, "sccs_mv_ok_btn")
    poll(lambda: log.exists() and log.read_text().count("filemv") == 2 or None)
    assert log.read_text() == f"filemv\n{d}/a.c\n$(touch x) y\n" * 2
    assert not (d / "x").exists()


def test_move_moves_files_and_sfiles(gui, xenv, tmp_path, env):
    ws = workspace(tmp_path, env)
    d = make_d(ws, env, names=("a.c", "k.c"), checked_out=())
    (ws / "dest" / "SCCS").mkdir(parents=True)
    proc = started(gui, xenv, d, 3)
    select(xenv, proc, ["a.c"])
    menu_choose(xenv, proc, "workspace_cas", "Move Files...")
    type_into(xenv, proc, "sccs_mv_dest_textwdgt", str(ws / "dest"))
    press(xenv, proc, "sccs_mv_ok_btn")
    poll(lambda: (ws / "dest" / "SCCS" / "s.a.c").exists() or None)
    assert not (d / "SCCS" / "s.a.c").exists()
    poll(lambda: not widget(proc, "sccs_mv_fm", viewable=False)["viewable"] or None)


# --- Find ---

@pytest.fixture
def find_ws(tmp_path, env):
    ws = workspace(tmp_path, env)
    d = make_d(ws, env, names=("a.c", "b.c", "c.c"), checked_out=())
    return ws, d


def list_items(proc):
    return widget(proc, "fnd_list", viewable=False)["items"]


def search(xenv, proc, footer):
    press(xenv, proc, "fnd_start_btn")
    poll(lambda: widget(proc, "fnd_footer")["label"] == footer and widget(proc, "fnd_start_btn")["sensitive"]
         or None)
    poll(lambda: all(state != "Z" for _, state in children(proc.pid)) or None)


def open_find(xenv, proc):
    menu_choose(xenv, proc, "workspace_cas", "Find...")
    return find_window(xenv, FIND)


@pytest.mark.parametrize("checked_out, footer", [
    ((), "No files found"),
    (("a.c",), "1 file found"),
    (("a.c", "c.c"), "2 files found"),
])
def test_find_checked_out_counts(gui, xenv, tmp_path, env, find_ws, checked_out, footer):
    ws, d = find_ws
    for name in checked_out:
        sccs("get", "-e", f"SCCS/s.{name}", cwd=d, env=env)
    proc = started(gui, xenv, d, 1 + 3)
    win = open_find(xenv, proc)
    assert widget(proc, "ws_text")["value"] == str(ws)
    assert not widget(proc, "fnd_goto_btn")["sensitive"]
    assert widget(proc, "fnd_footer")["label"] == " "
    search(xenv, proc, footer)
    assert sorted(list_items(proc)) == [f"{d}/{n}" for n in checked_out]
    assert widget(proc, "fnd_goto_btn")["sensitive"] == bool(checked_out)
    if len(checked_out) == 2:
        shot(xenv, win, tmp_path / "find.png")


def test_find_unmerged_and_goto(gui, xenv, tmp_path, env, find_ws):
    ws, d = find_ws
    other = ws / "o"
    make_d(other, env, names=("br.c",), checked_out=())
    od = other / "d"
    for args in ((), ("-r1.1",)):
        sccs("get", "-e", *args, "SCCS/s.br.c", cwd=od, env=env)
        (od / "br.c").write_text("more\n")
        sccs("delta", "-ychange", "SCCS/s.br.c", cwd=od, env=env)
    sccs("get", "-e", "SCCS/s.a.c", cwd=d, env=env)  # checked out, not unmerged
    proc = started(gui, xenv, d, 4)
    open_find(xenv, proc)
    press(xenv, proc, "fnd_um_tgl")
    search(xenv, proc, "1 file found")
    assert list_items(proc) == [f"{od}/br.c"]
    press(xenv, proc, "fnd_goto_btn")  # nothing selected yet
    poll(lambda: widget(proc, "fnd_footer")["label"] == "No items selected. Select a file to activate command."
         or None)
    press(xenv, proc, "fnd_bhw_tgl")
    lst = widget(proc, "fnd_list")
    xdotool(xenv, "mousemove", lst["x"] + 20, lst["y"] + 8, "click", 1)
    press(xenv, proc, "fnd_goto_btn")
    poll(lambda: widget(proc, "dir_text")["value"] == str(od) or None)
    poll(lambda: canvas(gui_dump(proc))[0]["selectedCount"] == 1 or None)
    poll(lambda: widget(proc, "fl_txt_fld")["value"].endswith("br.c") or None)


def test_find_reads_lines_whole_and_ends_the_child(gui, xenv, tmp_path, env, find_ws):
    ws, d = find_ws
    msg = "M" * 3000
    extra = fake_workspace(tmp_path, f'printf "%s" "{d}/a"; sleep 0.3; printf ".c\\n{msg}\\n"; sleep 0.3\n'
                                     f'printf "%s" "{d}/b.c"\n')
    proc = started(gui, xenv, d, 4, env_extra=extra)
    open_find(xenv, proc)
    search(xenv, proc, msg)
    assert list_items(proc) == [f"{d}/a.c", f"{d}/b.c"]
    assert not children(proc.pid)


def test_find_message_lines_and_arguments(gui, xenv, tmp_path, env, find_ws):
    ws, d = find_ws
    log = tmp_path / "args"
    extra = fake_workspace(tmp_path, f'printf "%s\\n" "$@" > {log}\necho "{d}/a.c"\necho "Searching {ws}"\n'
                                     f'echo "{d}/b.c"\n')
    proc = started(gui, xenv, d, 4, env_extra={**extra, "RL_WS": str(ws)})
    open_find(xenv, proc)
    for typed, arg in (("~/ws", f"{env['HOME']}/ws"), ("${RL_WS}", str(ws)), ("$(touch x)", "$(touch x)")):
        type_into(xenv, proc, "ws_text", typed)
        search(xenv, proc, f"Searching {ws}")
        assert list_items(proc) == [f"{d}/a.c", f"{d}/b.c"]
        assert log.read_text() == f"find\n-s\n-c\n{arg}\n"
    assert not (d / "x").exists() and not (tmp_path / "x").exists()


def test_find_stop_ends_the_group(gui, xenv, tmp_path, env, find_ws):
    ws, d = find_ws
    pids = tmp_path / "pids"
    extra = fake_workspace(tmp_path, f'echo "{d}/a.c"; echo "{d}/b.c"\nsleep 30 &\necho $$ $! > {pids}\nwait\n')
    proc = started(gui, xenv, d, 4, env_extra=extra)
    open_find(xenv, proc)
    press(xenv, proc, "fnd_start_btn")
    poll(lambda: pids.exists() and len(pids.read_text().split()) == 2 or None)
    assert not widget(proc, "fnd_start_btn")["sensitive"]
    press(xenv, proc, "fnd_stop_btn")
    poll(lambda: widget(proc, "fnd_footer")["label"] == "2 files found" or None)
    assert list_items(proc) == [f"{d}/a.c", f"{d}/b.c"]
    for pid in pids.read_text().split():
        poll(lambda: not pathlib.Path(f"/proc/{pid}").exists() or None)
    assert not children(proc.pid)


def test_find_reports_a_program_that_cannot_run(gui, xenv, tmp_path, env, find_ws):
    ws, d = find_ws
    extra = fake_workspace(tmp_path, "")
    fake = pathlib.Path(extra["PATH"].split(":")[0]) / "workspace"
    fake.write_text("#!/no/such/interpreter\n")
    proc = started(gui, xenv, d, 4, env_extra=extra)
    open_find(xenv, proc)
    search(xenv, proc, f'Could not execute "{fake} find -s -c {ws}"')
    assert list_items(proc) == []
    menu_choose(xenv, proc, "file_cas", "Exit")
    assert proc.finish()[0] == 0

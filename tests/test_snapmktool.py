"""snapmktool under Xvfb on workspaces made at test time: start-up, both categories, the snapmk
command lines (a recording snapmk first on PATH, or the real one), refusals, partial extraction,
the output window and the workspace chooser."""
import json
import os
import pathlib
import shutil
import subprocess
import tempfile
import textwrap
import time
import types

import pytest

from conftest import STAGE, sccs
from test_snapmk import make_sfile
from xharness import SEPARATE_CLICKS, click_apart, dump_pid, find_window, gui_dump, poll, shot, wmclose, xdotool

SNAPMKTOOL = STAGE / "bin" / "snapmktool"
SNAPMK = STAGE / "bin" / "snapmk"
WORKSPACE = STAGE / "bin" / "workspace"
TITLE = "Forgebay Snapmarking"
ERROR = "Snapmarking: Error Dialog"
QUESTION = "Snapmarking: Question Dialog"

FAKE = textwrap.dedent("""\
    #!/usr/bin/python3
    import json, os, stat, sys, time
    record = {"argv": sys.argv}
    if "-f" in sys.argv:
        path = sys.argv[sys.argv.index("-f") + 1]
        record["list"] = open(path).read()
        record["mode"] = stat.S_IMODE(os.stat(path).st_mode)
    with open(os.environ["FAKE_SNAPMK_LOG"], "a") as log:
        log.write(json.dumps(record) + "\\n")
    for line in os.environ.get("FAKE_SNAPMK_OUT", "").split("|"):
        if line:
            print(line, flush=True)
    time.sleep(float(os.environ.get("FAKE_SNAPMK_SLEEP", "0")))
    sys.exit(int(os.environ.get("FAKE_SNAPMK_RC", "0")))
""")
THREE = "Workspace: w||snapmark: a 1.1|snapmark: b 1.1|snapmark: c 1.2|\t  3 files snapmarked"


@pytest.fixture
def ws(tmp_path, env):
    """W with src/a.c (1.1, 1.2), src/b.c (1.1) and top.c (1.1), its name table up to date."""
    w = tmp_path / "W"
    subprocess.run([WORKSPACE, "create", w], env=env, check=True, capture_output=True)
    make_sfile(w / "src", "a.c", ["one\n", "one\ntwo\n"], env)
    make_sfile(w / "src", "b.c", ["bee\n"], env)
    make_sfile(w, "top.c", ["top\n"], env)
    subprocess.run([WORKSPACE, "updatenames", "-z", w], env=env, check=True, capture_output=True)
    return w


@pytest.fixture
def fake(tmp_path, xenv):
    """The recording snapmk: its environment and its records."""
    bin_dir = tmp_path / "fakebin"
    bin_dir.mkdir()
    (bin_dir / "snapmk").write_text(FAKE)
    (bin_dir / "snapmk").chmod(0o755)
    log = tmp_path / "snapmk.log"

    class Fake:
        env = {"PATH": f"{bin_dir}:{xenv['PATH']}", "KEYSTOW_PATH_ONLY": "1", "FAKE_SNAPMK_LOG": str(log)}
        path = str(bin_dir / "snapmk")

        @staticmethod
        def runs():
            return [json.loads(line) for line in log.read_text().splitlines()] if log.exists() else []

        @staticmethod
        def run():
            return poll(lambda: Fake.runs())[-1]
    return Fake


def start(gui, xenv, args=(), cwd=None, env_extra=None):
    proc = gui.start([SNAPMKTOOL, *args], cwd=cwd, env_extra=env_extra)
    find_window(xenv, TITLE)
    widget(proc, "chkpt_text")
    return proc


def widget(proc, name, viewable=True):
    return poll(lambda: next((w for p, w in gui_dump(proc).items() if p.endswith("." + name)
                              and (w.get("viewable") or not viewable)), None))


def click(xenv, w):
    xdotool(xenv, "mousemove", w["x"] + w["width"] // 2, w["y"] + w["height"] // 2, "click", 1)


def press(xenv, proc, name):
    click(xenv, widget(proc, name))


def labelled(proc, label, where=""):
    return poll(lambda: next((w for p, w in gui_dump(proc).items() if w.get("label") == label
                              and w.get("viewable") and where in p), None))


def set_text(xenv, proc, name, text):
    press(xenv, proc, name)
    xdotool(xenv, "key", "ctrl+a", "End", "shift+Home", "BackSpace")
    if text:
        xdotool(xenv, "type", text)


def footer(proc):
    return widget(proc, "footer_msg_lb")["label"]


def footer_becomes(proc, text):
    poll(lambda: footer(proc) == text or None)


def error_shown(xenv, proc, text):
    """Waits for the error dialog holding TEXT and dismisses it."""
    find_window(xenv, ERROR)
    poll(lambda: any(text in w.get("label", "") for p, w in gui_dump(proc).items()
                     if ERROR in p and w.get("viewable")) or None)
    click(xenv, labelled(proc, "OK", ERROR))
    poll(lambda: not any(w.get("viewable") for p, w in gui_dump(proc).items() if ERROR in p) or None)


def answer(xenv, proc, label):
    find_window(xenv, QUESTION)
    click(xenv, labelled(proc, label, QUESTION))


def choose_category(xenv, proc, label):
    press(xenv, proc, "OptionButton")
    item = labelled(proc, label, "menu_4")
    time.sleep(0.3)  # the posted menu takes the pointer grab
    click(xenv, item)
    poll(lambda: widget(proc, "create_extract_btn")["label"] == ("Extract" if label == "Extraction"
                                                                  else "Create/Update") or None)


def add_names(xenv, proc, names):
    """Adds each name through the Add Files chooser's Name field."""
    press(xenv, proc, "add_btn")
    find_window(xenv, "Snapmarking: Add Files")
    for name in names:
        set_text(xenv, proc, "dirNameText", name)
        press(xenv, proc, "fcAddBtn")
        poll(lambda: name in "".join(widget(proc, "scr_list").get("items", [])) or None)
    press(xenv, proc, "fcCancelBtn")


def menu(xenv, proc, item, cascade="file_cas"):
    """Chooses ITEM of a menu of the output window."""
    press(xenv, proc, cascade)
    widget(proc, item)
    time.sleep(0.3)  # the posted menu takes the pointer grab
    press(xenv, proc, item)


def output_text(proc):
    return widget(proc, "out_text", viewable=False)["value"]


@pytest.mark.parametrize("args, with_display, rc, out, err", [
    (["-V"], True, 0, f"{SNAPMKTOOL}: Crewline 2.1 12/16/98\n", ""),
    (["-q"], True, 1, "", "usage: snapmktool [-w ws] [snapmarkfile]\n"),
    ([], False, 255, "snapmktool: cannot open display, exiting\n", ""),
])
def test_command_line(xenv, tmp_path, args, with_display, rc, out, err):
    e = dict(xenv) if with_display else {k: v for k, v in xenv.items() if k != "DISPLAY"}
    r = subprocess.run([SNAPMKTOOL, *args], env=e, capture_output=True, text=True, cwd=tmp_path, timeout=20)
    assert (r.returncode, r.stdout) == (rc, out)
    assert r.stderr.endswith(err)


def test_both_categories(gui, xenv, ws, tmp_path):
    proc = start(gui, xenv, cwd=ws)
    dump = gui_dump(proc)
    assert next(w for w in dump.values() if w.get("title"))["title"] == TITLE
    form = widget(proc, "main_form")
    assert (form["width"], form["height"]) == (650, 700)
    assert widget(proc, "create_extract_btn")["label"] == "Create/Update"
    assert labelled(proc, "Creation")
    assert widget(proc, "create_form")["viewable"] and not widget(proc, "extract_form", viewable=False)["viewable"]
    shot(xenv, find_window(xenv, TITLE), tmp_path / "creation.png")
    choose_category(xenv, proc, "Extraction")
    assert not widget(proc, "create_form", viewable=False)["viewable"]
    assert not widget(proc, "ext_wksp_text")["sensitive"]
    assert widget(proc, "tg_4")["state"] and widget(proc, "tg_1")["state"]
    assert not widget(proc, "tg_5")["state"] and not widget(proc, "tg_2")["state"]
    shot(xenv, find_window(xenv, TITLE), tmp_path / "extraction.png")


def test_help_stays_last(gui, xenv, ws):
    """The Tools menu goes in before Help, and its cascade gets its item help."""
    proc = start(gui, xenv, cwd=ws, env_extra={"ONITEMWARNING": "1"})
    widget(proc, "tools_menu_cascade")
    dump = gui_dump(proc)
    bar = next(p for p in dump if p.endswith(".menu_bar_1"))
    children = [w for p, w in dump.items() if p.startswith(bar + ".") and "." not in p[len(bar) + 1:]
                and w.get("viewable")]
    assert [c.get("label") for c in children][-1] == "Help", [c.get("label") for c in children]
    assert max(children, key=lambda w: w["x"]) is children[-1]
    stderr = proc.end()[1]
    assert "*tools_menu_cascade" not in stderr, stderr


@pytest.mark.parametrize("existing", [False, True])
def test_started_in_a_subdirectory(gui, xenv, ws, existing):
    sub = ws / "src"
    if existing:
        (sub / "snapmark.out").write_text("VERSION 1\n")
    proc = start(gui, xenv, cwd=sub)
    assert widget(proc, "wks_text")["value"] == str(ws)
    assert widget(proc, "chkpt_text")["value"] == f"{sub}/snapmark.out"
    assert widget(proc, "chkpt_text_2", viewable=False)["value"] == (f"{sub}/snapmark.out" if existing else "")


def test_create_runs_snapmk(gui, xenv, ws, fake):
    proc = start(gui, xenv, cwd=ws, env_extra=dict(fake.env, FAKE_SNAPMK_OUT=THREE))
    add_names(xenv, proc, ["src", "top.c"])
    assert widget(proc, "scr_list")["items"] == ["src/", "top.c"]
    set_text(xenv, proc, "cmt_text", "it's")
    press(xenv, proc, "create_extract_btn")
    argv = fake.run()["argv"]
    assert argv == [fake.path, "create", "-c", "it's", "-w", str(ws), "-k", f"{ws}/snapmark.out", "src", "top.c"]
    footer_becomes(proc, "Done - 3 File(s) Processed")
    find_window(xenv, "Snapmarking: Output")
    assert output_text(proc).startswith(
        f"{fake.path} create -c 'it'\\''s' -w {ws} -k {ws}/snapmark.out src top.c  \nWorkspace: w\n")


def test_file_list_buttons(gui, xenv, ws):
    """Select All, Deselect All and Delete follow the file list; Load Entire Directory leaves "./"
    alone in it."""
    proc = start(gui, xenv, cwd=ws)

    def state():
        d = gui_dump(proc)
        item = lambda n: next(w for p, w in d.items() if p.endswith("." + n))
        return (item("scr_list").get("items", []), item("select_all_btn")["sensitive"],
                item("deselect_all_btn")["sensitive"], item("delete_btn")["sensitive"])

    assert state() == ([], False, False, False)
    add_names(xenv, proc, ["src", "top.c"])
    assert poll(lambda: state() == (["src/", "top.c"], True, False, False) or None), state()
    for button, expected in (("select_all_btn", (["src/", "top.c"], False, True, True)),
                             ("deselect_all_btn", (["src/", "top.c"], True, False, False)),
                             ("select_all_btn", (["src/", "top.c"], False, True, True)),
                             ("delete_btn", ([], False, False, False))):
        press(xenv, proc, button)
        assert poll(lambda: state() == expected or None), (button, state())
    add_names(xenv, proc, ["top.c"])
    press(xenv, proc, "load_dir_btn")
    assert poll(lambda: state() == (["./"], True, True, True) or None), state()


def test_workspace_path_is_one_argument(gui, xenv, tmp_path, env, fake):
    odd = tmp_path / "a b$x"
    subprocess.run([WORKSPACE, "create", odd], env=env, check=True, capture_output=True)
    proc = start(gui, xenv, ["-w", odd], cwd=tmp_path, env_extra=fake.env)
    press(xenv, proc, "load_dir_btn")
    assert widget(proc, "scr_list")["items"] == ["./"]
    press(xenv, proc, "create_extract_btn")
    argv = fake.run()["argv"]
    assert argv[4:6] == ["-w", str(odd)] and argv[-1] == "."


@pytest.mark.parametrize("update, existing, items, message, footer_text", [
    (False, True, True, "already exists.", "Failed."),
    (True, False, True, "Snapmark file does not exist", None),
    (False, False, False, "Use Add Files... button to add files to the list", None),
])
def test_create_refusals(gui, xenv, ws, fake, update, existing, items, message, footer_text):
    if existing:
        (ws / "snapmark.out").write_text("VERSION 1\n")
    proc = start(gui, xenv, cwd=ws, env_extra=fake.env)
    if update:
        press(xenv, proc, "tg_7")
    if items:
        press(xenv, proc, "load_dir_btn")
    press(xenv, proc, "create_extract_btn")
    error_shown(xenv, proc, message)
    if footer_text:
        assert footer(proc) == footer_text
    assert fake.runs() == []


@pytest.fixture
def snapshot(ws, env):
    """A real snapshot of W (src/a.c, src/b.c, top.c, in that order) as W/snapmark.out."""
    r = subprocess.run([SNAPMK, "create", "-c", "made", "."], cwd=ws, env=env, capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    return ws / "snapmark.out"


def extract(xenv, proc, dest, partial=False, exact=False):
    choose_category(xenv, proc, "Extraction")
    if partial:
        press(xenv, proc, "tg_5")
    if exact:
        press(xenv, proc, "tg_6")
    set_text(xenv, proc, "ext_dest_text", str(dest))
    press(xenv, proc, "create_extract_btn")


@pytest.mark.parametrize("dest_kind, exact, extra", [
    ("missing", False, []),
    ("empty", True, ["-x"]),
    ("full", False, ["-o"]),
])
def test_full_extract(gui, xenv, ws, snapshot, tmp_path, fake, dest_kind, exact, extra):
    dest = tmp_path / "dest"
    if dest_kind != "missing":
        dest.mkdir()
    if dest_kind == "full":
        (dest / "old").write_text("x")
    proc = start(gui, xenv, cwd=ws, env_extra=fake.env)
    extract(xenv, proc, dest, exact=exact)
    if dest_kind == "full":
        answer(xenv, proc, "Yes")
    argv = fake.run()["argv"]
    assert argv == [fake.path, "extract", "-w", str(ws), "-d", str(dest), "-k", str(snapshot), *extra]
    assert widget(proc, "ext_wksp_text", viewable=False)["value"] == str(ws)


def test_extract_refusals(gui, xenv, ws, snapshot, tmp_path, fake):
    plain = tmp_path / "plain"
    plain.write_text("x")
    proc = start(gui, xenv, cwd=ws, env_extra=fake.env)
    extract(xenv, proc, plain)
    error_shown(xenv, proc, f'"{plain}" is not a directory')
    data = bytearray(snapshot.read_bytes())
    data[-30] ^= 1
    snapshot.chmod(0o644)
    snapshot.write_bytes(bytes(data))
    press(xenv, proc, "create_extract_btn")
    error_shown(xenv, proc, f'Snappmark file "{snapshot}" is corrupted.')
    assert fake.runs() == []


def test_partial_extract(gui, xenv, ws, snapshot, tmp_path, fake):
    proc = start(gui, xenv, SEPARATE_CLICKS, cwd=ws, env_extra=fake.env)
    extract(xenv, proc, tmp_path / "dest", partial=True)
    find_window(xenv, "Extract: file chooser")
    listed = widget(proc, "scr_ext_list")
    assert listed["items"] == ["./src/a.c", "./src/b.c", "./top.c"]
    row = listed["height"] // 15
    for i in (0, 2):
        click_apart(xenv, listed["x"] + 20, listed["y"] + row * i + row // 2 + 2, keys=["ctrl"])
    poll(lambda: widget(proc, "scr_ext_list")["selected"] == [1, 3] or None)
    press(xenv, proc, "extract")
    run = fake.run()
    assert run["argv"][-2] == "-f" and run["list"] == "./src/a.c\n./top.c\n" and run["mode"] == 0o600
    list_file = run["argv"][-1]
    assert list_file.startswith("/tmp/snapmark.tmp") and os.path.exists(list_file)
    press(xenv, proc, "create_extract_btn")
    find_window(xenv, "Extract: file chooser")
    press(xenv, proc, "extract")
    second = poll(lambda: fake.runs()[1:])[0]
    assert second["list"] == "" and not os.path.exists(list_file)
    choose_category(xenv, proc, "Creation")
    assert not os.path.exists(second["argv"][-1])


def test_real_snapmk_round_trip(gui, xenv, ws, tmp_path, env):
    proc = start(gui, xenv, cwd=ws)
    press(xenv, proc, "load_dir_btn")
    set_text(xenv, proc, "cmt_text", "round trip")
    press(xenv, proc, "create_extract_btn")
    footer_becomes(proc, "Done - 3 File(s) Processed")
    dest = tmp_path / "dest"
    dest.mkdir()
    press(xenv, proc, "close_btn")
    choose_category(xenv, proc, "Extraction")
    set_text(xenv, proc, "chkpt_text_2", str(ws / "snapmark.out"))
    set_text(xenv, proc, "ext_dest_text", str(dest))
    press(xenv, proc, "create_extract_btn")
    poll(lambda: footer(proc).startswith("Done") or None)
    for rel in ("src/a.c", "src/b.c", "top.c"):
        d, name = (ws / rel).parent, (ws / rel).name
        assert (dest / rel).read_text() == sccs("get", "-p", "-s", f"SCCS/s.{name}", cwd=d, env=env).stdout


def file_selection(proc):
    """The selection field of the file dialog, once it shows."""
    return poll(lambda: next((w for p, w in gui_dump(proc).items() if ".save_file_chooser." in p
                              and w.get("viewable") and p.endswith(".Text")), None))


def choose_file(xenv, proc, name):
    """Types NAME after the text of the file dialog's selection field and takes it (Return). The
    insertion point is at the end already: End would pick the file list's last name."""
    selection = file_selection(proc)
    xdotool(xenv, "mousemove", selection["x"] + selection["width"] - 4, selection["y"] + selection["height"] // 2,
            "click", 1)
    xdotool(xenv, "type", name)
    xdotool(xenv, "key", "Return")
    poll(lambda: not widget(proc, "save_file_chooser", viewable=False)["managed"] or None)


def test_stop_and_save(gui, xenv, ws, tmp_path, fake):
    proc = start(gui, xenv, cwd=ws, env_extra=dict(fake.env, FAKE_SNAPMK_OUT="snapmark: a 1.1",
                                                   FAKE_SNAPMK_SLEEP="30"))
    press(xenv, proc, "load_dir_btn")
    press(xenv, proc, "create_extract_btn")
    footer_becomes(proc, "1 file(s) snapmarked")
    press(xenv, proc, "abort_btn")
    error_shown(xenv, proc, "aborted by user")
    assert footer(proc) == "Aborted"
    menu(xenv, proc, "save_btn")
    find_window(xenv, "Snapmarking: Save output")
    click(xenv, labelled(proc, "Cancel", "save_file_chooser"))
    poll(lambda: not widget(proc, "save_file_chooser", viewable=False)["managed"] or None)
    menu(xenv, proc, "save_as_btn")
    saved = ws / "saved.txt"
    assert file_selection(proc)["value"] == f"{ws}/"
    choose_file(xenv, proc, "saved.txt")
    poll(lambda: saved.exists() or None)
    assert saved.read_text().startswith(f"{fake.path} create -c '' -w {ws}")
    saved.unlink()
    menu(xenv, proc, "save_btn")
    poll(lambda: saved.exists() or None)
    menu(xenv, proc, "clear_btn", "edit_cas")
    poll(lambda: output_text(proc) == "" or None)


def test_save_never_writes_over_the_snapmark(gui, xenv, ws, fake, tmp_path):
    """The file dialog chooses snapmarks and the output's file: Save writes only to a file chosen
    for the output."""
    snapmark = ws / "snap.out"
    snapmark.write_text("VERSION 1\nprecious\n")
    proc = start(gui, xenv, cwd=ws, env_extra=dict(fake.env, FAKE_SNAPMK_OUT="snapmark: a 1.1"))
    press(xenv, proc, "load_sn_btn1")
    find_window(xenv, "Snapmarking: Choose file")
    choose_file(xenv, proc, "snap.out")
    assert widget(proc, "chkpt_text")["value"] == str(snapmark)
    press(xenv, proc, "tg_7")
    press(xenv, proc, "load_dir_btn")
    press(xenv, proc, "create_extract_btn")
    assert fake.run()["argv"][1:2] == ["update"]
    find_window(xenv, "Snapmarking: Output")
    poll(lambda: "snapmark: a 1.1" in output_text(proc) or None)

    # No file was chosen for the output: Save asks, offering the directory, not the snapmark.
    menu(xenv, proc, "save_btn")
    dialog = find_window(xenv, "Snapmarking: Save output")
    assert file_selection(proc)["value"] == f"{ws}/"
    shot(xenv, dialog, tmp_path / "save-asks.png")
    assert snapmark.read_text() == "VERSION 1\nprecious\n"
    click(xenv, labelled(proc, "Cancel", "save_file_chooser"))
    poll(lambda: not widget(proc, "save_file_chooser", viewable=False)["managed"] or None)

    menu(xenv, proc, "save_as_btn")
    assert file_selection(proc)["value"] == f"{ws}/"
    choose_file(xenv, proc, "out.txt")
    saved = ws / "out.txt"
    assert poll(lambda: saved.exists() and saved.read_text()).startswith(f"{fake.path} update")
    # The snapmark's ". . ." offers the snapmark again, and Save still writes the output's file.
    press(xenv, proc, "load_sn_btn1")
    assert file_selection(proc)["value"] == str(snapmark)
    click(xenv, labelled(proc, "Cancel", "save_file_chooser"))
    poll(lambda: not widget(proc, "save_file_chooser", viewable=False)["managed"] or None)
    saved.unlink()
    menu(xenv, proc, "save_btn")
    poll(lambda: saved.exists() or None)
    assert snapmark.read_text() == "VERSION 1\nprecious\n"


def test_workspace_chooser(gui, xenv, ws, tmp_path):
    (tmp_path / "plain").mkdir()
    proc = start(gui, xenv, cwd=tmp_path)
    press(xenv, proc, "load_ws_btn1")
    find_window(xenv, "Forgebay Snapmarking: Choose Workspace")
    records = dump_pid(proc.pid, proc.dump_dir)
    icons = {r.get("label"): r for r in records if r.get("class") == "GwDrawIcon"}
    assert "keystow_16.xpm" in icons["W"]["image"] and "keystow_16.xpm" not in icons["plain"]["image"]
    area = next(r for r in records if r["path"].endswith("#canvas"))
    icon = icons["W"]
    xdotool(xenv, "mousemove", area["x"] + icon["x"] + icon["width"] // 2, area["y"] + icon["y"] + icon["height"] // 2,
            "click", "--repeat", "2", "--delay", "50", 1)
    poll(lambda: widget(proc, "wks_text")["value"] == str(ws) or None)
    set_text(xenv, proc, "dirNameText", "nothing-here")
    press(xenv, proc, "fcAddBtn")
    poll(lambda: widget(proc, "fcFooter")["label"] == "Name field requires a valid workspace or directory" or None)


@pytest.mark.parametrize("opener, title", [("add_btn", "Snapmarking: Add Files"),
                                            ("load_ws_btn1", "Forgebay Snapmarking: Choose Workspace")])
def test_chooser_help_key(gui, xenv, ws, opener, title):
    """The help key in a chooser opens its help as its Help button does (no help volume here:
    the "no help" dialog comes up on the chooser)."""
    proc = start(gui, xenv, cwd=ws)
    press(xenv, proc, opener)
    find_window(xenv, title)
    press(xenv, proc, "dirNameText")
    xdotool(xenv, "key", "F1")
    popup = poll(lambda: next((p for p, w in gui_dump(proc).items()
                               if p.endswith(".fcDlg.no help_popup") and w.get("viewable")), None))
    ok = widget(proc, "no help.OK")
    click(xenv, ok)
    poll(lambda: popup not in gui_dump(proc) or None)


def test_unreadable_snapshot(xenv, other_user, tmp_path):
    """The snapshot file cannot be read by the user of snapmktool: the error is shown and the
    program goes on."""
    top = pathlib.Path(tempfile.mkdtemp())
    try:
        top.chmod(0o755)
        dump = top / "dump"
        dump.mkdir()
        dump.chmod(0o777)
        snapshot = top / "snapmark.out"
        snapshot.write_text("VERSION 1\n")
        snapshot.chmod(0)
        e = dict(xenv, FORGEBAY_GUI_DUMP=str(dump), HOME=str(top),
                 XFILESEARCHPATH=f"{other_user.stage}/forgebay/lib/locale/C/app-defaults/non-CDE/%N%S")
        child = subprocess.Popen([other_user.program("snapmktool")], cwd=top, env=e, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, **other_user.kw)
        try:
            proc = types.SimpleNamespace(pid=child.pid, dump_dir=dump)
            find_window(xenv, TITLE)
            assert widget(proc, "chkpt_text_2", viewable=False)["value"] == str(snapshot)
            extract(xenv, proc, top / "dest")
            error_shown(xenv, proc, f'Open of "{snapshot}" for reading failed')
            assert child.poll() is None
            assert widget(proc, "create_extract_btn")["label"] == "Extract"
        finally:
            child.kill()
            child.wait()
    finally:
        shutil.rmtree(top, ignore_errors=True)


@pytest.mark.parametrize("how", ["menu", "window manager"])
def test_exit_removes_the_list_file(gui, xenv, ws, snapshot, tmp_path, fake, how):
    proc = start(gui, xenv, cwd=ws, env_extra=fake.env)
    extract(xenv, proc, tmp_path / "dest", partial=True)
    find_window(xenv, "Extract: file chooser")
    press(xenv, proc, "extract")
    list_file = fake.run()["argv"][-1]
    assert os.path.exists(list_file)
    if how == "menu":
        press(xenv, proc, "main_file_cas")
        widget(proc, "main_exit_btn")
        time.sleep(0.3)  # the posted menu takes the pointer grab
        press(xenv, proc, "main_exit_btn")
    else:
        wmclose(xenv, find_window(xenv, TITLE))
    assert proc.finish()[0] == 0
    assert not os.path.exists(list_file)


@pytest.mark.parametrize("added", [[], ["src/a.c"]])
def test_exit_after_the_add_files_chooser(gui, xenv, ws, added):
    proc = start(gui, xenv, cwd=ws)
    if added:
        add_names(xenv, proc, added)
    else:
        press(xenv, proc, "add_btn")
        find_window(xenv, "Snapmarking: Add Files")
        press(xenv, proc, "fcCancelBtn")
    press(xenv, proc, "main_file_cas")
    widget(proc, "main_exit_btn")
    time.sleep(0.3)  # the posted menu takes the pointer grab
    press(xenv, proc, "main_exit_btn")
    rc, _, err = proc.finish()
    assert (rc, err) == (0, ""), err

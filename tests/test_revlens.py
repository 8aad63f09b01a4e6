"""revlens, the history browser: start-up, loading directories and the file list, under Xvfb.

The fixture directory d holds SCCS/s.a.c without a.c, b.c checked out for editing, c.c without
an s-file and a subdirectory sub."""
import os
import pathlib
import re
import shutil

import pytest

from conftest import STAGE, sccs
from xharness import find_window, gui_dump, poll, shot, xdotool, wmclose

REVLENS = STAGE / "bin" / "revlens"
ALL = "Forgebay Versioning: List All Files Under SCCS"


@pytest.fixture
def fixture_dir(tmp_path, env):
    d = tmp_path / "d"
    (d / "SCCS").mkdir(parents=True)
    (d / "sub").mkdir()
    for name in ("a.c", "b.c"):
        (d / name).write_text(f"{name}\n")
        sccs("admin", f"-i{name}", f"SCCS/s.{name}", cwd=d, env=env)
        (d / name).unlink()
    sccs("get", "-e", "SCCS/s.b.c", cwd=d, env=env)
    (d / "c.c").write_text("new\n")
    return d


def canvas(dump):
    """The file list's canvas line and its icons: {label: record}."""
    area = next(w for w in dump.values() if w.get("class") == "GwCanvas" or w["path"].endswith("main_canvas#canvas"))
    icons = {w["label"]: w for w in dump.values() if w["path"].startswith(area["canvas"] + "#")
             and w.get("class") == "GwDrawIcon"}
    return area, icons


def start(gui, args, **kw):
    proc = gui.start([REVLENS, *args], **kw)
    return proc


def icons_of(proc):
    return canvas(gui_dump(proc))[1]


def window_title(xenv, proc, title):
    return find_window(xenv, title)


def test_version_and_no_display(env):
    import subprocess
    r = subprocess.run([REVLENS, "-V"], env=env, capture_output=True, text=True)
    assert (r.returncode, r.stdout) == (0, f"{REVLENS}: Crewline 2.1 12/16/98\n")
    r = subprocess.run([REVLENS], env={**env, "PROJECTDIR": "/x"}, capture_output=True, text=True)
    assert r.returncode == 255
    assert r.stdout == "revlens: cannot open display, exiting\n"
    assert r.stderr.startswith("WARNING: the variable PROJECTDIR is set in your environment.\n"
                               "         Performing unset PROJECTDIR.\n")


def test_loads_directory_and_filters(gui, xenv, fixture_dir, tmp_path):
    proc = start(gui, [fixture_dir])
    win = find_window(xenv, ALL)
    dump = poll(lambda: (lambda d: d if len(canvas(d)[1]) == 4 else None)(gui_dump(proc)))
    area, icons = canvas(dump)
    assert sorted(icons) == ["..", "a.c", "b.c", "sub"]
    assert icons["a.c"]["image"] == "file_regular.xpm"
    assert icons["b.c"]["image"] == "file_lentout.xpm"
    assert icons["sub"]["image"] == "file_directory.xpm"
    assert icons[".."]["image"] == "file_directory.xpm"
    text = next(w for p, w in dump.items() if p.endswith("dir_text"))
    assert text["value"] == str(fixture_dir)
    loads = [w for p, w in dump.items() if ".fl_pull." in p and w["class"] == "XmPushButton"]
    assert [w["label"] for w in loads] == [str(fixture_dir)]
    shot(xenv, win, tmp_path / "revlens.png")

    for toggle, title, shown in (("List Checked Out", "Forgebay Versioning: List only checked out Files",
                                  ["..", "b.c", "sub"]),
                                 ("List Checked In", "Forgebay Versioning: List only checked in Files",
                                  ["..", "a.c", "sub"]),
                                 ("List All", ALL, ["..", "a.c", "b.c", "sub"])):
        menu_choose(xenv, proc, "view_cas", toggle)
        find_window(xenv, title)
        assert sorted(poll(lambda: (lambda i: i if sorted(i) == shown else None)(icons_of(proc)))) == shown

    wmclose(xenv, win)
    assert proc.finish()[0] == 0


def menu_choose(xenv, proc, cascade_name, label):
    dump = gui_dump(proc)
    cas = next(w for p, w in dump.items() if p.endswith("." + cascade_name))
    xdotool(xenv, "mousemove", cas["x"] + 5, cas["y"] + 5, "click", 1)
    item = poll(lambda: next((w for w in gui_dump(proc).values()
                              if w.get("label") == label and w.get("viewable")), None))
    xdotool(xenv, "mousemove", item["x"] + 5, item["y"] + item["height"] // 2, "click", 1)


def double_click(xenv, area, icon):
    x = area["x"] + icon["x"] + icon["width"] // 2
    y = area["y"] + icon["y"] + icon["height"] // 2
    xdotool(xenv, "mousemove", x, y, "click", "--repeat", 2, "--delay", 50, 1)


def test_double_click_and_arguments(gui, xenv, fixture_dir, tmp_path):
    other = tmp_path / "other"
    other.mkdir()
    proc = start(gui, [other, fixture_dir])
    find_window(xenv, ALL)
    dump = poll(lambda: (lambda d: d if len(canvas(d)[1]) == 4 else None)(gui_dump(proc)))
    loads = [w["label"] for p, w in dump.items() if ".fl_pull." in p and w["class"] == "XmPushButton"]
    assert loads == [str(other), str(fixture_dir)]
    area, icons = canvas(dump)
    double_click(xenv, area, icons["sub"])
    text = poll(lambda: next((w for p, w in gui_dump(proc).items()
                              if p.endswith("dir_text") and w["value"] == str(fixture_dir / "sub")), None))
    assert text
    area, icons = canvas(gui_dump(proc))
    double_click(xenv, area, icons[".."])
    poll(lambda: next((w for p, w in gui_dump(proc).items()
                       if p.endswith("dir_text") and w["value"] == str(fixture_dir)), None))
    loads = [w["label"] for p, w in gui_dump(proc).items() if ".fl_pull." in p and w["class"] == "XmPushButton"]
    assert sorted(loads) == sorted([str(other), str(fixture_dir), str(fixture_dir / "sub")])


def test_no_argument_takes_keystow_item_or_cwd(gui, xenv, fixture_dir):
    for extra, cwd, expected in (({"KEYSTOW_CURR_ITEM": ""}, fixture_dir / "sub", fixture_dir / "sub"),
                                 ({"KEYSTOW_CURR_ITEM": str(fixture_dir)}, fixture_dir / "sub", fixture_dir)):
        proc = start(gui, [], env_extra=extra, cwd=cwd)
        find_window(xenv, ALL)
        poll(lambda: next((w for p, w in gui_dump(proc).items()
                           if p.endswith("dir_text") and w["value"] == str(expected)), None))
        proc.end()


def footer_text(dump):
    return next(w["label"] for p, w in dump.items() if ".left_footer." in p and "label" in w)


def load_menu(dump):
    return [w["label"] for p, w in dump.items() if ".fl_pull." in p and w["class"] == "XmPushButton"]


def type_directory(xenv, proc, text):
    field = next(w for p, w in gui_dump(proc).items() if p.endswith("dir_text"))
    xdotool(xenv, "mousemove", field["x"] + 10, field["y"] + field["height"] // 2, "click", 1)
    xdotool(xenv, "key", "End", "shift+Home", "BackSpace")
    if text:
        xdotool(xenv, "type", text)
    xdotool(xenv, "key", "Return")


def test_directory_field(gui, xenv, fixture_dir):
    proc = start(gui, [fixture_dir / "sub", fixture_dir], cwd=fixture_dir)
    find_window(xenv, ALL)
    (fixture_dir / "sub").rmdir()
    cases = [
        (".", lambda d: d["dir_text"] == str(fixture_dir) and len(d["icons"]) == 3),
        (str(fixture_dir / "sub"), lambda d: "sub" in d["footer"] and d["icons"] == {}
         and str(fixture_dir / "sub") not in d["loads"]),
        (str(fixture_dir / "c.c"), lambda d: d["footer"] == "You must specify an existing directory to be loaded"),
        ("", lambda d: d["footer"] == "You must fill in directory field" and d["dir_text"] == ""),
    ]
    for text, check in cases:
        type_directory(xenv, proc, text)

        def state():
            dump = gui_dump(proc)
            d = {"dir_text": next(w for p, w in dump.items() if p.endswith("dir_text"))["value"],
                 "footer": footer_text(dump), "loads": load_menu(dump), "icons": canvas(dump)[1]}
            seen.append(d)
            return d if check(d) else None
        seen = []
        try:
            poll(state)
        except AssertionError:
            raise AssertionError(f"{text!r}: {seen[-1]}")


def test_icon_window_and_file_exit(gui, xenv, fixture_dir):
    proc = start(gui, [fixture_dir])
    win = find_window(xenv, ALL)
    hints = subprocess_out(xenv, ["xprop", "-id", str(win), "WM_HINTS"])
    icon = re.search(r"window id # to use for icon: (0x[0-9a-f]+)", hints).group(1)
    geometry = subprocess_out(xenv, ["xwininfo", "-id", icon])
    assert "Width: 48" in geometry and "Height: 48" in geometry
    menu_choose(xenv, proc, "file_cas", "Exit")
    assert proc.finish()[0] == 0


def subprocess_out(env, args):
    import subprocess
    return subprocess.run(args, env=env, capture_output=True, text=True, check=True).stdout


def test_resize_relayouts(gui, xenv, fixture_dir):
    proc = start(gui, [fixture_dir])
    win = find_window(xenv, ALL)
    icons = poll(lambda: (lambda i: i if len(i) == 4 else None)(icons_of(proc)))
    assert len({i["y"] for i in icons.values()}) == 1  # one row fits
    xdotool(xenv, "windowsize", win, 160, 400)

    def one_column():
        i = icons_of(proc)
        return i if len(i) == 4 and len({w["x"] for w in i.values()}) == 1 else None
    icons = poll(one_column)
    order = sorted(icons.values(), key=lambda w: w["y"])
    assert [w["label"] for w in order] == ["..", "a.c", "b.c", "sub"]


def widget(proc, suffix, **want):
    def find():
        for p, w in gui_dump(proc).items():
            if p.endswith(suffix) and all(w.get(k) == v for k, v in want.items()):
                return w
        return None
    return poll(find)


def press(xenv, w):
    xdotool(xenv, "mousemove", w["x"] + w["width"] // 2, w["y"] + w["height"] // 2, "click", 1)


def rc_values(path):
    return dict(re.match(r"([^:]+):\s*(.*)", line).groups() for line in path.read_text().splitlines() if line)


def test_options_dialog(gui, xenv, fixture_dir, tmp_path):
    home = pathlib.Path(xenv["HOME"])
    old = os.umask(0o022)
    try:
        proc = start(gui, [fixture_dir])
    finally:
        os.umask(old)
    find_window(xenv, ALL)
    menu_choose(xenv, proc, "view_cas", "Options...")
    find_window(xenv, "Versioning: Options")
    press(xenv, widget(proc, ".apply_btn", viewable=True))
    rc = home / ".revlensrc"
    poll(rc.exists)
    assert poll(lambda: f"Revlens props saved to {rc}" == footer_text(gui_dump(proc)))
    values = rc_values(rc)
    assert values["revlens.list_method"] == "List All Files Under SCCS Control"
    assert values["revlens.history_per_sid_info"] == "True"
    assert "revlens.history_command" not in values
    assert os.stat(rc).st_mode & 0o7777 == 0o644

    press(xenv, widget(proc, ".tgl_btn_1", viewable=True))
    widget(proc, ".tgl_btn_1", state=True)
    press(xenv, widget(proc, ".reset_btn", viewable=True))
    widget(proc, ".tgl_btn_1", state=False)
    # Other with an empty command field.
    press(xenv, widget(proc, ".opt_edt_menu.OptionButton", viewable=True))
    widget(proc, ".other_editor_btn", viewable=True)
    press(xenv, widget(proc, ".other_editor_btn", viewable=True))
    widget(proc, ".opt_edt_menu", shown="Other")
    press(xenv, widget(proc, ".editor_text", viewable=True))
    xdotool(xenv, "key", "End", "shift+Home", "BackSpace")
    widget(proc, ".editor_text", value="")
    press(xenv, widget(proc, ".apply_btn", viewable=True))
    poll(lambda: rc_values(rc).get("revlens.editor") == "other")
    assert rc_values(rc)["revlens.editor_cmd"] == ""
    shot(xenv, find_window(xenv, "Versioning: Options"), tmp_path / "options.png")


def test_unwritable_properties_file(xenv, other_user):
    """As another user than the file's owner: the error dialog, and the file is left alone."""
    import subprocess
    import tempfile
    import types
    top = pathlib.Path(tempfile.mkdtemp(prefix="revlens_ro."))
    try:
        os.chmod(top, 0o755)
        home, dumps = top / "home", top / "dumps"
        home.mkdir()
        dumps.mkdir()
        os.chmod(dumps, 0o777)
        rc = home / ".revlensrc"
        rc.write_text("revlens.confirm_co:\tFalse\n")
        os.chmod(rc, 0o444)
        if not other_user.kw:  # the invoking user: only the mode bits refuse
            os.chmod(home, 0o755)
        else:
            os.chown(home, other_user.kw["user"], other_user.kw["group"])
        env = dict(xenv, HOME=str(home), FORGEBAY_GUI_DUMP=str(dumps))
        p = subprocess.Popen([str(other_user.program("revlens")), str(home)], env=env, cwd=str(home),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **other_user.kw)
        proc = types.SimpleNamespace(pid=p.pid, dump_dir=dumps)
        try:
            find_window(xenv, ALL)
            menu_choose(xenv, proc, "view_cas", "Options...")
            press(xenv, widget(proc, ".apply_btn", viewable=True))
            # The dump joins the message's two lines.
            message = f"Unable to write into file {rc}.Please check permission bits of this file."
            find_window(xenv, "Versioning: Error Dialog")
            assert widget(proc, "Message", label=message, viewable=True)
            assert rc.read_text() == "revlens.confirm_co:\tFalse\n"
            press(xenv, widget(proc, "OK", label="OK", viewable=True))
        finally:
            p.kill()
            p.wait()
    finally:
        shutil.rmtree(top, ignore_errors=True)


def test_base_window_item_help(gui, xenv, fixture_dir):
    """F1 over the Directory field and the file list reaches their help items; every item of the
    onItems list is found (the Tools menu's cascade as well)."""
    proc = start(gui, [fixture_dir], env_extra={"ONITEMWARNING": "1"})
    find_window(xenv, ALL)
    poll(lambda: len(canvas(gui_dump(proc))[1]) == 4 or None)
    dump = gui_dump(proc)
    assert any(p.endswith(".tools_menu_cascade") for p in dump)
    bar = next(p for p in dump if p.endswith(".menu_bar"))
    children = [w for p, w in dump.items() if p.startswith(bar + ".") and "." not in p[len(bar) + 1:]
                and w.get("viewable")]
    # Help stays the last child, after the Tools menu, and the rightmost.
    assert children[-1]["label"] == "Help", [c.get("label") for c in children]
    assert max(children, key=lambda w: w["x"]) is children[-1]
    for item, under in (("dir_text", "rl_dir"), ("main_canvas", "main_canvas")):
        w = next(w for p, w in dump.items() if p.endswith("." + item))
        xdotool(xenv, "mousemove", w["x"] + 20, w["y"] + w["height"] // 2, "click", 1, "key", "F1")
        shell = poll(lambda: next((p for p, v in gui_dump(proc).items()
                                   if p.endswith(f".{under}.no help_popup") and v.get("viewable")), None))
        ok = poll(lambda: next((v for p, v in gui_dump(proc).items()
                                if p.startswith(shell + ".") and v.get("label") == "Close" and v.get("viewable")),
                               None))
        xdotool(xenv, "mousemove", ok["x"] + 5, ok["y"] + 5, "click", 1)
        poll(lambda: shell not in gui_dump(proc) or None)
    stderr = proc.end()[1]
    assert "cannot find the widget used in the onItems" not in stderr, stderr

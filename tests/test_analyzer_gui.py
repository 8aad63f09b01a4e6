"""The analyzer under Xvfb: command line, the window without and with an experiment, a
further window closed by the window manager, Exit, and tool integration on a private bus."""
import subprocess

import pytest

from conftest import BUILD, STAGE
from talvex_util import Lines, bus, bus_dir, message  # noqa: F401 (fixtures)
from xharness import WAIT, click, dump_pid, find_window, gui_dump, poll, shot, wmclose, xdotool

ANALYZER = STAGE / "bin" / "analyzer"
WRITER = BUILD / "tests" / "drivers" / "an_write_experiment"
VERSION = "Forgebay 5.0 12/16/98 Performance Analyzer\n"


@pytest.fixture
def t1(tmp_path):
    subprocess.run([WRITER, tmp_path, "t1"], check=True)
    return tmp_path / "t1.er"


def widget(tree, name):
    """The record of the widget whose path ends in NAME, outside further windows."""
    found = [w for p, w in tree.items() if p.endswith("." + name) and "new_analyzer_shell" not in p]
    assert len(found) == 1, (name, len(found))
    return found[0]


def started(gui, args, title="Analyzer", **kw):
    proc = gui.start([ANALYZER, *args], **kw)
    window = find_window(gui.env, title)
    return proc, window


def choose(gui, proc, cascade, item):
    """Posts the menu of CASCADE and activates ITEM in it."""
    w = widget(gui_dump(proc), cascade)
    click(gui.env, w["x"] + w["width"] // 2, w["y"] + w["height"] // 2)
    entry = poll(lambda: (lambda e: e if e["viewable"] else None)(widget(gui_dump(proc), item)))
    click(gui.env, entry["x"] + entry["width"] // 2, entry["y"] + entry["height"] // 2)


@pytest.mark.parametrize("args,display,out,err,status", [
    (["t1.er", "-V"], False, VERSION, "", 0),
    (["t1.er"], False, f"{ANALYZER}: can't open display, exiting...\n", "", 255),
    (["a.er", "b.er"], True, "", f"Usage: {ANALYZER} [experiment name]\n", 1),
])
def test_command_line(xenv, tmp_path, args, display, out, err, status):
    env = dict(xenv)
    if not display:
        env.pop("DISPLAY")
    r = subprocess.run([ANALYZER, *args], env=env, cwd=tmp_path, capture_output=True, text=True, timeout=20)
    assert (r.stdout, r.stderr, r.returncode) == (out, err, status)


INSENSITIVE = ["export_btn", "print_btn", "print_sum_btn", "create_mf_btn", "new_win_btn", "select_all_btn",
               "select_none_btn", "sort_by_cbtn", "find_btn", "filter_btn", "details_btn", "column_width_cbtn",
               "hist_names_cbtn", "data_menu", "display_setting", "unit_label", "unit_setting", "samples_form",
               "samples_label", "samples_text", "gauge_label"]


def test_window_without_experiment(gui, tmp_path):
    proc, window = started(gui, [], cwd=tmp_path)
    tree = gui_dump(proc)
    shell = next(iter(tree.values()))
    assert shell["title"] == "Analyzer"
    wm_class = subprocess.run(["xprop", "-id", str(window), "WM_CLASS"], env=gui.env, capture_output=True,
                              text=True, timeout=WAIT).stdout
    assert wm_class.strip().endswith('"ANALYZER"'), wm_class
    assert [n for n in INSENSITIVE if widget(tree, n)["sensitive"]] == []
    assert all(widget(tree, n)["sensitive"] for n in ("load_btn", "delete_btn", "exit_close_btn"))
    chooser = widget(tree, "load_shell.load_fsel")
    assert chooser["managed"] and chooser["viewable"]
    assert widget(tree, "load_fsel.currentFilter.label")["label"] == "*.er"
    assert widget(tree, "load_shell")["title"] == "Load Experiment"
    shot(gui.env, window, tmp_path / "empty.png")


def test_without_run_directory(gui, tmp_path):
    env = dict(gui.env, PATH="/usr/bin:/bin")
    p = subprocess.Popen(["analyzer"], executable=str(STAGE / "forgebay" / "bin" / "analyzer"), env=env,
                         cwd=tmp_path, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        find_window(env, "Analyzer")
        assert p.poll() is None
    finally:
        p.kill()
        out, err = p.communicate(timeout=WAIT)
    assert err.startswith("Can't find location of Analyzer binary\n")


def test_further_window_closed_by_the_window_manager(gui, t1, tmp_path):
    proc, window = started(gui, [t1.name], title="Analyzer - t1.er", cwd=tmp_path)
    tree = gui_dump(proc)
    assert widget(tree, "samples_text")["value"] == "1-2"
    for name in ("export_btn", "print_btn", "print_sum_btn", "create_mf_btn", "filter_btn", "new_win_btn",
                 "data_menu", "display_setting"):
        assert widget(tree, name)["sensitive"], name
    shot(gui.env, window, tmp_path / "t1.png")
    def further(suffix="new_analyzer_shell"):
        # Further windows share their names: read the dump as a list.
        return [w for w in dump_pid(proc.pid, proc.dump_dir) if w["path"].endswith(suffix)
                and "new_analyzer_shell" in w["path"]]
    further_shells = further
    for count in (1, 2):
        choose(gui, proc, "analyzer_menubar.view_button", "menu2.new_win_btn")
        poll(lambda: len(further_shells()) == count)
        # Without a window manager the new window covers the first one.
        xdotool(gui.env, "windowmove", further_shells()[-1]["window"], 300 * count, 500)
    shells = further_shells()
    assert all(s["title"] == "Analyzer - t1.er" for s in shells)
    assert [w["label"] for w in further(".exit_close_btn")] == ["Close", "Close"]
    assert [w["sensitive"] for w in further(".load_btn") + further(".filter_btn")] == [False] * 4
    assert [w["value"] for w in further(".samples_text")] == ["1-2", "1-2"]
    wmclose(gui.env, shells[0]["window"])
    poll(lambda: len(further_shells()) == 1)
    assert proc.proc.poll() is None


def test_exit_ends_with_status_0(gui, t1, tmp_path):
    proc, window = started(gui, [t1.name], title="Analyzer - t1.er", cwd=tmp_path)
    choose(gui, proc, "analyzer_menubar.experiment_button", "menu1.exit_close_btn")
    assert proc.finish()[0] == 0


STARTED, STOPPED, QUIT = "KTRX_Forgebay_Started", "KTRX_Forgebay_Stopped", "KTRX_Forgebay_Quit"


def values(line):
    return [a["value"] for a in message(line)["args"]]


def test_tool_integration(bus, gui, t1, tmp_path):
    server = bus.tvctl("server", stdin=subprocess.PIPE)
    group = server.until("procid").split()[1]
    watch = bus.tvctl("observe", "-n", "1", STARTED)
    watch.until("ready")
    proc, window = started(gui, [t1.name], title="Analyzer - t1.er", cwd=tmp_path,
                           env_extra={"TALVEX_SESSION": bus.session, "TGI_SERVER_PROCID": group})
    assert values(watch.until("observed"))[:3] == ["KTRX", "KTRX_Analyzer", "4.0"]

    # From another client the notice changes nothing.
    assert bus.run("send", QUIT, "i:0", "i:0", "s:x", f"s:{group}").returncode == 0
    gui_dump(proc)
    assert proc.proc.poll() is None

    stopped = bus.tvctl("observe", "-n", "1", STOPPED)
    stopped.until("ready")
    server.proc.stdin.write(f"{QUIT} i:0 i:0 s:x s:{group}\n")
    server.proc.stdin.flush()
    server.until("sent")
    assert values(stopped.until("observed"))[:3] == [group, "KTRX", "KTRX_Analyzer"]
    assert proc.finish()[0] == 0


@pytest.mark.parametrize("version,name,message", [
    (4, "missing.er", "No experiment specified"),
    (8, "t1.er", "Unrecognized version number; expected 7"),
])
def test_failed_open_from_the_command_line_tells_why(gui, tmp_path, version, name, message):
    subprocess.run([WRITER, tmp_path, "t1", str(version)], check=True)
    proc, window = started(gui, [name], cwd=tmp_path)
    tree = gui_dump(proc)
    assert widget(tree, "load_shell.load_fsel")["viewable"]
    assert widget(tree, "load_fsel.messageLabel.label")["label"] == message


def test_chooser_opens_the_typed_experiment(gui, t1, tmp_path):
    proc, window = started(gui, [], cwd=tmp_path)
    field = widget(gui_dump(proc), "load_fsel.textField")
    click(gui.env, field["x"] + 10, field["y"] + field["height"] // 2)
    xdotool(gui.env, "type", "--delay", "20", t1.name)
    ok = widget(gui_dump(proc), "load_fsel.okButton")
    click(gui.env, ok["x"] + ok["width"] // 2, ok["y"] + ok["height"] // 2)
    find_window(gui.env, "Analyzer - t1.er")
    assert not widget(gui_dump(proc), "load_shell.load_fsel")["managed"]


def test_help_menu_entries(gui, t1, tmp_path):
    proc, window = started(gui, [t1.name], title="Analyzer - t1.er", cwd=tmp_path)
    button = widget(gui_dump(proc), "analyzer_menubar.helpButton")
    click(gui.env, button["x"] + button["width"] // 2, button["y"] + button["height"] // 2)
    shown = poll(lambda: [w["label"] for p, w in gui_dump(proc).items() if "new_analyzer_shell" not in p
                          and ".pulldown." in p and w.get("viewable") and w.get("label")] or None)
    shot(gui.env, "root", tmp_path / "help.png")
    xdotool(gui.env, "key", "Escape")
    poll(lambda: not any(".pulldown." in p and w.get("viewable") for p, w in gui_dump(proc).items()))
    assert shown == ["Analyzing Data", "On Item", "Release Notes", "Forgebay Manuals", "Send Comments..."]

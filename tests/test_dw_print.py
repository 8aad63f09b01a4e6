"""The print dialog DwPrint under Xvfb: destinations, the spooler along PATH, the chooser,
paper choices and closing."""
import os
import pathlib
import pwd
import shutil
import subprocess
import tempfile

import pytest

from conftest import BUILD
from xharness import click, find_window, gui_dump, poll, shot, wmclose, xdotool

DRIVER = BUILD / "tests" / "drivers" / "print_driver"
DIALOG = "print_driver.print_popup.print"
FORM = f"{DIALOG}.form"
INNER = f"{FORM}.caption.frame.form"

RECORDER = """#!/bin/sh
{{ for a in "$@"; do printf '%s\\n' "$a"; done; }} > {log}
for a in "$@"; do f=$a; done
stat -c %a "$f" > {log}.mode
stat -L -c %a /proc/$$/fd/2 >> {log}.mode
{body}
"""


def run(gui, *args, env_extra=None):
    p = gui.start([DRIVER, "-exit", *args], env_extra=env_extra)
    p.wait_line("done")
    return p


def states(p):
    """(message, managed) after each action."""
    msgs = [l[len("message "):] for l in p.lines if l.startswith("message ")]
    managed = [l[len("managed "):] for l in p.lines if l.startswith("managed ")]
    return list(zip(msgs, managed))


def spooler(tmp_path, name, body="exit 0"):
    bindir = tmp_path / "bin"
    bindir.mkdir(exist_ok=True)
    log = tmp_path / f"{name}.log"
    script = bindir / name
    script.write_text(RECORDER.format(log=log, body=body))
    script.chmod(0o755)
    return bindir, log


def test_layout_and_screenshot(gui, tmp_path):
    p = run(gui, "-do", "shown", "paper_size_label", "-do", "shown", "orientation_option")
    assert "paper_size_label managed 1" in p.lines and "orientation_option managed 1" in p.lines
    assert p.value("shown") == "us_letter portrait"
    w, h, pw, ph = map(int, p.value("minsize").replace("preferred ", "").split())
    assert (w, h) == (pw, ph) and w > 0


def test_widgets_and_screenshot(gui, tmp_path):
    p = gui.start([DRIVER])
    p.wait_line("ready")
    tree = gui_dump(p)
    labels = {f"{FORM}.caption.label": "Print to:", f"{INNER}.printer_tgl": "Printer:", f"{INNER}.file_tgl": "File:",
              f"{INNER}....": "...", f"{FORM}.paper_size_label": "Paper Size:",
              f"{FORM}.orientation_label": "Orientation:", f"{DIALOG}.OK": "Print"}
    assert {k: tree[k]["label"] for k in labels} == labels
    assert tree[f"{FORM}.paper_size_option"]["shown"] == "U.S. Letter"
    assert {b: tree[f"{DIALOG}.{b}"]["managed"] for b in ("OK", "Cancel", "Help", "Apply", "Spare1", "Spare2")} == \
        {"OK": True, "Cancel": True, "Help": True, "Apply": False, "Spare1": False, "Spare2": False}
    assert tree[f"{INNER}.printer_tgl"]["state"] and not tree[f"{INNER}.file_text"]["sensitive"]
    shot(gui.env, find_window(gui.env, "print_popup"), tmp_path / "print.png")
    assert (tmp_path / "print.png").stat().st_size > 0


def test_orientation_alone_moves_left(gui):
    p = gui.start([DRIVER, "-xrm", "*usePaperSizeControl: False"])
    p.wait_line("ready")
    tree = gui_dump(p)
    assert tree[f"{FORM}.orientation_label"]["x"] == tree[f"{FORM}.caption"]["x"]


def centre(w):
    return w["x"] + w["width"] // 2, w["y"] + w["height"] // 2


def test_typing_return_and_toggles(gui, tmp_path):
    p = gui.start([DRIVER, "nowrite"])
    p.wait_line("ready")
    tree = gui_dump(p)
    click(gui.env, *centre(tree[f"{INNER}.printer_tgl"]))
    click(gui.env, *centre(tree[f"{INNER}.file_tgl"]))
    poll(lambda: gui_dump(p)[f"{INNER}.file_text"]["sensitive"])
    assert gui_dump(p)[f"{INNER}.file_tgl"]["state"]
    click(gui.env, *centre(tree[f"{DIALOG}.OK"]))
    poll(lambda: gui_dump(p)[f"{DIALOG}.MessageArea.label"]["label"] == "Please enter a filename to print to")
    xdotool(gui.env, "mousemove", *centre(tree[f"{INNER}.file_text"]), "click", 1, "type", str(tmp_path / "x"))
    poll(lambda: gui_dump(p)[f"{DIALOG}.MessageArea.label"]["label"] == "")
    xdotool(gui.env, "key", "Return")
    p.wait_line(f"print {tmp_path}/x written 0 copies 1 mode 0000")


def test_window_manager_close(gui):
    p = gui.start([DRIVER])
    p.wait_line("ready")
    wmclose(gui.env, gui_dump(p)["print_driver.print_popup"]["window"])
    p.wait_line("closed")


@pytest.mark.parametrize("paper, orientation, shown", [
    ("True", "True", ("1", "1")), ("False", "True", ("0", "1")), ("True", "False", ("1", "0")),
    ("False", "False", ("0", "0"))])
def test_custom_controls(gui, paper, orientation, shown):
    p = run(gui, "-xrm", f"*usePaperSizeControl: {paper}", "-xrm", f"*useOrientationControl: {orientation}",
            "-do", "shown", "paper_size_option", "-do", "shown", "orientation_label")
    assert p.value("paper_size_option managed") == shown[0]
    assert p.value("orientation_label managed") == shown[1]


@pytest.mark.parametrize("resource, value, printed, warning", [
    ("desiredPaperOrientation", " landscape ", "orientation 1", None),
    ("desiredPaperOrientation", "PortraitOrientation", "orientation 2", None),
    ("desiredPaperOrientation", "Landscape", "orientation 2", "PaperOrientation"),
    ("desiredPaperSize", "a4", "paper 1", None),
    ("desiredPaperSize", "LEGAL", "paper 3", None),
    ("desiredPaperSize", "Letter", "paper 2", "PaperSize"),
])
def test_converters(gui, resource, value, printed, warning):
    p = gui.start([DRIVER, "-exit", "-xrm", f"*{resource}: {value}"])
    code, out, err = p.finish()
    assert printed in out
    assert (f'to type {warning}' in err) if warning else "Cannot convert" not in err


@pytest.mark.parametrize("value, shown", [("3", "us_legal"), ("9", "us_letter")])
def test_set_paper_size(gui, value, shown):
    p = run(gui, "-set-paper", value)
    assert p.value("shown").split()[0] == shown


def test_file_destination(gui, tmp_path):
    target = tmp_path / "out.txt"
    p = run(gui, "-do", "toggle", "file_tgl", "-do", "press", "OK", "-do", "type", f"file_text={tmp_path}",
            "-do", "press", "OK", "-do", "type", f"file_text={target}", "-do", "press", "OK")
    assert [s[0] for s in states(p)[1:4]] == ["Please enter a filename to print to", "",
                                             "No permission to write to this file"]
    assert f"print {target} written 0 copies 1 mode 0000" in p.lines
    assert states(p)[-1] == ("", "0") and target.read_text() == "report\n"


def test_file_not_written_stays_open(gui, tmp_path):
    p = run(gui, "nowrite", "-do", "toggle", "file_tgl", "-do", "type", f"file_text={tmp_path}/x",
            "-do", "return", "file_text")
    assert states(p)[-1] == ("", "1")
    assert any(l.startswith(f"print {tmp_path}/x written 0") for l in p.lines)


def test_toggle_stays_set(gui):
    p = run(gui, "-do", "toggle", "printer_tgl")
    assert "printer_tgl state 1" in p.lines


@pytest.mark.parametrize("name, body, printer, copies, argv, outcome", [
    ("lp", "exit 0", "P", "2", ["-d", "P", "-n2"], ("", "0")),
    ("lp", "exit 0", "a b;x", "1", ["-d", "a b;x", "-n1"], ("", "0")),
    ("lp", "exit 0", "P", "0", ["-d", "P", "-n1"], ("", "0")),
    ("lp", "exit 0", "", "1", ["-n1"], ("", "0")),
    ("lp", "echo one >&2; echo two >&2; exit 0", "P", "1", ["-d", "P", "-n1"], ("one two ", "1")),
    ("lp", "exit 1", "P", "1", ["-d", "P", "-n1"], ("Printing failed", "1")),
    ("lpr", "exit 0", "P", "2", ["-PP", "-#2"], ("", "0")),
])
def test_printer_destination(gui, tmp_path, name, body, printer, copies, argv, outcome):
    bindir, log = spooler(tmp_path, name, body)
    env = {"PATH": f"{bindir}:/usr/bin:/bin", "TMPDIR": str(tmp_path), "LPDEST": "", "PRINTER": printer}
    p = run(gui, "-copies", copies, "-do", "press", "OK", env_extra=env)
    recorded = log.read_text().splitlines()
    assert recorded[:-1] == argv and recorded[-1].startswith(f"{tmp_path}/dwprint.")
    assert (tmp_path / f"{name}.log.mode").read_text().split() == ["600", "600"]
    assert states(p)[-1] == outcome
    assert not list(tmp_path.glob("dwprint*"))


@pytest.mark.parametrize("mode, message", [("", "Printing failed"), ("remove", "Print file does not exist")])
def test_printer_failures(gui, tmp_path, mode, message):
    env = {"PATH": str(tmp_path), "TMPDIR": str(tmp_path)}
    p = run(gui, *([mode] if mode else []), "-do", "press", "OK", env_extra=env)
    assert states(p)[-1] == (message, "1")
    assert not list(tmp_path.glob("dwprint*"))


def chooser(p):
    return [l for l in p.lines if l.startswith("chooser ")]


def test_chooser(gui, tmp_path):
    (tmp_path / "d").mkdir()
    p = run(gui, "-do", "toggle", "file_tgl", "-do", "press", "dots",
            "-do", "type", f"file_text={tmp_path}/d", "-do", "press", "dots",
            "-do", "type", f"file_text={tmp_path}/d/y.txt", "-do", "press", "dots",
            "-do", "chooser", "", "-do", "chooser", "z.txt",
            "-do", "type", f"file_text={tmp_path}/missing/y.txt", "-do", "press", "dots")
    c = chooser(p)
    assert c[0].startswith("chooser managed 1 dir") and " name  title Print to a file" in c[0]
    assert any(f"chooser managed 1 dir {tmp_path}/d name  title" in l for l in c)
    assert any(f"chooser managed 1 dir {tmp_path}/d name y.txt title" in l for l in c)
    assert any(l.endswith("message Please enter a filename to print to") for l in c)
    assert any(l.startswith("chooser managed 0") for l in c)
    assert f"file_text {tmp_path}/d/z.txt" in p.lines
    assert states(p)[-1][0] == "Cannot access directory"


@pytest.mark.parametrize("destroy, line", [("False", "closed"), ("True", "destroyed")])
def test_cancel(gui, destroy, line):
    p = run(gui, "-xrm", f"*destroyOnClose: {destroy}", "-do", "press", "Cancel")
    assert line in p.lines


def test_file_nobody_may_create(gui, tmp_path):
    """A name in a directory the user may not write: run as nobody when the tests run as root,
    from a copy of the driver beside it (the clone may be closed to nobody)."""
    top = pathlib.Path(tempfile.mkdtemp(prefix="dwprint-test."))
    try:
        locked = top / "locked"
        locked.mkdir()
        top.chmod(0o755)
        driver = top / DRIVER.name
        shutil.copy2(DRIVER, driver)
        kw = {}
        if os.geteuid() == 0:
            pw = pwd.getpwnam("nobody")
            kw = {"user": pw.pw_uid, "group": pw.pw_gid, "extra_groups": []}
            locked.chmod(0o755)
        else:
            locked.chmod(0o555)
        r = subprocess.run([str(driver), "-exit", "-do", "toggle", "file_tgl", "-do", "type",
                            f"file_text={locked}/new.txt", "-do", "press", "OK"], env=gui.env, cwd="/",
                           capture_output=True, text=True, timeout=20, **kw)
        assert "message No permission to write to this file" in r.stdout.splitlines()
        assert not (locked / "new.txt").exists()
    finally:
        (top / "locked").chmod(0o755)
        shutil.rmtree(top, ignore_errors=True)


@pytest.mark.parametrize("start, name, chooser_line, file_text", [
    ("{d}", "{t}", "chooser managed 1 dir {t} name  title", "{d}"),
    ("/", "x.txt", "chooser managed 0 dir /", "/x.txt"),
    ("{d}", "{t}/missing/x", "message Cannot access directory", "{d}"),
])
def test_chooser_ok(gui, tmp_path, start, name, chooser_line, file_text):
    (tmp_path / "d").mkdir()
    f = {"d": tmp_path / "d", "t": tmp_path}
    p = run(gui, "-do", "toggle", "file_tgl", "-do", "type", f"file_text={start.format(**f)}", "-do", "press", "dots",
            "-do", "chooser", name.format(**f))
    last = chooser(p)[-1]
    assert chooser_line.format(**f) in last
    assert p.lines[-2] == f"file_text {file_text.format(**f)}"

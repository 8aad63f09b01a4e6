"""lentout, the check-in comment dialog, under Xvfb: its two forms, the comment file and the exit
codes, and the failure to write the comment."""
import os
import stat
import subprocess

import pytest

from conftest import STAGE
from xharness import find_window, gui_dump, poll, wmclose, xdotool

LENTOUT = STAGE / "forgebay" / "etc" / "lentout"
TITLE = "Keystow: Resolve Checkin"
LABEL2 = "is not checked in.  It must be checked in before it can be resolved."


def widget(proc, name):
    return poll(lambda: next((w for p, w in gui_dump(proc).items() if p.endswith("." + name)
                              and w.get("viewable")), None))


def press(xenv, proc, name):
    b = widget(proc, name)
    xdotool(xenv, "mousemove", b["x"] + b["width"] // 2, b["y"] + b["height"] // 2, "click", 1)


def type_comment(xenv, proc, *keys):
    """Clicks into the comment and types: a str is typed, a tuple holds key names."""
    press(xenv, proc, "checkin_text1")
    for k in keys:
        if isinstance(k, tuple):
            xdotool(xenv, "key", *k)
        else:
            xdotool(xenv, "type", k)


def started(gui, xenv, comment_file, flag="0", *more):
    proc = gui.start([LENTOUT, "dir/a.c", comment_file, flag, *more])
    find_window(xenv, TITLE)
    widget(proc, "checkin_text1")
    return proc


@pytest.mark.parametrize("args, env_drop, rc, out, err", [
    (["-V"], (), 0, f"{LENTOUT}: Crewline 2.1 12/16/98\n", ""),
    (["a.c", "c", "0"], ("DISPLAY",), 255, f"{LENTOUT}: can't open display, exiting...\n", ""),
    (["a.c", "c"], (), 1, "", "usage: lentout file comment-file flag [TRUE]\n"),
    ([], (), 1, "", "usage: lentout file comment-file flag [TRUE]\n"),
])
def test_command_line(xenv, tmp_path, args, env_drop, rc, out, err):
    e = {k: v for k, v in xenv.items() if k not in env_drop}
    r = subprocess.run([LENTOUT, *args], env=e, capture_output=True, text=True, cwd=tmp_path, timeout=20)
    assert (r.returncode, r.stdout, r.stderr) == (rc, out, err)
    assert not (tmp_path / "c").exists()


@pytest.mark.parametrize("flag", ["0", "1"])
def test_three_button_form(gui, xenv, tmp_path, flag):
    proc = started(gui, xenv, tmp_path / "c", flag)
    dump = gui_dump(proc)
    shell = next(w for w in dump.values() if w.get("title"))
    assert shell["title"] == TITLE
    viewable = {p.rsplit(".", 1)[-1]: w for p, w in dump.items() if w.get("viewable")}
    assert viewable["checkin_label1"]["label"] == "dir/a.c"
    assert viewable["checkin_label2"]["label"].startswith(LABEL2)
    assert "checkin_label3" not in viewable
    assert [viewable[b]["label"] for b in ("checkin_ok", "checkin_skip_or_ok", "checkin_cancel")] == \
        ["Ok", "Skip", "Cancel"]
    assert viewable["checkin_skip_or_ok"]["sensitive"] == (flag == "0")
    assert viewable["checkin_ok"]["sensitive"] and viewable["checkin_cancel"]["sensitive"]


def test_one_button_form(gui, xenv, tmp_path):
    proc = started(gui, xenv, tmp_path / "c", "0", "TRUE")
    viewable = {p.rsplit(".", 1)[-1]: w for p, w in gui_dump(proc).items() if w.get("viewable")}
    assert viewable["checkin_label3"]["label"].startswith("is being checked in.")
    assert "checkin_label2" not in viewable
    buttons = [w["label"] for n, w in viewable.items() if n.startswith("checkin_") and "label" in w
               and w["class"] == "XmPushButton"]
    assert buttons == ["OK"]


@pytest.mark.parametrize("more, keys, button, rc, written", [
    ((), ("it's a", ("Return",), "b"), "checkin_ok", 2, "it'\\''s a\nb\n"),
    ((), ("done", ("Return",)), "checkin_ok", 2, "done\n"),
    ((), (), "checkin_ok", 2, "\n"),
    ((), ("words",), "checkin_skip_or_ok", 0, None),
    ((), ("words",), "checkin_cancel", 3, None),
    (("TRUE",), ("more 'words'",), "checkin_skip_or_ok", 0, "more '\\''words'\\''\n"),
])
def test_answers(gui, xenv, tmp_path, more, keys, button, rc, written):
    comment = tmp_path / "c"
    old = os.umask(0o022)
    try:
        proc = started(gui, xenv, comment, "0", *more)
    finally:
        os.umask(old)
    type_comment(xenv, proc, *keys)
    press(xenv, proc, button)
    assert proc.finish()[0] == rc
    assert (comment.read_text() if comment.exists() else None) == written
    if written is not None:
        assert stat.S_IMODE(comment.stat().st_mode) == 0o644


def test_window_close_is_cancel(gui, xenv, tmp_path):
    proc = started(gui, xenv, tmp_path / "c")
    wmclose(xenv, find_window(xenv, TITLE))
    assert proc.finish()[0] == 3
    assert not (tmp_path / "c").exists()


@pytest.mark.parametrize("more, button", [((), "checkin_ok"), (("TRUE",), "checkin_skip_or_ok")])
def test_comment_file_cannot_be_written(gui, xenv, tmp_path, more, button):
    comment = tmp_path / "gone" / "c"
    proc = started(gui, xenv, comment, "0", *more)
    type_comment(xenv, proc, "lost words")
    press(xenv, proc, button)
    find_window(xenv, "Keystow: Resolve Checkin Error")
    message = poll(lambda: next((w["label"] for p, w in gui_dump(proc).items() if "Error" in p
                                 and w.get("viewable") and str(comment) in w.get("label", "")), None))
    assert "No such file or directory" in message
    ok = poll(lambda: next((w for p, w in gui_dump(proc).items() if "Error" in p and w.get("viewable")
                            and w.get("label") == "OK"), None))
    xdotool(xenv, "mousemove", ok["x"] + ok["width"] // 2, ok["y"] + ok["height"] // 2, "click", 1)
    assert proc.finish()[0] == 1
    assert not comment.parent.exists()

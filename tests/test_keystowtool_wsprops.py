"""keystowtool's Workspace Properties window and the ". . ." chooser: the Workspace field,
the Access Control, Locks and Notification lists of real workspaces, deleting locks and
notification entries, and what Apply writes."""
import os
import pathlib
import shutil
import signal
import subprocess
import tempfile
import time

import pytest

from test_keystowtool import WORKSPACE, Tool, kenv, mkws, top  # noqa: F401 (fixtures)
from test_keystowtool_chooser import Chooser
from test_keystowtool_menus import menu, roomy, select
from test_keystowtool_props import AsUser, broker_of, choose, footer, press, type_into, until_footer, widget
from talvex_util import bus, bus_dir  # noqa: F401 (fixtures)
from ferryin_util import FERRYIN, family, kill_family  # noqa: F401 (fixtures)
from test_ferryin import mail_family, wait_for_mails
from ws_util import add_locks, lock_line, mailer, ws  # noqa: F401 (fixtures)
from xharness import find_window, poll, shot, xdotool

TITLE = "Forgebay Configuring: Workspace Properties"
MD = "Keystow_wsdata"
FOOT = "ws_props_footer"
LISTS = ("ws_props_list1", "ws_props_list2", "ws_props_list3")


def open_wsp(tool):
    menu(tool, "main_options_cas", "main_ws_btn")
    window = find_window(tool.env, TITLE)
    xdotool(tool.env, "windowmove", window, 660, 0)
    poll(lambda: widget(tool, "ws_props_form")["viewable"] and widget(tool, "ws_props_form")["x"] >= 660)
    return window


def items(tool, name):
    return widget(tool, name)["items"]


def pad(text):
    return text.ljust(30) if len(text) < 30 else text + " "


class DotChooser(Chooser):
    """The chooser of the Workspace field's ". . ." button, moved below the window."""

    def __init__(self, tool, title="Choose Workspace"):
        self.tool = tool
        self.open()
        self.window = find_window(tool.env, title)
        xdotool(tool.env, "windowmove", self.window, 0, 520)
        poll(lambda: self.widget(".FChooser.fcDlg")["y"] >= 520)

    def open(self):
        press(self.tool, "ws_dotdot")
        poll(lambda: self.widget(".FChooser.fcDlg")["viewable"])

    def viewable(self):
        return self.widget(".FChooser.fcDlg")["viewable"]


@pytest.fixture
def tree(kenv, top):
    """top: workspaces P (with a plain directory sub) and V, a plain directory D."""
    mkws(kenv, top, "P", "V")
    (top / "P" / "sub").mkdir()
    (top / "D").mkdir()
    return top


def test_chooser_walks_and_writes(gui, kenv, tree, tmp_path):
    tool = Tool(gui, kenv, cwd=tree / "P" / "sub")
    open_wsp(tool)
    assert widget(tool, "ws_props_ws")["value"] == ""
    assert all(items(tool, name) == [] for name in LISTS)
    ch = DotChooser(tool)
    buttons = [ch.widget(f".fcDlg2.{b}")["label"] for b in ("fcAddBtn", "fcLoadBtn", "fcCancelBtn")]
    assert buttons == ["OK", "Update", "Cancel"]
    assert ch.shown_dir() == f"{tree}/P/sub"

    # ".." moves up although the parent is a workspace.
    ch.double_click("..")
    poll(lambda: ch.shown_dir() == f"{tree}/P")
    ch.press("fcAddBtn")
    ch.until_footer("Select workspace/directory or enter it in the Name field")
    # Name "..": the parent directory, a workspace here, written as a directory.
    ch.type_name("..")
    ch.press("fcAddBtn")
    poll(lambda: not ch.viewable())
    assert widget(tool, "ws_props_ws")["value"] == str(tree)
    assert ch.name() == ""

    ch.open()
    ch.select("sub")
    ch.press("fcAddBtn")
    ch.until_footer("Select a workspace or enter it in the Name field")
    ch.type_name("sub")
    ch.press("fcAddBtn")
    ch.until_footer("Select or enter a single directory")
    shot(kenv, ch.window, tmp_path / "dotdot.png")
    ch.type_name("")
    ch.double_click("..")
    poll(lambda: ch.shown_dir() == str(tree))
    ch.press("fcCancelBtn")
    poll(lambda: not ch.viewable())

    # Shown again, the chooser shows the workspace made meanwhile.
    mkws(kenv, tree, "NEW")
    ch.open()
    poll(lambda: ch.icons().get("NEW", {}).get("image") == "keystow_16.xpm")
    ch.select("P", "V")
    ch.press("fcAddBtn")
    ch.until_footer("Please, select only one workspace/directory")
    ch.double_click("P")  # a workspace is chosen, not entered
    poll(lambda: not ch.viewable())
    assert widget(tool, "ws_props_ws")["value"] == f"{tree}/P"
    # Enter in the field loads it.
    field = widget(tool, "ws_props_ws")
    xdotool(kenv, "mousemove", field["x"] + 10, field["y"] + 5, "click", 1, "key", "Return")
    poll(lambda: len(items(tool, "ws_props_list1")) == 9)
    tool.exit()


def access_rows(root):
    """What the access list shows of ROOT's access_control file."""
    rows = []
    for line in (root / MD / "access_control").read_text().splitlines()[1:]:
        if line.strip() and not line.startswith("#"):
            op, *values = line.replace(":", " ").split()
            row = pad(op)
            for v in values:
                row += v + " "
                if v == "-":
                    break
            rows.append(row)
    return rows


def test_selection_opens_access_control(gui, kenv, tree, tmp_path):
    tool = Tool(gui, kenv, [f"{tree}/P", f"{tree}/V"], cwd=tree)
    roomy(tool)
    select(tool, f"{tree}/P")
    window = open_wsp(tool)
    assert widget(tool, "ws_props_ws")["value"] == f"{tree}/P"
    assert widget(tool, "ws_props_opt")["shown"] == "Access Control"
    rows = items(tool, "ws_props_list1")
    assert rows == access_rows(tree / "P") and len(rows) == 9
    assert rows[1].startswith(pad("ferryin-to") + os.environ.get("USER", "root"))
    shot(kenv, window, tmp_path / "wsprops.png")
    # Nothing written by looking, not even a notification file where there was none.
    (tree / "P" / MD / "notification").unlink()
    choose(tool, "ws_props_opt", "ws_props_not_btn")
    poll(lambda: widget(tool, "ws_props_not_form")["viewable"])
    assert not (tree / "P" / MD / "notification").exists()
    press(tool, "ws_props_cancel_btn")
    poll(lambda: not widget(tool, "ws_props_form")["viewable"])

    select(tool, f"{tree}/P", f"{tree}/V")
    open_wsp(tool)
    assert widget(tool, "ws_props_ws")["value"] == ""
    assert all(items(tool, name) == [] for name in LISTS)
    press(tool, "ws_props_load_btn1")
    until_footer(tool, "Please specify a workspace in the Workspace textfield", FOOT)
    type_into(tool, "ws_props_ws", "V")
    xdotool(kenv, "key", "Return")
    poll(lambda: widget(tool, "ws_props_ws")["value"] == f"{tree}/V")
    poll(lambda: items(tool, "ws_props_list1") == access_rows(tree / "V"))
    type_into(tool, "ws_props_ws", str(tree / "gone"))
    xdotool(kenv, "key", "Return")
    poll(lambda: any(w["label"] == f"Workspace: {tree}/gone does not exist"
                     for w in tool._refresh().widgets.values() if w["path"].endswith("Message")))
    tool.exit()


def test_access_apply_keeps_a_hand_edit(gui, kenv, tree):
    """A file changed after it was read is not written over."""
    f = tree / "P" / MD / "access_control"
    tool = Tool(gui, kenv, cwd=tree)
    open_wsp(tool)
    type_into(tool, "ws_props_ws", str(tree / "P"))
    press(tool, "ws_props_load_btn1")
    poll(lambda: len(items(tool, "ws_props_list1")) == 9)
    press(tool, "ws_props_apply_btn")
    until_footer(tool, f"Access entries saved to {f}", FOOT)
    edited = f.read_text() + "# by hand\n"
    f.write_text(edited)  # within the same second as the read, as often as not
    press(tool, "ws_props_apply_btn")
    until_footer(tool, f"{f} changed since it was read; nothing saved (Reset reads it again)", FOOT)
    assert f.read_text() == edited
    press(tool, "ws_props_reset_btn")
    poll(lambda: footer(tool, FOOT) == "")
    press(tool, "ws_props_apply_btn")
    until_footer(tool, f"Access entries saved to {f}", FOOT)
    tool.exit()


def notify_file(root, *entries):
    (root / MD / "notification").write_text("VERSION 1\n" + "".join(e + "\n" for e in entries))


def test_notification_delete_follows_the_entries(gui, kenv, tree):
    notify_file(tree / "P", "a@x ferryin-to", "b@x ferryin-to undo", "c@x undo")
    tool = Tool(gui, kenv, cwd=tree)
    open_wsp(tool)
    choose(tool, "ws_props_opt", "ws_props_not_btn")
    type_into(tool, "ws_props_ws", str(tree / "P"))
    press(tool, "ws_props_load_btn3")
    rows = [pad("a@x") + "ferryin-to ", pad("b@x") + "ferryin-to undo ", pad("c@x") + "undo "]
    poll(lambda: items(tool, "ws_props_list3") == rows)

    # An entry prepended from outside: Delete on b's row removes b or nothing.
    time.sleep(0.01)
    notify_file(tree / "P", "z@x ferryin-to", "a@x ferryin-to", "b@x ferryin-to undo", "c@x undo")
    lst = widget(tool, "ws_props_list3")
    row_height = lst["height"] // 17
    xdotool(kenv, "mousemove", lst["x"] + 20, lst["y"] + row_height + row_height // 2, "click", 1)
    poll(lambda: widget(tool, "ws_props_list3")["selected"] == [2])
    press(tool, "ws_props_delete_btn2")
    until_footer(tool, "The notification file changed meanwhile; it was read again, nothing deleted", FOOT)
    assert items(tool, "ws_props_list3")[0] == pad("z@x") + "ferryin-to "
    xdotool(kenv, "mousemove", lst["x"] + 20, lst["y"] + 2 * row_height + row_height // 2, "click", 1)
    poll(lambda: widget(tool, "ws_props_list3")["selected"] == [3])
    press(tool, "ws_props_delete_btn2")
    poll(lambda: len(items(tool, "ws_props_list3")) == 3)
    assert pad("b@x") + "ferryin-to undo " not in items(tool, "ws_props_list3")
    press(tool, "ws_props_apply_btn")
    until_footer(tool, f"Notification entries saved to {tree}/P/{MD}/notification", FOOT)
    text = (tree / "P" / MD / "notification").read_text()
    assert "b@x" not in text and all(a in text for a in ("z@x", "a@x", "c@x"))
    tool.exit()


def lock_row(line):
    kind, command, pid, host, user, when = line.split()
    word = command if command in ("ferryin", "nqrferryin", "nqrferryout", "ferryout", "resolve", "workspace",
                                  "ws_rewind") else "unknown"
    return "%-5s  %-22s  %-5d  %-14s  %-14s    %10ld" % (kind, word, int(pid), host, user, int(when))


def lock_lines(root):
    return (root / MD / "locks").read_text().splitlines()[1:]


def warning(tool):
    """The lock removal warning's message when it is up, else None."""
    shown = [w for p, w in tool._refresh().widgets.items() if p.endswith("Warning.dialog_box") and w["viewable"]]
    if not shown:
        return None
    return next(w["label"] for p, w in tool.widgets.items() if p.endswith("Warning.dialog_box.Message"))


def answer(tool, button):
    press(tool, f"Warning.dialog_box.{button}")
    poll(lambda: warning(tool) is None)


def select_row(tool, name, row, visible=17):
    lst = widget(tool, name)
    height = lst["height"] // visible
    xdotool(tool.env, "mousemove", lst["x"] + 20, lst["y"] + row * height + height // 2, "click", 1)
    poll(lambda: widget(tool, name)["selected"] == [row + 1])


def test_locks_delete_and_apply(gui, kenv, family, tmp_path):
    f = kill_family(family)
    r = f.run([FERRYIN, "-w", "C", "-c", "down", "dir"], cwd=f.top, env_extra={"FORGEBAY_TEST_KILL_AT": "locks"})
    assert r.returncode == -signal.SIGKILL
    sleeper = subprocess.Popen(["sleep", "60"])
    try:
        here = os.uname().nodename
        add_locks(f.C, lock_line("read", "mystery"), lock_line("read", "ferryin", pid=sleeper.pid, host=here))
        killed, mystery, running = lock_lines(f.C)
        assert killed.startswith("write ferryin ")
        tool = Tool(gui, kenv, cwd=f.top)
        window = open_wsp(tool)
        choose(tool, "ws_props_opt", "ws_props_lock_btn")
        type_into(tool, "ws_props_ws", str(f.C))
        press(tool, "ws_props_load_btn2")
        poll(lambda: items(tool, "ws_props_list2") == [lock_row(l) for l in (killed, mystery, running)])
        assert "unknown" in items(tool, "ws_props_list2")[1]
        shot(kenv, window, tmp_path / "locks.png")

        # Nothing marked: no warning.
        press(tool, "ws_props_apply_btn")
        time.sleep(0.5)
        assert warning(tool) is None
        press(tool, "ws_props_delete_btn")
        until_footer(tool, "No items are selected to delete", FOOT)

        select_row(tool, "ws_props_list2", 0)
        press(tool, "ws_props_delete_btn")
        poll(lambda: len(items(tool, "ws_props_list2")) == 2)
        press(tool, "ws_props_apply_btn")
        poll(lambda: warning(tool) == "Removing a command's lock while the command is running"
                                       "may corrupt SCCS files in either the parent or the child workspace.")
        answer(tool, "Cancel")
        assert lock_lines(f.C) == [killed, mystery, running]
        press(tool, "ws_props_apply_btn")
        poll(lambda: warning(tool))
        assert widget(tool, "Warning.dialog_box.OK")["label"] == "Remove Lock(s)"
        answer(tool, "OK")
        poll(lambda: lock_lines(f.C) == [mystery, running])

        # A lock whose command still runs here stays.
        select_row(tool, "ws_props_list2", 1)
        press(tool, "ws_props_delete_btn")
        press(tool, "ws_props_apply_btn")
        poll(lambda: warning(tool))
        answer(tool, "OK")
        until_footer(tool, "1 lock not removed: the command still runs on this host", FOOT)
        assert lock_lines(f.C) == [mystery, running]
        tool.exit()
    finally:
        sleeper.kill()
        sleeper.wait()


def acc_items(tool):
    return items(tool, "props_acc_list")


def dialog_message(tool, shell):
    """The message of the error dialog on SHELL when it is up, else None."""
    for p, w in tool._refresh().widgets.items():
        if f"{shell}.errorDialog" in p and p.endswith("Message") and tool.widgets[p.rsplit(".", 1)[0]]["viewable"]:
            return w["label"]
    return None


def dismiss(tool, shell):
    press(tool, next(p for p in tool.widgets if f"{shell}.errorDialog" in p and p.endswith(".OK")))
    poll(lambda: dialog_message(tool, shell) is None)


def test_access_entry_dialog(gui, kenv, tree, tmp_path):
    P = tree / "P"
    tool = Tool(gui, kenv, cwd=tree)
    open_wsp(tool)
    type_into(tool, "ws_props_ws", str(P))
    press(tool, "ws_props_load_btn1")
    poll(lambda: len(items(tool, "ws_props_list1")) == 9)
    press(tool, "ws_props_edit_btn1")
    until_footer(tool, "No item is selected - please select an access control entry.", FOOT)
    select_row(tool, "ws_props_list1", 1)
    press(tool, "ws_props_edit_btn1")
    window = find_window(kenv, "Forgebay Configuring: Access Control Properties")
    xdotool(kenv, "windowmove", window, 0, 300)
    poll(lambda: widget(tool, ".props_acc_form")["viewable"] and widget(tool, ".props_acc_form")["y"] >= 300)
    assert widget(tool, "props_acc_opt1")["shown"] == "Ferryin-To"
    assert widget(tool, "props_acc_specify")["state"]
    me = acc_items(tool)
    assert len(me) == 1

    shell = "props_acc_shell"
    type_into(tool, "props_acc_name", "daemon")
    press(tool, "props_acc_denied")
    press(tool, "props_acc_after_btn")
    poll(lambda: acc_items(tool) == me + ["-daemon"])
    assert widget(tool, "props_acc_name")["value"] == ""
    press(tool, "props_acc_granted")
    type_into(tool, "props_acc_name", "daemon")
    press(tool, "props_acc_before_btn")
    poll(lambda: dialog_message(tool, shell) == "The user: daemon is already in the list.")
    dismiss(tool, shell)
    type_into(tool, "props_acc_name", "nosuchuser")
    press(tool, "props_acc_before_btn")
    poll(lambda: dialog_message(tool, shell) == "The user: nosuchuser does not exist.")
    dismiss(tool, shell)
    # A name that would read back as several values is refused.
    type_into(tool, "props_acc_name", "x,daemon")
    press(tool, "props_acc_before_btn")
    until_footer(tool, "A name may not be empty nor hold a colon, comma, blank or tab", "props_acc_footer")
    assert acc_items(tool) == me + ["-daemon"]
    shot(kenv, window, tmp_path / "access.png")

    # Specify, None, Specify gives the values back.
    press(tool, "props_acc_none")
    poll(lambda: not widget(tool, "props_acc_before_btn")["sensitive"])
    press(tool, "props_acc_specify")
    poll(lambda: widget(tool, "props_acc_before_btn")["sensitive"])
    assert acc_items(tool) == me + ["-daemon"]

    press(tool, "props_acc_ok_btn")
    poll(lambda: not widget(tool, ".props_acc_form")["viewable"])
    assert items(tool, "ws_props_list1")[1] == pad("ferryin-to") + me[0] + " -daemon "
    press(tool, "ws_props_apply_btn")
    until_footer(tool, f"Access entries saved to {P}/{MD}/access_control", FOOT)
    r = subprocess.run([WORKSPACE, "access", "-q", "ferryin-to=daemon", str(P)], env=kenv, capture_output=True,
                       text=True)
    assert f"daemon does not have access to ferryin-to workspace {P}" in r.stdout + r.stderr
    written = (P / MD / "access_control").read_text()
    assert "-daemon" in written

    # The window's OK closes an open entry dialog without its pending change.
    select_row(tool, "ws_props_list1", 0)
    press(tool, "ws_props_edit_btn1")
    poll(lambda: widget(tool, ".props_acc_form")["viewable"])
    press(tool, "props_acc_specify")
    type_into(tool, "props_acc_name", "daemon")
    press(tool, "props_acc_after_btn")
    poll(lambda: acc_items(tool) == ["daemon"])
    press(tool, "ws_props_ok_btn")
    poll(lambda: not widget(tool, ".props_acc_form")["viewable"] and not widget(tool, "ws_props_form")["viewable"])
    assert (P / MD / "access_control").read_text() == written
    tool.exit()


def entry_dialog(tool):
    """The Notification Entry dialog on show, moved below the window."""
    window = find_window(tool.env, "Forgebay Configuring: Notification Entry")
    xdotool(tool.env, "windowmove", window, 0, 300)
    poll(lambda: widget(tool, ".props_not_form")["viewable"] and widget(tool, ".props_not_form")["y"] >= 300)
    return window


def set_events(tool, *names):
    for toggle in ("ibfrom", "ibto", "obfrom", "obto", "undo", "wsdelete", "wsrep", "wsmove", "wsrepto"):
        w = widget(tool, f"props_not_{toggle}")
        if w["state"] != (toggle in names):
            press(tool, f"props_not_{toggle}")
    poll(lambda: all(widget(tool, f"props_not_{t}")["state"] == (t in names)
                     for t in ("ibfrom", "ibto", "undo", "wsrep", "wsmove")))


def test_notification_entries_and_mail(gui, kenv, family, mailer, tmp_path):
    f, mail_env = mail_family(family, mailer)
    notify_file(f.C, "ann@site ferryin-to undo")
    tool = Tool(gui, kenv, cwd=f.top)
    open_wsp(tool)
    choose(tool, "ws_props_opt", "ws_props_not_btn")
    type_into(tool, "ws_props_ws", str(f.C))
    press(tool, "ws_props_load_btn3")
    poll(lambda: items(tool, "ws_props_list3") == [pad("ann@site") + "ferryin-to undo "])
    press(tool, "ws_props_entry_btn")
    until_footer(tool, "No item is selected - please select a notification entry.", FOOT)

    # Edit Entry... shows the entry of the row.
    select_row(tool, "ws_props_list3", 0)
    press(tool, "ws_props_entry_btn")
    window = entry_dialog(tool)
    assert widget(tool, "props_not_mailto")["value"] == "ann@site"
    assert [t for t in ("ibfrom", "ibto", "undo", "wsmove") if widget(tool, f"props_not_{t}")["state"]] == [
        "ibto", "undo"]
    assert widget(tool, "props_not_all")["state"]
    press(tool, "props_not_cancel_btn")
    poll(lambda: not widget(tool, ".props_not_form")["viewable"])

    press(tool, "ws_props_create_btn")
    poll(lambda: widget(tool, ".props_not_form")["viewable"])
    assert widget(tool, "props_not_mailto")["value"] == ""
    shell_footer = "props_not_footer"
    press(tool, "props_not_apply_btn")
    until_footer(tool, "Apply failed - missing Mail To: value", shell_footer)
    type_into(tool, "props_not_mailto", "ann@site")
    press(tool, "props_not_apply_btn")
    until_footer(tool, "Apply failed - no Events are selected", shell_footer)
    for bad in ("two words", "#x", "-oQ/tmp"):
        type_into(tool, "props_not_mailto", bad)
        set_events(tool, "ibto")
        press(tool, "props_not_apply_btn")
        until_footer(tool, "Apply failed - a Mail To: address may not hold white space nor begin with # or -",
                     shell_footer)
    # The same address and events in another order replace the entry.
    type_into(tool, "props_not_mailto", "ann@site")
    set_events(tool, "undo", "ibto")
    press(tool, "props_not_apply_btn")
    until_footer(tool, "   ", shell_footer)
    assert len(items(tool, "ws_props_list3")) == 1
    type_into(tool, "props_not_mailto", "new@site")
    set_events(tool, "ibto", "wsmove")
    shot(kenv, window, tmp_path / "notify.png")
    press(tool, "props_not_ok_btn")
    poll(lambda: not widget(tool, ".props_not_form")["viewable"])
    assert items(tool, "ws_props_list3")[1] == pad("new@site") + "ferryin-to workspace-move "
    press(tool, "ws_props_apply_btn")
    until_footer(tool, f"Notification entries saved to {f.C}/{MD}/notification", FOOT)
    tool.exit()

    r = f.run([FERRYIN, "-w", "C", "-c", "first", "src", "srcfoo", "doc"], cwd=f.top, env_extra=mail_env)
    assert r.returncode == 0, r.stdout + r.stderr
    got = sorted(args[0] for args, _ in wait_for_mails(mailer[1], 2))
    assert got == ["ann@site", "new@site"]


def test_failed_lock_release(xenv, env, other_user):
    """As a user who may not write the workspace: the release fails and the lock stays."""
    top = pathlib.Path(tempfile.mkdtemp(prefix="kswsp_ro."))
    tool = None
    try:
        os.chmod(top, 0o755)
        home, dumps, tv = top / "home", top / "dumps", top / "tv"
        for d in (home, dumps, tv):
            d.mkdir()
        os.chmod(dumps, 0o777)
        mkws(env, top, "W")
        add_locks(top / "W", lock_line("read", "ferryin"))
        before = lock_lines(top / "W")
        if other_user.kw:
            os.chown(home, other_user.kw["user"], other_user.kw["group"])
        else:
            os.chmod(top / "W" / MD, 0o555)
        with broker_of(other_user, tv) as session:
            e = dict(xenv, HOME=str(home), FORGEBAY_GUI_DUMP=str(dumps), TALVEX_SESSION=session)
            tool = Tool(AsUser(other_user.kw), e, cwd=str(top), program=(other_user.program("keystowtool"),))
            open_wsp(tool)
            choose(tool, "ws_props_opt", "ws_props_lock_btn")
            type_into(tool, "ws_props_ws", str(top / "W"))
            press(tool, "ws_props_load_btn2")
            poll(lambda: len(items(tool, "ws_props_list2")) == 1)
            select_row(tool, "ws_props_list2", 0)
            press(tool, "ws_props_delete_btn")
            press(tool, "ws_props_apply_btn")
            poll(lambda: warning(tool))
            answer(tool, "OK")
            until_footer(tool, f"Delete of 1 lock failed in {top}/W/{MD}/locks", FOOT)
            assert lock_lines(top / "W") == before
            tool.proc.end()
    finally:
        if tool:
            tool.proc.end()
        if (top / "W" / MD).exists():
            os.chmod(top / "W" / MD, 0o755)
        shutil.rmtree(top, ignore_errors=True)


def test_notification_files(gui, kenv, family, mailer):
    f, _ = mail_family(family, mailer)
    (f.C / "my dir").mkdir()
    (f.C / "out").symlink_to(f.top)
    tool = Tool(gui, kenv, cwd=f.top)
    open_wsp(tool)
    choose(tool, "ws_props_opt", "ws_props_not_btn")
    type_into(tool, "ws_props_ws", str(f.C))
    press(tool, "ws_props_load_btn3")
    poll(lambda: widget(tool, "ws_props_create_btn")["sensitive"])
    press(tool, "ws_props_create_btn")
    window = entry_dialog(tool)
    type_into(tool, "props_not_mailto", "ann@site")
    set_events(tool, "ibto")
    assert not widget(tool, "props_not_add_btn")["sensitive"]
    press(tool, "props_not_specify")
    poll(lambda: widget(tool, "props_not_add_btn")["sensitive"])
    press(tool, "props_not_add_btn")
    chooser = find_window(kenv, "Forgebay Configuring: Add Notification Files")
    xdotool(kenv, "windowmove", chooser, 640, 620)  # below the window
    ch = Chooser.__new__(Chooser)
    ch.tool, ch.window = tool, chooser
    poll(lambda: ch.widget(".FChooser.fcDlg")["viewable"] and ch.widget(".FChooser.fcDlg")["y"] >= 620)
    poll(lambda: "src" in ch.icons())
    ch.select("src")
    ch.press("fcAddBtn")
    ch.until_footer("1 of 1 added")
    assert items(tool, "props_not_list") == ["src"]
    time.sleep(0.6)  # past the double-click time
    ch.select("src")
    ch.press("fcAddBtn")
    ch.until_footer("The file: src is already in the list.")
    # Names the notification file could not hold, or outside the workspace, are refused.
    for name in ("my dir", "out"):
        time.sleep(0.6)
        ch.select(name)
        ch.press("fcAddBtn")
        ch.until_footer(f"The file: {f.C}/{name} must lie in the workspace and hold no white space.")
    assert items(tool, "props_not_list") == ["src"]
    ch.press("fcCancelBtn")
    press(tool, "props_not_ok_btn")
    poll(lambda: not widget(tool, ".props_not_form")["viewable"])
    press(tool, "ws_props_apply_btn")
    until_footer(tool, f"Notification entries saved to {f.C}/{MD}/notification", FOOT)
    assert (f.C / MD / "notification").read_text().endswith("\nann@site ferryin-to\nBEGIN\nsrc\nEND\n")
    tool.exit()


def test_reopening_without_a_single_selection_empties_the_window(gui, kenv, tree):
    tool = Tool(gui, kenv, [f"{tree}/P", f"{tree}/V"], cwd=tree)
    roomy(tool)
    select(tool, f"{tree}/P")
    open_wsp(tool)
    poll(lambda: items(tool, "ws_props_list1") == access_rows(tree / "P"))
    choose(tool, "ws_props_opt", "ws_props_lock_btn")
    poll(lambda: widget(tool, "ws_props_locks_form")["viewable"])
    # Opened again from the main window with two workspaces selected: the lists and the field
    # go, the window keeps its controller (and with it the category).
    select(tool, f"{tree}/P", f"{tree}/V")
    menu(tool, "main_options_cas", "main_ws_btn")
    until_footer(tool, "Please specify a workspace in the Workspace textfield", FOOT)
    assert widget(tool, "ws_props_ws")["value"] == ""
    assert all(items(tool, name) == [] for name in LISTS)
    type_into(tool, "ws_props_ws", str(tree / "V"))
    xdotool(kenv, "key", "Return")
    poll(lambda: widget(tool, "ws_props_locks_form")["viewable"])
    assert widget(tool, "ws_props_opt")["shown"] == "Locks"
    tool.exit()


def test_button_groups_are_as_wide_as_their_widest(gui, kenv, tree):
    tool = Tool(gui, kenv, cwd=tree)
    open_wsp(tool)
    choose(tool, "ws_props_opt", "ws_props_not_btn")
    poll(lambda: widget(tool, "ws_props_not_form")["viewable"])
    widths = {widget(tool, b)["width"] for b in ("ws_props_load_btn3", "ws_props_entry_btn", "ws_props_create_btn",
                                                 "ws_props_delete_btn2")}
    assert len(widths) == 1, widths
    tool.exit()


def test_notification_entry_added_while_the_file_is_missing(gui, kenv, tree):
    notification = tree / "P" / MD / "notification"
    if notification.exists():
        notification.unlink()
    tool = Tool(gui, kenv, cwd=tree)
    open_wsp(tool)
    choose(tool, "ws_props_opt", "ws_props_not_btn")
    type_into(tool, "ws_props_ws", str(tree / "P"))
    press(tool, "ws_props_load_btn3")
    poll(lambda: widget(tool, "ws_props_ws")["value"] == str(tree / "P"))
    press(tool, "ws_props_create_btn")
    window = entry_dialog(tool)
    type_into(tool, "props_not_mailto", "new@site")
    set_events(tool, "undo")
    press(tool, "props_not_apply_btn")
    poll(lambda: items(tool, "ws_props_list3") == [pad("new@site") + "undo "])
    # Reset brings back the entry last added, not an empty panel.
    type_into(tool, "props_not_mailto", "other@site")
    set_events(tool, "ibto")
    press(tool, "props_not_reset_btn")
    poll(lambda: widget(tool, "props_not_mailto")["value"] == "new@site")
    assert widget(tool, "props_not_undo")["state"] and not widget(tool, "props_not_ibto")["state"]
    press(tool, "props_not_cancel_btn")
    poll(lambda: not widget(tool, ".props_not_form")["viewable"])
    # The file is still missing: the sheet is not read again, the entry stays.
    select_row(tool, "ws_props_list3", 0)
    press(tool, "ws_props_entry_btn")
    poll(lambda: widget(tool, ".props_not_form")["viewable"])
    assert widget(tool, "props_not_mailto")["value"] == "new@site"
    assert items(tool, "ws_props_list3") == [pad("new@site") + "undo "]
    press(tool, "props_not_cancel_btn")
    press(tool, "ws_props_apply_btn")
    until_footer(tool, f"Notification entries saved to {tree}/P/{MD}/notification", FOOT)
    assert "new@site undo" in notification.read_text()
    tool.exit()


def test_access_entry_scopes_and_operations(gui, kenv, tree):
    """An entry refused to all after a name opens as None and is written back whole; the
    operation menu loads another entry, and "<Selected operations>" gives the panel's values
    to the selected row."""
    P = tree / "P"
    acl = P / MD / "access_control"
    acl.write_text("".join("undo\tdaemon:-:root\n" if line.startswith("undo") else line + "\n"
                           for line in acl.read_text().splitlines()))
    rows = access_rows(P)
    undo = next(i for i, row in enumerate(rows) if row.startswith("undo "))
    assert rows[undo] == pad("undo") + "daemon - "
    tool = Tool(gui, kenv, cwd=tree)
    open_wsp(tool)
    type_into(tool, "ws_props_ws", str(P))
    press(tool, "ws_props_load_btn1")
    poll(lambda: items(tool, "ws_props_list1") == rows)
    select_row(tool, "ws_props_list1", undo, visible=16)
    press(tool, "ws_props_edit_btn1")
    window = find_window(kenv, "Forgebay Configuring: Access Control Properties")
    xdotool(kenv, "windowmove", window, 0, 300)
    poll(lambda: widget(tool, ".props_acc_form")["viewable"] and widget(tool, ".props_acc_form")["y"] >= 300)
    assert widget(tool, "props_acc_none")["state"] and not widget(tool, "props_acc_specify")["state"]
    assert acc_items(tool) == ["daemon"]
    assert not widget(tool, "props_acc_before_btn")["sensitive"]
    press(tool, "props_acc_apply_btn")
    press(tool, "ws_props_apply_btn")
    until_footer(tool, f"Access entries saved to {acl}", FOOT)
    assert any(line.split()[:1] == ["undo"] and line.split()[1] == "daemon:-:root"
               for line in acl.read_text().splitlines()), acl.read_text()

    # The menu loads the entry of its operation; Reset brings it back after an edit.
    move = next(i for i, row in enumerate(rows) if row.startswith("workspace-move "))
    choose(tool, "props_acc_opt1", "props_acc_wsmove")
    poll(lambda: acc_items(tool) == rows[move][30:].split())
    press(tool, "props_acc_all_btn")
    poll(lambda: acc_items(tool) == [])
    press(tool, "props_acc_reset_btn")
    poll(lambda: acc_items(tool) == rows[move][30:].split())

    # "<Selected operations>" keeps the panel and gives its values to the selected rows,
    # which stay selected.
    choose(tool, "props_acc_opt1", "props_acc_select")
    assert acc_items(tool) == rows[move][30:].split()
    select_row(tool, "ws_props_list1", 0, visible=16)
    lst = widget(tool, "ws_props_list1")
    height = lst["height"] // 16
    for row in (2, 3):
        time.sleep(0.6)  # past the double-click time
        xdotool(kenv, "mousemove", lst["x"] + 20, lst["y"] + row * height + height // 2, "keydown", "Control_L",
                "click", 1, "keyup", "Control_L")
    poll(lambda: widget(tool, "ws_props_list1")["selected"] == [1, 3, 4])
    press(tool, "props_acc_ok_btn")
    shown = items(tool, "ws_props_list1")
    poll(lambda: [items(tool, "ws_props_list1")[i][30:] for i in (0, 2, 3)] == [rows[move][30:]] * 3)
    assert [items(tool, "ws_props_list1")[i] for i in (1, 4)] == [shown[1], shown[4]]
    assert widget(tool, "ws_props_list1")["selected"] == [1, 3, 4]
    tool.exit()


def test_notification_file_scope_and_list_buttons(gui, kenv, tree):
    """Specify, All, Specify gives the files back; Delete and Delete All empty the list and
    what Apply writes; the window's Delete leaves the dialog as it is."""
    P = tree / "P"
    (P / "sub" / "a").write_text("a\n")
    notify_file(P, "ann@site undo", "BEGIN", "sub", "sub/a", "END", "bob@site ferryin-to")
    tool = Tool(gui, kenv, cwd=tree)
    open_wsp(tool)
    choose(tool, "ws_props_opt", "ws_props_not_btn")
    type_into(tool, "ws_props_ws", str(P))
    press(tool, "ws_props_load_btn3")
    poll(lambda: len(items(tool, "ws_props_list3")) == 2)
    select_row(tool, "ws_props_list3", 0)
    press(tool, "ws_props_entry_btn")
    entry_dialog(tool)
    assert widget(tool, "props_not_specify")["state"] and items(tool, "props_not_list") == ["sub", "sub/a"]
    press(tool, "props_not_all")
    poll(lambda: not widget(tool, "props_not_selection_btn")["sensitive"])
    press(tool, "props_not_specify")
    poll(lambda: widget(tool, "props_not_selection_btn")["sensitive"])
    assert items(tool, "props_not_list") == ["sub", "sub/a"]
    press(tool, "props_not_selection_btn")
    until_footer(tool, "No items are selected to delete", "props_not_footer")
    select_row(tool, "props_not_list", 0, visible=8)
    press(tool, "props_not_selection_btn")
    poll(lambda: items(tool, "props_not_list") == ["sub/a"])
    press(tool, "props_not_apply_btn")
    until_footer(tool, "   ", "props_not_footer")
    # The window's Delete of another row leaves the dialog's entry alone.
    select_row(tool, "ws_props_list3", 1)
    press(tool, "ws_props_delete_btn2")
    poll(lambda: items(tool, "ws_props_list3") == [pad("ann@site") + "undo "])
    assert items(tool, "props_not_list") == ["sub/a"]
    assert widget(tool, "props_not_mailto")["value"] == "ann@site"
    press(tool, "props_not_ok_btn")
    press(tool, "ws_props_apply_btn")
    until_footer(tool, f"Notification entries saved to {P}/{MD}/notification", FOOT)
    text = (P / MD / "notification").read_text()
    assert text.endswith("\nann@site undo\nBEGIN\nsub/a\nEND\n") and "bob@site" not in text, text
    tool.exit()


def test_notification_unknown_event(gui, kenv, tree):
    """An event none of the toggles stands for sets none; the entry applied holds only the
    ticked events, and as its events changed it is a new entry beside the old one."""
    P = tree / "P"
    notify_file(P, "ann@site undo bogus")
    tool = Tool(gui, kenv, cwd=tree)
    open_wsp(tool)
    choose(tool, "ws_props_opt", "ws_props_not_btn")
    type_into(tool, "ws_props_ws", str(P))
    press(tool, "ws_props_load_btn3")
    poll(lambda: items(tool, "ws_props_list3") == [pad("ann@site") + "undo bogus "])
    select_row(tool, "ws_props_list3", 0)
    press(tool, "ws_props_entry_btn")
    entry_dialog(tool)
    toggles = ("ibfrom", "ibto", "obfrom", "obto", "undo", "wsdelete", "wsrep", "wsmove", "wsrepto")
    assert [t for t in toggles if widget(tool, f"props_not_{t}")["state"]] == ["undo"]
    press(tool, "props_not_ok_btn")
    # The entry compared keeps its events sorted.
    poll(lambda: items(tool, "ws_props_list3") == [pad("ann@site") + "bogus undo ", pad("ann@site") + "undo "])
    tool.exit()


def test_workspace_field_of_blanks_is_empty(gui, kenv, tree):
    tool = Tool(gui, kenv, cwd=tree)
    open_wsp(tool)
    type_into(tool, "ws_props_ws", "   ")
    xdotool(kenv, "key", "Return")
    until_footer(tool, "Please specify a workspace in the Workspace textfield", FOOT)
    assert all(items(tool, name) == [] for name in LISTS)
    tool.exit()

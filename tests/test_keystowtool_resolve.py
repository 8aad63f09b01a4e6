"""keystowtool's resolve pane: conflicts from a real ferryin taken through the stand-in merge
tool (first on PATH as weavediff) over the test's bus, accepted and checked in through the
resolve engine; tvctl plays other peers."""
import os
import pathlib
import subprocess
import time

import pytest

from conftest import sccs
from ferryin_util import check_out, family, metadata_lines  # noqa: F401 (fixtures)
from test_keystowtool import Tool, kenv, top  # noqa: F401 (fixtures)
from mgui_layout import children
from test_keystowtool_canvas import Canvas, double_click
from test_keystowtool_ferryout import error_text
from test_keystowtool_menus import menu, select
from test_keystowtool_props import press, type_into, widget
from test_keystowtool_trans import footers, showing, until_left
from test_resolve import conflicted, rewrite_record
from talvex_util import (FAKES, bus, bus_dir, failing_merge_program, json_lines, message,  # noqa: F401 (fixtures)
                         wait_for)
from ws_util import mailer, ws  # noqa: F401 (fixtures)
from wsfiles_util import sfile_of
from xharness import WAIT, find_window, poll, shot

LOAD, FOOTER, UNLOAD, QUIT = (f"Morvane_Weavediff_{op}" for op in ("Load", "Set_LFtr", "Unload", "Quit"))
FILES = ["dir/a.c", "dir/b.c"]


class Merge:
    """keystowtool on P and C (two files in conflict) with the stand-in merge tool."""

    def __init__(self, gui, kenv, f, tmp_path, settings="set autoadvance\n", extra_path=None, tools=FAKES):
        """TOOLS: the directory of the weavediff first on PATH."""
        self.f = f
        self.dir = tmp_path / "tool"
        self.dir.mkdir()
        os.mkfifo(self.dir / "ctl")
        (pathlib.Path(kenv["HOME"]) / ".keystow_resrc").write_text(settings)
        path = f"{tools}:{kenv['PATH']}"
        if extra_path:
            path = f"{extra_path}:{path}"
        self.env = dict(kenv, PATH=path, FAKE_WEAVEDIFF_DIR=str(self.dir))
        self.tool = Tool(gui, self.env, [str(f.P), str(f.C)], cwd=f.top)

    def open(self):
        """The double click on C: the resolve pane on its conflicts."""
        double_click(self.tool, str(self.f.C))
        poll(lambda: showing(self.tool, "trans_resolve_form"))

    def items(self):
        return widget(self.tool._refresh(), "trans_resolve_list")["items"]

    def log(self):
        return json_lines(self.dir / "log")

    def requests(self, op):
        return [e["message"] for e in self.log() if e["event"] == "request" and e["message"]["op"] == op]

    def request(self, op, n=1):
        return wait_for(lambda: self.requests(op)[n - 1:], what=f"{op} #{n} in {self.log()}")[0]

    def started(self):
        return wait_for(lambda: [e for e in self.log() if e["event"] == "started"], what="the tool")[0]

    def say(self, command):
        with open(self.dir / "ctl", "w") as ctl:
            ctl.write(command + "\n")

    def loaded(self, n=1):
        self.request(LOAD, n)
        self.say("loaded")
        wait_for(lambda: [e for e in self.log() if e == {"event": "sent", "what": "loaded"}][n - 1:],
                 what="Loaded")

    def merge(self):
        press(self.tool._refresh(), "trans_wd_btn")


def load_values(m):
    return [a["value"] for a in m["args"]]


@pytest.fixture
def two(family):
    return conflicted(family, *FILES)


def test_double_click_opens_the_pane_and_resolve_wants_one(gui, kenv, two, tmp_path):
    m = Merge(gui, kenv, two, tmp_path)
    m.open()
    assert widget(m.tool, "trans_resolve_dir")["value"] == str(two.C)
    assert m.items() == FILES
    assert footers(m.tool)[0] == "2 of 2 files unresolved"
    assert widget(m.tool, "trans_option1")["shown"] == "Resolve"
    assert not m.log()  # start_weavediff is off
    # Reload reads the field again.
    (two.top / "plain").mkdir()
    for text, left, right, items in (("", "Enter a Workspace to be resolved", " ", []),
                                     (str(two.top / "plain"), "Enter a valid Workspace to be resolved", " ", []),
                                     (str(two.P), " ", "0 files unresolved", []),
                                     (str(two.C), " ", "2 of 2 files unresolved", FILES)):
        type_into(m.tool, "trans_resolve_dir", text)
        press(m.tool, "trans_loadconf_btn")
        poll(lambda: footers(m.tool) == (left, right))
        assert m.items() == items, text
    press(m.tool, "trans_resolve_close")
    poll(lambda: not widget(m.tool._refresh(), "trans_form")["viewable"])
    select(m.tool, str(two.P), str(two.C))
    menu(m.tool, "main_trans_cas", "main_resolve_btn")
    poll(lambda: m.tool._refresh().footer() == "Select no more than 1 workspace for a Resolve")
    m.tool.exit()


def test_merging_both_files(gui, kenv, two, tmp_path):
    m = Merge(gui, kenv, two, tmp_path)
    m.open()
    m.merge()
    started = m.started()
    assert started["argv"][1:-1] == ["-T"]
    load = m.request(LOAD)
    values = load_values(load)
    ancestor, child, parent, merged = values[2], values[6], values[7], values[8]
    assert values[:2] == [0, 0] and values[3:6] == ["Child vs. Ancestor", "Parent vs. Ancestor", None]
    assert values[9:] == [str(two.C / "dir/a.c"), "Merged Result", 1, 0]
    for name in (ancestor, child, parent, merged):
        assert name.startswith(str(two.C / "dir/a.c") + ".")
    assert load["handler"] == started["procid"]
    m.loaded()
    until_left(m.tool, " ")
    assert pathlib.Path(child).exists() and pathlib.Path(parent).exists()
    m.say("saved 1 0")
    poll(lambda: m.items() == ["dir/b.c"])
    shot(m.env, find_window(m.env, "Forgebay Configuring: Transactions"), tmp_path / "resolve.png")
    assert metadata_lines(two.C, "conflicts") == ["dir/b.c"]
    assert not pathlib.Path(child).exists()
    assert load_values(m.request(LOAD, 2))[9] == str(two.C / "dir/b.c")
    m.loaded(2)
    m.say("saved 1 0")
    m.request(QUIT)
    poll(lambda: m.items() == [])
    until_left(m.tool, "Resolve completed")
    assert metadata_lines(two.C, "conflicts") == []
    poll(lambda: Canvas(m.tool).icon(str(two.C))["image"] == "ws_plain.xpm")
    assert sccs("get", "-s", "-p", sfile_of(two.C, "dir/a.c"), cwd=two.C).stdout == "parent\n"
    # The tool has ended: keystowtool reaped it. It said Quitted first, so its end is no failure.
    pid = started["pid"]
    poll(lambda: not pathlib.Path(f"/proc/{pid}").exists())
    time.sleep(0.5)
    assert error_text(m.tool) == []
    assert footers(m.tool)[0] == "Resolve completed"
    m.tool.exit()


def test_without_auto_advance_the_tool_unloads(gui, kenv, two, tmp_path):
    m = Merge(gui, kenv, two, tmp_path, settings="set noautoadvance\n")
    m.open()
    m.merge()
    m.loaded()
    m.say("saved 0 1")
    m.request(UNLOAD)
    poll(lambda: m.items() == ["dir/b.c"])
    assert len(m.requests(LOAD)) == 1
    assert sccs("get", "-s", "-p", sfile_of(two.C, "dir/a.c"), cwd=two.C).stdout == "child\n"
    m.tool.exit()


def test_foreign_messages_change_nothing(gui, kenv, two, tmp_path, bus):
    m = Merge(gui, kenv, two, tmp_path)
    m.open()
    m.merge()
    procid = m.started()["argv"][-1]
    values = load_values(m.request(LOAD))
    m.loaded()
    # A Saved from another peer, with the current file's names and with another file's.
    names = [f"s:{v}" for v in (values[2], values[6], values[7], values[8])]
    other = ["s:/x/A", "s:/x/C", "s:/x/P", "s:/x/M"]
    for args in (names, other):
        r = bus.run("send", "-to", procid, "Morvane_Weavediff_Saved", *args, "i:1", "i:0")
        assert r.returncode == 0, r.stderr
    # A request of another operation is rejected: nobody handles it.
    r = bus.run("send", "-r", "-to", procid, "Some_Other_Op", "s:x")
    returned = message(r.stdout.splitlines()[-1])
    assert (returned["state"], returned["status"]) == (3, 1053), r.stdout
    time.sleep(1)
    assert m.items() == FILES
    assert metadata_lines(two.C, "conflicts") == FILES
    assert len(m.requests(LOAD)) == 1
    m.tool.exit()


@pytest.mark.parametrize("ending", ["wmclose", "server_quit"])
def test_ending_during_a_merge_quits_the_tool(gui, kenv, two, tmp_path, bus, ending):
    server = bus.tvctl("server", stdin=subprocess.PIPE)
    group = server.until("procid").split()[1]
    m = Merge(gui, dict(kenv, TGI_SERVER_PROCID=group), two, tmp_path)
    m.open()
    m.merge()
    m.loaded()
    assert [p for p in (two.C / "dir").iterdir() if ".P." in p.name]
    if ending == "wmclose":
        m.tool.exit()
    else:
        server.proc.stdin.write(f"KTRX_Forgebay_Quit i:0 i:0 s:x s:{group}\n")
        server.proc.stdin.flush()
        assert m.tool.proc.proc.wait(WAIT) == 0
    m.request(QUIT)
    assert not [p for p in (two.C / "dir").iterdir() if any(f".{k}." in p.name for k in "APMC")]


def test_reuse_a_held_load_and_no_handler(gui, kenv, two, tmp_path, bus):
    holder = bus.tvctl("handle", "-hold", LOAD)
    holder.until("ready")
    m = Merge(gui, kenv, two, tmp_path, settings="set autoadvance\nset reuse_weavediff\n")
    m.open()
    m.merge()
    holder.until("request")
    m.merge()
    time.sleep(1)
    assert len([line for line in holder.seen if line.startswith("request")]) == 1
    assert not m.log()
    m.tool.exit()


def test_reuse_without_a_tool_starts_one(gui, kenv, two, tmp_path):
    m = Merge(gui, kenv, two, tmp_path, settings="set autoadvance\nset reuse_weavediff\n")
    m.open()
    m.merge()
    m.started()
    m.request(LOAD)
    m.tool.exit()


def test_a_checked_out_file_is_checked_in_first(gui, kenv, two, tmp_path):
    check_out(two.C, "dir/a.c")
    m = Merge(gui, kenv, two, tmp_path)
    m.open()
    m.merge()
    poll(lambda: showing(m.tool, "co_dialog"))
    assert widget(m.tool, "co_shell")["title"] == "Forgebay Configuring: Transaction Checkin"
    assert widget(m.tool, "co_name_label")["label"] == str(two.C / "dir/a.c")
    assert [widget(m.tool, f"co_label{n}")["label"] for n in (1, 2, 3)] == [
        "is not checked in.  It must be checked in before it can be resolved.",
        "To check it in, enter comments below and use the <Checkin>",
        "button.  Otherwise, use the <Skip> button to resolve the next file."]
    shot(m.env, find_window(m.env, "Forgebay Configuring: Transaction Checkin"), tmp_path / "checkin.png")
    text = widget(m.tool, "co_text")
    subprocess.run(["xdotool", "mousemove", str(text["x"] + 10), str(text["y"] + 10), "click", "1", "type",
                    "it's my words"], env=m.env, check=True)
    poll(lambda: widget(m.tool, "co_text")["value"] == "it's my words")
    press(m.tool, "co_checkin_btn")
    load = m.request(LOAD)
    assert load_values(load)[9] == str(two.C / "dir/a.c")
    s = sfile_of(two.C, "dir/a.c")
    # The comment as typed: no shell quoting on its way to delta.
    assert "it's my words" in sccs("prs", "-d:C:", s, cwd=s.parent).stdout
    m.tool.exit()


def test_skip_goes_to_the_next_file(gui, kenv, two, tmp_path):
    check_out(two.C, "dir/a.c")
    m = Merge(gui, kenv, two, tmp_path)
    m.open()
    m.merge()
    poll(lambda: showing(m.tool, "co_dialog"))
    press(m.tool, "co_skip_btn")
    assert load_values(m.request(LOAD))[9] == str(two.C / "dir/b.c")
    assert widget(m.tool._refresh(), "trans_resolve_list")["selected"] == [2]
    m.tool.exit()


def test_no_ancestor_warns_and_cancel_changes_nothing(gui, kenv, family, tmp_path):
    f = conflicted(family, "dir/a.c")
    rewrite_record(sfile_of(f.C, "dir/a.c"), lambda line: b" ".join(line.split()[:4]))
    m = Merge(gui, kenv, f, tmp_path)
    m.open()
    m.merge()
    poll(lambda: showing(m.tool, "warningPrompt.dialog_box"))
    assert widget(m.tool, "warningPrompt")["title"] == "Forgebay Configuring: Warning"
    text = [w["label"] for p, w in m.tool.widgets.items() if "warningPrompt" in p and p.endswith("Message")]
    assert text == [f"No common ancestor file for file{f.C / 'dir/a.c'}Two-way merging only"]
    press(m.tool, "warningPrompt.dialog_box.Cancel")
    time.sleep(0.5)
    assert not m.log()
    assert m.items() == ["dir/a.c"]
    assert metadata_lines(f.C, "conflicts") == ["dir/a.c"]
    m.tool.exit()


@pytest.mark.parametrize("case", ["ok", "failing_delget"])
def test_prompted_checkin_comment(gui, kenv, two, tmp_path, case):
    extra = None
    if case == "failing_delget":
        extra = tmp_path / "sccs_bin"
        extra.mkdir()
        (extra / "sccs").write_text('#!/bin/sh\n[ "$1" = delget ] && { echo "delget refused" >&2; exit 1; }\n'
                                    'exec /usr/bin/sccs "$@"\n')
        (extra / "sccs").chmod(0o755)
    m = Merge(gui, kenv, two, tmp_path, settings="set autoadvance\nset checkin_comments\n", extra_path=extra)
    m.open()
    m.merge()
    m.loaded()
    m.say("saved 0 1")
    poll(lambda: showing(m.tool, "co2_dialog"))
    assert widget(m.tool, "co2_shell")["title"] == "Configuring: Transaction Checkin"
    assert widget(m.tool, "co2_name_label")["label"] == str(two.C / "dir/a.c")
    assert [widget(m.tool, f"co2_label{n}")["label"] for n in (1, 2)] == [
        "is being checked in.  If you would like to add comments", "to the default, enter them here."]
    default = widget(m.tool, "co2_text")["value"]
    assert default and str(two.C) in default
    press(m.tool, "co2_checkin_btn")
    s = sfile_of(two.C, "dir/a.c")
    if case == "ok":
        poll(lambda: m.items() == ["dir/b.c"])
        assert default in sccs("prs", "-d:C:", s, cwd=s.parent).stdout
        assert metadata_lines(two.C, "conflicts") == ["dir/b.c"]
    else:
        poll(lambda: any(p.endswith("errorDialog.dialog_box") and w["viewable"]
                         for p, w in m.tool._refresh().widgets.items()))
        assert m.items() == FILES
        assert metadata_lines(two.C, "conflicts") == FILES
        assert "Conflict from ws" in s.read_text(errors="replace")
    m.tool.exit()


def merge_copies(directory):
    """The resolve copies (x.c.A.*, x.c.C.*, x.c.M.*, x.c.P.*) in DIRECTORY."""
    return sorted(p.name for p in directory.iterdir() if any(f".{k}." in p.name for k in "ACMP"))


@pytest.mark.parametrize("how", ["exit 1", "kill -KILL $$", "missing"])
def test_merge_program_that_fails_to_come_up(gui, kenv, two, tmp_path, how):
    """Reported as one that cannot start: dialog, footer cleared, child reaped, no copy left in the
    workspace; the next Merge Conflicts starts the program again."""
    programs = tmp_path / "programs"
    if how == "missing":
        programs.mkdir()
    else:
        failing_merge_program(programs, how)
    m = Merge(gui, kenv, two, tmp_path, tools=programs)
    m.open()
    directory = two.C / "dir"
    others = [p.name for p in directory.iterdir() if p.name not in merge_copies(directory)]
    m.merge()
    if how != "missing":
        until_left(m.tool, "Merging dir/a.c")
        assert merge_copies(directory)
        shot(m.env, find_window(m.env, "Forgebay Configuring: Transactions"), tmp_path / "waiting.png")
        (programs / "fail").touch()
    poll(lambda: error_text(m.tool) == ["Couldn't start Merging window."])
    until_left(m.tool, " ")
    shot(m.env, "root", tmp_path / "failed.png")
    poll(lambda: all(state != "Z" for _, state in children(m.tool.proc.pid)))
    assert merge_copies(directory) == [] and sorted(p.name for p in directory.iterdir()) == sorted(others)
    press(m.tool, "trans_shell.errorDialog.dialog_box.OK")

    failing_merge_program(programs)
    (programs / "works").touch()
    m.merge()
    m.started()
    names = load_values(m.request(LOAD))
    assert all(pathlib.Path(n).exists() for n in (names[2], names[6], names[7]))
    m.tool.exit()
    assert merge_copies(directory) == []

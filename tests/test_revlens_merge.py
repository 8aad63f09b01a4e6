"""revlens showing comparisons and merges in the merge GUI over a private bus: a stand-in
weavediff first on PATH, tvctl to forge notices, s-files made with cssc.

h.c has the trunk 1.1, 1.2, 1.3 and the branch 1.2.1.1 unless a test makes it otherwise."""
import os
import pathlib
import signal
import time

import pytest

from conftest import sccs
from talvex_util import (FAKES, bus, bus_dir, failing_merge_program, fakes_path, json_lines,  # noqa: F401 (fixtures)
                         wait_for)
from mgui_layout import children
from test_revlens import ALL, canvas, footer_text, menu_choose
from test_revlens_history import (REVLENS, click_nodes, delta, dialog_message, history_footer, make_file, open_history,
                                  popup_choose)
from test_revlens_ops import press, select
from xharness import find_window, gui_dump, poll, shot, wmclose

LOAD, LOAD_RO, FOOTER, QUIT = (f"Morvane_Weavediff_{op}" for op in ("Load", "Load_RO", "Set_LFtr", "Quit"))
WEAVEDIFF = str(FAKES / "weavediff")


class Tool:
    """The stand-in merge GUIs revlens starts: their log and their control FIFO; revlens's
    temporary copies go to its directory tmp (TMPDIR)."""

    def __init__(self, directory):
        self.dir = directory
        self.tmp = directory / "tmp"
        self.tmp.mkdir(parents=True)
        os.mkfifo(directory / "ctl")

    def log(self):
        return json_lines(self.dir / "log")

    def started(self, count=1):
        return wait_for(lambda: [e for e in self.log() if e["event"] == "started"][count - 1:],
                        what=f"start #{count} in {self.log()}")[-1]

    def starts(self):
        return [e for e in self.log() if e["event"] == "started"]

    def requests(self, op=None):
        return [e["message"] for e in self.log() if e["event"] == "request" and op in (None, e["message"]["op"])]

    def request(self, op, n=1):
        return wait_for(lambda: self.requests(op)[n - 1:], what=f"{op} #{n} in {self.log()}")[0]

    def tell(self, command, event=None):
        with open(self.dir / "ctl", "w") as ctl:
            ctl.write(command + "\n")
        if event:
            wait_for(lambda: any(e["event"] == event for e in self.log()[-3:]), what=command)

    def kill_all(self):
        for e in self.starts():
            try:
                os.kill(e["pid"], signal.SIGKILL)
            except ProcessLookupError:
                pass


@pytest.fixture
def tool(tmp_path, gui):
    """Ended before revlens, whose output pipes the tools share."""
    t = Tool(tmp_path / "tool")
    yield t
    t.kill_all()


@pytest.fixture
def d(tmp_path, env):
    d = tmp_path / "d"
    make_file(d, env)
    return d


def bus_env(bus, xenv, tool):
    return {"TALVEX_SESSION": bus.session, "PATH": fakes_path(xenv), "FAKE_WEAVEDIFF_DIR": str(tool.dir),
            "TMPDIR": str(tool.tmp)}


def values(m):
    return [a["value"] for a in m["args"]]


def compare(xenv, proc, nodes):
    click_nodes(xenv, proc, nodes)
    menu_choose(xenv, proc, "vw_cas", "Diff in Merging Window")


def merge(xenv, proc, nodes):
    click_nodes(xenv, proc, nodes)
    popup_choose(xenv, proc, nodes[0], "Merge branches...")


def settle():
    """Time for a message that should not come."""
    time.sleep(0.5)


def prs(d, env, sid, keywords):
    return sccs("prs", f"-r{sid}", f"-d{keywords}", "SCCS/s.h.c", cwd=d, env=env).stdout


def test_comparisons_reuse_the_tool_until_it_dies(gui, xenv, bus, tool, d, tmp_path):
    proc, win = open_history(gui, xenv, d, env_extra=bus_env(bus, xenv, tool))
    compare(xenv, proc, ["1.2", "1.3"])
    first = tool.started()
    assert first["argv"][:5] == [WEAVEDIFF, "-r", "-Wx", "medium", "-T"] and len(first["argv"]) == 6
    load = tool.request(LOAD_RO)
    settle()
    events = [e["event"] for e in tool.log()]
    assert events.index("request") > events.index("sent")  # the Started notice came first
    assert len(tool.requests()) == 1
    assert load["sender"] == first["argv"][5] and load["handler"] == first["procid"]
    v = values(load)
    left, right = pathlib.Path(v[6]), pathlib.Path(v[7])
    assert v == [1, 0, str(left), "h.c  --1.2--", "h.c  --1.3--", None, str(left), str(right), None, None, None, 0, 0]
    assert [a["type"] for a in load["args"]] == ["integer"] * 2 + ["string"] * 9 + ["integer"] * 2
    assert left.parent == right.parent == tool.tmp
    assert [oct(p.stat().st_mode & 0o777) for p in (left, right)] == ["0o600"] * 2
    assert (left.read_text(), right.read_text()) == ("line 0\nline 1\n", "line 0\nline 1\nline 2\n")
    shot(xenv, win, tmp_path / "compare.png")

    # The running tool gets the next comparison at once; the earlier copies are gone.
    compare(xenv, proc, ["1.1", "1.2"])
    second = tool.request(LOAD_RO, 2)
    assert second["handler"] == first["procid"] and values(second)[3:5] == ["h.c  --1.1--", "h.c  --1.2--"]
    assert not left.exists() and not right.exists()
    assert len(tool.starts()) == 1

    # A killed tool is replaced by a new one.
    os.kill(first["pid"], signal.SIGKILL)
    compare(xenv, proc, ["1.2", "1.3"])
    assert tool.started(2)["pid"] != first["pid"]
    assert tool.request(LOAD_RO, 3)["handler"] == tool.started(2)["procid"]


def test_pending_edit_is_never_removed(gui, xenv, bus, tool, env):
    d = tool.tmp / "d"  # beside the copies
    make_file(d, env, branch_from=None)
    sccs("get", "-e", "SCCS/s.h.c", cwd=d, env=env)
    (d / "h.c").write_text("edited\n")
    proc, win = open_history(gui, xenv, d, env_extra=bus_env(bus, xenv, tool))
    compare(xenv, proc, ["1.4", "1.2"])
    v = values(tool.request(LOAD_RO))
    assert v[3:5] == ["h.c  --Current--", "h.c  --1.2--"] and v[6] == str(d / "h.c")
    copies = [pathlib.Path(p) for p in (v[2], v[7])]
    tool.tell("loaded", "sent")
    tool.tell("quitted")
    poll(lambda: not any(p.exists() for p in copies) or None)
    assert (d / "h.c").read_text() == "edited\n"


def test_latest_diffs_of_a_checked_out_file(gui, xenv, bus, tool, d, env):
    sccs("get", "-e", "SCCS/s.h.c", cwd=d, env=env)
    proc = gui.start([REVLENS, d], env_extra=bus_env(bus, xenv, tool))
    find_window(xenv, ALL)
    poll(lambda: "h.c" in canvas(gui_dump(proc))[1] or None)
    select(xenv, proc, ["h.c"])
    menu_choose(xenv, proc, "file_cas", "Latest Diffs")
    started = tool.started()
    assert started["cwd"] == str(d)
    v = values(tool.request(LOAD_RO))
    assert v[2] == v[6] and v[2].startswith(f"{tool.tmp}/rvlns") and v[3:5] == ["Last Version", "Modified Version"]
    assert v[7] == "h.c" and pathlib.Path(v[6]).read_text() == "line 0\nline 1\nline 2\n"


@pytest.fixture
def merging(gui, xenv, bus, tool, d):
    """The history of h.c with a merge of 1.2.1.1 and 1.3 started: (revlens, its Load)."""
    proc, win = open_history(gui, xenv, d, env_extra=bus_env(bus, xenv, tool))
    merge(xenv, proc, ["1.2.1.1", "1.3"])
    started = tool.started()
    assert started["argv"][:4] == [WEAVEDIFF, "-Wx", "medium", "-T"] and started["cwd"] == str(d)
    return proc, win, tool.request(LOAD)


def test_saved_merge_is_checked_in(xenv, bus, tool, d, env, merging, tmp_path):
    proc, win, load = merging
    v = values(load)
    assert v[:2] == [1, 0] and v[3:5] == ["h.c  --1.2.1.1--", "h.c  --1.3--"] and v[8] is None
    assert v[2] not in (v[6], v[7])  # the ancestor 1.2 has a copy of its own
    assert pathlib.Path(v[2]).read_text() == "line 0\nline 1\n"
    tool.tell("loaded", "sent")
    tool.tell("saved 0 0 merged text")
    quit_msg = tool.request(QUIT)
    assert values(quit_msg) == [0]
    footers = [values(m) for m in tool.requests(FOOTER)]
    assert footers == [["Checking out h.c", 1], ["Checking in h.c", 1]]
    # 1.2.1.1 (serial 4) is included.
    assert prs(d, env, "1.4", ":I:|:Dn:|:C:") == "1.4|4|Merged changes between delta 1.2.1.1 and delta 1.3\n\n"
    assert sccs("get", "-p", "SCCS/s.h.c", cwd=d, env=env).stdout == "merged text\n"
    assert not (d / "SCCS" / "p.h.c").exists() and not (d / "weavediff.out").exists()
    assert not any(pathlib.Path(p).exists() for p in (v[2], v[6], v[7]))
    assert not [p for p, w in gui_dump(proc).items() if p.endswith((".error_dlg", ".info_dlg")) and w.get("viewable")]
    shot(xenv, win, tmp_path / "merged.png")


def test_failed_rename_leaves_the_file_checked_in(xenv, tool, d, env, merging):
    proc, win, load = merging
    (d / "weavediff.out").mkdir()
    tool.tell("saved 0 0")
    assert dialog_message(proc, "info_dlg") == 'Rename of "weavediff.out" to "h.c" failed'
    assert not (d / "SCCS" / "p.h.c").exists()
    assert "1.4" not in sccs("prs", "-d:I:", "SCCS/s.h.c", cwd=d, env=env).stdout


def test_forged_notices_change_nothing(xenv, bus, tool, d, env, merging):
    proc, win, load = merging
    v = values(load)
    procid = tool.started()["argv"][-1]
    names = [f"s:{p}" if p else "n" for p in v[2:3] + v[6:9]]
    for op, args in (("Saved", names + ["i:0", "i:0"]), ("Quitted", names[:1] + ["n"] + names[1:]),
                     ("Loaded", names)):
        r = bus.run("send", "-to", procid, f"Morvane_Weavediff_{op}", *args)
        assert r.returncode == 0, r.stderr
    settle()
    assert all(pathlib.Path(p).exists() for p in (v[2], v[6], v[7]))
    assert not (d / "SCCS" / "p.h.c").exists()
    # The merge is still the tool's own: a comparison goes to it.
    compare(xenv, proc, ["1.1", "1.2"])
    assert tool.request(LOAD_RO)["handler"] == tool.started()["procid"]


def test_merge_while_a_tool_runs_is_refused(gui, xenv, bus, tool, d):
    proc, win = open_history(gui, xenv, d, env_extra=bus_env(bus, xenv, tool))
    compare(xenv, proc, ["1.2", "1.3"])
    tool.request(LOAD_RO)
    merge(xenv, proc, ["1.2.1.1", "1.3"])
    assert dialog_message(proc, "info_dlg") == ("There is a weavediff already runningfor viewing diffs."
                                                "Please quit weavediff and start operation again.")
    settle()
    assert len(tool.requests()) == 1 and len(tool.starts()) == 1


def test_failed_load_is_shown(gui, xenv, bus, tool, d):
    proc, win = open_history(gui, xenv, d, env_extra=bus_env(bus, xenv, tool))
    compare(xenv, proc, ["1.2", "1.3"])
    tool.request(LOAD_RO)
    tool.tell(f"fail {LOAD_RO} 3022", "fail")
    compare(xenv, proc, ["1.1", "1.2"])
    assert dialog_message(proc, "error_dlg") == "Cannot communicate with Merging window, Talvex error 3022"


def test_quitted_tool_that_lingers(gui, xenv, bus, tool, d):
    proc, win = open_history(gui, xenv, d, env_extra=bus_env(bus, xenv, tool))
    compare(xenv, proc, ["1.2", "1.3"])
    v = values(tool.request(LOAD_RO))
    tool.tell("quitted 4", "sent")
    began = time.monotonic()
    poll(lambda: not any(pathlib.Path(p).exists() for p in (v[6], v[7])) or None)
    compare(xenv, proc, ["1.1", "1.2"])
    assert tool.started(2) and time.monotonic() - began < 4
    assert os.path.exists(f"/proc/{tool.started(1)['pid']}")


def test_without_a_bus(gui, xenv, tool, d, env):
    token = f"only in {d}\n"
    delta(d, env, "h.c", token, "marked")
    proc, win = open_history(gui, xenv, d, env_extra={"PATH": fakes_path(xenv), "FAKE_WEAVEDIFF_DIR": str(tool.dir),
                                                                "TMPDIR": str(tool.tmp),
                                                                "TALVEX_SESSION": str(d / "no-bus")})
    compare(xenv, proc, ["1.3", "1.4"])
    assert dialog_message(proc, "error_dlg") == "Cannot communicate with Merging window, Talvex error 1006"
    settle()
    assert tool.log() == []
    for copy in tool.tmp.glob("rvlns*"):
        try:
            assert copy.read_text() != token
        except OSError:
            pass


def end(xenv, proc):
    """Closes the main window: revlens ends (the stand-in merge GUIs keep its output pipes)."""
    wmclose(xenv, find_window(xenv, ALL))
    assert proc.proc.wait(timeout=30) == 0


def test_without_a_merge_program(gui, xenv, bus, tool, d, tmp_path):
    proc, win = open_history(gui, xenv, d, env_extra=dict(bus_env(bus, xenv, tool), PATH=xenv["PATH"]))
    compare(xenv, proc, ["1.2", "1.3"])
    assert dialog_message(proc, "error_dlg") == "Couldn't start Merging window."
    shot(xenv, "root", tmp_path / "no-merge-program.png")
    press(xenv, proc, "OK", ".error_dlg.")
    poll(lambda: history_footer(proc).strip() == "" or None)
    shot(xenv, win, tmp_path / "footer-cleared.png")
    assert not list(tool.tmp.glob("rvlns*"))
    end(xenv, proc)


def test_exit_removes_the_copies_shown(gui, xenv, bus, tool, d):
    """The merge GUI still shows a comparison when revlens ends: revlens's copies go with it."""
    proc, win = open_history(gui, xenv, d, env_extra=bus_env(bus, xenv, tool))
    compare(xenv, proc, ["1.2", "1.3"])
    v = values(tool.request(LOAD_RO))
    assert pathlib.Path(v[6]).exists() and pathlib.Path(v[7]).exists()
    end(xenv, proc)
    assert not list(tool.tmp.glob("rvlns*"))


def listing(directory):
    return sorted(p.name for p in directory.iterdir())


def no_zombies(proc):
    """revlens's ended children are reaped: none is left <defunct>."""
    return poll(lambda: all(state != "Z" for _, state in children(proc.pid)))


@pytest.mark.parametrize("request_kind, how, invoking", [
    ("compare", "exit 1", "Invoking weavediff to display diffs..."),
    ("merge", "kill -KILL $$", "Invoking weavediff to merge deltas..."),
    ("latest", "exit 1", "Starting Merging window to display diffs...")])
def test_merge_program_that_fails_to_come_up(gui, xenv, bus, tool, env, tmp_path, request_kind, how, invoking):
    """Reported as one that cannot start: dialog, footer cleared, child reaped, copies gone; the next try starts it."""
    d = tmp_path / "d"
    make_file(d, env)
    if request_kind == "latest":
        sccs("get", "-e", "SCCS/s.h.c", cwd=d, env=env)
    programs = failing_merge_program(tmp_path / "programs", how)
    extra = dict(bus_env(bus, xenv, tool), PATH=f"{programs}:{fakes_path(xenv)}")
    if request_kind == "latest":
        proc = gui.start([REVLENS, d], env_extra=extra)
        win = find_window(xenv, ALL)
        poll(lambda: "h.c" in canvas(gui_dump(proc))[1] or None)
    else:
        proc, win = open_history(gui, xenv, d, env_extra=extra)
    footer = (lambda: footer_text(gui_dump(proc))) if request_kind == "latest" else lambda: history_footer(proc)

    def ask():
        if request_kind == "compare":
            compare(xenv, proc, ["1.2", "1.3"])
        elif request_kind == "merge":
            merge(xenv, proc, ["1.2.1.1", "1.3"])
        else:
            select(xenv, proc, ["h.c"])
            menu_choose(xenv, proc, "file_cas", "Latest Diffs")

    workspace = listing(d)
    assert listing(tool.tmp) == []
    ask()
    poll(lambda: footer() == invoking or None)
    copies = poll(lambda: listing(tool.tmp))
    assert all(name.startswith("rvlns") for name in copies)
    shot(xenv, win, tmp_path / "waiting.png")
    (programs / "fail").touch()
    assert dialog_message(proc, "error_dlg") == "Couldn't start Merging window."
    assert footer().strip() == ""
    shot(xenv, "root", tmp_path / "failed.png")
    no_zombies(proc)
    assert listing(d) == workspace and listing(tool.tmp) == []
    press(xenv, proc, "OK", ".error_dlg.")
    shot(xenv, win, tmp_path / "footer-cleared.png")

    # Once the program works, the same request reaches it.
    (programs / "works").touch()
    ask()
    left = pathlib.Path(values(tool.request(LOAD if request_kind == "merge" else LOAD_RO))[6])
    assert left.parent == tool.tmp and left.exists()

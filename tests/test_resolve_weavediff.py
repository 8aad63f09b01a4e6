"""resolve driving a stand-in merge tool (first on PATH as weavediff) over a private bus."""
import os
import pathlib
import subprocess
import threading
import time

import pytest

from conftest import sccs
from ferryin_util import check_out, family, get_p, metadata_lines  # noqa: F401 (fixtures)
from talvex_util import FAKES, bus, bus_dir, fakes_path, json_lines, message, wait_for  # noqa: F401
from test_lentout import press, type_comment, widget
from test_resolve import RESOLVE, conflicted, history, rewrite_record
from xharness import gui_dump, xdotool
from ws_util import md, mailer, top, ws  # noqa: F401
from wsfiles_util import sfile_of

LOAD, FOOTER, UNLOAD, QUIT = (f"Morvane_Weavediff_{op}" for op in ("Load", "Set_LFtr", "Unload", "Quit"))


class Session:
    """resolve -w C with the bus, a DISPLAY and the stand-in tool; typed into line by line."""

    def __init__(self, f, bus, tmp_path, xenv, *args, env_extra=None):
        self.f, self.tmp = f, tmp_path
        self.tool_dir = tmp_path / "tool"
        self.tool_dir.mkdir()
        os.mkfifo(self.tool_dir / "ctl")
        self.dump_dir = xenv["FORGEBAY_GUI_DUMP"]
        env = dict(bus.env, DISPLAY=xenv["DISPLAY"], FORGEBAY_GUI_DUMP=self.dump_dir, PATH=fakes_path(bus.env),
                   FAKE_WEAVEDIFF_DIR=str(self.tool_dir))
        env.update(env_extra or {})
        self.proc = subprocess.Popen([str(RESOLVE), "-w", "C", *args], cwd=f.top, env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.out = bytearray()
        threading.Thread(target=self._pump, daemon=True).start()

    def _pump(self):
        while chunk := self.proc.stdout.read1(4096):
            self.out += chunk

    def text(self):
        return self.out.decode(errors="replace")

    def type(self, line):
        self.proc.stdin.write(line.encode() + b"\n")
        self.proc.stdin.flush()

    def expect(self, text, count=1):
        wait_for(lambda: self.text().count(text) >= count, what=f"{text!r} in {self.text()!r}")

    def log(self):
        return json_lines(self.tool_dir / "log")

    def started(self, count=1):
        return wait_for(lambda: [e for e in self.log() if e["event"] == "started"][count - 1:], what="the tool")[-1]

    def requests(self, op=None):
        return [e["message"] for e in self.log() if e["event"] == "request" and op in (None, e["message"]["op"])]

    def request(self, op, n=1):
        """The Nth request of OP the tool got."""
        return wait_for(lambda: self.requests(op)[n - 1:], what=f"{op} #{n} in {self.log()}")[0]

    def tool(self, command):
        with open(self.tool_dir / "ctl", "w") as ctl:
            ctl.write(command + "\n")

    def shown(self):
        """The tool says it shows the file; resolve reads that before the next typed line."""
        self.tool("loaded")
        wait_for(lambda: {"event": "sent", "what": "loaded"} in self.log(), what="Loaded")
        time.sleep(0.2)

    def starts(self):
        return [e["event"] for e in self.log()].count("started")

    def finish(self):
        self.proc.stdin.close()
        return self.proc.wait(30)

    def lentout(self):
        """The check-in dialog resolve runs now: an object with its pid, dump directory and argv."""
        def child():
            for entry in pathlib.Path("/proc").iterdir():
                try:
                    ppid = next(line for line in (entry / "status").read_text().splitlines()
                                if line.startswith("PPid:")).split()[1]
                    argv = (entry / "cmdline").read_bytes().split(b"\0")[:-1]
                except (OSError, StopIteration):
                    continue
                if ppid == str(self.proc.pid) and argv and argv[0].endswith(b"etc/lentout"):
                    return Dialog(int(entry.name), self.dump_dir, [a.decode() for a in argv])
            return None
        dialog = wait_for(child, what="lentout")
        widget(dialog, "checkin_text1")
        return dialog

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class Dialog:
    def __init__(self, pid, dump_dir, argv):
        self.pid, self.dump_dir, self.argv = pid, pathlib.Path(dump_dir), argv


@pytest.fixture
def session(bus, tmp_path, xenv):
    made = []

    def start(f, *args, **kw):
        made.append(Session(f, bus, tmp_path, xenv, *args, **kw))
        return made[-1]

    yield start
    for s in made:
        s.stop()


def values(m):
    return [a["value"] for a in m["args"]]


def tmp_names(f, rel):
    """The temporary names of REL as `names` shows them, by letter."""
    clear = str(f.C / rel)
    return clear, {letter: f"{clear}.{letter}." for letter in "ACPM"}


def check_load(load, f, rel, ancestor=True, autosave=0):
    clear, prefix = tmp_names(f, rel)
    v = values(load)
    assert len(v) == 13
    titles = ["Child vs. Ancestor", "Parent vs. Ancestor"] if ancestor else ["Child", "parent"]
    assert v[:2] == [0, 0] and v[3:6] == titles + [None] and v[9:] == [clear, "Merged Result", 1, autosave]
    for value, letter in zip((v[2], v[6], v[7], v[8]), "ACPM"):
        if letter == "A" and not ancestor:
            assert value is None
            continue
        assert value.startswith(prefix[letter]) and len(value) == len(clear) + 9
    assert [a["mode"] for a in load["args"]] == [1] * 8 + [3] + [1] * 4
    assert [a["type"] for a in load["args"]] == ["integer"] * 2 + ["string"] * 9 + ["integer"] * 2
    return v


def test_tool_started_loaded_and_saved(family, session):
    f = conflicted(family, "dir/a.c", "dir/b.c", "dir/c.c")
    s = session(f)
    s.type("weavediff")
    s.expect("Invoking weavediff...")
    started = s.started()
    assert started["argv"][:2] == [str(FAKES / "weavediff"), "-T"]
    assert started["inherited_sockets"] == 0
    load = s.request(LOAD)
    assert load["sender"] == started["argv"][2]
    check_load(load, f, "dir/a.c")
    # Shown: progress goes to the footer. The parent is chosen.
    s.shown()
    s.tool("saved 1 0")
    s.request(UNLOAD)
    ops = [(m["op"], values(m)) for m in s.requests()]
    unload = ops.index((UNLOAD, [1]))
    assert ops[unload - 1] == (FOOTER, ["", 0])
    assert (FOOTER, ["Accepting parent's version", 1]) in ops[:unload]
    assert "Accepting parent's version" not in s.text()
    # The next file follows in the same tool; the child is chosen, then the merged result.
    check_load(s.request(LOAD, 2), f, "dir/b.c")
    s.tool("loaded")
    s.tool("saved 0 1")
    check_load(s.request(LOAD, 3), f, "dir/c.c")
    s.tool("loaded")
    s.tool("saved 0 0 merged by weavediff")
    assert s.proc.wait(30) == 0, s.text()
    assert values(s.request(QUIT)) == [1]
    assert s.requests()[-1]["op"] == QUIT
    assert len(s.requests(UNLOAD)) == 3
    assert [e["event"] for e in s.log()].count("started") == 1
    assert (get_p(f.C, "dir/a.c"), get_p(f.C, "dir/b.c"), get_p(f.C, "dir/c.c")) == (
        "parent\n", "child\n", "merged by weavediff\n")
    h = history(f)
    assert "accepted parent: dir/a.c" in h and "accepted child: dir/b.c" in h and "merged: dir/c.c" in h
    assert metadata_lines(f.C, "conflicts") == []
    assert "Resolving File: dir/b.c" in s.text() and "\nResolving File: dir/c.c" in s.text()


def test_without_ancestor_and_with_autosave(family, session, env):
    f = conflicted(family, "dir/a.c", parent="first\nadded\n", child="first\n")
    rewrite_record(sfile_of(f.C, "dir/a.c"), lambda line: b" ".join(line.split()[:4]))
    (pathlib.Path(env["HOME"]) / ".keystow_resrc").write_text("set autosave\n")
    s = session(f)
    s.type("weavediff")
    check_load(s.request(LOAD), f, "dir/a.c", ancestor=False, autosave=1)
    s.expect("Notice: No common ancestor delta\n")
    assert s.finish() == 0
    s.request(QUIT)


def test_f_starts_the_tool_at_once(family, session):
    f = conflicted(family, "dir/a.c")
    s = session(f, "-f")
    check_load(s.request(LOAD), f, "dir/a.c")
    s.expect("Invoking weavediff...")
    assert "use the \"weavediff\" subcommand" not in s.text()
    assert s.finish() == 0
    s.request(QUIT)


def test_reuse_starts_a_tool_when_no_one_takes_the_load(family, session, bus, env):
    f = conflicted(family, "dir/a.c")
    (pathlib.Path(env["HOME"]) / ".keystow_resrc").write_text("set reuse_weavediff\n")
    watcher = bus.tvctl("observe", "-n", "2", LOAD)
    watcher.until("ready")
    s = session(f)
    s.type("weavediff")
    first, second = (message(watcher.until("observed")) for _ in range(2))
    started = s.started()
    # The first went to whoever handles Load (no one); the second to the tool started then.
    assert first["handler"] == "" and second["handler"] == started["procid"]
    assert s.text().count("Invoking weavediff...") == 1
    check_load(s.request(LOAD), f, "dir/a.c")
    assert len(s.requests(LOAD)) == 1
    s.finish()


def test_tool_that_goes_away(family, session):
    f = conflicted(family, "dir/a.c")
    s = session(f)
    s.type("weavediff")
    s.request(LOAD)
    s.shown()
    s.tool("exit")
    wait_for(lambda: {"event": "exit"} in s.log(), what="the tool's end")
    # An undelivered request tells resolve the tool is gone: a later weavediff starts one.
    deadline = time.monotonic() + 30
    while s.starts() < 2 and time.monotonic() < deadline:
        s.type("weavediff")
        time.sleep(0.2)
    s.expect("Invoking weavediff...", count=2)
    s.type("list")
    s.expect("1 dir/a.c")
    assert s.finish() == 0


def test_notices_from_others_change_nothing(family, session, bus):
    f = conflicted(family, "dir/a.c")
    s = session(f)
    s.type("weavediff")
    load = s.request(LOAD)
    resolve_procid = s.started()["argv"][2]
    s.shown()
    names = values(load)
    current = [f"s:{names[2]}", f"s:{names[6]}", f"s:{names[7]}", f"s:{names[8]}"]
    other = [f"s:{f.C}/dir/b.c.{x}.abcdef" for x in "ACPM"]
    watcher = bus.tvctl("observe", "-n", "1", "Morvane_Weavediff_Quitted")
    watcher.until("ready")
    to = ["send", "-to", resolve_procid]
    for args in ([*to, "Morvane_Weavediff_Saved", *other, "i:1", "i:0"],
                 [*to, "Morvane_Weavediff_Saved", *current, "i:0", "i:1"],
                 [*to, "Morvane_Weavediff_Started"],
                 [*to, "Morvane_Weavediff_Quitted", "n", "n", "s:a", "s:b", "s:c"]):
        assert bus.run(*args).returncode == 0
    watcher.until("observed")
    s.type("list")
    s.expect("1 dir/a.c")
    assert "accepted" not in history(f)
    # The tool we talk to is still the one: its Saved counts.
    s.tool("saved 0 0")
    assert s.proc.wait(30) == 0, s.text()
    assert "merged: dir/a.c" in history(f) and "accepted" not in history(f)
    assert len(s.requests(LOAD)) == 1


def comments(f, rel):
    s = sfile_of(f.C, rel)
    return sccs("prs", "-d:C:", s, cwd=s.parent).stdout


@pytest.mark.parametrize("answer, outcome", [
    ("checkin_ok", "checked in"),   # checked in with the dialog's comment, then accepted
    ("checkin_skip_or_ok", "next file"),
    ("checkin_cancel", "not done"),
    ("unwritable", "error"),        # the comment file's directory is gone: lentout exits 1
])
def test_checked_out_while_the_tool_shows(family, session, xenv, answer, outcome):
    f = conflicted(family, "dir/a.c", "dir/b.c")
    s = session(f)
    s.type("weavediff")
    s.request(LOAD)
    s.shown()
    check_out(f.C, "dir/a.c")
    s.type("accept p")
    dialog = s.lentout()
    rel, comment_file, only_one = dialog.argv[1:]
    assert (rel, only_one) == ("dir/a.c", "0") and comment_file.startswith("/tmp/kstw.")
    type_comment(xenv, dialog, "it's mine")
    if answer == "unwritable":
        os.rmdir(os.path.dirname(comment_file))
        press(xenv, dialog, "checkin_ok")
        ok = wait_for(lambda: next((w for p, w in gui_dump(dialog).items() if "Error" in p and w.get("viewable")
                                    and w.get("label") == "OK"), None), what="the error dialog")
        xdotool(xenv, "mousemove", ok["x"] + ok["width"] // 2, ok["y"] + ok["height"] // 2, "click", 1)
    else:
        press(xenv, dialog, answer)
    s.type("list")
    s.expect("2 dir/b.c")
    assert not os.path.exists(comment_file)
    assert s.finish() == 0
    a_sfile = sfile_of(f.C, "dir/a.c")
    checked_out = (a_sfile.parent / ("p." + a_sfile.name[2:])).exists()
    accepted = "accepted parent: dir/a.c" in history(f)
    if outcome == "checked in":
        assert accepted and not checked_out
        assert "it's mine\n" in comments(f, "dir/a.c") and "'\\''" not in comments(f, "dir/a.c")
    else:
        assert not accepted and checked_out
    assert ("Resolving File: dir/b.c" in s.text()) == (outcome in ("next file", "checked in"))
    assert ("(Error 2012)" in s.text()) == (outcome == "error")


def test_check_in_comment_from_the_dialog(family, session, env, xenv):
    f = conflicted(family, "dir/a.c")
    (pathlib.Path(env["HOME"]) / ".keystow_resrc").write_text("set checkin_comments\n")
    s = session(f)
    s.type("weavediff")
    s.request(LOAD)
    s.shown()
    s.tool("saved 0 1")
    dialog = s.lentout()
    assert dialog.argv[1::2] == ["dir/a.c", "1"] and dialog.argv[4] == "TRUE"
    type_comment(xenv, dialog, "my 'words'")
    press(xenv, dialog, "checkin_skip_or_ok")
    assert s.proc.wait(30) == 0, s.text()
    text = comments(f, "dir/a.c")
    assert "Accepted child's version" in text and "my 'words'" in text
    assert "accepted child: dir/a.c" in history(f)


def test_bus_without_display(family, bus):
    f = conflicted(family, "dir/a.c")
    e = {k: v for k, v in bus.env.items() if k != "DISPLAY"}
    r = subprocess.run([RESOLVE, "-w", "C"], input="weavediff\n", cwd=f.top, env=e, capture_output=True,
                       text=True, timeout=60)
    assert r.returncode == 0
    assert "Must have DISPLAY environment variable set to invoke weavediff" in r.stdout + r.stderr
    assert "(Error 2061)" in r.stdout + r.stderr
    assert "Invoking" not in r.stdout

"""buildscope, the build GUI: start-up beside its editor server (the stand-ins tlbindle_svc_mgr and
scribed of stage/lib, with the test's own TLBINDLE_BASE), the build output window under the
test's Xvfb on small makefiles run by GNU make, and the editor link as scribed logs it."""
import os
import pathlib
import signal
import stat
import subprocess
import time

import pytest

from conftest import BUILD, STAGE
from xharness import WAIT, colours_in, find_window, gui_dump, poll, shot, wmclose, xdotool

BUILDSCOPE = STAGE / "bin" / "buildscope"
CLIENT = BUILD / "lib" / "messaging" / "bindle" / "bindle_client"
TITLE = "Forgebay Building"
ENDS = ("Done", "Failed", "Stopped", "Build Stopped", "Fork failed") + tuple(f"Killed by signal {n}" for n in range(1, 65))


class Scope:
    """buildscope started in a directory of the test; its scribed log read as lists of fields."""

    def __init__(self, gui, env, cwd, program=BUILDSCOPE, home=True, args=()):
        """HOME: the window is moved to the screen's corner, where the tests' other windows leave it free."""
        self.env = env
        self.proc = gui.start([program, *args], env=env, cwd=cwd)
        self.window = find_window(env, TITLE)
        poll(lambda: self.requests("EStoolRegister"))
        if home:
            xdotool(env, "windowmove", self.window, 0, 0)
            poll(lambda: (lambda w: (w["x"], w["y"]) == (0, 0))(self.shell()))

    def shell(self):
        return next(iter(self.widgets().values()))

    def log(self):
        path = pathlib.Path(self.env["SCRIBED_LOG"])
        lines = path.read_text().splitlines() if path.exists() else []
        return [line.split("\t") for line in lines
                if not line.startswith(("pid\t", "argv\t", "umask\t", "env\t", "sent\t"))]

    def requests(self, name):
        return [fields[1:] for fields in self.log() if fields[0] == name]

    def widgets(self):
        return gui_dump(self.proc)

    def find(self, name):
        return next(w for path, w in self.widgets().items() if path.split(".")[-1] == name)

    def key(self, *keys):
        # The keyboard follows the pointer (no window manager).
        xdotool(self.env, "mousemove", "--window", self.window, 250, 200)
        xdotool(self.env, "key", *keys)

    def click(self, *names):
        """Clicks the widgets named NAMES one after another (a cascade, then its item)."""
        for name in names:
            w = poll(lambda: (lambda w: w if w.get("viewable", True) else None)(self.find(name)))
            # Relative to the widget's window: a dialog's dump may still hold its first place.
            xdotool(self.env, "mousemove", "--window", w["window"], w["width"] // 2, w["height"] // 2, "click", 1)

    def output(self):
        return self.find("buildOutput")

    def text(self):
        return self.output()["text"]

    def build(self):
        """F3, then the end of the build: the output's text."""
        before = self.text().count("\n\n")
        self.key("F3")
        return self.wait_end()

    def wait_end(self):
        return poll(lambda: (lambda t: t if any(t.rstrip().endswith(e) for e in ENDS) else None)(self.text()))

    def buttons(self):
        return [w for p, w in self.widgets().items() if ".buttonbar_form.bb" in p]

    def sensitive(self, name):
        return self.find(name)["sensitive"]


@pytest.fixture
def benv(xenv, tmp_path):
    e = dict(xenv, TLBINDLE_BASE=str(tmp_path / "base"), SCRIBED_LOG=str(tmp_path / "scribed.log"),
             PATH="/usr/bin:/bin")
    e.pop("TGI_SERVER_PROCID", None)
    yield e
    # The manager and the editor server that the program started.
    if (tmp_path / "base" / "bindle.sm.socket").exists():
        out = subprocess.run([str(CLIENT), "sm-dump"], env=e, capture_output=True, text=True, timeout=20).stdout
        for line in out.splitlines():
            if line.startswith("service "):
                try:
                    os.kill(int(line.split()[3]), signal.SIGKILL)
                except OSError:
                    pass
        subprocess.run([str(CLIENT), "sm-halt"], env=e, capture_output=True, timeout=20)


@pytest.fixture
def project(tmp_path):
    d = tmp_path / "project"
    d.mkdir()
    return d


def makefile(directory, *recipe, target="all"):
    (directory / "Makefile").write_text(f"{target}:\n" + "".join(f"\t{line}\n" for line in recipe))


def test_version_and_missing_display(tmp_path):
    env = {"PATH": "/usr/bin:/bin", "HOME": str(tmp_path)}
    done = subprocess.run([str(BUILDSCOPE), "-V"], env=env, capture_output=True, text=True, timeout=20)
    assert (done.returncode, done.stdout) == (0, f"{BUILDSCOPE}: Forgebay 5.0 12/16/98 buildscope\n")
    done = subprocess.run([str(BUILDSCOPE)], env=env, capture_output=True, text=True, timeout=20)
    assert (done.returncode, done.stdout) == (255, f"{BUILDSCOPE}: can't open display, exiting...\n")


def test_no_editor_server_ends_the_start(benv, tmp_path):
    empty = tmp_path / "nosm"
    empty.mkdir()
    done = subprocess.run([str(BUILDSCOPE)], env=dict(benv, _TLBINDLE_SM_PATH=str(empty)), capture_output=True,
                          text=True, timeout=20)
    assert done.returncode == 1
    assert done.stderr.endswith("cannot get to 'sm'\n")


def test_window_menus_buttons_and_start_up_log(gui, benv, project, tmp_path):
    scope = Scope(gui, benv, project)
    props = subprocess.run(["xprop", "-id", str(scope.window), "WM_NAME", "WM_CLASS"], env=benv, capture_output=True,
                           text=True, check=True).stdout
    assert 'WM_NAME(STRING) = "Forgebay Building"' in props and '"XBuildScope"' in props
    widgets = scope.widgets()
    build_menu = [w["label"] for p, w in widgets.items() if p.split(".")[-2:-1] == ["build_menu"] and "label" in w]
    assert build_menu == ["New Target...", "Edit Target", "Build", "Stop Build",
                          f"<Default> target in {project}:<Default> makefile", "Remove targets from menu...",
                          "Save Output As...", "Exit"]
    names = {p.split(".")[-1] for p in widgets}
    assert not names & {"show_forgebay", "sepclose", "close", "exit"}
    assert [b["sensitive"] for b in scope.buttons()] == [True, False, False, False, True]

    graphics = os.path.realpath(STAGE / "forgebay" / "lib" / "locale" / "C" / "graphics")
    log = scope.log()
    assert [fields[0] for fields in log] == ["ESsensitivity"] + ["ESaddBBButton"] * 5 + [
        "ESsetHotKeys", "ESaddTermGlyph", "ESaddTermGlyph", "ESmarkTypeToIx", "ESmarkTypeToIx", "EStoolRegister"]
    assert log[0][1:] == ["2", "build.build", "1", "build.build-file", "1"]
    buttons = [(b[2], b[3], b[7], os.path.realpath(b[8]), b[9], b[10]) for b in log[1:6]]
    assert buttons == [
        ("buildscope", "Build - rebuild the program [F3]", "2", f"{graphics}/build", "build.build", "0"),
        ("buildscope", "Stop Build - stop building the program", "2", f"{graphics}/stopbuild", "build.stopbuild", "0"),
        ("buildscope", "Previous Error - go to the previous error [Shift-F4]", "2", f"{graphics}/prev-error",
         "build.prev-error", "0"),
        ("buildscope", "Next Error - go to the next error [F4]", "2", f"{graphics}/next-error", "build.next-error", "0"),
        ("buildscope", "Hivebuild Jobs Graph - load distributed hivebuild jobs graph", "2", f"{graphics}/loadgraph",
         "build.show-jobloom", "0"),
    ]
    f3, f4 = "65472", "65473"
    assert log[6][1:] == ["3", f3, "0", "build.build", log[6][5], f4, "0", "build.next-error", log[6][9],
                          f4, "1", "build.prev-error", log[6][9]]
    assert log[7][1:] == ["error", "<null>", "0", "0"]
    # The current error's highlight: the default "errorColor", yellow.
    assert (log[8][1], os.path.realpath(log[8][2]), log[8][3], log[8][4]) == (
        "currentError", f"{graphics}/error", "1", str(0xffff00))
    assert [fields[1] for fields in log[9:11]] == ["error", "currentError"]
    assert log[11][1:] == ["build"]

    # The Build icon is drawn: the hammer's grey and brown, not a text label.
    picture = shot(benv, scope.window, tmp_path / "window.png")
    b = scope.buttons()[0]
    colours = colours_in(picture, b["x"], b["y"], b["width"], b["height"])
    assert (102, 102, 102) in colours and (139, 90, 43) in colours

    wmclose(benv, scope.window)
    status, _, err = scope.proc.finish()
    assert status == 0, err
    # The editor server logs what it gets in its own time.
    assert poll(lambda: scope.requests("EStoolDeregister")) == [["build"]]


@pytest.mark.parametrize("recipe, end", [
    (["@echo built"], "Done"),
    (["@false"], "Failed"),
    (["@kill -SEGV 0"], "Killed by signal 11"),
], ids=["done", "make-fails", "sigsegv"])
def test_end_texts(gui, benv, project, recipe, end):
    makefile(project, *recipe)
    scope = Scope(gui, benv, project)
    text = scope.build()
    assert text.rstrip().endswith(end), text
    assert scope.find("do_build")["sensitive"] and not scope.find("stop_build")["sensitive"]


def group_members(pgid):
    members = []
    for entry in pathlib.Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[2]) == pgid and fields[0] != "Z":
                members.append(int(entry.name))
    return members


def process_in(name, directory):
    """The pid of the process NAME working in DIRECTORY."""
    for entry in pathlib.Path("/proc").iterdir():
        try:
            if (entry / "comm").read_text().strip() == name and (entry / "cwd").resolve() == directory.resolve():
                return int(entry.name)
        except OSError:
            continue
    raise AssertionError(f"no {name} in {directory}")


def sleeping_build(scope, project):
    """Starts a build of "sleep 30": the shell's process group."""
    makefile(project, "@echo sleeping; sleep 30")
    scope.key("F3")
    poll(lambda: "sleeping" in scope.text())
    return os.getpgid(process_in("sleep", project))


def test_killed_by_the_user_and_stopped(gui, benv, project):
    scope = Scope(gui, benv, project)
    group = sleeping_build(scope, project)
    assert not scope.find("do_build")["sensitive"] and scope.find("stop_build")["sensitive"]
    os.killpg(group, signal.SIGKILL)
    assert scope.wait_end().rstrip().endswith("Killed by signal 9")
    assert scope.find("do_build")["sensitive"]

    # Stop Build (the bar's button): shown once, nothing of the build left.
    group = sleeping_build(scope, project)
    stop = scope.buttons()[1]
    assert stop["sensitive"]
    xdotool(benv, "mousemove", stop["x"] + 10, stop["y"] + 10, "click", 1)
    text = scope.wait_end()
    assert text.rstrip().endswith("Build Stopped")
    poll(lambda: not group_members(group))
    time.sleep(0.3)
    assert scope.text().count("Build Stopped") == 1 and "Killed by signal" not in scope.text()
    assert scope.find("do_build")["sensitive"] and not scope.find("stop_build")["sensitive"]


def notify(scope, tmp_path, *commands):
    """scribed sends COMMANDS (one notice a line) to the program."""
    (tmp_path / "commands").write_text("".join(c + "\n" for c in commands))
    pid = next(int(line.split("\t")[1]) for line in pathlib.Path(scope.env["SCRIBED_LOG"]).read_text().splitlines()
               if line.startswith("pid\t"))
    os.kill(pid, signal.SIGUSR1)


def test_unsaved_edits_question(gui, benv, project, tmp_path):
    makefile(project, "@echo built")
    (tmp_path / "answers").write_text("EShasUnsavedEdits 1\n")
    env = dict(benv, SCRIBED_ANSWERS=str(tmp_path / "answers"), SCRIBED_COMMANDS=str(tmp_path / "commands"))
    scope = Scope(gui, env, project)
    scope.key("F3")
    poll(lambda: scope.requests("EShasUnsavedEdits"))
    assert scope.requests("EShasUnsavedEdits") == [["3", "Save, then Build", "Don't Save, then Build", "Cancel"]]
    notify(scope, tmp_path, "ESunsavedEditsCallback 0")
    assert scope.wait_end().rstrip().endswith("Done")
    names = [fields[0] for fields in scope.log()]
    assert names[-2:] == ["EShasUnsavedEdits", "ESsaveAllFiles"]

    # Cancel: no build, back to idle.
    scope.find("do_build")
    scope.key("F3")
    poll(lambda: len(scope.requests("EShasUnsavedEdits")) == 2)
    notify(scope, tmp_path, "ESunsavedEditsCallback 2")
    poll(lambda: scope.find("do_build")["sensitive"])
    assert not scope.find("stop_build")["sensitive"]
    assert scope.requests("ESsaveAllFiles") == [[]]
    assert scope.text().count("built") == 1

    scope.click("build_cascade", "exit_build")
    status, _, err = scope.proc.finish()
    assert status == 0, err
    # The editor server logs what it gets in its own time.
    assert poll(lambda: scope.requests("EStoolDeregister")) == [["build"]]


def test_verbs_from_the_editor(gui, benv, project, tmp_path):
    src = project / "src"
    src.mkdir()
    (src / "a.cc").write_text("int main() { return 0; }\n")
    (src / "Makefile").write_text("a.o:\n\t@echo making $@\n")
    env = dict(benv, SCRIBED_COMMANDS=str(tmp_path / "commands"))
    scope = Scope(gui, env, project)
    notify(scope, tmp_path, "ESperformVerb 0 build.build-file src/a.cc 0 0 0 0 0 0 x")
    text = scope.wait_end()
    assert "making a.o" in text and text.rstrip().endswith("Done")
    assert scope.find("target")["label"] == "a.o in <Default> makefile"
    assert scope.find("directory")["label"] == "src"

    notify(scope, tmp_path, "ESperformVerb 0 build.build-file a. 0 0 0 0 0 0 x", "ESperformVerb 0 build.unknown")
    poll(lambda: any(w.get("label") == "Cannot construct filename to build" for w in scope.widgets().values()))
    wmclose(env, scope.window)
    status, _, err = scope.proc.finish()
    assert status == 0, err
    assert 'BuildTool::performVerb("build.unknown", ...\n' in err
    # The editor server logs what it gets in its own time.
    assert poll(lambda: scope.requests("EStoolDeregister")) == [["build"]]


def test_compiler_messages_become_editor_marks(gui, benv, project):
    makefile(project, """@echo '"x.c", line 12: bad'""")
    scope = Scope(gui, benv, project)
    scope.build()
    marks = scope.requests("ESaddMark")
    error_type = scope.log()[9]  # the answer is the glyph's position: "error" came first
    assert marks == [[str(project.resolve() / "x.c"), "12", "1", marks[0][3], "bad"]]
    assert error_type[0] == "ESmarkTypeToIx"
    assert all(scope.sensitive(n) for n in ("previous_err", "next_err", "current_err"))
    assert [b["sensitive"] for b in scope.buttons()][2:4] == [True, True]

    scope.key("F4")
    poll(lambda: scope.requests("ESgotoMark"))
    assert scope.requests("ESeditorMarkChangeType")[0][0] == "1"
    assert scope.requests("ESgotoMark") == [["1", "1"]]

    makefile(project, "@echo clean")
    scope.build()
    assert not any(scope.sensitive(n) for n in ("previous_err", "next_err", "current_err"))
    assert scope.requests("ESdeleteMark") == [["1"]]


@pytest.mark.parametrize("recipe, shown, hidden", [
    # A line split over two reads is shown whole.
    (["@printf 'first half'; sleep 0.3; printf ' second half\\n'"], ["first half second half"], []),
    # More than the buffer's 4096 bytes at once.
    (["@head -c 9000 /dev/zero | tr '\\0' x; echo; echo after"], ["x" * 9000, "after"], []),
    # A last line without a newline.
    (["@printf 'no newline at the end'"], ["no newline at the end"], []),
    # Every line that begins with "::" is dropped, wherever the reads fall.
    (["@printf 'kept one\\n::dropped one\\nkept two\\n'; sleep 0.2; printf '::dropped two\\nkept three\\n'"],
     ["kept one", "kept two", "kept three"], ["dropped"]),
], ids=["split-line", "large-read", "no-newline", "colons"])
def test_output_chunks(gui, benv, project, recipe, shown, hidden):
    makefile(project, *recipe)
    scope = Scope(gui, benv, project)
    text = scope.build()
    for line in shown:
        assert line in text.splitlines(), text
    for word in hidden:
        assert word not in text


def test_accumulate_clear_and_save(gui, benv, project, tmp_path):
    makefile(project, "@echo first")
    mask = os.umask(0o022)  # the program keeps the user's mask
    try:
        scope = Scope(gui, benv, project)
    finally:
        os.umask(mask)
    scope.build()
    makefile(project, "@echo second")
    scope.build()
    assert "first" not in scope.text() and "second" in scope.text()

    scope.click("edit_cascade", "accumulate")
    poll(lambda: scope.find("accumulate")["state"])
    makefile(project, "@echo third")
    scope.build()
    text = scope.text()
    assert text.index("second") < text.index("third") and text.count("Done") == 2

    scope.click("edit_cascade", "clear")
    poll(lambda: "second" not in scope.text())
    makefile(project, "@echo saved")
    scope.build()
    target = save_output(scope, tmp_path / "saved.txt")
    saved = target.read_text()
    assert f"cd {project} && make" in saved and "saved" in saved and saved.rstrip().endswith("Done")
    assert stat.S_IMODE(target.stat().st_mode) == 0o644


def save_output(scope, target):
    """Build, Save Output As... into TARGET; once the dialog has gone, the file is written."""
    scope.click("build_cascade", "saveas")
    scope.click("textField")
    xdotool(scope.env, "type", "--delay", "20", str(target))
    xdotool(scope.env, "key", "Return")
    poll(lambda: target.exists() and not scope.find("fileChooser")["viewable"])
    return target


@pytest.mark.parametrize("recipe", [
    # Tabs, runs of blanks, empty lines, markup characters and a line wider than the window.
    ["@printf 'a\\tb   c &amp; <x>\\n\\n\\nend\\n'", "@echo " + " ".join(f"word{i}" for i in range(60))],
    ["@printf 'no newline at the end'"],
], ids=["lines", "no-newline"])
def test_save_output_as_writes_the_build_lines(gui, benv, project, tmp_path, recipe):
    """The saved file holds the command, the build's output byte for byte (not the window's soft
    wraps) and the result, each on lines of their own."""
    makefile(project, *recipe)
    printed = subprocess.run(["make"], cwd=project, env=benv, capture_output=True, check=True, timeout=WAIT).stdout
    scope = Scope(gui, benv, project)
    scope.build()
    shot(benv, scope.window, tmp_path / "output.png")
    command, rest = save_output(scope, tmp_path / "saved.txt").read_bytes().split(b"\n", 1)
    assert command == f"cd {project} && make".encode()
    assert rest == printed + (b"" if printed.endswith(b"\n") else b"\n") + b"Done\n"


def test_help_menu(gui, benv, project):
    scope = Scope(gui, benv, project)
    scope.click("helpWidget")
    shown = poll(lambda: [w["label"] for p, w in scope.widgets().items() if ".pulldown." in p and w.get("viewable")
                          and w.get("label")] or None)
    assert shown == ["Help Contents", "On Item", "Demos", "Release Notes", "Forgebay Manuals", "Web Updates...",
                     "Send Comments...", "About Orrel Forgebay Crewline"]
    # The open menu holds the pointer: let it go before the next test.
    xdotool(benv, "key", "Escape")
    poll(lambda: not any(".pulldown." in p and w.get("viewable") for p, w in scope.widgets().items()))


def test_demos_run_the_viewer_without_waiting(gui, benv, project, tmp_path):
    # A copy of the staged layout whose ../../bin holds a recording viewer.
    root = tmp_path / "stage"
    (root / "forgebay" / "bin").mkdir(parents=True)
    program = root / "forgebay" / "bin" / "buildscope"
    program.write_bytes((STAGE / "forgebay" / "bin" / "buildscope").read_bytes())
    program.chmod(0o755)
    (root / "forgebay" / "lib").symlink_to(STAGE / "forgebay" / "lib")
    (root / "lib").symlink_to(STAGE / "lib")
    (root / "bin").mkdir()
    record, go = tmp_path / "record", tmp_path / "go"
    viewer = root / "bin" / "reelview"
    viewer.write_text(f'#!/bin/sh\nprintf "%s\\n" "$0" "$@" > "{record}"\n'
                      f'while [ ! -e "{go}" ]; do sleep 0.05; done\n')
    viewer.chmod(0o755)
    scope = Scope(gui, benv, project, program=program)
    try:
        scope.click("helpWidget", "spare1")
        run_dir = program.parent
        assert poll(lambda: record.exists() and record.read_text().splitlines()) == [
            f"{run_dir}/../../bin/reelview", "-nobanner", f"{run_dir}/../lib/locale/C/LC_MESSAGES/crewline.overview.avx"]
        # The window goes on while the viewer plays.
        makefile(project, "@echo meanwhile")
        assert "meanwhile" in scope.build()
    finally:
        go.touch()


def test_hivebuild_builds(gui, benv, project):
    env = dict(benv, PATH=f"{BUILD / 'tests' / 'stand-ins'}:/usr/bin:/bin")
    makefile(project, "@false")
    scope = Scope(gui, env, project)
    text = scope.build()
    command = text.splitlines()[0]
    assert "hivebuild" in command and "-O" not in command, text
    # The stand-in exits 1 when make failed, 2 only when it was interrupted.
    assert text.rstrip().endswith("Failed")

    makefile(project, "@echo sleeping; sleep 30")
    scope.key("F3")
    poll(lambda: "sleeping" in scope.text())
    hivebuild = process_in("hivebuild", project)
    group = os.getpgid(hivebuild)
    for pid in group_members(group):  # an interrupt of everything below the shell
        if pid != group:
            os.kill(pid, signal.SIGINT)
    assert scope.wait_end().rstrip().endswith("Stopped")


def menu_labels(scope, menu):
    """The labels of the menu pane MENU (a widget name), top to bottom."""
    return [w["label"] for p, w in scope.widgets().items() if p.split(".")[-2:-1] == [menu] and "label" in w]


def test_chosen_recent_target_moves_up_in_both_menus(gui, benv, project, tmp_path):
    (project / "Makefile").write_text("all:\n\t@echo built all\nother:\n\t@echo built other\n")
    scope = Scope(gui, benv, project)
    first = f"<Default> target in {project}:<Default> makefile"
    second = f"other in {project}:<Default> makefile"
    scope.click("build_cascade", "new_target")
    find_window(benv, "Forgebay Building: Define New Target")
    target = poll(lambda: next((w for p, w in scope.widgets().items()
                                if ".target_shell." in p and p.endswith(".target") and w.get("viewable")), None))
    xdotool(benv, "mousemove", "--window", target["window"], 5, target["height"] // 2, "click", 1)
    xdotool(benv, "key", "End")
    xdotool(benv, "key", "--repeat", "9", "BackSpace")
    xdotool(benv, "type", "--delay", "20", "other")
    scope.click("ok_btn")
    poll(lambda: menu_labels(scope, "edit_target_menu") == [second, first])
    stop = menu_labels(scope, "build_menu").index("Stop Build")
    assert menu_labels(scope, "build_menu")[stop + 1:stop + 3] == [second, first]

    # Choosing the older entry builds it and brings it to the top of both menus.
    scope.click("build_cascade")
    entry = poll(lambda: next((w for w in scope.widgets().values() if w.get("label") == first and w.get("viewable")),
                              None))
    xdotool(benv, "mousemove", "--window", entry["window"], entry["width"] // 2, entry["height"] // 2, "click", 1)
    assert "built all" in scope.wait_end()
    assert menu_labels(scope, "build_menu")[stop + 1:stop + 3] == [first, second]
    assert menu_labels(scope, "edit_target_menu") == [first, second]
    scope.click("build_cascade")
    poll(lambda: any(w.get("label") == first and w.get("viewable") for w in scope.widgets().values()))
    shot(benv, "root", tmp_path / "recent-targets.png")
    xdotool(benv, "key", "Escape")
    poll(lambda: not any(w.get("viewable") for p, w in scope.widgets().items() if p.split(".")[-2:-1] == ["build_menu"]))


def test_new_target_dialog_defines_and_builds(gui, benv, project, tmp_path):
    env = dict(benv, PATH=f"{BUILD / 'tests' / 'stand-ins'}:/usr/bin:/bin")
    (project / "Makefile").write_text("CFLAGS = -g\nall:\n\t@echo built all $$A\nother:\n\t@echo other\n")
    scope = Scope(gui, env, project)
    scope.click("build_cascade", "new_target")
    dialog = find_window(env, "Forgebay Building: Define New Target")
    # The main window has a label "target" too: the dialog's widgets by their path.
    def field(name):
        return poll(lambda: next((w for p, w in scope.widgets().items()
                                  if ".target_shell." in p and p.endswith("." + name)), None))
    fields = {name: field(name)["value"] for name in ("dir", "makefile", "target", "command")}
    assert fields == {"dir": str(project), "makefile": "<Default>", "target": "<Default>", "command": "hivebuild"}
    shot(env, dialog, tmp_path / "target.png")
    xdotool(env, "windowmove", dialog, 600, 0)

    # The macros editor offers the makefile's macros in its lower pane.
    scope.click("macros")
    editor = find_window(env, "Forgebay Building: Make Macros")
    scope.click("moreless_button")
    assert poll(lambda: scope.find("nvp_pane_items")["items"]) == ["CFLAGS=-g"]
    shot(env, editor, tmp_path / "macros.png")
    scope.click("nvp_cancel_button")

    # Make Options opens on its first category.
    scope.click("make_options")
    options = find_window(env, "Forgebay Building: Options")
    assert poll(lambda: scope.find("dashk")["viewable"])
    shot(env, options, tmp_path / "options.png")
    scope.click("buildop_cancel")

    # A variable whose value holds "=" reaches make whole.
    scope.click("envvars")
    find_window(env, "Forgebay Building: Environment Variables")
    scope.click("nvp_name_text")
    xdotool(env, "type", "--delay", "20", "A=B=C")
    scope.click("nvp_add_button")
    poll(lambda: any(p.endswith(".nvp_items") and w.get("viewable") and w["items"] == ["A=B=C"]
                     for p, w in scope.widgets().items()))
    scope.click("nvp_ok")

    target = field("target")
    xdotool(env, "mousemove", "--window", target["window"], 5, target["height"] // 2, "click", 1)
    xdotool(env, "key", "End")
    xdotool(env, "key", "--repeat", "9", "BackSpace")
    xdotool(env, "type", "--delay", "20", "all")
    xdotool(env, "key", "Return")  # only moves the focus on
    scope.click("ok_btn")
    label = f"all in {project}:<Default> makefile"
    build_menu = lambda: [w["label"] for p, w in scope.widgets().items()
                          if p.split(".")[-2:-1] == ["build_menu"] and "label" in w]
    poll(lambda: label in build_menu())
    assert build_menu().index(label) == build_menu().index("Stop Build") + 1
    text = scope.build()
    assert "built all B=C" in text and "setenv A B=C" in text, text

"""buildscope's windows as a user meets them: where the build window and the jobs window open,
the Save Build Output dialog's buttons, the Help menus with their Web Updates entry and the Build
button's hover help."""
import subprocess

from test_buildscope import Scope, benv, makefile, project  # noqa: F401 (fixtures)
from test_buildscope_jobs import JOBS_TITLE, Jobs, SCRIPT, jenv  # noqa: F401 (fixtures)
from xharness import click, find_window, poll, shot, xdotool

SCREEN = (1280, 1024)


def rectangle(w):
    return w["x"], w["y"], w["width"], w["height"]


def test_windows_open_at_their_layout(gui, jenv, project, tmp_path):
    env = dict(jenv, FB_JOBCHART_LIBFILE=str(tmp_path / "missing.so"))
    makefile(project, "@echo unused")
    scope = Jobs(gui, env, project, home=False)
    assert rectangle(scope.shell()) == (600, 50, 500, 325)
    scope.run_script(SCRIPT)
    # A long directory does not widen the window.
    assert rectangle(scope.shell()) == (600, 50, 500, 325)
    shot(env, scope.window, tmp_path / "build-window.png")

    scope.click("view_cascade", "jobs_graph")
    window = find_window(env, JOBS_TITLE)
    jobs = poll(lambda: (lambda w: w if w["viewable"] else None)(scope.find("jobs_graph_shell")))
    x, y, width, height = rectangle(jobs)
    assert (x, y, width, height) == (600, 125, 450, 450)
    assert x + width <= SCREEN[0] and y + height <= SCREEN[1]
    shot(env, window, tmp_path / "jobs-window.png")


def test_save_build_output_by_its_ok_button(gui, benv, project, tmp_path):
    makefile(project, "@echo saved")
    scope = Scope(gui, benv, project)
    scope.build()
    scope.click("build_cascade", "saveas")
    target = tmp_path / "saved.txt"
    scope.click("textField")
    xdotool(benv, "type", "--delay", "20", str(target))
    poll(lambda: scope.find("textField")["value"] == str(target))
    # A click where the user sees the button.
    ok = scope.find("okButton")
    click(benv, ok["x"] + ok["width"] // 2, ok["y"] + ok["height"] // 2)
    assert "saved" in poll(lambda: target.exists() and target.read_text())
    poll(lambda: not scope.find("fileChooser")["viewable"])


HELP_ENTRIES = ["Help Contents", "On Item", "Demos", "Release Notes", "Forgebay Manuals", "Web Updates...",
                "Send Comments...", "About Orrel Forgebay Crewline"]


def shown_help(scope, menubar, picture):
    """The entries of the open Help menu of MENUBAR (its path), with a screenshot; closed again after."""
    shown = poll(lambda: [w["label"] for p, w in scope.widgets().items()
                          if p.startswith(menubar + ".") and ".pulldown." in p and w.get("viewable")
                          and w.get("label")] or None)
    picture()
    xdotool(scope.env, "key", "Escape")
    poll(lambda: not any(".pulldown." in p and w.get("viewable") for p, w in scope.widgets().items()))
    return shown


def test_jobs_window_help_menu_is_the_main_windows(gui, jenv, project, tmp_path):
    makefile(project, "@echo unused")
    scope = Jobs(gui, jenv, project)
    scope.run_script(SCRIPT)
    window = scope.open_jobs_window()
    menubar = next(p for p in scope.widgets() if p.endswith(".jobs_graph_menubar"))
    scope.click("pshelp_cascade")
    assert shown_help(scope, menubar, lambda: shot(jenv, "root", tmp_path / "jobs-help.png")) == HELP_ENTRIES


def test_error_colour_resource_reaches_the_editor(gui, benv, project):
    scope = Scope(gui, benv, project, args=["-xrm", "*errorColor: #0000ff"])
    glyphs = scope.requests("ESaddTermGlyph")
    assert [(g[0], g[2], g[3]) for g in glyphs] == [("error", "0", "0"), ("currentError", "1", str(0x0000ff))]


def viewable_in(scope, jobs, name):
    """The viewable widget NAME of the jobs window (JOBS) or of the main window, once there is one."""
    return poll(lambda: next((w for p, w in scope.widgets().items() if (".jobs_graph_shell" in p) == jobs
                              and p.split(".")[-1] == name and w.get("viewable")), None))


def test_web_updates_of_both_help_menus_open_the_web_update_window(gui, jenv, project, tmp_path):
    makefile(project, "@echo unused")
    scope = Jobs(gui, jenv, project, args=["-xrm", "*url: http://updates.invalid/forgebay"])
    scope.run_script(SCRIPT)
    for jobs, cascade, menubar_name in ((False, "helpWidget", "menubar"), (True, "pshelp_cascade", "jobs_graph_menubar")):
        if jobs:
            scope.open_jobs_window()
        menubar = next(p for p in scope.widgets() if p.endswith("." + menubar_name))
        scope.click(cascade)
        assert shown_help(scope, menubar, lambda: None) == HELP_ENTRIES
        scope.click(cascade)
        entry = viewable_in(scope, jobs, "spare4")
        xdotool(jenv, "mousemove", "--window", entry["window"], entry["width"] // 2, entry["height"] // 2, "click", 1)
        web = viewable_in(scope, jobs, "webShell")
        assert web["title"] == "Forgebay: Web Updates"
        assert viewable_in(scope, jobs, "urlfield")["value"] == "http://updates.invalid/forgebay"
        shot(jenv, find_window(jenv, "Forgebay: Web Updates"), tmp_path / f"web-updates-{menubar_name}.png")
        cancel = viewable_in(scope, jobs, "button2")
        click(jenv, cancel["x"] + cancel["width"] // 2, cancel["y"] + cancel["height"] // 2)
        poll(lambda: not any(p.endswith(".webShell") and w.get("viewable") for p, w in scope.widgets().items()))


def test_build_button_hover_names_the_first_target(gui, benv, project):
    makefile(project, "@echo built", target="install")
    scope = Scope(gui, benv, project)
    # A colour screen (Xvfb has no screen of depth 1, where the window is built without colour).
    assert scope.output()["colour"] == 1
    scope.build()
    build = next(w for p, w in scope.widgets().items() if p.endswith(".buttonbar_form.bb0"))
    xdotool(benv, "mousemove", build["x"] + build["width"] // 2, build["y"] + build["height"] // 2)
    first = poll(lambda: scope.find("message_label")["label"].strip() or None)
    assert first == f"Build the target <Default> target in {project}:<Default> makefile"
    xdotool(benv, "mousemove", 0, 0)
    poll(lambda: not scope.find("message_label")["label"].strip())


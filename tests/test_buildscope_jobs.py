"""buildscope's jobs window for hivebuild builds: the hivebuild stand-in of tests/stand-ins (its job
shell, or a script of messages with HIVEBUILD_SCRIPT), the logging chart plug-in of the build tree
(tests/plugins, FB_JOBCHART_LIBFILE; a click on a row's last bar through TEST_JOBLOOM_CLICK) and
the real one of stage/lib for a screenshot."""
import re
import time

import pytest

from conftest import BUILD
from test_buildscope import Scope, benv, makefile, project  # noqa: F401 (fixtures)
from xharness import colours_in, find_window, poll, shot, wmclose, xdotool

PLUGINS = BUILD / "tests" / "plugins"
JOBS_TITLE = "Forgebay Building Hivebuild Jobs Graph"
JOBS_X = 520
CLOCK = re.compile(r"^\d\d:\d\d:\d\d$")


@pytest.fixture
def jenv(benv, tmp_path):
    return dict(benv, PATH=f"{BUILD / 'tests' / 'stand-ins'}:/usr/bin:/bin",
                FB_JOBCHART_LIBFILE=str(PLUGINS / "libtest_jobloom.so"),
                TEST_JOBLOOM_LOG=str(tmp_path / "chart.log"), TEST_JOBLOOM_CLICK=str(tmp_path / "click"),
                HIVEBUILD_SCRIPT=str(tmp_path / "script"))


class Jobs(Scope):
    """buildscope with the jobs window: the chart's calls as the test plug-in logs them."""

    def chart(self):
        path = self.env["TEST_JOBLOOM_LOG"]
        try:
            return open(path).read().splitlines()
        except FileNotFoundError:
            return []

    runs = 0

    def run_script(self, script):
        """A build whose stand-in writes SCRIPT: its output, once it has ended."""
        self.runs += 1
        mark = f"run {self.runs}"
        with open(self.env["HIVEBUILD_SCRIPT"], "w") as f:
            f.write(f"echo {mark}\n{script}")
        self.key("F3")
        poll(lambda: mark in self.text())
        return self.wait_end()

    def click_row(self, tmp_path, row):
        """The plug-in "clicks" the last bar of ROW: the panel as it shows then."""
        before = self.chart().count(f"click {row} job") + self.chart().count(f"click {row} none")
        (tmp_path / "click").write_text(f"{row}\n")
        poll(lambda: self.chart().count(f"click {row} job") + self.chart().count(f"click {row} none") > before)
        return self.panel()

    def panel(self):
        return {name: self.find(f"jobs_graph_{name}")["label"].strip()
                for name in ("target", "server", "start_time", "end_time", "elapse_time", "exit_status")}

    def job_output(self):
        return self.find("jobOutput")

    def open_jobs_window(self):
        """Shows the jobs window beside the main one: its window."""
        self.click("view_cascade", "jobs_graph")
        window = find_window(self.env, JOBS_TITLE)
        xdotool(self.env, "windowmove", window, JOBS_X, 0)
        poll(lambda: (lambda w: (w["x"], w["y"]) == (JOBS_X, 0))(self.find("jobs_graph_shell")))
        return window

    def region(self, name):
        """NAME's rectangle in the jobs window: x, y, width, height."""
        w = self.find(name)
        return w["x"] - JOBS_X, w["y"], w["width"], w["height"]


def start_build(gui, env, project):
    makefile(project, "@echo unused")
    return Jobs(gui, env, project)


SCRIPT = """rsrc h1 2,h2 3
write
start 3 a.o h1 cc -c a.c
write
pause 1.1
start 4 b.o h2 cc -c b.c
write
pause 1.1
result 4 256 "b.c", line 3: no such thing|second line
start 3 a.o h1 cc -c a.c
result 99 0
other
exit 1
"""


def test_jobs_from_a_script_and_the_selected_job(gui, jenv, project, tmp_path):
    scope = start_build(gui, jenv, project)
    text = scope.run_script(SCRIPT)
    assert text.rstrip().endswith("Failed"), text
    calls = scope.chart()
    # The window is made with the build (no rows yet); the resources rebuild its chart.
    assert calls[:5] == ["chartConstructor 0 -", "setUserCallback chart proc", "setTimeUnits chart 0",
                         "setViewableTime chart 60", "chartDestructor chart"]
    calls = calls[5:]
    assert calls[0] == "chartConstructor 5 h1,h1,h2,h2,h2"
    assert calls[1:4] == ["setUserCallback chart proc", "setTimeUnits chart 0", "setViewableTime chart 60"]
    starts = [c.split() for c in calls if c.startswith("startJobTracking")]
    # Later bars start relative to the first; h1/3 again gets the other row of h1.
    assert [(s[2], s[4]) for s in starts] == [("h1", "0"), ("h2", "2"), ("h1", "1")]
    assert 1 <= float(starts[1][3]) <= 2 and 2 <= float(starts[2][3]) <= 3
    assert [c for c in calls if c.startswith("stopJobTracking")] == ["stopJobTracking chart 2 256"]
    assert scope.buttons()[4]["sensitive"]

    window = scope.open_jobs_window()
    widgets = scope.widgets()
    labels = {p.split(".")[-1]: w.get("label") for p, w in widgets.items()}
    assert [labels[f"jobs_graph_label{n}"] for n in (21, 23, 24)] == ["Succeeded", "Building", "Failed"]
    assert labels["jobs_graph_label9"] == "Selected Job"
    assert labels["jobs_graph_label7"] == "Directory:" and labels["jobs_graph_label10"] == "Target:"
    assert labels["directory"] == str(project) and labels["target"] == "<Default>"
    reset = {"target": "<target>", "server": "<server>", "start_time": "00:00:00", "end_time": "00:00:00",
             "elapse_time": "0", "exit_status": "0"}
    assert scope.panel() == reset

    # The finished job of row 2: its times, exit code and output with the error's editor link.
    panel = scope.click_row(tmp_path, 2)
    assert (panel["target"], panel["server"], panel["exit_status"]) == ("b.o", "h2", "1")
    assert CLOCK.match(panel["start_time"]) and CLOCK.match(panel["end_time"])
    assert re.match(r"^00:00:0[0-3]$", panel["elapse_time"]), panel
    output = scope.job_output()
    assert output["text"].split("\n")[:2] == ['"b.c", line 3: no such thing', "second line"], output
    assert output["links"] == 1
    # The running job of row 1.
    panel = scope.click_row(tmp_path, 1)
    assert (panel["target"], panel["elapse_time"], panel["exit_status"]) == ("a.o", "00:00:00", "00:00:00")
    assert CLOCK.match(panel["start_time"]) and panel["end_time"] == "00:00:00"

    # Show total elapsed time: the elapsed time becomes the viewable time.
    scope.click("jobs_graph_options_cascade", "jobs_graph_elapsed_time_btn")
    poll(lambda: scope.chart()[-1].startswith("setViewableTime"))
    elapsed = [c for c in scope.chart() if c.startswith("setElapsedTime")][-1].split()[-1]
    assert scope.chart()[-2:] == ["getElapsedTime chart", f"setViewableTime chart {elapsed}"]
    # ... and the options' interval, in whole seconds.
    scope.click("jobs_graph_options_cascade", "jobs_graph_options")
    assert poll(lambda: scope.find("time_interval").get("value")) == str(round(float(elapsed)))
    scope.click("cancel")
    poll(lambda: not scope.find("graph_options_shell")["viewable"])

    # The legend's pictures are drawn in the chart's colours.
    picture = shot(jenv, window, tmp_path / "jobs.png")
    colours = colours_in(picture, *scope.region("jobs_graph_form2"))
    assert {(0, 0, 255), (0, 255, 0), (255, 0, 0)} <= colours

    # The recent requests of the main window's menus are the jobs window's too.
    def requests(menu):
        return [w["label"] for p, w in scope.widgets().items()
                if f".{menu}." in p and " target in " in (w.get("label") or "")]
    assert requests("jobs_graph_build_menu") == requests("build_menu") != []
    assert requests("jobs_graph_edit_menu") == requests("edit_target_menu") == requests("build_menu")

    # New Target... opens the main window's target dialog.
    scope.click("jobs_graph_build_cascade", "jobs_graph_new_target")
    dialog = find_window(jenv, "Forgebay Building: Define New Target")
    wmclose(jenv, dialog)

    # A new build without resources: the bars of the last one still show their jobs.
    scope.run_script("start 7 c.o h1\nexit 0\n")  # no free row of h1: no bar
    panel = scope.click_row(tmp_path, 2)
    assert (panel["target"], panel["exit_status"]) == ("b.o", "1")
    # A resources message rebuilds the chart and resets the panel.
    scope.run_script("rsrc h3 1\nexit 0\n")
    assert scope.chart().count("chartDestructor chart") == 2 and "chartConstructor 1 h3" in scope.chart()
    assert scope.panel() == reset

    # The end: under the sanitizers nothing read freed memory and nothing is left.
    wmclose(jenv, scope.window)
    status, _, err = scope.proc.finish()
    assert status == 0, err
    assert scope.chart()[-1] == "chartDestructor chart"


def test_undecodable_bytes_end_decoding_only(gui, jenv, project, tmp_path):
    scope = start_build(gui, jenv, project)
    text = scope.run_script("rsrc h1 1\nwrite\nraw 00000040000000ff\nstart 1 a.o h1\necho after\nexit 0\n")
    assert text.rstrip().endswith("Done") and "after" in text
    assert not [c for c in scope.chart() if c.startswith("startJobTracking")]
    # The next build decodes again.
    scope.run_script("start 1 a.o h1\nexit 0\n")
    assert [c for c in scope.chart() if c.startswith("startJobTracking")] == ["startJobTracking chart h1 0 0"]


def test_plugin_without_a_name(gui, jenv, project, tmp_path):
    env = dict(jenv, FB_JOBCHART_LIBFILE=str(PLUGINS / "libtest_jobloom_partial.so"))
    scope = start_build(gui, env, project)
    text = scope.run_script("rsrc h1 1\nwrite\nstart 1 a.o h1\nresult 1 0 fine\nexit 0\n")
    assert text.rstrip().endswith("Done")
    out, _ = scope.proc.end()
    assert out.startswith("Error encountered while querying symbols\nCan't load function pointers\n"), out
    assert "not_initialized @ line# 327\n" in out and "not_initialized @ line# 305\n" in out


def test_real_chart_during_a_build(gui, jenv, project, tmp_path):
    env = dict(jenv, FB_JOBCHART_LIBFILE=str(tmp_path / "missing.so"), HIVEBUILD_HOSTS="localhost 3")
    del env["HIVEBUILD_SCRIPT"]
    go = tmp_path / "go"  # b runs until the chart has been seen during the build
    (project / "Makefile").write_text(f"all: a b c\na:\n\t@sleep 1; echo a\n"
                                      f"b:\n\t@while [ ! -e {go} ]; do sleep 0.1; done; echo b\n"
                                      "c:\n\t@sleep 1; false\n")
    scope = Jobs(gui, env, project)
    scope.key("F3")
    window = scope.open_jobs_window()
    chart = scope.region("jobs_graph_cform")

    def shows(colours, name):
        return colours <= colours_in(shot(env, window, tmp_path / name), *chart)

    # Blue: a succeeded bar; green: one in progress; red: the failed one.
    poll(lambda: "a\n" in scope.text())
    poll(lambda: shows({(0, 0, 255), (0, 255, 0)}, "real-during.png"), interval=0.3)
    assert "b\n" not in scope.text()
    go.touch()
    assert scope.wait_end().rstrip().endswith("Failed")
    poll(lambda: shows({(0, 0, 255), (255, 0, 0)}, "real-after.png"), interval=0.3)


def test_selected_job_panel_at_the_default_size(gui, jenv, project, tmp_path):
    """The panel keeps its own height in the window's default 450x450; the chart takes the rest."""
    scope = start_build(gui, jenv, project)
    scope.run_script(SCRIPT)
    window = scope.open_jobs_window()
    shell = scope.find("jobs_graph_shell")
    assert (shell["width"], shell["height"]) == (450, 450)
    shot(jenv, window, tmp_path / "default-size.png")
    bottom = shell["y"] + shell["height"]
    for name in ("jobs_graph_label9", "jobs_graph_target", "jobs_graph_exit_status", "jobs_graph_label8",
                 "jobs_graph_html", "jobs_graph_message_area"):
        w = scope.find(name)
        assert w["viewable"] and w["height"] > 10 and w["y"] + w["height"] <= bottom, (name, w)
    assert scope.find("jobs_graph_html")["height"] >= 100
    assert scope.find("jobs_graph_cform")["height"] > 20
    panel = scope.click_row(tmp_path, 2)
    assert (panel["target"], panel["server"]) == ("b.o", "h2")


def test_exit_hides_the_jobs_window_and_reloads_its_chart(gui, jenv, project, tmp_path):
    scope = start_build(gui, jenv, project)
    scope.run_script("rsrc h1 2\nexit 0\n")
    scope.open_jobs_window()
    before = len(scope.chart())
    wmclose(jenv, scope.window)
    status, _, err = scope.proc.finish()
    assert status == 0, err
    assert scope.chart()[before:] == ["chartDestructor chart", "chartConstructor 2 h1,h1", "setUserCallback chart proc",
                                      "setTimeUnits chart 0", "setViewableTime chart 60", "chartDestructor chart"]

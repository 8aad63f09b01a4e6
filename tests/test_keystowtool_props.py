"""keystowtool's Tool Properties dialog: applying and saving the Configuring, Ferryin/Ferryout
and Resolve categories into ~/.keystowtoolrc and ~/.keystow_resrc, Reset and Cancel, the
refusals, and the directory field at start-up."""
import contextlib
import os
import pathlib
import shutil
import subprocess
import tempfile

import pytest

from test_keystowtool import KEYSTOWTOOL, Tool, kenv, mkws, top  # noqa: F401 (fixtures)
from test_keystowtool_menus import menu
from talvex_util import bus, bus_dir  # noqa: F401 (fixtures)
from xharness import GuiProcess, find_window, poll, shot, xdotool

TITLE = "Forgebay Configuring:  Tool Properties"
KEYS = ["normal_double_click", "conflict_double_click", "load_parents_and_children", "orientation",
        "workspace_names", "auto_load_file_list", "auto_display_output", "auto_ferryin_update"]
UMASK_022 = ("/bin/sh", "-c", 'umask 022; exec "$0" "$@"', KEYSTOWTOOL)


def widget(tool, suffix):
    return next(w for p, w in tool._refresh().widgets.items() if p.endswith(suffix))


def press(tool, suffix):
    w = widget(tool, suffix)
    assert w["viewable"] and w["sensitive"], suffix
    xdotool(tool.env, "mousemove", w["x"] + w["width"] // 2, w["y"] + w["height"] // 2, "click", 1)


def type_into(tool, suffix, text):
    """Replaces the text of the field SUFFIX by TEXT."""
    field = widget(tool, suffix)
    xdotool(tool.env, "mousemove", field["x"] + 10, field["y"] + field["height"] // 2, "click", 1)
    xdotool(tool.env, "key", "End", *["BackSpace"] * (len(field["value"]) + 1))
    if text:
        xdotool(tool.env, "type", "--", text)
    poll(lambda: widget(tool, suffix)["value"] == text)


def footer(tool, shell="ks_props_label11"):
    return widget(tool, f"{shell}.label")["label"]


def until_footer(tool, text, shell="ks_props_label11"):
    poll(lambda: footer(tool, shell) == text)


def choose(tool, option, item):
    """Picks ITEM of the option menu OPTION."""
    press(tool, f"{option}.OptionButton")
    poll(lambda: widget(tool, item)["viewable"])
    press(tool, item)
    poll(lambda: widget(tool, option)["shown"] == widget(tool, item)["label"])


def open_props(tool):
    menu(tool, "main_options_cas", "main_ks_btn")
    window = find_window(tool.env, TITLE)
    xdotool(tool.env, "windowmove", window, 700, 0)
    poll(lambda: widget(tool, "ks_props_dialog")["viewable"] and widget(tool, "ks_props_dialog")["x"] >= 700)
    return window


def rc_values(path):
    """The resources of an X resource file: {name: value}."""
    out = {}
    for line in pathlib.Path(path).read_text().splitlines():
        if ":" in line and not line.startswith("!"):
            name, value = line.split(":", 1)
            out[name.strip()] = value.strip()
    return out


def error_text(tool):
    shells = [w for w in tool._refresh().widgets.values() if w["path"].endswith("errorDialog") and w["viewable"]]
    if not shells:
        return None
    return next(w["label"] for p, w in tool.widgets.items()
                if p.startswith(shells[0]["path"] + ".") and p.endswith("Message"))


def dismiss_error(tool):
    """Presses OK in the error dialog on show (it is application modal) and waits for it to go."""
    ok = poll(lambda: next((w for p, w in tool._refresh().widgets.items()
                            if "errorDialog" in p and p.endswith(".OK") and w["viewable"]), None))
    xdotool(tool.env, "mousemove", ok["x"] + ok["width"] // 2, ok["y"] + ok["height"] // 2, "click", 1)
    poll(lambda: error_text(tool) is None or None)


@pytest.fixture
def home(kenv):
    return pathlib.Path(kenv["HOME"])


@pytest.mark.parametrize("before", [None, "other.program.colour: blue\nkeystowtool.orientation: Horizontal\n"])
def test_configuring_apply_writes_all_keys(gui, kenv, top, home, tmp_path, before):
    rc = home / ".keystowtoolrc"
    if before:
        rc.write_text(before)
        rc.chmod(0o600)
    tool = Tool(gui, kenv, cwd=top, program=UMASK_022)
    window = open_props(tool)
    assert widget(tool, "ks_props_opt")["shown"] == "Configuring"
    assert widget(tool, "ks_props_dir")["value"] == str(top)
    assert widget(tool, "ks_props_ws")["value"] == "cwversion"
    assert widget(tool, "ks_props_cws")["value"] == "<resolve pane>"
    assert widget(tool, "ks_props_hor")["state"] == bool(before)
    shot(kenv, window, tmp_path / "props.png")
    press(tool, "ks_props_short")
    press(tool, "ks_props_apply_btn")
    until_footer(tool, f"Tool props saved to {rc}")
    values = rc_values(rc)
    assert sorted(values) == sorted((["other.program.colour"] if before else []) + [f"keystowtool.{k}" for k in KEYS])
    assert values["keystowtool.workspace_names"] == "Short"
    assert values["keystowtool.orientation"] == ("Horizontal" if before else "Vertical")
    assert values["keystowtool.conflict_double_click"] == "<resolve pane>"
    assert values["keystowtool.auto_load_file_list"] == "True"
    assert oct(rc.stat().st_mode & 0o777) == ("0o600" if before else "0o644")
    if before:
        assert values["other.program.colour"] == "blue"
    # The canvas follows: the View toggle of short names is on.
    poll(lambda: tool._refresh().find("main_short_tgl")["state"])
    tool.exit()


def test_invalid_directory_and_ok(gui, kenv, top, home):
    tool = Tool(gui, kenv, cwd=top)
    open_props(tool)
    type_into(tool, "ks_props_dir", str(top / "nowhere"))
    press(tool, "ks_props_ok_btn")
    poll(lambda: error_text(tool) == "Current working directory not valid, Apply failed")
    assert footer(tool) == "Forgebay Configuring Properties not saved"
    poll(lambda: not widget(tool, "ks_props_dialog")["viewable"])
    assert not (home / ".keystowtoolrc").exists()
    tool.exit()


def test_resolve_apply_and_categories(gui, kenv, top, home):
    tool = Tool(gui, kenv, cwd=top)
    open_props(tool)
    choose(tool, "ks_props_opt", "ks_props_res_btn")
    poll(lambda: widget(tool, "ks_props_res_form")["viewable"] and not widget(tool, "ks_props_ks_form")["viewable"])
    assert widget(tool, "ks_props_advance")["state"]
    press(tool, "ks_props_startwd")
    press(tool, "ks_props_advance")
    press(tool, "ks_props_apply_btn")
    until_footer(tool, f"Resolve props saved to {home}/.keystow_resrc")
    assert (home / ".keystow_resrc").read_text().splitlines() == [
        "set start_weavediff", "set noautoadvance", "set nocheckin_comments", "set noreuse_weavediff",
        "set noautosave"]
    assert not (home / ".keystowtoolrc").exists()

    # Cancel resets the category shown only; reopening shows it again.
    press(tool, "ks_props_save")
    choose(tool, "ks_props_opt", "ks_props_ibob_btn")
    press(tool, "ks_props_ib_update")
    choose(tool, "ks_props_opt", "ks_props_res_btn")
    press(tool, "ks_props_cancel_btn")
    poll(lambda: not widget(tool, "ks_props_dialog")["viewable"])
    open_props(tool)
    assert widget(tool, "ks_props_opt")["shown"] == "Resolve"
    assert widget(tool, "ks_props_res_form")["viewable"]
    assert not widget(tool, "ks_props_save")["state"]
    assert widget(tool, "ks_props_ib_update")["state"]
    # Reset in Ferryin/Ferryout brings back the stored value.
    choose(tool, "ks_props_opt", "ks_props_ibob_btn")
    press(tool, "ks_props_reset_btn")
    poll(lambda: not widget(tool, "ks_props_ib_update")["state"])
    press(tool, "ks_props_load")
    press(tool, "ks_props_apply_btn")
    until_footer(tool, f"Tool props saved to {home}/.keystowtoolrc")
    assert rc_values(home / ".keystowtoolrc")["keystowtool.auto_load_file_list"] == "False"
    tool.exit()


def test_directory_from_environment(gui, kenv, top):
    (top / "sub").mkdir()
    tool = Tool(gui, dict(kenv, KEYSTOW_WS_CMD="sub"), cwd=top)
    open_props(tool)
    assert widget(tool, "ks_props_dir")["value"] == f"{top}/sub"
    press(tool, "ks_props_apply_btn")
    until_footer(tool, f"Tool props saved to {kenv['HOME']}/.keystowtoolrc")
    tool.exit()


class AsUser:
    """Starts programs as the user of OTHER_USER's subprocess keywords, in place of the gui
    fixture's session."""

    def __init__(self, kw):
        self.kw = kw

    def start(self, args, env, cwd=None):
        proc = GuiProcess.__new__(GuiProcess)
        proc.env, proc.dump_dir, proc.lines, proc._pending = env, pathlib.Path(env["FORGEBAY_GUI_DUMP"]), [], ""
        proc.proc = subprocess.Popen([str(a) for a in args], env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, cwd=cwd, **self.kw)
        return proc


@contextlib.contextmanager
def broker_of(other_user, directory):
    """A session broker run by OTHER_USER (a broker serves its own user alone)."""
    kw = other_user.kw
    os.chmod(directory, 0o700)
    if kw:
        os.chown(directory, kw["user"], kw["group"])
    p = subprocess.Popen([other_user.program("tvbroker"), "-f", directory], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True, **kw)
    try:
        first = p.stdout.readline()
        assert first.startswith("TALVEX_SESSION="), p.stderr.read()
        yield first.split("=", 1)[1].split(";")[0].strip("'")
    finally:
        p.terminate()
        p.wait()


def test_unwritable_rc(xenv, other_user):
    """As another user than the file's owner: the error dialog, and the file stays as it was."""
    top = pathlib.Path(tempfile.mkdtemp(prefix="kstool_ro."))
    tool = None
    try:
        os.chmod(top, 0o755)
        home, dumps, tv = top / "home", top / "dumps", top / "tv"
        for d in (home, dumps, tv):
            d.mkdir()
        os.chmod(dumps, 0o777)
        rc = home / ".keystowtoolrc"
        rc.write_text("keystowtool.orientation:\tHorizontal\n")
        os.chmod(rc, 0o444)
        if other_user.kw:
            os.chown(home, other_user.kw["user"], other_user.kw["group"])
        else:
            os.chmod(home, 0o755)
        with broker_of(other_user, tv) as session:
            env = dict(xenv, HOME=str(home), FORGEBAY_GUI_DUMP=str(dumps), TALVEX_SESSION=session)
            tool = Tool(AsUser(other_user.kw), env, cwd=str(home), program=(other_user.program("keystowtool"),))
            open_props(tool)
            press(tool, "ks_props_apply_btn")
            # The dump joins the message's two lines.
            message = f"Unable to write into file {rc}.Please check permission bits of this file."
            poll(lambda: error_text(tool) == message)
            assert rc.read_text() == "keystowtool.orientation:\tHorizontal\n"
            tool.proc.end()
    finally:
        if tool:
            tool.proc.end()
        shutil.rmtree(top, ignore_errors=True)

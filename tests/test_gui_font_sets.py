"""The canvas's default font set under the locale of a fresh Debian machine (C.UTF-8): the
programs that draw on a canvas start without a font-set warning on the test X servers and on an
Xvfb started as a user starts one (its own font path), and still name the charsets a server
without fonts for them lacks."""
import pathlib
import shutil

import pytest

from conftest import STAGE
from talvex_util import bus, bus_dir  # noqa: F401 (fixtures)
from xharness import FONT_DIRS, GuiProcess, XServer, find_window, gui_dump, poll, shot, wmclose, xdotool

WARNING = "GwCanvas::initDefaultFont - can't find font set for:"
# Each program's main window, and the button (if any) that opens the window of its canvas.
PROGRAMS = {
    "keystowtool": ("Orrel Forgebay Crewline Configuring", None),
    "revlens": ("Forgebay Versioning: List All Files Under SCCS", None),
    "snapmktool": ("Forgebay Snapmarking", ("load_ws_btn1", "Forgebay Snapmarking: Choose Workspace")),
}


ALIASES = pathlib.Path(__file__).resolve().parent.parent / "scripts" / "fonts" / "forgebay-fixed.alias"


def misc_fonts_without_the_aliases(directory):
    """DIRECTORY: a copy of Debian's misc font directory without the aliases scripts/install-deps
    adds, as on a machine it has not set up (the server opens no font through a symbolic link)."""
    shutil.copytree(FONT_DIRS[0], directory)
    ours = {line for line in ALIASES.read_text().splitlines() if line and not line.startswith("!")}
    aliases = directory / "fonts.alias"
    aliases.write_text("".join(line + "\n" for line in aliases.read_text().splitlines() if line not in ours))
    return str(directory)


@pytest.fixture(scope="module")
def servers(tmp_path_factory):
    """The other X servers by name: "plain" (Xvfb's own font path), "lacking" (the test
    servers' fonts without the aliases)."""
    made = {}

    def server(name):
        if name not in made:
            fonts = None if name == "plain" else \
                [misc_fonts_without_the_aliases(tmp_path_factory.mktemp("fonts") / "misc")] + FONT_DIRS[1:]
            made[name] = XServer(font_dirs=fonts)
        return made[name]

    yield server
    for made_server in made.values():
        made_server.stop()


def stderr_of_a_start(env, program, tmp_path):
    """Starts PROGRAM under C.UTF-8, waits for its window (and opens the one with its canvas),
    closes the main window: its stderr."""
    e = dict(env, LANG="C.UTF-8")
    e.pop("LC_ALL")
    proc = GuiProcess([STAGE / "bin" / program, tmp_path], e, e["FORGEBAY_GUI_DUMP"], cwd=tmp_path)
    title, canvas_window = PROGRAMS[program]
    try:
        window = find_window(e, title)
        if canvas_window:
            button, shown = canvas_window
            b = poll(lambda: next((w for p, w in gui_dump(proc).items() if p.endswith("." + button)
                                   and w.get("viewable")), None))
            xdotool(e, "mousemove", b["x"] + b["width"] // 2, b["y"] + b["height"] // 2, "click", 1)
            find_window(e, shown)
        gui_dump(proc)
        shot(e, "root", tmp_path / f"{program}.png")
        wmclose(e, window)
        status, _, err = proc.finish()
    finally:
        proc.end()
    assert status == 0, err
    return err


@pytest.mark.parametrize("program", PROGRAMS)
@pytest.mark.parametrize("server", ["test", "plain", "lacking"])
def test_font_set_warning_under_c_utf8(xenv, bus, servers, program, server, tmp_path):
    """None on the test servers and on a plain Xvfb; the charsets named where the server lacks
    their fonts."""
    env = dict(xenv, TALVEX_SESSION=bus.session)
    if server != "test":
        env["DISPLAY"] = servers(server).display
    err = stderr_of_a_start(env, program, tmp_path)
    if server == "lacking":
        assert f"{WARNING} KSC5601.1987-0\n and GB2312.1980-0\n" in err, err
    else:
        assert "initDefaultFont" not in err, err

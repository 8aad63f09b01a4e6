"""The Tools menu of the GUI library under Xvfb: one button per tool of the tool box in label
order, skipped tools, a button starting its tool's program with the tool's arguments, and
the tool reaped after its end."""
import pytest

from mgui_layout import Layout, children
from xharness import gui_dump, poll, shot, xdotool

CASCADE = "mgui_driver.form.menuBar.tools_menu_cascade"
MENU = "mgui_driver.form.menuBar.popup_tools_menu.tools_menu"
FAR = ("far", "Mid", "../" * 40 + "far")  # more ".." than the run directory has levels


@pytest.fixture
def layout(tmp_path):
    return Layout(tmp_path / "run dir")


def tool_box(layout, tools):
    """A tool-box file of TOOLS, each (name, label, command)."""
    config = layout.root / "forgebay" / "lib" / "locale" / "C" / "Tgi_config"
    config.mkdir(exist_ok=True)
    text = "tgToolBox.configVersion: 2.0\ntgToolBox.tools: " + " ".join(name for name, _, _ in tools) + "\n"
    for name, label, command in tools:
        text += f"tgToolBox.{name}.label: {label}\ntgToolBox.{name}.command: {command}\n"
    (config / "crewline.Tgi").write_text(text)


def start(gui, layout):
    p = gui.start([layout.driver, "tools"], env_extra={"LC_ALL": "C"})
    p.wait_line("ready")
    return p


def buttons(tree):
    return [(path.rsplit(".", 1)[1], w["label"]) for path, w in tree.items() if path.startswith(MENU + ".")]


@pytest.mark.parametrize("extra, shown", [
    ([], [("tool_1", "Beta"), ("tool_2", "Zeta"), ("tool_3", "alpha")]),
    ([FAR], [("tool_1", "Beta"), ("tool_3", "Zeta"), ("tool_4", "alpha")]),
])
def test_buttons_in_label_order(gui, layout, tmp_path, extra, shown):
    tool_box(layout, [("zeta", "Zeta", "zeta"), ("alpha", "alpha", "alpha"), ("beta", "Beta", "beta"), *extra])
    p = start(gui, layout)
    assert p.value("tools") == "1"
    assert p.value("mnemonic") == "W"
    tree = gui_dump(p)
    assert tree[CASCADE]["label"] == "Crewline" and tree[CASCADE]["viewable"]
    assert buttons(tree) == shown
    tree = post_menu(gui, p, shown[0][0])
    assert sorted(buttons(tree), key=lambda b: tree[f"{MENU}.{b[0]}"]["y"]) == shown
    shot(gui.env, "root", tmp_path / "tools_menu.png")


@pytest.mark.parametrize("files", [None, {}, {"notes.txt": "tgToolBox.tools: x\n"}])
def test_no_tool_box_gives_no_menu(gui, layout, files):
    if files is not None:
        config = layout.root / "forgebay" / "lib" / "locale" / "C" / "Tgi_config"
        config.mkdir()
        for name, text in files.items():
            (config / name).write_text(text)
    p = start(gui, layout)
    assert p.value("tools") == "0"
    assert not any(path.startswith(CASCADE) for path in gui_dump(p))


def press(gui, w):
    xdotool(gui.env, "mousemove", w["x"] + w["width"] // 2, w["y"] + w["height"] // 2, "click", 1)


def post_menu(gui, p, first):
    """Clicks the cascade; the dump once the button FIRST is shown."""
    press(gui, gui_dump(p)[CASCADE])
    return poll(lambda: (t := gui_dump(p)) and t[f"{MENU}.{first}"]["viewable"] and t)


def test_button_runs_the_tool_and_it_is_reaped(gui, layout, tmp_path):
    record, go = tmp_path / "record", tmp_path / "go"
    crew = layout.bin / "crewtool"
    crew.write_text(f'#!/bin/sh\nprintf "%s\\n" "$0" "$@" > "{record}"\n'
                    f'while [ ! -e "{go}" ]; do sleep 0.05; done\n')
    crew.chmod(0o755)
    tool_box(layout, [("crew", "Crew tool", "crewtool -x 'two words' \"$0\"")])
    p = start(gui, layout)
    tree = post_menu(gui, p, "tool_1")
    press(gui, tree[f"{MENU}.tool_1"])
    # The program's path is cleaned and quoted (the run directory holds a blank); the
    # arguments are the tool box's own shell text.
    assert poll(lambda: record.exists() and record.read_text().splitlines()) == [
        str(layout.bin / "crewtool"), "-x", "two words", "/bin/sh"]
    assert len(children(p.pid)) == 1
    go.touch()
    poll(lambda: not children(p.pid))  # ended and reaped: no zombie left
    assert p.proc.poll() is None

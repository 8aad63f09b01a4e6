"""The Help menu of libDwWidgets under Xvfb: its items, onItems, the splash sheet, the comment
box (mail, print, dead.letter) and the run directory."""
import os
import shutil
import stat

import pytest

from conftest import BUILD
from xharness import click, colours_in, gui_dump, dump_pid, poll, shot, xdotool

DRIVER = BUILD / "tests" / "drivers" / "dw_driver"
BAR = "dw_driver.main.bar"
MENU = f"{BAR}.popup_pulldown.pulldown"
SPLASH = "dw_driver.splash_dialog"
BOX = "dw_driver.shell.commentbox"
PANEL = f"{BOX}.commentPanel"
TEXT = f"{PANEL}.panedWindow.commentWindowForm.textSW.text"
REPORT = f"{PANEL}.panedWindow.systemInfoForm.systemInfoTextSW.systemInfoText"
TOGGLE = f"{PANEL}.panedWindow.systemInfoForm.systemInfoToggle"
COMMENT_RESOURCES = ["-xrm", "*help.emailAddress: team@test", "-xrm", "*help.appName: drv",
                     "-xrm", "*help.appVersion: 1.0"]


def centre(w):
    return w["x"] + w["width"] // 2, w["y"] + w["height"] // 2


def start(gui, *args, **kw):
    p = gui.start([DRIVER, "helpmenu", *args], **kw)
    p.wait_line("ready")
    return p


def until(p, condition):
    """The dump once CONDITION(dump) holds."""
    return poll(lambda: (t := gui_dump(p)) and condition(t) and t)


def choose(gui, p, item):
    """Opens the Help menu and activates ITEM."""
    click(gui.env, *centre(gui_dump(p)[f"{BAR}.help"]))
    tree = until(p, lambda t: t.get(f"{MENU}.{item}", {}).get("viewable"))
    click(gui.env, *centre(tree[f"{MENU}.{item}"]))


def stderr_of(p):
    return p.end()[1]


def close_menu(gui, p):
    """Unposts the Help menu (a menu left posted keeps the server's input for the next test)."""
    xdotool(gui.env, "key", "Escape")
    until(p, lambda t: not t[f"{MENU}.OverView"]["viewable"])


# The menu

def test_menu_items_in_order(gui, tmp_path):
    p = start(gui)
    click(gui.env, *centre(gui_dump(p)[f"{BAR}.help"]))
    until(p, lambda t: t.get(f"{MENU}.OverView", {}).get("viewable"))
    records = [w for w in dump_pid(p.pid, p.dump_dir) if w["path"].startswith(MENU + ".") and w["managed"]]
    shown = [w.get("label") or "separator" for w in sorted(records, key=lambda w: w["y"])]
    assert shown == ["Overview", "Tasks", "Reference", "Tutorial", "Keyboard Shortcuts", "On Item", "separator",
                     "Release Notes", "Online Documentation", "separator", "Using Help", "Send Comments...",
                     "About Toolname"]
    names = [w["path"].rsplit(".", 1)[1] for w in records if w["class"] == "XmPushButton"]
    assert names[0] == "OverView" and names[-1] == "About Toolname"
    tree = gui_dump(p)
    bar, help_button = tree[BAR], tree[f"{BAR}.help"]
    assert bar["x"] + bar["width"] - (help_button["x"] + help_button["width"]) < 10  # the bar's help widget
    shot(gui.env, "root", tmp_path / "menu.png")
    close_menu(gui, p)


def test_parent_that_is_no_menu_bar_warns(gui):
    assert "Wrong class of parent. Must be of subclass of XmRowColumn." in stderr_of(start(gui, "nobar"))


def test_separator_position_out_of_range_warns_and_is_left_out(gui):
    p = start(gui, "sep15")
    p.wait_line("separator set")
    click(gui.env, *centre(gui_dump(p)[f"{BAR}.help"]))
    until(p, lambda t: t.get(f"{MENU}.OverView", {}).get("viewable"))
    separators = [w for w in dump_pid(p.pid, p.dump_dir) if w["path"] == f"{MENU}.sep" and w["managed"]]
    assert len(separators) == 1
    close_menu(gui, p)
    assert "Separator positions must be between 0 and 14 (0 == off)" in stderr_of(p)


def test_help_entries_end_in_the_no_help_dialog(gui):
    p = start(gui)
    choose(gui, p, "Tasks")
    tree = until(p, lambda t: any(k.endswith("no help_popup") and v["viewable"] for k, v in t.items()))
    message = next(v for k, v in tree.items() if k.endswith("no help.Message"))
    assert message["label"] == "Can't bring up help dialogs"


def test_application_defined_spare_calls_its_callback(gui):
    p = start(gui, "-xrm", "*help.spare1Managed: True", "-xrm", "*help.spare1HelpType: TA")
    choose(gui, p, "spare1")
    p.wait_line("spare1Callback")
    assert not any(k.endswith("no help_popup") for k in gui_dump(p))


# Context help

ON_ITEMS = "okBtn(QH,help_type_topic,topicA,nil)cancelBtn(BH,help_type_topic,topicB,vol2)"


def help_key_on(gui, p, name):
    """F1 over the button NAME; the dump once its "no help" dialog shows."""
    button = gui_dump(p)[f"dw_driver.main.work.{name}"]
    xdotool(gui.env, "mousemove", *centre(button), "click", 1, "key", "F1")
    shell = f"dw_driver.main.work.{name}.no help_popup"
    tree = until(p, lambda t: t.get(shell, {}).get("viewable"))
    click(gui.env, *centre(tree[f"{shell}.no help.OK"]))  # the dialog is modal
    until(p, lambda t: shell not in t)


def test_on_items_attach_help_to_named_widgets(gui):
    p = start(gui, "-xrm", f"*help.onItems: {ON_ITEMS}")
    help_key_on(gui, p, "okBtn")
    help_key_on(gui, p, "cancelBtn")
    assert "onItems" not in stderr_of(p)


def test_on_items_without_closing_parenthesis_keeps_the_first(gui):
    p = start(gui, "-xrm", f"*help.onItems: {ON_ITEMS[:-1]}")
    help_key_on(gui, p, "okBtn")
    assert "Invalid onItems syntax. Missing )" in stderr_of(p)


@pytest.mark.parametrize("wanted", ["1", ""])
def test_missing_on_items_widget_warns_when_asked(gui, wanted):
    p = start(gui, "-xrm", "*help.onItems: nosuch(QH,tt,t,nil)", env_extra={"ONITEMWARNING": wanted})
    text = "Warning: The DwHelpCascadeButton cannot find the widget used in the onItems resource: *nosuch"
    assert (text in stderr_of(p)) == bool(wanted)


# Splash sheet

PICTURE = (440, 420)


def about(gui, p):
    choose(gui, p, "About Toolname")
    return until(p, lambda t: t.get(SPLASH, {}).get("viewable") and t.get(f"{SPLASH}.bb.splash.close", {}).get("viewable"))


def places(tree):
    area = tree[f"{SPLASH}.bb.splash"]
    buttons = {n: tree[f"{SPLASH}.bb.splash.{n}"] for n in ("close", "overview", "prod_version")}
    cell_w = max(b["width"] for b in buttons.values()) + 4
    cell_h = max(b["height"] for b in buttons.values()) + 4
    return area, buttons, cell_w, cell_h


@pytest.mark.parametrize("offset", [None, "100"])
def test_splash_sheet_buttons_stand_in_a_column(gui, tmp_path, offset):
    p = start(gui, env_extra={"OFFSET": offset} if offset else None)
    tree = about(gui, p)
    assert tree[SPLASH]["title"] == "About Forgebay"
    area, buttons, cell_w, cell_h = places(tree)
    assert (area["width"], area["height"]) == PICTURE
    for b in buttons.values():
        assert b["x"] - area["x"] == PICTURE[0] - cell_w - 28
    close_y = PICTURE[1] - int(offset or 62)
    assert buttons["close"]["y"] - area["y"] == close_y
    assert buttons["overview"]["y"] - area["y"] == close_y - (cell_h + 10)
    assert buttons["prod_version"]["y"] - area["y"] == close_y - 2 * (cell_h + 10)
    assert f"{SPLASH}.bb.splash.video" not in tree
    image = shot(gui.env, tree[SPLASH]["window"], tmp_path / "splash.png")
    assert image.exists()


@pytest.mark.parametrize("length, in_text", [(81, True), (80, False)])
def test_long_notice_goes_into_a_text(gui, length, in_text):
    p = start(gui, "-xrm", f"*help.splashCopyrightLabel: {'n' * length}")
    tree = about(gui, p)
    assert any(k.endswith("CopyrightText") for k in tree) == in_text


def test_second_about_raises_the_same_sheet(gui):
    p = start(gui)
    window = about(gui, p)[SPLASH]["window"]
    tree = about(gui, p)
    assert tree[SPLASH]["window"] == window
    assert len([w for w in dump_pid(p.pid, p.dump_dir) if w["path"] == SPLASH]) == 1


def test_product_versions_lists_the_command_output(gui, tmp_path):
    stub = tmp_path / "versions"
    stub.write_text("#!/bin/sh\necho 'forgebay 4.0'\necho 'cpass 1.2'\n")
    stub.chmod(0o755)
    p = start(gui, "-xrm", f"*help.splashProdVersionExecString: {stub}")
    click(gui.env, *centre(about(gui, p)[f"{SPLASH}.bb.splash.prod_version"]))
    shell = f"{SPLASH}.bb.splash.prod_version.product_versions_popup"
    tree = until(p, lambda t: t.get(shell, {}).get("viewable"))
    box = f"{shell}.product_versions"
    assert tree[shell]["title"] == "Product Versions"
    assert tree[f"{box}.Message"]["label"] == "The following products are installed on your system:"
    text = next(v for k, v in tree.items() if k.endswith("product_version_text"))
    assert text["value"] == "forgebay 4.0\ncpass 1.2\n"


def test_video_without_a_command_says_what_to_set(gui):
    p = start(gui, "-xrm", "*help.useSplashVideoButton: True", "-xrm", "*help.aboutToolnameVideoExecString:")
    click(gui.env, *centre(about(gui, p)[f"{SPLASH}.bb.splash.video"]))
    shell = f"{SPLASH}.bb.splash.video.NYI_popup"
    tree = until(p, lambda t: t.get(shell, {}).get("viewable"))
    assert tree[shell]["title"] == "You need to tell the help widget what to run"
    assert tree[f"{shell}.NYI.Message"]["label"] == (
        "You need to set the DwHelpCascadeButton resource: DwNaboutToolnameVideoExecString")


def test_hidden_view_by_caps_lock_and_button_2(gui, tmp_path):
    p = start(gui)
    tree = about(gui, p)
    area = tree[f"{SPLASH}.bb.splash"]
    xdotool(gui.env, "mousemove", area["x"] + 110, area["y"] + 333, "key", "Caps_Lock", "click", 2)
    try:
        tree = until(p, lambda t: not t[f"{SPLASH}.bb.splash.close"]["managed"])
        shot(gui.env, tree[SPLASH]["window"], tmp_path / "hidden.png")
    finally:
        xdotool(gui.env, "key", "Caps_Lock")  # a key ends the hidden view (and the lock)
    until(p, lambda t: t[f"{SPLASH}.bb.splash.close"]["managed"])


# Run directory

def test_run_directory_follows_a_relative_link_found_along_path(gui, tmp_path):
    for d in ("bin1", "bin2", "lib"):
        (tmp_path / d).mkdir()
    shutil.copy(DRIVER, tmp_path / "lib" / "dw_driver")
    (tmp_path / "bin2" / "dw_driver").symlink_to("../lib/dw_driver")
    path = f"{tmp_path / 'bin1'}:{tmp_path / 'bin2'}:{gui.env['PATH']}"
    p = gui.start(["dw_driver", "helpmenu"], env_extra={"PATH": path})
    p.wait_line("ready")
    assert p.value("rundir") == str(tmp_path / "lib")


# Comment box

def comment_box(gui, p, extra_wait=True):
    choose(gui, p, "Send Comments")
    return until(p, lambda t: t.get(BOX, {}).get("viewable") and (
        not extra_wait or "Supported extensions" in t.get(REPORT, {}).get("value", "")))


def type_comment(gui, tree, text):
    xdotool(gui.env, "mousemove", *centre(tree[TEXT]), "click", 1, "type", text)


def mailer(tmp_path, status=0):
    stub = tmp_path / "mailer"
    stub.write_text(f'#!/bin/sh\nn=$(ls {tmp_path}/mail.*.args 2>/dev/null | wc -l)\n'
                    f'echo "$@" > {tmp_path}/mail.$n.args\ncat > {tmp_path}/mail.$n.text\nexit {status}\n')
    stub.chmod(0o755)
    return {"FORGEBAY_TEST_MAILER": str(stub), "LOGNAME": "tester"}


def mails(tmp_path):
    return [((tmp_path / f"mail.{n}.args").read_text(), (tmp_path / f"mail.{n}.text").read_text())
            for n in range(len(list(tmp_path.glob("mail.*.args"))))]


def message(tree):
    return tree[f"{BOX}.MessageArea.label"]["label"]


def test_comment_box_children_and_report(gui, tmp_path):
    p = start(gui, *COMMENT_RESOURCES)
    tree = comment_box(gui, p)
    assert tree["dw_driver.shell"]["title"] == "Forgebay"
    for child in ("headerLabel", "panedWindow", "sendLabel", "faxLabel", "panedWindow.commentWindowForm.windowLabel"):
        assert f"{PANEL}.{child}" in tree
    assert [tree[f"{BOX}.{b}"]["label"] for b in ("OK", "Apply", "Cancel", "Help")] == ["Send", "Print", "Cancel",
                                                                                          "Help"]
    report = tree[REPORT]["value"]
    assert report.startswith("OS Information\n==============\n")
    for line in ("\nPatch Information\n=================\nUnable to get information.\n",
                 "\nSwap Information\n================\n", "Display connection: local\n",
                 "Default Visual: TrueColor\n"):
        assert line in report
    assert "Kernel Information" not in report
    assert message(tree) == " "
    shot(gui.env, tree["dw_driver.shell"]["window"], tmp_path / "comments.png")


def test_gathering_message_shows_while_the_report_fills(gui):
    p = start(gui, "comments", *COMMENT_RESOURCES)
    assert p.value("message") == "Gathering System Information"


def test_toggle_replaces_the_report_and_restores_it(gui):
    p = start(gui, *COMMENT_RESOURCES)
    tree = comment_box(gui, p)
    report = tree[REPORT]["value"]
    click(gui.env, *centre(tree[TOGGLE]))
    tree = until(p, lambda t: not t[TOGGLE]["state"])
    assert tree[REPORT]["value"] == "No system information will be sent."
    click(gui.env, *centre(tree[TOGGLE]))
    tree = until(p, lambda t: t[TOGGLE]["state"])
    assert tree[REPORT]["value"] == report


@pytest.mark.parametrize("resources, typed, expected", [
    (COMMENT_RESOURCES, "   ", "Please type in your comments."),
    (COMMENT_RESOURCES[2:], "hello", "Electronic mail address has not been specified."),
])
def test_send_refuses_without_comments_or_address(gui, tmp_path, resources, typed, expected):
    p = start(gui, *resources, env_extra=mailer(tmp_path))
    tree = comment_box(gui, p)
    type_comment(gui, tree, typed)
    click(gui.env, *centre(tree[f"{BOX}.OK"]))
    tree = until(p, lambda t: message(t) != " ")
    assert message(tree) == expected
    assert mails(tmp_path) == []


@pytest.mark.parametrize("toggle_off", [False, True], ids=["with-report", "without-report"])
def test_send_mails_the_team_and_the_user(gui, tmp_path, toggle_off):
    p = start(gui, *COMMENT_RESOURCES, env_extra=mailer(tmp_path))
    tree = comment_box(gui, p)
    report = tree[REPORT]["value"]
    if toggle_off:
        click(gui.env, *centre(tree[TOGGLE]))
        until(p, lambda t: not t[TOGGLE]["state"])
    type_comment(gui, tree, "it works")
    until(p, lambda t: t[TEXT]["value"] == "it works")
    click(gui.env, *centre(tree[f"{BOX}.OK"]))
    tree = until(p, lambda t: not t[BOX]["managed"])
    head = ('To: team@test\nSubject: drv "1.0" Forgebay comments\nCc: tester\n'
            "----start of comment section below----\nit works\n\n")
    body = head if toggle_off else head + "Content-type: text/plain\nContent-Description: SystemInfo\n\n" + report
    sent = mails(tmp_path)
    assert sorted(args for args, _ in sent) == ["team@test\n", "tester\n"]
    assert [text for _, text in sent] == [body, body]
    assert tree[TEXT]["value"] == " "


def test_failed_mail_keeps_the_comments(gui, tmp_path):
    p = start(gui, *COMMENT_RESOURCES, env_extra=mailer(tmp_path, status=1))
    tree = comment_box(gui, p)
    type_comment(gui, tree, "keep me")
    until(p, lambda t: t[TEXT]["value"] == "keep me")
    click(gui.env, *centre(tree[f"{BOX}.OK"]))
    tree = until(p, lambda t: message(t) != " ")
    assert message(tree) == "Mail could not be sent.  Your comments are kept."
    assert tree[TEXT]["value"] == "keep me" and tree[BOX]["managed"]


def test_print_hands_the_listing_to_lp(gui, tmp_path):
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    lp = bin_dir / "lp"
    lp.write_text(f'#!/bin/sh\necho "$#" > {tmp_path}/lp.args\ncat "$1" > {tmp_path}/lp.listing\n'
                  'echo "request id is lp-1"\necho "queued" >&2\n')
    lp.chmod(0o755)
    before = set(os.listdir("/tmp"))
    p = start(gui, *COMMENT_RESOURCES, env_extra={"PATH": f"{bin_dir}:{gui.env['PATH']}"})
    tree = comment_box(gui, p)
    report = tree[REPORT]["value"]
    type_comment(gui, tree, "on paper")
    until(p, lambda t: t[TEXT]["value"] == "on paper")
    click(gui.env, *centre(tree[f"{BOX}.Apply"]))
    tree = until(p, lambda t: message(t) != " ")
    assert message(tree) == "request id is lp-1 queued "
    assert (tmp_path / "lp.args").read_text() == "1\n"
    assert (tmp_path / "lp.listing").read_text() == (
        "You can fax your comments to \n\nComments sent from drv version 1.0 on topic Forgebay\n\nUser Comments\n==============\n"
        "on paper\n\n" + report)
    assert not [f for f in set(os.listdir("/tmp")) - before if f.startswith("comments.")]


@pytest.mark.parametrize("typed", ["dear team", ""])
def test_cancel_keeps_the_text_in_dead_letter(gui, tmp_path, typed):
    p = start(gui, *COMMENT_RESOURCES, cwd=tmp_path)
    tree = comment_box(gui, p, extra_wait=False)
    if typed:
        type_comment(gui, tree, typed)
        until(p, lambda t: t[TEXT]["value"] == typed)
    click(gui.env, *centre(tree[f"{BOX}.Cancel"]))
    until(p, lambda t: not t[BOX]["managed"])
    letter = tmp_path / "dead.letter"
    if typed:
        assert letter.read_text() == typed
        mask = os.umask(0)
        os.umask(mask)
        assert stat.S_IMODE(letter.stat().st_mode) == 0o666 & ~mask
    else:
        assert not letter.exists()


def test_comment_resources_set_later_reach_the_open_comment_box(gui, tmp_path):
    p = start(gui, "setcomments", *COMMENT_RESOURCES)
    assert "comments set" in p.lines
    assert p.value("panel move") == "0"  # granted as asked
    tree = poll(lambda: (t := gui_dump(p)) and t.get("dw_driver.shell", {}).get("title") == "Later title" and t)
    assert tree[f"{PANEL}.panedWindow.commentWindowForm.windowLabel"]["shown"] == "Crewline"
    shot(gui.env, tree["dw_driver.shell"]["window"], tmp_path / "later.png")
    header = tree[f"{PANEL}.headerLabel"]
    x, y = header["x"] - tree["dw_driver.shell"]["x"], header["y"] - tree["dw_driver.shell"]["y"]
    # "Later header" is shorter than the text it replaced: the end of the old line is blank now.
    assert len(colours_in(tmp_path / "later.png", x + 120, y, header["width"] - 120, header["height"])) == 1
    # The new label spacing is the gap under the fax line.
    panel, fax = tree[PANEL], tree[f"{PANEL}.faxLabel"]
    assert panel["y"] + panel["height"] - (fax["y"] + fax["height"]) == 30

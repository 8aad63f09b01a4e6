"""revlens's history window under Xvfb: the delta graph, its decorations, the selection's
commands, the delta details and the textual history, on s-files made at test time with cssc.

h.c has the trunk 1.1, 1.2, 1.3 and the branch 1.2.1.1 unless a test makes it otherwise."""
import pathlib

import pytest

from conftest import STAGE, sccs
from xharness import find_window, gui_dump, poll, shot, wmclose, xdotool
from test_revlens import ALL, canvas, double_click, footer_text, menu_choose
from test_revlens_ops import output_text, press, select

REVLENS = STAGE / "bin" / "revlens"
HISTORY = "Versioning: History"


def delta(d, env, name, text, comment, sid=None):
    sccs("get", "-e", *([f"-r{sid}"] if sid else []), f"SCCS/s.{name}", cwd=d, env=env)
    (d / name).chmod(0o644)
    (d / name).write_text(text)
    sccs("delta", f"-y{comment}", f"SCCS/s.{name}", cwd=d, env=env)


def make_file(d, env, name="h.c", trunk=3, branch_from="1.2"):
    """NAME with deltas 1.1 .. 1.TRUNK and, when BRANCH_FROM is set, one branch delta from it."""
    (d / "SCCS").mkdir(parents=True, exist_ok=True)
    (d / name).write_text("one\n")
    sccs("admin", f"-i{name}", "-ystart", f"SCCS/s.{name}", cwd=d, env=env)
    (d / name).unlink()
    for level in range(2, trunk + 1):
        delta(d, env, name, "".join(f"line {i}\n" for i in range(level)), f"level {level}")
    if branch_from:
        delta(d, env, name, "branch\n", "on the branch", sid=branch_from)
    return d / name


@pytest.fixture
def d(tmp_path, env):
    d = tmp_path / "d"
    make_file(d, env)
    return d


def graph(dump):
    """The history graph: its canvas line, its nodes {label: record} and its lines."""
    area = next(w for w in dump.values() if w["path"].endswith("hist_draw_win#canvas"))
    objects = [w for w in dump.values() if w["path"].startswith(area["canvas"] + "#") and "class" in w
               and w["path"] != area["path"]]
    nodes = {w.get("text", w.get("label")): w for w in objects if "cell" in w}
    lines = [w for w in objects if w["class"] == "GwDrawLine"]
    return area, nodes, lines


def joined(nodes, lines, style=0):
    """The pairs of node labels that a line of STYLE joins (right edge to left edge)."""
    pairs = set()
    for line in lines:
        if line.get("style", 0) != style:
            continue
        x0, y0, x1, y1 = line["points"]
        ends = [None, None]
        for label, n in nodes.items():
            if n["x"] + n["width"] == x0 and n["y"] <= y0 <= n["y"] + n["height"]:
                ends[0] = label
            if n["x"] == x1 and n["y"] <= y1 <= n["y"] + n["height"]:
                ends[1] = label
        pairs.add(tuple(ends))
    return pairs


def widget(proc, suffix):
    return poll(lambda: next((w for p, w in gui_dump(proc).items() if p.endswith(suffix)), None))


def history_footer(proc):
    return label_of(gui_dump(proc), "ftr")


def open_history(gui, xenv, d, name="h.c", env_extra=None, count=None):
    proc = gui.start([REVLENS, d], env_extra=env_extra)
    find_window(xenv, ALL)
    poll(lambda: name in canvas(gui_dump(proc))[1] or None)
    select(xenv, proc, [name])
    menu_choose(xenv, proc, "file_cas", "File History")
    win = find_window(xenv, HISTORY)
    poll(lambda: graph(gui_dump(proc))[1] or None)
    return proc, win


def click_nodes(xenv, proc, labels):
    """Clicks the first node and shift-clicks the others ([] clicks the empty graph)."""
    area, nodes, _ = graph(gui_dump(proc))
    xdotool(xenv, "mousemove", area["x"] + area["width"] - 5, area["y"] + area["height"] - 5, "click", 1)
    for i, label in enumerate(labels):
        n = nodes[label]
        x, y = area["x"] + n["x"] + n["width"] // 2, area["y"] + n["y"] + n["height"] // 2
        if i:
            xdotool(xenv, "mousemove", x, y, "keydown", "shift", "click", 1, "keyup", "shift")
        else:
            xdotool(xenv, "mousemove", x, y, "click", 1)
    poll(lambda: graph(gui_dump(proc))[0]["selectedCount"] == len(labels) or None)


def test_graph_of_a_branch(gui, xenv, d, tmp_path):
    proc, win = open_history(gui, xenv, d)
    dump = gui_dump(proc)
    area, nodes, lines = graph(dump)
    assert {k: n["cell"] for k, n in nodes.items()} == {"1.1": [0, 0], "1.2": [1, 0], "1.3": [2, 0],
                                                         "1.2.1.1": [2, 1]}
    assert joined(nodes, lines) == {("1.1", "1.2"), ("1.2", "1.3"), ("1.2", "1.2.1.1")}
    shell = next(w for p, w in dump.items() if p.endswith("file_history_dlg_sh"))
    assert shell["title"] == HISTORY
    assert next(w for p, w in dump.items() if p.endswith(".history_dlg"))["dialogTitle"] == \
        "Versioning: File History - h.c"
    assert [p.rsplit(".", 1)[1] for p in dump if ".scrolledWin1.form1." in p and p.count(".") == next(
        q for q in dump if q.endswith(".scrolledWin1.form1")).count(".") + 1] == ["widget4", "widget6", "widget8"]
    shot(xenv, win, tmp_path / "history.png")


def label_of(dump, name):
    """The text of a label or scrolled label NAME of the history window."""
    return next(w["label"] for p, w in dump.items() if "label" in w and w["class"] != "XmCascadeButton"
                and (p.endswith("." + name) or f".{name}." in p) and ".file_history_dlg_sh." in p)


def sensitive(proc, names):
    dump = gui_dump(proc)
    return {n: next(w for p, w in dump.items() if p.endswith("." + n))["sensitive"] for n in names}


def popup_sensitivity(proc):
    return {w["label"]: w["sensitive"] for p, w in gui_dump(proc).items()
            if ".histWinPopupMenu." in p and w.get("class") == "XmPushButton"}


def test_pending_edit_node(gui, xenv, tmp_path, env):
    d = tmp_path / "d"
    make_file(d, env, branch_from=None)
    sccs("get", "-e", "SCCS/s.h.c", cwd=d, env=env)
    proc, win = open_history(gui, xenv, d)
    area, nodes, lines = graph(gui_dump(proc))
    icon = nodes["1.4"]
    assert (icon["class"], icon["cell"], icon["image"]) == ("GwDrawIcon", [3, 0], "file_lentout.xpm")
    assert ("1.3", "1.4") in joined(nodes, lines)
    click_nodes(xenv, proc, ["1.4"])
    assert sensitive(proc, ["ks_cas", "ckin_btn", "ck_btn"]) == {"ks_cas": True, "ckin_btn": True, "ck_btn": False}
    assert popup_sensitivity(proc) == {"Check Out": False, "Check In...": True, "Merge branches...": False}
    dump = gui_dump(proc)
    user = (d / "SCCS" / "p.h.c").read_text().split()[2]
    assert [label_of(dump, n) for n in ("sccs_id_value", "h_owner_label_value", "lines_insert_value",
                                        "lines_del_value", "lines_chng_value")] == ["1.4", user, " ", " ", " "]
    menu_choose(xenv, proc, "ks_cas", "Check In...")
    find_window(xenv, "Versioning: Check In Dialog")
    assert sensitive(proc, ["chk_dlg_in_btn", "chk_dlg_apply_btn"]) == {"chk_dlg_in_btn": True,
                                                                        "chk_dlg_apply_btn": True}
    click_nodes(xenv, proc, ["1.2"])
    assert sensitive(proc, ["chk_dlg_in_btn", "chk_dlg_apply_btn"]) == {"chk_dlg_in_btn": False,
                                                                        "chk_dlg_apply_btn": False}


def toggle(xenv, proc, label):
    menu_choose(xenv, proc, "vw_cas", label)


def test_decorations(gui, xenv, tmp_path, env):
    d = tmp_path / "d"
    make_file(d, env, trunk=4)
    # 1.5 includes the branch 1.2.1.1; 1.6 is removed.
    sccs("get", "-e", "-i1.2.1.1", "SCCS/s.h.c", cwd=d, env=env)
    (d / "h.c").write_text("merged\n")
    sccs("delta", "-ymerge", "SCCS/s.h.c", cwd=d, env=env)
    delta(d, env, "h.c", "six\n", "gone")
    sccs("rmdel", "-r1.6", "SCCS/s.h.c", cwd=d, env=env)
    assert sccs("prs", "-r1.5", "-d:Dn:", "SCCS/s.h.c", cwd=d, env=env).stdout.strip() == "5"
    proc, win = open_history(gui, xenv, d)
    area, nodes, lines = graph(gui_dump(proc))
    assert "1.6" not in nodes and nodes["1.5"]["cell"] == [4, 0]
    assert joined(nodes, lines, style=1) == {("1.2.1.1", "1.5")}
    solid = len(lines) - 1

    toggle(xenv, proc, "Removed Deltas")
    _, nodes, lines = poll(lambda: (lambda g: g if "1.6" in g[1] else None)(graph(gui_dump(proc))))
    removed = nodes["1.6"]
    assert not removed["selectable"] and nodes["1.5"]["selectable"]
    x, y, w, h = removed["x"], removed["y"], removed["width"], removed["height"]
    points = [l["points"] for l in lines]
    assert [x, y, x + w, y + h] in points and [x, y + h, x + w, y] in points
    assert len(lines) == solid + 1 + 1 + 2  # its own line, the dashed one, the cross
    shot(xenv, win, tmp_path / "decorations.png")

    toggle(xenv, proc, "Removed Deltas")
    toggle(xenv, proc, "Branch Closure")
    poll(lambda: not joined(*graph(gui_dump(proc))[1:], style=1) or None)

    # 1.2.1.1 is merged and 1.5 is the only open tip: no box.
    toggle(xenv, proc, "Mark Unmerged deltas")
    poll(lambda: next(w for p, w in gui_dump(proc).items() if p.endswith("hd_mk_um_tgl"))["state"] or None)
    assert len(graph(gui_dump(proc))[2]) == solid


def test_unmerged_tips_boxed(gui, xenv, d, tmp_path):
    proc, win = open_history(gui, xenv, d)
    before = len(graph(gui_dump(proc))[2])
    toggle(xenv, proc, "Mark Unmerged deltas")
    _, nodes, lines = poll(lambda: (lambda g: g if len(g[2]) > before else None)(graph(gui_dump(proc))))
    assert len(lines) == before + 8
    for tip in ("1.3", "1.2.1.1"):
        n = nodes[tip]
        assert [n["x"], n["y"], n["x"] + n["width"], n["y"]] in [l["points"] for l in lines]
    shot(xenv, win, tmp_path / "boxes.png")


def generated_sfile(d, name, count):
    """An s-file of COUNT trunk deltas whose body is one line (the reader needs the header only)."""
    (d / "SCCS").mkdir(parents=True)
    head = ["\x01h00000"]
    for s in range(count, 0, -1):
        head += ["\x01s 00001/00000/00000", f"\x01d D 1.{s} 26/12/01 10:00:00 gen {s} {s - 1}",
                 f"\x01c delta {s}", "\x01e"]
    head += ["\x01u", "\x01U", "\x01t", "\x01T", "\x01I 1", "body", "\x01E 1"]
    (d / "SCCS" / f"s.{name}").write_text("\n".join(head) + "\n")


@pytest.mark.parametrize("count", [320, 30000])
def test_only_the_newest_300(gui, xenv, tmp_path, count):
    """Opened by a double click, in an address space of 1 GB."""
    d = tmp_path / "d"
    generated_sfile(d, "g.c", count)
    proc = gui.start(["prlimit", f"--as={1 << 30}", REVLENS, d])
    find_window(xenv, ALL)
    area, icons = poll(lambda: (lambda c: c if "g.c" in c[1] else None)(canvas(gui_dump(proc))))
    double_click(xenv, area, icons["g.c"])
    find_window(xenv, HISTORY)
    nodes = poll(lambda: graph(gui_dump(proc))[1] or None)
    assert sorted(nodes, key=lambda s: int(s.split(".")[1])) == [f"1.{s}" for s in range(count - 299, count + 1)]
    assert nodes[f"1.{count}"]["cell"] == [299, 0]


VIEW_ITEMS = ("use_wd_btn", "view_diff_btn", "vw_btn")


@pytest.mark.parametrize("picked, version, items, merge", [
    ([], False, (False, False, False), False),
    (["1.2"], True, (False, False, True), False),
    (["1.3", "1.2.1.1"], True, (True, True, False), True),
    (["1.2", "1.2.1.1"], True, (True, True, False), False),
    (["1.1", "1.2", "1.3"], False, (True, False, False), False),
])
def test_selection_sets_the_commands(gui, xenv, d, picked, version, items, merge):
    proc, win = open_history(gui, xenv, d)
    click_nodes(xenv, proc, ["1.1"])
    click_nodes(xenv, proc, picked)
    got = sensitive(proc, ("ks_cas",) + VIEW_ITEMS)
    assert (got["ks_cas"], tuple(got[n] for n in VIEW_ITEMS)) == (version, items)
    assert popup_sensitivity(proc)["Merge branches..."] == merge
    footer = "Select a delta to see its history" if not picked else " "
    poll(lambda: history_footer(proc) == footer or None)


def test_delta_details(gui, xenv, d, env):
    proc, win = open_history(gui, xenv, d)
    click_nodes(xenv, proc, ["1.2"])
    dump = gui_dump(proc)
    when = sccs("prs", "-r1.2", "-d:D: :T: :P: :Li: :Ld: :Lu:", "SCCS/s.h.c", cwd=d, env=env).stdout.split()
    yy, mm, dd = when[0].split("/")
    assert when[3:] == ["00002", "00001", "00000"]
    assert [label_of(dump, n) for n in ("sccs_id_value", "h_owner_label_value", "lines_insert_value",
                                        "lines_del_value", "lines_chng_value", "date_value", "time_value")] == \
        ["1.2", when[2], *when[3:], f"{mm}/{dd}/{yy}", when[1]]
    text = next(w for p, w in dump.items() if p.endswith(".dlt_txt"))
    assert text["value"] == "level 2\n"
    click_nodes(xenv, proc, [])
    dump = gui_dump(proc)
    assert label_of(dump, "sccs_id_value") == " " and next(
        w for p, w in dump.items() if p.endswith(".dlt_txt"))["value"] == ""


def write_props(env, **values):
    home = pathlib.Path(env["HOME"])
    (home / ".revlensrc").write_text("".join(f"revlens.{k}: {v}\n" for k, v in values.items()))


def test_textual_history(gui, xenv, d, env, tmp_path):
    record = tmp_path / "argv"
    script = tmp_path / "history cmd"
    script.write_text(f'#!/bin/sh\nprintf "%s\\n" "$@" > "{record}"\nprintf "header\\nD 1.21 x\\nD 1.2\\tx\\nD 1.2 y\\n"\n')
    script.chmod(0o755)
    write_props(env, history_per_sid_info="False", history_command=str(script).replace(" ", "\\\\ "))
    proc, win = open_history(gui, xenv, d)
    text = poll(lambda: (lambda w: w if w["value"] else None)(widget(proc, ".hist_txt")))
    assert text["value"] == "header\nD 1.21 x\nD 1.2\tx\nD 1.2 y\n"
    assert record.read_text().splitlines()[-1] == str(d / "SCCS" / "s.h.c")
    assert sensitive(proc, ["sh_txt_hist_btn", "sh_dlt_hist_btn"]) == {"sh_txt_hist_btn": False,
                                                                       "sh_dlt_hist_btn": True}
    click_nodes(xenv, proc, ["1.2"])
    assert poll(lambda: widget(proc, ".hist_txt")["insert"] or None) == len("header\nD 1.21 x\n")
    assert not next(w for p, w in gui_dump(proc).items() if p.endswith(".frame"))["managed"]

    menu_choose(xenv, proc, "vw_cas", "Selected Delta Info")
    poll(lambda: widget(proc, ".frame")["managed"] or None)
    assert sensitive(proc, ["sh_txt_hist_btn", "sh_dlt_hist_btn"]) == {"sh_txt_hist_btn": True,
                                                                       "sh_dlt_hist_btn": False}


def test_textual_history_of_sccs_prt(gui, xenv, d, env):
    write_props(env, history_per_sid_info="False")
    proc, win = open_history(gui, xenv, d)
    value = poll(lambda: widget(proc, ".hist_txt")["value"] or None)
    click_nodes(xenv, proc, ["1.2"])
    at = poll(lambda: widget(proc, ".hist_txt")["insert"] or None)
    assert value[at:].startswith("D 1.2\t") or value[at:].startswith("D 1.2 ")


def popup_choose(xenv, proc, node, label):
    """Chooses LABEL in the graph's popup menu on NODE. The third button is held until the menu is up
    (however long that takes) and let go over the item: one press, so nothing takes down a menu that
    was slow to come, and no click timing decides whether the menu stays up."""
    area, nodes, _ = graph(gui_dump(proc))
    n = nodes[node]

    def posted():
        return next((w for p, w in gui_dump(proc).items() if ".histWinPopupMenu." in p
                     and w.get("label") == label and w.get("viewable")), None)
    xdotool(xenv, "mousemove", area["x"] + n["x"] + 3, area["y"] + n["y"] + 3, "mousedown", 3)
    try:
        item = poll(posted)
    except AssertionError:
        xdotool(xenv, "mouseup", 3, "key", "Escape")
        raise AssertionError("the popup menu did not appear") from None
    # A popup menu's items answer the button that posts it.
    xdotool(xenv, "mousemove", item["x"] + 5, item["y"] + item["height"] // 2, "mouseup", 3)


def dialog_message(proc, dialog):
    return poll(lambda: next((w["label"] for p, w in gui_dump(proc).items() if f".{dialog}." in p
                              and p.endswith("Message") and w.get("viewable")), None))


def test_check_out_and_in_from_the_graph(gui, xenv, d, env):
    proc, win = open_history(gui, xenv, d)
    click_nodes(xenv, proc, ["1.2"])
    popup_choose(xenv, proc, "1.2", "Check Out")
    nodes = poll(lambda: (lambda n: n if "1.2.2.1" in n else None)(graph(gui_dump(proc))[1]))
    assert nodes["1.2.2.1"]["class"] == "GwDrawIcon"
    assert (d / "SCCS" / "p.h.c").read_text().split()[:2] == ["1.2", "1.2.2.1"]

    click_nodes(xenv, proc, ["1.2.2.1"])
    menu_choose(xenv, proc, "ks_cas", "Check In...")
    find_window(xenv, "Versioning: Check In Dialog")
    (d / "h.c").write_text("changed on 1.2.2\n")
    press(xenv, proc, "chk_in_text")
    xdotool(xenv, "type", "it's the branch")
    press(xenv, proc, "chk_dlg_apply_btn")
    poll(lambda: not (d / "SCCS" / "p.h.c").exists() or None)
    assert sccs("prs", "-r1.2.2.1", "-d:C:", "SCCS/s.h.c", cwd=d, env=env).stdout == "it's the branch\n\n"
    nodes = poll(lambda: (lambda n: n if n.get("1.2.2.1", {}).get("class") == "GwDrawText" else None)(
        graph(gui_dump(proc))[1]))
    # The dialog stayed open; nothing is selected in the rebuilt graph.
    press(xenv, proc, "chk_dlg_apply_btn")
    assert dialog_message(proc, "error_dlg") == "You must select delta from the history graph"


def test_check_out_failure_is_reported(gui, xenv, d, env):
    proc, win = open_history(gui, xenv, d)
    (d / "h.c").write_text("writable\n")  # get -e refuses to overwrite it
    click_nodes(xenv, proc, ["1.3"])
    menu_choose(xenv, proc, "ks_cas", "Check Out")
    assert dialog_message(proc, "info_dlg").startswith("There was an error checkingout one or more files.")
    assert not (d / "SCCS" / "p.h.c").exists()


@pytest.fixture
def editor(tmp_path):
    """A stand-in editor: records the file, its mode and a copy, and ends when "go" exists."""
    log, go = tmp_path / "editor.log", tmp_path / "go"
    script = tmp_path / "editor"
    script.write_text(f'#!/bin/sh\ncp "$1" "{tmp_path}/seen.$$"\n'
                      f'printf "%s %s %s\\n" "$1" "$(stat -c %a "$1")" "$$" >> "{log}"\n'
                      f'while [ ! -e "{go}" ]; do sleep 0.05; done\n')
    script.chmod(0o755)

    class Editor:
        def opened(self, count):
            lines = poll(lambda: log.exists() and len(log.read_text().splitlines()) >= count
                         and log.read_text().splitlines())
            path, mode, pid = lines[count - 1].split()
            return pathlib.Path(path), mode, (tmp_path / f"seen.{pid}").read_text()

        def end(self):
            go.touch()

    Editor.command = str(script)
    return Editor()


def test_editor_copies(gui, xenv, tmp_path, env, editor):
    d = tmp_path / "d"
    make_file(d, env, branch_from=None)
    sccs("get", "-e", "SCCS/s.h.c", cwd=d, env=env)
    proc, win = open_history(gui, xenv, d, env_extra={"REVLENS_EDITOR_CMD": editor.command})
    click_nodes(xenv, proc, ["1.1", "1.2"])
    menu_choose(xenv, proc, "vw_cas", "Diff in Text Window")
    diff, mode, seen = editor.opened(1)
    assert diff.parent == pathlib.Path("/tmp") and diff.name.startswith("rvlns") and mode == "600"
    assert seen == "1c1,2\n< one\n---\n> line 0\n> line 1\n"

    click_nodes(xenv, proc, ["1.2"])
    menu_choose(xenv, proc, "vw_cas", "Show File Contents")
    copy, mode, seen = editor.opened(2)
    assert copy.name.startswith("rvlns") and mode == "600" and seen == "line 0\nline 1\n"

    click_nodes(xenv, proc, ["1.4"])
    menu_choose(xenv, proc, "vw_cas", "Show File Contents")
    assert editor.opened(3)[0] == d / "h.c"

    editor.end()
    poll(lambda: not diff.exists() and not copy.exists() or None)
    assert (d / "h.c").exists()


@pytest.mark.parametrize("item, nodes", [("Show File Contents", ["1.2"]), ("Diff in Text Window", ["1.1", "1.2"])])
def test_editor_that_cannot_start_leaves_no_copy(gui, xenv, d, tmp_path, item, nodes):
    tmp = tmp_path / "tmp"
    tmp.mkdir()
    proc, win = open_history(gui, xenv, d, env_extra={"REVLENS_EDITOR_CMD": "/nonexistent/editor -x",
                                                      "TMPDIR": str(tmp)})
    click_nodes(xenv, proc, nodes)
    menu_choose(xenv, proc, "vw_cas", item)
    assert dialog_message(proc, "info_dlg").startswith("There was a problem bringing up")
    shot(xenv, "root", tmp_path / "no-editor.png")
    assert footer_text(gui_dump(proc)) == ""
    assert list(tmp.iterdir()) == []
    assert sorted(p.name for p in d.iterdir()) == ["SCCS"]


def edit_default_flag(d, sid):
    s = d / "SCCS" / "s.h.c"
    text = s.read_bytes()
    at = text.index(b"\x01U\n") + 3
    s.write_bytes(text[:at] + f"\x01f d {sid}\n".encode() + text[at:])


def test_default_delta(gui, xenv, tmp_path, env):
    d = tmp_path / "d"
    make_file(d, env)
    proc, win = open_history(gui, xenv, d)
    menu_choose(xenv, proc, "vw_cas", "Default Delta")
    poll(lambda: graph(gui_dump(proc))[1]["1.2.1.1"]["selected"] or None)
    assert graph(gui_dump(proc))[0]["selectedCount"] == 1
    assert label_of(gui_dump(proc), "sccs_id_value") == "1.2.1.1"

    edit_default_flag(d, "1.5.1")
    field = widget(proc, ".fl_txt_fld")
    xdotool(xenv, "mousemove", field["x"] + 10, field["y"] + field["height"] // 2, "click", 1, "key", "Return")
    poll(lambda: graph(gui_dump(proc))[0]["selectedCount"] == 0 or None)
    menu_choose(xenv, proc, "vw_cas", "Default Delta")
    poll(lambda: history_footer(proc) == "Can't select Default Delta, 1.5.1" or None)


def type_file(xenv, proc, text):
    field = widget(proc, ".fl_txt_fld")
    xdotool(xenv, "mousemove", field["x"] + 10, field["y"] + field["height"] // 2, "click", 1)
    xdotool(xenv, "key", "End", "shift+Home", "BackSpace")
    xdotool(xenv, "type", text)
    xdotool(xenv, "key", "Return")


def test_loading_and_closing(gui, xenv, d, env):
    (d / "plain.c").write_text("x\n")
    make_file(d, env, name="g.c", trunk=2, branch_from=None)
    sccs("get", "-e", "SCCS/s.g.c", cwd=d, env=env)
    (d / "SCCS" / "s.bad.c").write_text("\x01h00000\n\x01s 00001/00000/00000\n\x01d D junk\n")
    proc, win = open_history(gui, xenv, d)
    for text, footer in ((str(d), "Can not view the history of a directory..."),
                         (str(d / "plain.c"), "You must specify a file which is under SCCS control..."),
                         (str(d / "bad.c"), f"{d}/bad.c at 3: bad delta line '\x01d D junk'")):
        type_file(xenv, proc, text)
        poll(lambda: history_footer(proc) == footer or None)
    assert proc.proc.poll() is None
    type_file(xenv, proc, str(d / "g.c"))
    poll(lambda: sorted(graph(gui_dump(proc))[1]) == ["1.1", "1.2", "1.3"] or None)
    assert widget(proc, ".history_dlg")["dialogTitle"] == "Versioning: File History - g.c"

    click_nodes(xenv, proc, ["1.3"])
    menu_choose(xenv, proc, "ks_cas", "Check In...")
    find_window(xenv, "Versioning: Check In Dialog")
    press(xenv, proc, "hist_close_btn")
    poll(lambda: not widget(proc, ".check_in_dlg")["viewable"] and not widget(proc, ".hist_form")["viewable"]
         or None)
    wmclose(xenv, find_window(xenv, ALL))
    assert proc.finish()[0] == 0


def test_crafted_sid_runs_nothing(gui, xenv, d, env, tmp_path):
    s = d / "SCCS" / "s.h.c"
    s.write_bytes(s.read_bytes().replace(b"\x01d D 1.3 ", b"\x01d D 1.3;touch${IFS}x "))
    proc, win = open_history(gui, xenv, d)
    click_nodes(xenv, proc, ["1.3;touch${IFS}x"])
    menu_choose(xenv, proc, "vw_cas", "Show File Contents")
    poll(lambda: history_footer(proc) == "Error:  Invalid SID '1.3;touch${IFS}x'" or None)
    menu_choose(xenv, proc, "ks_cas", "Check Out")
    assert dialog_message(proc, "info_dlg").startswith("There was an error checkingout")
    assert output_text(proc).count("Error:  Invalid SID '1.3;touch${IFS}x'\n") == 2
    assert not (d / "SCCS" / "p.h.c").exists() and not (d / "x").exists()


def test_options_apply_resets_the_history_view_menu(gui, xenv, d):
    import test_revlens
    proc, win = open_history(gui, xenv, d)
    xdotool(xenv, "windowmove", win, 600, 0)  # off the base window's menu bar
    test_revlens.widget(proc, ".hd_sh_rm_dlt_tgl", state=False)
    menu_choose(xenv, proc, "view_cas", "Options...")
    options = find_window(xenv, "Versioning: Options")
    xdotool(xenv, "windowmove", options, 0, 480)
    test_revlens.press(xenv, test_revlens.widget(proc, ".tgl_btn_1", viewable=True))
    test_revlens.widget(proc, ".tgl_btn_1", state=True)
    test_revlens.press(xenv, test_revlens.widget(proc, ".apply_btn", viewable=True))
    # Removed Deltas on in the Options dialog: the history window's toggle follows.
    test_revlens.widget(proc, ".hd_sh_rm_dlt_tgl", state=True)

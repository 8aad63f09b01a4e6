"""workspace parent, children and history, with the re-parenting mail."""
import os
import pwd

import pytest

from ws_util import WORKSPACE, md, mailer, notify, top, ws  # noqa: F401 (fixtures)

HOST = os.uname().nodename


def test_parent_links_both_sides_and_unlinks(ws, top):
    ws("create", "P", "Q", "w")
    r = ws("parent", "-p", "P", "w")
    assert (r.returncode, r.stderr) == (0, "")
    assert md(top / "w", "parent").read_text() == f"VERSION 1\n{HOST}:{top}/P\n"
    assert md(top / "P", "children").read_text() == f"VERSION 1\n{HOST}:{top}/w\n"
    assert ws("parent", "w").stdout == f"{top}/P\n"
    # Re-pointed: the old parent forgets it.
    assert ws("parent", "-p", "Q", "w").returncode == 0
    assert md(top / "P", "children").read_text() == "VERSION 1\n"
    assert ws("parent", "w").stdout == f"{top}/Q\n"
    r = ws("parent", "-u", "w")
    assert r.returncode == 0, r.stderr
    assert not md(top / "w", "parent").exists()
    assert md(top / "Q", "children").read_text() == "VERSION 1\n"
    assert ws("parent", "w").stdout == ""


def test_parent_history_entries(ws, top):
    ws("create", "P", "w")
    ws("parent", "-p", "P", "w")
    ws("parent", "-u", cwd=top / "w")
    commands = [line for line in md(top / "w", "history").read_text().splitlines() if line.startswith("COMMAND")]
    assert commands == [f"COMMAND {WORKSPACE} create P w ", f"COMMAND {WORKSPACE} parent -p P w ",
                        f"COMMAND {WORKSPACE} parent -u "]


# Names a parent or children line cannot hold: a newline splits the line, "#" starts a
# comment, a trailing backslash joins the next line, blanks around a name are cut.
UNLINKABLE = ["nl\nx", "c#1", "bs\\", "tr ", "tr\t"]


@pytest.mark.parametrize("name", UNLINKABLE)
def test_names_links_cannot_hold_are_refused(ws, top, name):
    """Such a workspace would be linked as another one (c, bs joined to the next line, ...)."""
    r = ws("create", name)
    assert r.returncode == 1 and "(Error 2078) - Invalid argument" in r.stderr
    assert not os.path.exists(top / name)
    # One made before these names were refused still reads, but is linked neither way.
    ws("create", "P", "c", "bs", "tr", "nl", "x", "made")
    os.rename(top / "made", top / name)
    (top / "d").mkdir()
    for args in (["parent", "-p", "P", name], ["parent", "-p", name, "P"], ["move", "P", f"d/{name}"]):
        r = ws(*args)
        assert r.returncode == 1 and "(Error 2078) - Invalid argument" in r.stderr, args
    assert (top / "P" / "Keystow_wsdata").is_dir()
    for d in ("P", "c", "bs", "tr", "nl", "x", name):
        for f in (md(top / d, "children"), md(top / d, "parent")):
            assert not f.exists() or f.read_text() == "VERSION 1\n", f
    assert ws("children", name).returncode == 0


@pytest.mark.parametrize("args,code", [
    (["parent", "-p", "w", "w"], 2018),
    (["parent", "-p", "w/in", "w"], 2016),
    (["parent", "-p", "nothere", "w"], 2016),
    (["parent", "nothere"], 2016),
])
def test_parent_refused(ws, top, args, code):
    ws("create", "w")
    r = ws(*args)
    assert r.returncode == 1
    assert f"(Error {code})" in r.stderr
    assert not md(top / "w", "parent").exists()


def test_reparent_mail(ws, top, mailer):
    ws("create", "P", "w")
    notify(top / "w", "r@example.com workspace-reparent", "o@example.com undo")
    notify(top / "P", "t@example.com workspace-reparent-to")
    assert ws("parent", "-p", "P", "w").returncode == 0
    user = pwd.getpwuid(os.getuid()).pw_name
    head = "Subject: Keystow notification\nPrecedence: junk\n\n"
    assert mailer[1]() == [
        (["r@example.com"], f"To: r@example.com\n{head}Event:      workspace-reparent\nWorkspace:  {top}/w\n"
                            f"New parent: {top}/P\nUser:       {user}\n"),
        (["t@example.com"], f"To: t@example.com\n{head}Event:           workspace-reparent-to\n"
                            f"Child workspace: {top}/w\nNew parent:      {top}/P\nUser:            {user}\n"),
    ]
    assert ws("parent", "-u", "w").returncode == 0
    assert mailer[1]()[2] == (["r@example.com"], f"To: r@example.com\n{head}Event:     workspace-reparent\n"
                                                 f"Workspace:  {top}/w\nUser:      {user}\n")


def test_children_blocks(ws, top):
    ws("create", "w1", "w2", "a", "b", "c")
    ws("parent", "-p", "w1", "a", "b")
    ws("parent", "-p", "a", "c")
    r = ws("children", "w1", "w2")
    assert (r.returncode, r.stdout) == (0, f"w1:\n{top}/a\n{top}/b\n\nw2:\n")
    r = ws("children", "-r", "w1")
    assert r.stdout == f"{top}/a\n  {top}/c\n{top}/b\n"
    r = ws("children", cwd=top / "a")
    assert r.stdout == f"{top}/c\n"
    r = ws("children", "w1", "missing")
    assert r.returncode == 1 and 'Workspace "missing" does not exist  (Error 2016)' in r.stderr
    assert r.stdout == f"w1:\n{top}/a\n{top}/b\n\nmissing:\n"


def test_history_omits_version_line(ws, top):
    ws("create", "w1", "w2")
    r = ws("history", "w1")
    assert r.returncode == 0
    assert r.stdout == md(top / "w1", "history").read_text().split("\n", 1)[1]
    assert r.stdout.startswith(f"COMMAND {WORKSPACE} create w1 w2 \nCWD {top}\n")
    r = ws("history", "w1", "w2")
    assert r.stdout.startswith("w1:\nCOMMAND") and "\nw2:\nCOMMAND" in r.stdout
    md(top / "w2", "history").unlink()
    r = ws("history", "w2")
    assert r.returncode == 1
    assert f'Open of "{top}/w2/Keystow_wsdata/history" for reading failed' in r.stderr
    r = ws("history", cwd=top)
    assert r.returncode == 1 and "(Error 2020)" in r.stderr

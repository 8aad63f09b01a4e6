"""workspace move: one rename on a file system, a copy with modes, links and times to another
(/dev/shm), relinking of parent and children, refusals, and the move mail."""
import os
import pwd
import shutil
import tempfile

import pytest

from ws_util import MD, add_locks, lock_line, md, mailer, notify, top, tree_state, ws  # noqa: F401

HOST = os.uname().nodename


@pytest.fixture
def family(ws, top):
    """p with child w; w with children c1 and c2; a small source tree in w."""
    assert ws("create", "p", "w", "c1", "c2").returncode == 0
    assert ws("parent", "-p", "p", "w").returncode == 0
    assert ws("parent", "-p", "w", "c1", "c2").returncode == 0
    d = top / "w" / "src" / "d"
    d.mkdir(parents=True)
    (d / "f.c").write_text("int f;\n")
    os.link(d / "f.c", d / "hard.c")
    os.symlink("f.c", d / "sl")
    (d / "x.sh").write_text("#!/bin/sh\n")
    (d / "x.sh").chmod(0o750)
    d.chmod(0o751)
    os.utime(d / "f.c", (1000000000, 1000000000))
    os.utime(d, (1100000000, 1100000000))
    return top


def snapshot(root):
    """Relative path -> (mode, mtime of non-directories, link target, inode group) below ROOT."""
    out, inodes = {}, {}
    for dirpath, dirs, files in os.walk(root):
        for name in dirs + files:
            p = os.path.join(dirpath, name)
            rel = os.path.relpath(p, root)
            if rel.startswith(MD):
                continue
            st = os.lstat(p)
            group = inodes.setdefault(st.st_ino, len(inodes))
            out[rel] = (oct(st.st_mode), None if os.path.isdir(p) and not os.path.islink(p) else int(st.st_mtime),
                        os.readlink(p) if os.path.islink(p) else None, group if st.st_nlink > 1 else None)
    out["src/d/"] = int(os.stat(os.path.join(root, "src/d")).st_mtime)
    return out


def check_links(top, new):
    assert md(top / "p", "children").read_text() == f"VERSION 1\n{HOST}:{new}\n"
    for c in ("c1", "c2"):
        assert md(top / c, "parent").read_text() == f"VERSION 1\n{HOST}:{new}\n"
    assert md(new, "parent").read_text() == f"VERSION 1\n{HOST}:{top}/p\n"


def test_same_file_system_is_one_rename(ws, family):
    top = family
    ino = os.stat(top / "w").st_ino
    before = snapshot(top / "w")
    r = ws("move", "w", "moved")
    assert (r.returncode, r.stdout, r.stderr) == (0, "", "")
    assert not (top / "w").exists()
    assert os.stat(top / "moved").st_ino == ino
    assert snapshot(top / "moved") == before
    check_links(top, top / "moved")
    assert md(top / "moved", "locks").read_text() == "VERSION 1\n"
    hist = md(top / "moved", "history").read_text()
    assert hist.rstrip("\n").split("\n")[-10].endswith(" move w moved ")


@pytest.fixture
def shm():
    if not os.path.isdir("/dev/shm") or os.stat("/dev/shm").st_dev == os.stat(tempfile.gettempdir()).st_dev:
        pytest.skip("/dev/shm is not a file system of its own here")
    d = tempfile.mkdtemp(prefix="wsmove_", dir="/dev/shm")
    yield d
    shutil.rmtree(d, ignore_errors=True)


def test_other_file_system_copies_then_removes(ws, family, shm, mailer):
    top = family
    notify(top / "w", "m@example.com workspace-move", "d@example.com workspace-delete")
    before = snapshot(top / "w")
    new = os.path.join(shm, "w")
    r = ws("move", "w", new)
    assert r.returncode == 0, r.stderr
    assert not (top / "w").exists()
    assert snapshot(new) == before
    check_links(top, new)
    assert open(os.path.join(new, MD, "locks")).read() == "VERSION 1\n"
    user = pwd.getpwuid(os.getuid()).pw_name
    assert mailer[1]() == [(["m@example.com"],
                            "To: m@example.com\nSubject: Keystow notification\nPrecedence: junk\n\n"
                            f"Event:        workspace-move\nWorkspace:    {top}/w\nNew location: {new}\n"
                            f"User:         {user}\n")]


def test_copy_into_existing_empty_directory(ws, family, shm):
    top = family
    new = os.path.join(shm, "w")
    os.mkdir(new, 0o700)
    r = ws("move", "w", new)
    assert r.returncode == 0, r.stderr
    assert os.path.isdir(os.path.join(new, MD)) and not (top / "w").exists()


def test_failed_copy_leaves_source_and_no_workspace(ws, shm, other_user):
    """A file the archiving side cannot read: 2035, the source untouched, no workspace copied."""
    base = tempfile.mkdtemp(prefix="ws_mv_")
    os.chmod(base, 0o755)
    os.chmod(shm, 0o777)
    try:
        root = os.path.join(base, "w")
        assert ws("create", root).returncode == 0
        with open(os.path.join(root, MD, "access_control"), "w") as f:
            f.write("VERSION 2\nworkspace-move\n")
        secret = os.path.join(root, "secret")
        with open(secret, "w") as f:
            f.write("k")
        os.chmod(secret, 0)
        kw = other_user.kw
        if kw:
            for d, dirs, files in os.walk(root):
                os.chown(d, kw["user"], kw["group"])
                for f in files:
                    if os.path.join(d, f) != secret:
                        os.chown(os.path.join(d, f), kw["user"], kw["group"])
        before = sorted(os.listdir(root)), sorted(os.listdir(os.path.join(root, MD)))
        new = os.path.join(shm, "w")
        r = ws("move", root, new, cwd=base, env_extra={"HOME": base}, program=other_user.program("workspace"), **kw)
        assert r.returncode == 1
        assert f"Could not tar the workspace {root}  (Error 2035)" in r.stderr
        assert not os.path.exists(os.path.join(new, MD))
        assert os.path.isdir(os.path.join(root, MD))
        after = sorted(os.listdir(root)), sorted(os.listdir(os.path.join(root, MD)))
        assert after == (before[0], sorted(before[1] + ["locks"]))
        assert open(os.path.join(root, MD, "locks")).read() == "VERSION 1\n"
    finally:
        shutil.rmtree(base, ignore_errors=True)


# Stands in for tar: does the real work, then the unpacking side interrupts the workspace
# program, as an interrupt from the terminal would in the middle of a long copy.
INTERRUPTING_TAR = """#!/bin/sh
/usr/bin/tar "$@"; s=$?
[ "$1" = xpf ] && kill -INT $PPID
exit $s
"""


def test_interrupted_copy_leaves_source_and_no_workspace(ws, family, shm, tmp_path):
    top = family
    stub = tmp_path / "stubbin"
    stub.mkdir()
    (stub / "tar").write_text(INTERRUPTING_TAR)
    (stub / "tar").chmod(0o755)
    before = tree_state(top)
    new = os.path.join(shm, "w")
    r = ws("move", "w", new, env_extra={"PATH": f"{stub}:/usr/bin:/bin"})
    assert r.returncode == 1, r.stderr
    assert f"Could not tar the workspace {top}/w  (Error 2035)" in r.stderr
    assert not os.path.exists(os.path.join(new, MD))
    after = tree_state(top)
    assert after.pop(f"w/{MD}/locks") == ("file", b"VERSION 1\n")
    assert after == before


@pytest.mark.parametrize("other_fs", [False, True])
def test_failed_relink_of_the_parent_undoes_the_move(ws, family, request, other_fs):
    """The parent's children file cannot be rewritten: the workspace stays where it was."""
    top = family
    children = md(top / "p", "children")
    children.unlink()
    children.mkdir()
    before = tree_state(top)
    new = os.path.join(request.getfixturevalue("shm"), "w") if other_fs else str(top / "moved")
    r = ws("move", "w", new)
    assert r.returncode == 1
    assert "Keystow_wsdata/children" in r.stderr
    assert not os.path.exists(os.path.join(new, MD))
    after = tree_state(top)
    assert after.pop(f"w/{MD}/locks") == ("file", b"VERSION 1\n")
    assert after == before


@pytest.mark.parametrize("args,code,text", [
    (["move", "lnk", "x"], 2089,
     'Cannot move workspace to "x"\nbecause "lnk" is a symlink, not a workspace.\nUse a workspace name that is not a symlink.'),
    (["move", "w", "c1/inner"], 2097,
     'Cannot move workspace "c1/inner" because\nit would be nested within workspace "{top}/c1"'),
    (["move", "w", "w/inner"], 2097,
     'Cannot move workspace "w/inner" because\nit would be nested within workspace "{top}/w"'),
    (["move", "w", "p"], 2015, 'Workspace "{top}/p" already exists'),
    (["move", "nothere", "x"], 2016, 'Workspace "nothere" does not exist'),
])
def test_refused(ws, family, args, code, text):
    top = family
    os.symlink("w", top / "lnk")
    before = tree_state(top)
    r = ws(*args)
    assert r.returncode == 1
    assert f"workspace: {text.format(top=top)}  (Error {code})" in r.stderr
    assert tree_state(top) == before


def test_locked_source_is_not_moved(ws, family):
    top = family
    add_locks(top / "w", lock_line("read", age=60))
    before = tree_state(top)
    r = ws("move", "w", "moved")
    assert r.returncode == 1 and "(Error 2021)" in r.stderr
    assert tree_state(top) == before


@pytest.mark.parametrize("old,new", [("a b", "a c"), ("a\tb", "a\tc"), ("a\rb", "a\rc"), ("p q r", "moved")])
def test_children_of_a_name_with_blanks_follow_it(ws, top, old, new):
    """The child's link names the whole old root, not its first word."""
    assert ws("create", old, "kid").returncode == 0
    assert ws("parent", "-p", old, "kid").returncode == 0
    r = ws("move", old, new)
    assert (r.returncode, r.stderr) == (0, "")
    assert md(top / "kid", "parent").read_bytes() == f"VERSION 1\n{HOST}:{top}/{new}\n".encode()
    assert ws("parent", "kid").stdout.splitlines() == f"{top}/{new}".splitlines()  # text mode reads \r as \n


def is_workspace(ws, root):
    return ws("children", str(root)).returncode == 0


# Kill steps of a move: across file systems the copy, the two renames that end it, the relinking;
# on one file system the rename.
KILL_STEPS = [("move-copy", True, False), ("move-between", True, True), ("move-arrived", True, True),
              ("move-relinked", True, True), ("move-renamed", False, True)]


@pytest.mark.parametrize("step,other_fs,moved", KILL_STEPS)
def test_a_killed_move_leaves_one_whole_workspace_and_a_rerun_finishes_it(ws, family, request, step, other_fs, moved):
    """A kill at any step: exactly one of the two trees is a workspace, and it holds every
    file. Running the move again finishes it: one workspace at the new root, relinked."""
    top = family
    before = snapshot(top / "w")
    new = os.path.join(request.getfixturevalue("shm"), "w") if other_fs else str(top / "moved")
    r = ws("move", "w", new, env_extra={"FORGEBAY_TEST_KILL_AT": step})
    assert r.returncode == -9, r.stderr
    assert [is_workspace(ws, p) for p in (top / "w", new)] == [not moved, moved]
    assert snapshot(new if moved else top / "w") == before

    r = ws("move", "w", new)
    assert (r.returncode, r.stderr) == (0, ""), r.stderr
    assert not (top / "w").exists()
    assert snapshot(new) == before
    check_links(top, new)
    assert not os.path.exists(os.path.join(new, MD, "move"))
    assert open(os.path.join(new, MD, "locks")).read() == "VERSION 1\n"


@pytest.mark.parametrize("step", ["move-between", "move-arrived"])
def test_the_leftover_of_a_killed_move_is_named_and_delete_f_finishes_it(ws, family, shm, step):
    top = family
    new = os.path.join(shm, "w")
    assert ws("move", "w", new, env_extra={"FORGEBAY_TEST_KILL_AT": step}).returncode == -9
    leftover = (f'Workspace "{top}/w" is what is left of a move to "{new}" that did not finish.\n'
                f'Run "workspace move {top}/w {new}" or "workspace delete -f {top}/w" to finish it  (Error 2099)')
    for args in (["move", "w", str(top / "elsewhere")], ["delete", "w"]):
        r = ws(*args, input="y\n")
        assert r.returncode == 1 and leftover in r.stderr, r.stderr
        assert not (top / "elsewhere").exists() and (top / "w").exists()
    r = ws("delete", "-f", "w")
    assert (r.returncode, r.stderr) == (0, ""), r.stderr
    assert not (top / "w").exists()
    check_links(top, new)


def test_a_copy_cut_short_is_named_by_the_next_move(ws, family, shm):
    """The kill came before the copy's metadata: the old tree is still the workspace; a move
    elsewhere names the partial copy it leaves."""
    top = family
    new = os.path.join(shm, "w")
    assert ws("move", "w", new, env_extra={"FORGEBAY_TEST_KILL_AT": "move-copy"}).returncode == -9
    r = ws("move", "w", "moved")
    assert r.returncode == 0
    assert (f'A copy cut short by a move that did not finish is left in "{new}"; "{top}/w" is still the workspace'
            in r.stdout)
    check_links(top, top / "moved")
    assert not os.path.exists(os.path.join(new, MD))


def test_delete_f_of_the_old_name_relinks_a_rename_killed_before_its_relinking(ws, family):
    top = family
    new = top / "moved"
    before = snapshot(top / "w")
    assert ws("move", "w", str(new), env_extra={"FORGEBAY_TEST_KILL_AT": "move-renamed"}).returncode == -9
    r = ws("delete", "-f", "w")
    assert (r.returncode, r.stderr) == (0, ""), r.stderr
    assert snapshot(new) == before
    check_links(top, new)
    assert not os.path.exists(os.path.join(new, MD, "move")) and not (top / ".w.Keystow_move").exists()


def test_delete_of_a_move_killed_before_its_copy_arrived_finishes_the_move(ws, family, shm):
    """The old tree is still the workspace: a delete names the move, delete -f finishes it."""
    top = family
    new = os.path.join(shm, "w")
    before = snapshot(top / "w")
    assert ws("move", "w", new, env_extra={"FORGEBAY_TEST_KILL_AT": "move-copy"}).returncode == -9
    r = ws("delete", "w", input="y\n")
    assert r.returncode == 1 and (
        f'Workspace "{top}/w" is being moved to "{new}" by a move that did not finish.\n'
        f'Run "workspace move {top}/w {new}" or "workspace delete -f {top}/w" to finish it  (Error 2099)'
        in r.stderr), r.stderr
    assert snapshot(top / "w") == before
    r = ws("delete", "-f", "w")
    assert r.returncode == 0, r.stderr
    assert (f'Workspace "{top}/w" was being moved to "{new}" by a move that did not finish: it is moved there now, '
            'not deleted  (Warning 2099)') in r.stdout
    assert not (top / "w").exists() and snapshot(new) == before
    check_links(top, new)


@pytest.mark.parametrize("step,other_fs", [("move-renamed", False), ("move-arrived", True), ("move-relinked", True)])
def test_delete_f_of_the_new_root_of_a_killed_move_finishes_it_and_keeps_the_workspace(ws, family, request, step,
                                                                                        other_fs):
    top = family
    new = os.path.join(request.getfixturevalue("shm"), "w") if other_fs else str(top / "moved")
    before = snapshot(top / "w")
    assert ws("move", "w", new, env_extra={"FORGEBAY_TEST_KILL_AT": step}).returncode == -9
    r = ws("delete", "-f", new)
    assert r.returncode == 1 and (
        f'Workspace "{new}" is the new place of a move of "{top}/w" that did not finish; the move is finished now.\n'
        f'Run "workspace delete {new}" again to delete it  (Error 2099)' in r.stderr), r.stderr
    assert not (top / "w").exists() and snapshot(new) == before
    check_links(top, new)
    r = ws("delete", "-f", new)
    assert r.returncode == 0 and not os.path.exists(new), r.stderr

"""workspace delete: checks under the write lock, confirmation, links, -d, mail and failures."""
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time

import pytest

from ws_util import MD, WORKSPACE, add_locks, err_code, md, mailer, notify, top, tree_state, ws  # noqa: F401


@pytest.fixture
def family(ws, top):
    """p with children w and s; w with children c1 and c2; a source file in w."""
    assert ws("create", "p", "w", "s", "c1", "c2").returncode == 0
    assert ws("parent", "-p", "p", "w", "s").returncode == 0
    assert ws("parent", "-p", "w", "c1", "c2").returncode == 0
    (top / "w" / "src").mkdir()
    (top / "w" / "src" / "a.c").write_text("int a;\n")
    return top


def test_force_removes_tree_and_links(ws, family):
    top = family
    r = ws("delete", "-f", "w")
    assert (r.returncode, r.stdout, r.stderr) == (0, "", "")
    assert not (top / "w").exists()
    assert md(top / "p", "children").read_text().splitlines()[1:] == [f"{os.uname().nodename}:{top}/s"]
    for c in ("c1", "c2"):
        assert not md(top / c, "parent").exists()
    assert ws("children", "p").stdout == f"{top}/s\n"


@pytest.mark.parametrize("name", ["c1 old", "c1\told"])
def test_child_with_a_blank_in_its_name(ws, family, name):
    """The child "c1 old" is unlinked and listed whole; the workspace c1 is left alone."""
    top = family
    assert ws("create", name).returncode == 0
    assert ws("parent", "-p", "w", name).returncode == 0
    assert ws("children", "w").stdout == f"{top}/c1\n{top}/c2\n{top}/{name}\n"
    assert ws("delete", "-f", "w").returncode == 0
    assert not md(top / name, "parent").exists()
    assert not md(top / "c1", "parent").exists() and not md(top / "c2", "parent").exists()
    assert ws("parent", "-p", "p", "c1").returncode == 0
    assert ws("delete", "-f", name).returncode == 0
    assert md(top / "c1", "parent").exists()


def test_metadata_only(ws, family):
    top = family
    r = ws("delete", "-d", "w")
    assert r.returncode == 0, r.stderr
    assert sorted(os.listdir(top / "w")) == ["src"]
    assert (top / "w" / "src" / "a.c").read_text() == "int a;\n"
    assert not md(top / "c1", "parent").exists()
    assert ws("children", "p").stdout == f"{top}/s\n"


@pytest.mark.parametrize("answer,deleted", [("n\n", False), ("\n", False), ("", False), ("yes\n", False),
                                            ("y\n", True), ("Y\n", True)])
def test_confirmation(ws, family, answer, deleted):
    top = family
    before = tree_state(top)
    r = ws("delete", "w", input=answer)
    assert r.stdout.startswith(f'workspace: confirm to remove all of "{top}/w"? (y/n): ')
    assert r.returncode == 0, r.stderr
    if deleted:
        assert not (top / "w").exists()
        assert not md(top / "c1", "parent").exists()
    else:
        assert tree_state(top) == before  # links, locks and files as they were


def test_several_names_ask_first_then_delete(ws, family):
    top = family
    r = ws("delete", "c1", "c2", "s", input="y\nn\ny\n")
    assert r.returncode == 0, r.stderr
    assert r.stdout.endswith(f"c1:\ns:\n")
    assert not (top / "c1").exists() and not (top / "s").exists() and (top / "c2").exists()
    assert md(top / "w", "children").read_text().splitlines()[1:] == [f"{os.uname().nodename}:{top}/c2"]


@pytest.mark.parametrize("names", [["w", "./w"], ["w", "w/"], ["c1", "c1", "w"]])
def test_one_workspace_named_twice_is_deleted_once(ws, family, names):
    top = family
    r = ws("delete", "-f", *names)
    assert (r.returncode, r.stderr) == (0, "")
    assert not (top / "w").exists()


def test_no_names_never_uses_the_default(ws, family):
    top = family
    r = ws("delete", "-f", cwd=top / "w", env_extra={"KEYSTOW_WS": str(top / "w")})
    assert r.returncode == 1
    assert "You must specify a workspace name  (Error 2020)" in r.stderr
    assert (top / "w" / MD).is_dir()


@pytest.mark.parametrize("link,target_shown", [("lnk", "{top}/w"), ("rel", "w"), ("sub/rel2", "sub/../w")])
def test_symbolic_link_refused(ws, family, link, target_shown):
    top = family
    (top / "sub").mkdir()
    target = {"lnk": str(top / "w"), "rel": "w", "sub/rel2": "../w"}[link]
    os.symlink(target, top / link)
    before = tree_state(top)
    r = ws("delete", "-f", link)
    assert r.returncode == 1
    shown = target_shown.format(top=top)
    assert (f'Cannot delete a workspace that is a symbolic link.\nRun "workspace delete {shown}"  (Error 2064)'
            in r.stderr)
    assert tree_state(top) == before


@pytest.fixture
def nested(ws, top):
    """The workspace outer/deep/inner, made first, with a file of its own; outer created around it."""
    assert ws("create", "outer/deep/inner").returncode == 0
    (top / "outer" / "deep" / "inner" / "a.c").write_text("int a;\n")
    assert ws("create", "outer").returncode == 0
    return top


@pytest.mark.parametrize("args,input", [(["-f"], None), ([], "y\n")])
def test_workspace_inside_stops_the_deletion(ws, nested, args, input):
    top = nested
    before = tree_state(top)
    r = ws("delete", *args, "outer", input=input)
    assert r.returncode == 1
    assert "confirm" not in r.stdout
    assert f'Cannot delete workspace "{top}/outer" because\nit holds workspace "{top}/outer/deep/inner"' in r.stderr
    assert err_code(r.stderr) == [2063]
    assert tree_state(top) == before


def test_workspace_inside_keeps_metadata_only_deletion(ws, nested):
    top = nested
    assert ws("delete", "-d", "outer").returncode == 0
    assert not (top / "outer" / MD).exists()
    assert (top / "outer" / "deep" / "inner" / MD).is_dir()
    assert ws("delete", "-f", "outer/deep/inner").returncode == 0
    assert sorted(os.listdir(top / "outer")) == ["deep"]


@pytest.mark.parametrize("kept", [[], ["mine.c"]])
def test_what_a_killed_creation_left_goes_only_with_force(ws, top, kept):
    """A creation cut short leaves its metadata half-written aside, and no workspace; files
    that were in the directory before it stay."""
    staged = top / "c" / ".Keystow_new" / MD
    staged.mkdir(parents=True)
    (staged / "access_control").write_text("")
    for name in kept:
        (top / "c" / name).write_text("mine\n")
    r = ws("delete", "c")
    assert r.returncode == 1, r.stdout + r.stderr
    assert f'"{top}/c" is no workspace: its creation did not finish.\nRun "workspace delete -f c" to remove what ' \
           f'it left  (Error 2016)' in r.stderr
    assert staged.exists()
    r = ws("delete", "-f", "c")
    assert (r.returncode, r.stderr) == (0, "")
    assert (os.listdir(top / "c") if kept else (top / "c").exists()) == (kept or False)


def test_missing_and_refused_access_change_nothing(ws, family):
    top = family
    md(top / "w", "access_control").write_text("VERSION 2\nworkspace-delete\t-\n")
    before = tree_state(top)
    r = ws("delete", "-f", "w", "nothere")
    assert r.returncode == 1
    assert err_code(r.stderr) == [2065, 2016]
    assert tree_state(top) == before


def test_three_subscribers_three_mails(ws, family, mailer):
    top = family
    notify(top / "w", "a@example.com workspace-delete", "b@example.com ferryin-to workspace-delete",
           "-bad workspace-delete", "x@example.com workspace-move", "c@example.com workspace-delete")
    r = ws("delete", "-f", "w")
    assert r.returncode == 0, r.stderr
    assert 'Address "-bad" begins with "-"' in r.stdout + r.stderr
    user = pwd.getpwuid(os.getuid()).pw_name
    mails = mailer[1]()
    assert [args for args, _ in mails] == [["a@example.com"], ["b@example.com"], ["c@example.com"]]
    for (args, body) in mails:
        assert body == (f"To: {args[0]}\nSubject: Keystow notification\nPrecedence: junk\n\n"
                        f"Event:     workspace-delete\nWorkspace: {top}/w\nUser:      {user}\n")
    # Each message came from a private file of its own, removed after the run.
    inputs = mailer[1].inputs()
    assert len(set(inputs)) == 3
    for path in inputs:
        assert path.startswith("/tmp/notify.") and not os.path.exists(path.replace(" (deleted)", ""))


def test_interrupted_mail_leaves_no_file_in_tmp(ws, family, tmp_path):
    """The mailer interrupts the program: the message's file is gone all the same."""
    top = family
    notify(top / "w", "a@example.com workspace-delete")
    mailer = tmp_path / "interrupting-mail"
    mailer.write_text('#!/bin/sh\nreadlink /proc/self/fd/0 > "$0.in"\nkill -INT $PPID\n')
    mailer.chmod(0o755)
    r = ws("delete", "-f", "w", env_extra={"FORGEBAY_TEST_MAILER": str(mailer)})
    path = (tmp_path / "interrupting-mail.in").read_text().strip().replace(" (deleted)", "")
    left = os.path.exists(path)
    if left:
        os.unlink(path)
    assert path.startswith("/tmp/notify.") and not left, r


def start(env, top, *args):
    e = dict(env, FORGEBAY_TEST_MAILER="/bin/true")
    return subprocess.Popen([str(WORKSPACE), *args], cwd=top, env=e, text=True, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def test_interrupt_at_the_question_gives_the_lock_back(env, family):
    top = family
    before = tree_state(top)
    p = start(env, top, "delete", "w")
    assert p.stdout.read(len("workspace: confirm")) == "workspace: confirm"
    p.send_signal(signal.SIGINT)
    p.stdin.close()  # in case the signal came before the read began
    assert p.wait(timeout=60) == -signal.SIGINT
    assert tree_state(top) == before


def test_interrupt_while_waiting_for_a_lock_gives_every_lock_back(env, family):
    """w is held; s's locks file is locked by a live process: an interrupt releases w too."""
    top = family
    os.symlink(f"{os.uname().nodename}:{os.getpid()}:1", md(top / "s", "locks.lock"))
    before = tree_state(top)
    p = start(env, top, "delete", "-f", "w", "s")
    deadline = time.monotonic() + 60
    while not md(top / "w", "locks").exists() and time.monotonic() < deadline:
        time.sleep(0.01)
    p.send_signal(signal.SIGINT)
    assert p.wait(timeout=60) == -signal.SIGINT
    assert tree_state(top) == before


def test_failed_removal_keeps_metadata_and_reports(ws, mailer, other_user):
    """A file the user cannot remove: 2098, Keystow_wsdata still there with its mode, lock gone."""
    base = tempfile.mkdtemp(prefix="ws_del_")
    os.chmod(base, 0o755)
    try:
        root = os.path.join(base, "w")
        r = ws("create", root)
        assert r.returncode == 0, r.stderr
        with open(os.path.join(root, MD, "access_control"), "w") as f:
            f.write("VERSION 2\nworkspace-delete\n")
        stuck = os.path.join(root, "stuck")
        os.mkdir(stuck)
        open(os.path.join(stuck, "f"), "w").close()
        kw = other_user.kw
        if kw:
            for d, dirs, files in os.walk(root):
                if d.startswith(stuck):
                    continue
                os.chown(d, kw["user"], kw["group"])
                for f in files:
                    os.chown(os.path.join(d, f), kw["user"], kw["group"])
        else:
            os.chmod(stuck, 0o555)
        mode = os.stat(os.path.join(root, MD)).st_mode
        r = ws("delete", "-f", root, cwd=base, env_extra={"HOME": base}, program=other_user.program("workspace"),
               **kw)
        assert r.returncode == 1
        assert f"Cannot delete workspace {root}. Please check permissions.  (Error 2098)" in r.stderr
        assert os.stat(os.path.join(root, MD)).st_mode == mode
        assert os.path.exists(os.path.join(stuck, "f"))
        assert not os.path.exists(os.path.join(root, MD, "locks"))  # the lock went with the hold
    finally:
        if os.path.exists(os.path.join(base, "w", "stuck")):
            os.chmod(os.path.join(base, "w", "stuck"), 0o755)
        shutil.rmtree(base, ignore_errors=True)


FULL_DISK = """
mount -t tmpfs -o size=256k tmpfs "$D" || { echo NOMOUNT; exit 0; }
"$WS" create "$D/w" || exit 3

dd if=/dev/zero of="$D/w/fill" bs=4k 2>/dev/null
echo more > "$D/w/new" 2>/dev/null && echo NOTFULL
"$WS" delete -f "$D/w"
echo "rc=$?"
ls -A "$D"
umount "$D"
"""


def test_delete_on_a_full_disk(run, tmp_path):
    """No room for the lock line: with no command lock in the locks file the deletion goes on."""
    if os.getuid() != 0 or not shutil.which("unshare"):
        pytest.skip("needs root and unshare for a private tmpfs")
    d = tmp_path / "full"
    d.mkdir()
    r = run(["unshare", "-m", "sh", "-c", FULL_DISK], env_extra={"D": str(d), "WS": str(WORKSPACE)})
    if "NOMOUNT" in r.stdout or r.returncode != 0:
        pytest.skip("no private tmpfs here: " + r.stdout + r.stderr)
    assert "NOTFULL" not in r.stdout
    assert r.stdout.endswith("rc=0\n"), r.stdout + r.stderr


def test_address_reaches_mailer_as_one_argument(ws, top, mailer):
    ws("create", "w")
    notify(top / "w", "a;touch${IFS}pwned@x workspace-delete", "`touch${IFS}pwned2`@x workspace-delete")
    r = ws("delete", "-f", "w")
    assert r.returncode == 0, r.stderr
    assert [args for args, _ in mailer[1]()] == [["a;touch${IFS}pwned@x"], ["`touch${IFS}pwned2`@x"]]
    assert not (top / "pwned").exists() and not (top / "pwned2").exists()

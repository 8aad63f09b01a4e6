"""ferryin: the child created, s-files copied, merged and renamed, backups, histories,
the args file, clear files, notification mail, locks and signals."""
import os
import pathlib
import re
import shutil
import signal
import socket
import subprocess
import time

import pytest

from conftest import SCCS_DIR, STAGE, sccs
from kill_steps import traced_calls
from ferryin_util import (FERRYIN, Family, all_valid, check_out, deltas, family, get_p, kill_family, KILL_STEPS, lines,  # noqa: F401 (fixtures)
                          metadata_lines, stderr_of, val_ok)
from ws_util import MD, add_locks, err_code, lock_line, mailer, md, notify, top, tree_state, ws  # noqa: F401
from wsfiles_util import admin, delta, root_comments, sfile_of, table, table_names


def ferry(f, *args, **kw):
    return f.run([FERRYIN, *args], cwd=kw.pop("cwd", f.top), env_extra=kw.pop("env_extra", None), **kw)


def test_creating_the_child(family):
    f = family.create(child=False)
    admin(f.P, "dir/a.c", "a text\n")
    admin(f.P, "dir/b.c", "b text\n")
    os.chmod(sfile_of(f.P, "dir/b.c"), 0o440)
    f.tables()
    r = ferry(f, "-p", "P", "-w", "C", "-c", "first", "dir")
    assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
    out = lines(r.stdout)
    assert "Ferrying in contents changes: 2" in out
    assert [l for l in out if l.startswith("create:")] == ["create: dir/a.c", "create: dir/b.c"]
    assert "       2   create" in out
    for rel in ("dir/a.c", "dir/b.c"):
        ps, cs = sfile_of(f.P, rel), sfile_of(f.C, rel)
        assert cs.read_bytes() == ps.read_bytes()
        assert cs.stat().st_mode == ps.stat().st_mode
        assert (f.C / rel).read_text() == get_p(f.P, rel)
        assert (f.C / rel).stat().st_mode & 0o222 == 0
    assert "Name history" in sfile_of(f.C, "dir/a.c").read_text(errors="replace")
    assert metadata_lines(f.C, "backup/new") == ["dir/a.c", "dir/b.c", "Keystow_wsdata/args"]
    assert metadata_lines(f.C, "args") == ["dir"]
    assert metadata_lines(f.C, "locks") == []
    assert metadata_lines(f.P, "locks") == []
    assert metadata_lines(f.C, "parent") and str(f.P) in metadata_lines(f.C, "parent")[0]
    assert any(str(f.C) in l for l in metadata_lines(f.P, "children"))
    assert sorted(table_names(f.C)) == ["dir/a.c", "dir/b.c"]


def history_text(root):
    return md(root, "history").read_text()


def test_histories_record_the_command(family):
    f = family.create(child=False)
    admin(f.P, "dir/a.c")
    f.tables()
    r = ferry(f, "-p", "P", "-w", "C", "-c", "first", "dir")
    assert r.returncode == 0, r.stdout
    host = socket.gethostname()
    user = os.environ.get("USER", "root")
    c = history_text(f.C).splitlines()
    start = c.index(f"COMMAND {FERRYIN} -p P -w C -c first dir ")
    body = c[start:]
    assert body[1:5] == ["BEGIN COMMENT", "first", "END COMMENT", "create: dir/a.c"] or \
        ["BEGIN COMMENT", "first", "END COMMENT"] == body[1:4]
    assert "create: dir/a.c" in body
    record = body[body.index(f"CWD {f.top}"):]
    assert record[1:4] == ["RELEASE 2.1", f"HOST {host}", f"USER {user}"]
    assert record[4] == f"PARENT_WORKSPACE  ({f.P}) ({host}:{f.P})"
    assert record[5] == f"CHILD_WORKSPACE  ({f.C}) ({host}:{f.C})"
    assert record[6].startswith("START (") and record[7].startswith("END (")
    assert record[8] == "STATUS 0"
    p = history_text(f.P).splitlines()
    assert p[-10] == f"COMMAND {FERRYIN} -p P -w C -c first dir "
    assert p[-9:] == record
    assert f.ws("history", "C").returncode == 0


def backup(root, name=""):
    return md(root, "backup/files") / name


def test_update_saves_the_old_sfile_first(family):
    f = family.create(child=False)
    for rel in ("dir/a.c", "dir/b.c", "dir/c.c"):
        admin(f.P, rel, f"{rel} 1\n")
    f.tables()
    assert ferry(f, "-p", "P", "-w", "C", "-c", "first", "dir").returncode == 0
    for rel in ("dir/a.c", "dir/b.c", "dir/c.c"):
        f.change(f.P, rel, f"{rel} 2\n")
    # b.c checked out unchanged, c.c checked out with edits (which count as a change of
    # the child's).
    for rel in ("dir/b.c", "dir/c.c"):
        check_out(f.C, rel)
    (f.C / "dir/c.c").write_text("my edits\n")
    old = {rel: sfile_of(f.C, rel).read_bytes() for rel in ("dir/a.c", "dir/b.c", "dir/c.c")}
    pfile = sfile_of(f.C, "dir/c.c").with_name("p.c.c").read_text()
    r = ferry(f, "-w", "C", "-c", "second")
    assert (r.returncode, stderr_of(r)) == (4, ""), r.stdout
    out = lines(r.stdout)
    assert [l for l in out if l.startswith(("update:", "conflict:"))] == [
        "update: dir/a.c", "update: dir/b.c", "conflict: dir/c.c"]
    for rel in ("dir/a.c", "dir/b.c", "dir/c.c"):
        assert backup(f.C, str(sfile_of("", rel))).read_bytes() == old[rel]
        assert val_ok(f.C, rel)
    assert sfile_of(f.C, "dir/a.c").read_bytes() == sfile_of(f.P, "dir/a.c").read_bytes()
    assert (f.C / "dir/a.c").read_text() == "dir/a.c 2\n"
    # Checked out again on the new version.
    assert sfile_of(f.C, "dir/b.c").with_name("p.b.c").exists()
    assert (f.C / "dir/b.c").read_text() == "dir/b.c 2\n"
    assert backup(f.C, "dir/SCCS/p.b.c").exists() and backup(f.C, "dir/b.c").read_text() == "dir/b.c 1\n"
    # Edits kept.
    assert (f.C / "dir/c.c").read_text() == "my edits\n"
    # The p-file stays, its new SID moved off the parent's line.
    assert sfile_of(f.C, "dir/c.c").with_name("p.c.c").read_text().split()[0] == pfile.split()[0]
    assert backup(f.C, "dir/c.c").read_text() == "my edits\n"
    names = [l.split()[0] for l in metadata_lines(backup(f.C), "nametable")]
    assert sorted(names) == ["dir/a.c", "dir/b.c", "dir/c.c"]
    assert metadata_lines(f.C, "backup/new") == []
    assert not backup(f.C, MD + "/args").exists(), "a ferryin without operands leaves the args file"


def mounted_tmpfs(path):
    path.mkdir(parents=True, exist_ok=True)
    r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", str(path)], capture_output=True, text=True)
    if r.returncode != 0:
        pytest.skip("no tmpfs can be mounted here: " + r.stderr.strip())


@pytest.mark.parametrize("held, aside", [("backup/files/dir", True), ("backup", False)])
def test_an_old_backup_that_cannot_be_removed_is_renamed_aside(family, held, aside):
    # A file system mounted in the old area keeps it from being removed; one mounted on it
    # keeps it from being renamed too.
    f = family.create(child=False)
    admin(f.P, "dir/a.c", "a 1\n")
    f.tables()
    assert ferry(f, "-p", "P", "-w", "C", "-c", "first", "dir").returncode == 0
    f.change(f.P, "dir/a.c", "a 2\n")
    mounted_tmpfs(md(f.C, held))
    try:
        r = ferry(f, "-w", "C", "-c", "second")
        old, renamed = md(f.C, "backup"), md(f.C, "backup.1")
        if aside:
            assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
            assert err_code(r.stdout) == [2601]
            assert (f"Could not remove backup directory\n\"{old}\",\nso it was renamed to\n\"{renamed}\""
                    in r.stdout)
            assert (renamed / "files/dir").is_dir()
            assert backup(f.C, "dir/SCCS/s.a.c").exists()
            assert (f.C / "dir/a.c").read_text() == "a 2\n"
        else:
            assert r.returncode == 1
            assert err_code(r.stderr) == [2080]
            assert f"Could not remove or rename backup directory\n\"{old}\"" in r.stderr
            assert not renamed.exists()
            assert (f.C / "dir/a.c").read_text() == "a 1\n", "nothing changed without a backup area"
    finally:
        for place in (md(f.C, held), md(f.C, "backup.1") / held.partition("/")[2]):
            subprocess.run(["umount", "-l", str(place)], capture_output=True)


def test_both_changed_is_a_conflict(family):
    f = family.create()
    f.shared("dir/a.c")
    f.tables()
    f.change(f.P, "dir/a.c", "parent\n")
    f.change(f.C, "dir/a.c", "child\n")
    r = ferry(f, "-w", "C", "dir")
    assert r.returncode == 4, r.stdout + r.stderr
    out = lines(r.stdout)
    assert "conflict: dir/a.c" in out
    assert f'Use "{STAGE / "bin" / "resolve"} -w {f.C}" to resolve conflicts.' in out, out
    assert metadata_lines(f.C, "conflicts") == ["dir/a.c"]
    text = sfile_of(f.C, "dir/a.c").read_text(errors="replace")
    assert "Conflict from ws" in text
    assert "parent" in text and "child" in text
    assert val_ok(f.C, "dir/a.c")
    s = sfile_of(f.C, "dir/a.c")
    sids = sccs("prs", "-d:I:", "-e", s, cwd=s.parent).stdout.split()
    assert len(sids) >= 3


def test_renames_move_the_files(family):
    f = family.create()
    f.shared("dir/x.c", "old/y.c")
    f.tables()
    check_out(f.C, "dir/x.c")
    (f.P / "new/sub").mkdir(parents=True)
    assert f.ws("filemv", "dir/x.c", "new/sub/x.c", cwd=f.P).returncode == 0
    r = ferry(f, "-w", "C", "dir", "new")
    assert r.returncode == 0, r.stdout + r.stderr
    out = lines(r.stdout)
    i = out.index("rename from: dir/x.c")
    assert out[i + 1] == "         to: new/sub/x.c"
    assert sfile_of(f.C, "new/sub/x.c").exists() and not sfile_of(f.C, "dir/x.c").exists()
    assert sfile_of(f.C, "new/sub/x.c").with_name("p.x.c").exists()
    assert (f.C / "new/sub/x.c").exists() and not (f.C / "dir/x.c").exists()
    assert "new/sub/x.c" in table_names(f.C) and "dir/x.c" not in table_names(f.C)
    assert backup(f.C, "dir/SCCS/s.x.c").exists()


def test_matching_opens_sfiles_by_their_short_names_in_held_directories(family, env):
    """The check of the name tables reads each candidate's s-file through a descriptor of its
    directory (openat with the short name), never by the whole path."""
    f = family.create()
    f.shared(*[f"dir/f{n}.c" for n in range(12)])
    f.tables()
    (f.P / "new").mkdir()
    for n in range(12):
        assert f.ws("filemv", f"dir/f{n}.c", f"new/f{n}.c", cwd=f.P).returncode == 0
    calls = traced_calls([FERRYIN, "-n", "-w", "C", "dir", "new"], f.top, env)
    short = [l for _, _, l in calls if re.match(r'openat\(\d+</[^>]*/SCCS>, "s\.f\d+\.c"', l)]
    assert len(short) >= 24, "\n".join(l for _, _, l in calls if "s.f" in l)
    held = [l for _, _, l in calls if re.match(r'openat\(AT_FDCWD</[^>]*>, "[^"]*/(dir|new)/SCCS", O_RDONLY\|O_CLOEXEC\|O_DIRECTORY\)', l)]
    assert len(held) == 2, held  # C's dir and P's new, each opened once


def test_removal_onto_a_taken_deleted_name(family):
    f = family.create()
    f.shared("a.c")
    f.tables()
    # Earlier removals in C hold deleted_files/a.c and deleted_files/a.c.1.
    for n in ("a.c", "a.c.1"):
        admin(f.C, f"deleted_files/{n}", f"old {n}\n")
    f.tables()
    assert f.ws("filerm", "a.c", cwd=f.P).returncode == 0
    r = ferry(f, "-w", "C", ".")
    assert r.returncode == 0, r.stdout + r.stderr
    out = lines(r.stdout)
    i = out.index("rename from: a.c")
    assert out[i + 1] == "         to: deleted_files/a.c.1.1"
    assert sfile_of(f.C, "deleted_files/a.c.1.1").exists()
    assert not sfile_of(f.C, "a.c").exists()


def test_a_source_in_conflict_is_not_created(family):
    f = family.create(child=False)
    admin(f.P, "dir/a.c")
    admin(f.P, "dir/b.c")
    f.tables()
    # Record a conflict in P's b.c through a ferryin of P from a grandparent... simpler: the
    # data delta of a conflicting merge, made by a conflict between P and a child of its own.
    assert f.ws("create", "G").returncode == 0
    assert f.ws("parent", "-p", "G", "P").returncode == 0
    admin(f.top / "G", "dir/b.c", "other\n")
    assert f.ws("updatenames", "G").returncode == 0
    # Same name, no common delta: a conflict in P.
    r = ferry(f, "-w", "P", "dir/b.c")
    assert r.returncode == 4, r.stdout + r.stderr
    r = ferry(f, "-p", "P", "-w", "C", "dir")
    out = lines(r.stdout)
    assert "create: dir/a.c" in out and "create: dir/b.c" not in out
    assert 2626 in err_code(r.stdout)
    assert not sfile_of(f.C, "dir/b.c").exists()
    assert "dir/b.c" not in metadata_lines(f.C, "backup/new")


@pytest.mark.parametrize("old, operands, new", [
    (None, ["dir", "nothing.c"], ["dir"]),                   # a name that matched nothing
    (["dir/sub/a.c", "other"], ["dir"], ["other", "dir"]),   # entries under a new directory go
    (["dir"], ["dir/sub/a.c"], ["dir"]),                     # a name under an old directory adds nothing
    (["dir"], [], ["dir"]),                                  # no operands: the file is read, not written
])
def test_args_file(family, old, operands, new):
    f = family.create()
    f.shared("dir/sub/a.c", "other/b.c")
    f.tables()
    args = md(f.C, "args")
    if old is not None:
        args.write_text("VERSION 1\n" + "".join(l + "\n" for l in old))
    r = ferry(f, "-w", "C", *operands)
    assert r.returncode == 0, r.stdout + r.stderr
    assert metadata_lines(f.C, "args") == new
    # No file changed: the args file is not in the backup area (test_ws_rewind has an args file
    # saved beside changed files).
    assert not backup(f.C, MD + "/args").exists()
    assert not md(f.C, "args.tmp").exists()


FAKE_GET = """#!/bin/sh
# Fails for one file, sleeps for another; otherwise the real get.
for a in "$@"; do
  case "$a" in
    */s.bad.c) echo "get: cannot read" >&2; exit 3 ;;
    */s.slow.c) touch "$SLOW_MARK"; exec sleep 30 ;;
  esac
done
exec {sccs}/get "$@"
"""


@pytest.fixture
def fake_get(tmp_path):
    d = tmp_path / "fakebin"
    d.mkdir()
    g = d / "get"
    g.write_text(FAKE_GET.format(sccs=SCCS_DIR))
    g.chmod(0o755)
    mark = tmp_path / "slow.started"
    return {"PATH": f"{d}:{STAGE / 'bin'}:{SCCS_DIR}:/usr/bin:/bin", "SLOW_MARK": str(mark)}, mark


def test_a_failing_get_is_a_file_error(family, fake_get):
    env, _ = fake_get
    f = family.create(child=False)
    admin(f.P, "dir/good.c", "good\n")
    admin(f.P, "dir/bad.c", "bad\n")
    f.tables()
    r = ferry(f, "-p", "P", "-w", "C", "dir", env_extra=env)
    assert r.returncode == 1, r.stdout + r.stderr
    assert "ferryin warning: files with errors: 1" in r.stdout
    assert 2012 in err_code(r.stdout + r.stderr)
    assert (f.C / "dir/good.c").read_text() == "good\n"
    assert sfile_of(f.C, "dir/bad.c").exists()


def test_no_clear_files_with_g(family):
    f = family.create(child=False)
    admin(f.P, "dir/a.c")
    f.tables()
    r = ferry(f, "-g", "-p", "P", "-w", "C", "dir")
    assert r.returncode == 0, r.stdout + r.stderr
    assert sfile_of(f.C, "dir/a.c").exists() and not (f.C / "dir/a.c").exists()


def wait_for_mails(mails, n, timeout=10):
    """The mail child is not waited for by ferryin."""
    deadline = time.time() + timeout
    while len(mails()) < n and time.time() < deadline:
        time.sleep(0.05)
    time.sleep(0.2)
    return mails()


def mail_family(family, mailer):
    f = family.create()
    f.shared("src/a.c", "srcfoo/b.c", "doc/c.c")
    f.tables()
    for rel in ("src/a.c", "srcfoo/b.c"):
        f.change(f.P, rel, "new\n")
    return f, {"FORGEBAY_TEST_MAILER": str(mailer[0])}


def test_mail_to_the_subscribers(family, mailer):
    f, env = mail_family(family, mailer)
    notify(f.C, "ann@site ferryin-to", "bob@site ferryin-to", "BEGIN", "src", "doc", "END",
           "-rm@site ferryin-to")
    notify(f.P, "pat@site ferryin-from")
    r = ferry(f, "-w", "C", "-c", "first", "src", "srcfoo", "doc", env_extra=env)
    assert r.returncode == 0, r.stdout + r.stderr
    assert 2618 in err_code(r.stdout + r.stderr)
    got = {args[0]: body for args, body in wait_for_mails(mailer[1], 3)}
    assert sorted(got) == ["ann@site", "bob@site", "pat@site"]
    user = os.environ.get("USER", "root")
    ann = got["ann@site"].splitlines()
    assert ann[:4] == ["To: ann@site", "Subject: Keystow notification", "Precedence: bulk", ""]
    assert ann[4:11] == ["Event:            ferryin-to", f"Child workspace:  {f.C}", ann[6],
                         f"Parent workspace: {f.P}", ann[8], f"User:             {user}", ""]
    assert ann[11:] == ["Comment:", "first", "", "Files:", "update: src/a.c", "update: srcfoo/b.c"]
    # One message per prefix, and only for a prefix under which something changed.
    assert got["bob@site"].splitlines()[-2:] == ["Files:", "update: src/a.c"]
    assert got["pat@site"].splitlines()[4] == "Event:            ferryin-from"


def test_no_mail_for_a_preview_or_when_nothing_changed(family, mailer):
    f, env = mail_family(family, mailer)
    notify(f.C, "ann@site ferryin-to")
    assert ferry(f, "-n", "-w", "C", "src", env_extra=env).returncode == 0
    time.sleep(0.5)
    assert mailer[1]() == []
    assert ferry(f, "-w", "C", "src", env_extra=env).returncode == 0
    assert len(wait_for_mails(mailer[1], 1)) == 1
    assert ferry(f, "-w", "C", "src", env_extra=env).returncode == 0
    time.sleep(0.5)
    assert len(mailer[1]()) == 1


def test_a_corrupt_notification_file_mails_the_user(family, mailer):
    f, env = mail_family(family, mailer)
    md(f.C, "notification").write_text("VERSION 1\nann@site ferryin-to\nBEGIN\nsrc\n")
    r = ferry(f, "-w", "C", "src", env_extra=env)
    assert r.returncode == 0, r.stdout + r.stderr
    (args, body), = wait_for_mails(mailer[1], 1)
    user = os.environ.get("USER", "root")
    assert args == [user]
    assert body.splitlines()[:2] == ["Subject: Keystow notification error", f"To: {user}"]


def read_only_tmp(keep):
    """A command prefix that runs its program where /tmp is read-only and KEEP stays writable."""
    script = ('mount --bind /tmp /tmp && mount --bind "$0" "$0" && mount -o remount,bind,ro /tmp '
              '&& exec "$@"')
    probe = subprocess.run(["unshare", "-m", "sh", "-c", script, str(keep), "true"], capture_output=True)
    if probe.returncode != 0:
        pytest.skip("no private mount namespace here")
    return ["unshare", "-m", "sh", "-c", script, str(keep)]


def test_no_file_for_a_message_is_one_warning(family, mailer):
    f, env = mail_family(family, mailer)
    notify(f.C, "ann@site ferryin-to")
    r = f.run([*read_only_tmp(f.top.parent), FERRYIN, "-w", "C", "src/a.c"], cwd=f.top, env_extra=env)
    assert r.returncode == 0, r.stdout + r.stderr
    out = r.stdout + r.stderr
    assert "update: src/a.c" in out
    assert err_code(out) == [2618], out
    assert 'Can\'t open "/tmp/notify.XXXXXX" - can\'t send notification mail' in out
    assert "because of error" not in out
    assert mailer[1]() == []
    assert all_valid(f.P) == all_valid(f.C) == []


def start_slow_ferryin(f, env):
    """A ferryin creating C whose get of dir/slow.c hangs; returns it once the get runs."""
    admin(f.P, "dir/slow.c")
    admin(f.P, "dir/a.c")
    f.tables()
    p = subprocess.Popen([str(FERRYIN), "-p", "P", "-w", "C", "-c", "slow", "dir"], cwd=f.top,
                         env={**os.environ, "LC_ALL": "C", "TZ": "UTC", **env},
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    mark = pathlib.Path(env["SLOW_MARK"])
    deadline = time.time() + 20
    while not mark.exists() and time.time() < deadline and p.poll() is None:
        time.sleep(0.05)
    assert mark.exists(), p.communicate()
    return p


def test_a_second_ferryin_is_refused_while_one_runs(family, fake_get):
    env, _ = fake_get
    f = family.create(child=False)
    p = start_slow_ferryin(f, env)
    try:
        before = tree_state(f.C)
        r = ferry(f, "-p", "P", "-w", "C", "dir")
        assert r.returncode == 1
        assert 2021 in err_code(r.stderr + r.stdout)
        assert tree_state(f.C) == before
    finally:
        p.send_signal(signal.SIGINT)
        p.communicate(timeout=20)


def test_an_interrupt_releases_the_locks(family, fake_get):
    env, _ = fake_get
    f = family.create(child=False)
    p = start_slow_ferryin(f, env)
    p.send_signal(signal.SIGINT)
    out, err = p.communicate(timeout=20)
    assert p.returncode == 1
    assert "signal" not in out + err
    assert metadata_lines(f.C, "locks") == [] and metadata_lines(f.P, "locks") == []
    assert history_text(f.C).splitlines()[-1] == "Command exited due to signal 2"


@pytest.mark.parametrize("line, refused", [
    (lock_line("write", pid=999999, host=socket.gethostname()), False),   # its process is gone
    (lock_line("write", pid=os.getpid(), host=socket.gethostname()), True),
    (lock_line("write", pid=999999, host="otherhost"), True),
])
def test_a_dead_commands_lock_line_is_removed(family, line, refused):
    f = family.create()
    f.shared("a.c")
    f.tables()
    add_locks(f.C, line)
    r = ferry(f, "-w", "C", ".")
    if refused:
        assert r.returncode == 1 and 2021 in err_code(r.stderr + r.stdout)
        assert metadata_lines(f.C, "locks") == [line]
    else:
        assert r.returncode == 0, r.stdout + r.stderr
        assert 2623 in err_code(r.stdout + r.stderr) and line in r.stdout + r.stderr
        assert metadata_lines(f.C, "locks") == []


FULL_DISK = """
mount -t tmpfs -o size=640k tmpfs "$D" || { echo NOMOUNT; exit 0; }
cd "$TOP" && "$FERRYIN" -g -p P -w "$D/C" dir
echo "rc=$?"
find "$D/C/dir" -name 'T.*'
find "$D/C/dir" -name 's.*' | sort
umount "$D"
"""


def test_a_full_disk_stops_the_actions(family, tmp_path):
    if os.getuid() != 0 or not shutil.which("unshare"):
        pytest.skip("needs root and unshare for a private tmpfs")
    f = family.create(child=False)
    big = "".join(f"line {i} of a long file\n" for i in range(14000))
    for rel in ("dir/a.c", "dir/b.c", "dir/c.c"):
        admin(f.P, rel, big)
    f.tables()
    d = tmp_path / "full"
    d.mkdir()
    r = f.run(["unshare", "-m", "sh", "-c", FULL_DISK], env_extra={"D": d, "TOP": f.top, "FERRYIN": FERRYIN})
    if "NOMOUNT" in r.stdout or "rc=" not in r.stdout:
        pytest.skip("no private tmpfs here: " + r.stdout + r.stderr)
    out = lines(r.stdout)
    assert "rc=1" in out
    assert "create: dir/a.c" in out and "create: dir/b.c" in out and "create: dir/c.c" not in out
    assert 1008 in err_code(r.stdout + r.stderr)
    # No half-written copy, and only the first s-file.
    assert [l for l in out if l.startswith(str(d))] == [f"{d}/C/dir/SCCS/s.a.c"]


@pytest.mark.parametrize("step", KILL_STEPS)
def test_a_kill_loses_no_delta(family, step):
    f = kill_family(family)
    held = {w: deltas(w) for w in (f.P, f.C)}
    r = ferry(f, "-w", "C", "-c", "killed", "dir", env_extra={"FORGEBAY_TEST_KILL_AT": step})
    assert r.returncode == -signal.SIGKILL, (step, r.stdout, r.stderr)
    r = ferry(f, "-w", "C", "-c", "again", "dir")
    assert r.returncode in (0, 4), r.stdout + r.stderr
    for w in (f.P, f.C):
        assert all_valid(w) == []
        now = deltas(w)
        for name, sids in held[w].items():
            kept = now.get(name) or now.get(name.replace("r.c", "r2.c"))
            assert kept is not None, (w, name)
            # Every delta is still there, with its text (SIDs on the child's line may move).
            assert sorted(sids.values()) == sorted(t for t in sids.values() if t in kept.values())
        assert f.ws("history", w.name).returncode == 0
    child = deltas(f.C)
    assert sorted(child) == ["dir/SCCS/s.k.c", "dir/SCCS/s.keep.c", "dir/SCCS/s.n.c", "dir/SCCS/s.r2.c",
                             "dir/SCCS/s.u.c"]
    assert child["dir/SCCS/s.u.c"] == deltas(f.P)["dir/SCCS/s.u.c"]
    assert set(child["dir/SCCS/s.k.c"].values()) >= {"parent k\n", "child k\n"}


def test_a_zero_length_source_is_not_created(family):
    f = family.create(child=False)
    admin(f.P, "dir/a.c")
    admin(f.P, "dir/b.c")
    f.tables()
    sfile_of(f.P, "dir/a.c").write_bytes(b"")
    r = ferry(f, "-p", "P", "-w", "C", "dir")
    assert r.returncode == 1
    assert 2057 in err_code(r.stdout + r.stderr)
    assert not sfile_of(f.C, "dir/a.c").exists()
    assert "dir/a.c" not in (metadata_lines(f.C, "backup/new") or [])
    assert "dir/a.c" not in table_names(f.C) if md(f.C, "nametable").exists() else True


def test_action_and_get_errors_are_counted_once(family, fake_get):
    env, _ = fake_get
    f = family.create()
    admin(f.P, "dir/n.c")
    admin(f.P, "other/bad.c")
    admin(f.P, "other/good.c")
    f.tables()
    # A file where C's dir/SCCS should be: the create of dir/n.c fails.
    (f.C / "dir").mkdir()
    (f.C / "dir/SCCS").write_text("")
    r = ferry(f, "-w", "C", "dir", "other", env_extra=env)
    assert r.returncode == 1
    assert "ferryin warning: files with errors: 2" in r.stdout
    assert "       2   contents errors" in lines(r.stdout)
    assert sorted(set(err_code(r.stderr))) == [1005, 2012]
    assert (f.C / "other/good.c").exists()


def test_the_old_backup_area_goes_without_following_links(family, tmp_path):
    f = family.create()
    f.shared("a.c")
    f.tables()
    outside = tmp_path / "outside"
    outside.mkdir()
    (outside / "keep").write_text("keep\n")
    old = md(f.C, "backup/files")
    old.mkdir(parents=True)
    (old / "link").symlink_to(outside)
    (old / "stale").write_text("from the last ferryin\n")
    f.change(f.P, "a.c", "new\n")
    r = ferry(f, "-w", "C", ".")
    assert r.returncode == 0, r.stdout + r.stderr
    assert (outside / "keep").read_text() == "keep\n"
    assert not (old / "link").exists() and not (old / "stale").exists()
    assert backup(f.C, "SCCS/s.a.c").exists()


@pytest.mark.parametrize("listed, after", [
    ("", "{host}:{top}/C"),                # a making cut short before the parent named the child
    ("{top}/C", "{top}/C"),                # named in the plain form already
    ("{host}:{top}/C", "{host}:{top}/C"),
])
def test_the_parent_names_its_child_after_a_ferryin(family, listed, after):
    f = family.create()
    f.shared("a.c")
    f.tables()
    host, top = os.uname().nodename, f.top
    md(f.P, "children").write_text("VERSION 1\n" + (listed.format(host=host, top=top) + "\n" if listed else ""))
    r = ferry(f, "-w", "C", ".")
    assert r.returncode == 0, r.stdout + r.stderr
    assert md(f.P, "children").read_text() == "VERSION 1\n" + after.format(host=host, top=top) + "\n"


def test_a_create_never_goes_through_a_linked_directory_of_the_child(family, tmp_path):
    f = family.create()
    f.shared("d/a.c")
    admin(f.P, "e/n.c", "new\n")
    f.tables()
    outside = tmp_path / "outside"
    outside.mkdir()
    (f.C / "e").symlink_to(outside)
    r = ferry(f, "-w", "C", "d", "e/n.c")
    assert r.returncode == 0, r.stdout + r.stderr
    assert 'Pathname "e/n.c" contains a symlink - ignored  (Warning 2633)' in r.stdout
    assert list(outside.iterdir()) == []


@pytest.mark.parametrize("step", ["backup-reset", "sfile-copy", "name-tables", "command-records"])
def test_a_kill_while_creating_the_child(family, step):
    f = family.create(child=False)
    for rel in ("dir/a.c", "dir/b.c", "dir/c.c"):
        admin(f.P, rel, f"{rel}\n")
    f.tables()
    r = ferry(f, "-p", "P", "-w", "C", "dir", env_extra={"FORGEBAY_TEST_KILL_AT": step})
    assert r.returncode == -signal.SIGKILL
    r = ferry(f, "-p", "P", "-w", "C", "dir")
    assert r.returncode == 0, r.stdout + r.stderr
    for rel in ("dir/a.c", "dir/b.c", "dir/c.c"):
        assert sfile_of(f.C, rel).read_bytes() == sfile_of(f.P, rel).read_bytes()
    assert sorted(table_names(f.C)) == ["dir/a.c", "dir/b.c", "dir/c.c"]
    assert all_valid(f.C) == []


def many_creates(f, dirs=3, per_dir=12, text_lines=1):
    """A parent of DIRS directories of PER_DIR s-files, each with a subdirectory among its
    names, each text of TEXT_LINES lines, its name table written, no child yet: enough creates for
    their sources to be rewritten ahead of the actions."""
    rels = [f"d{d}/{name}" for d in range(dirs)
            for name in [f"f{i}.c" for i in range(per_dir)] + ["m/g0.c", "m/g1.c", "z0.c", "z1.c"]]
    for rel in rels:
        admin(f.P, rel, "".join(f"{rel} {n}\n" for n in range(text_lines)))
    f.tables()
    return rels


def test_many_creates_rewrite_their_sources_as_one_ferryin_per_file(family, tmp_path):
    f = family.create(child=False)
    rels = many_creates(f)
    # The same parent, its child made by one ferryin a file.
    one = Family(tmp_path / "one", family.ws, family.run)
    shutil.copytree(f.top, one.top, symlinks=True)
    one_ws = lambda *a, **kw: f.ws(*a, cwd=kw.pop("cwd", one.top), **kw)  # noqa: E731
    assert one_ws("updatenames", "P").returncode == 0
    for rel in rels:
        r = ferry(one, "-p", "P", "-w", "C", "-g", rel)
        assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
    r = ferry(f, "-p", "P", "-w", "C", "-g", ".")
    assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
    out = lines(r.stdout)
    assert sorted(l for l in out if l.startswith("create:")) == sorted(f"create: {rel}" for rel in rels)
    assert f"     {len(rels):3d}   create" in out
    for rel in rels:
        assert sfile_of(f.P, rel).read_bytes() == sfile_of(one.P, rel).read_bytes(), rel
        assert sfile_of(f.C, rel).read_bytes() == sfile_of(f.P, rel).read_bytes(), rel
    assert all_valid(f.P) == [] and all_valid(f.C) == []
    assert not [p.name for p in f.P.rglob("*") if p.name.startswith(("z.", "S."))]


def test_sources_past_the_kept_reads_are_read_by_the_threads(family):
    # 48 sources of about 200 KB: the decisions keep the first 4 MiB of them, the threads
    # ahead read the others themselves.
    f = family.create(child=False)
    rels = many_creates(f, text_lines=12000)
    texts = {rel: get_p(f.P, rel) for rel in rels}
    r = ferry(f, "-p", "P", "-w", "C", "-g", ".")
    assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
    assert f"     {len(rels):3d}   create" in lines(r.stdout)
    for rel in rels:
        assert b"Name history" in sfile_of(f.P, rel).read_bytes(), rel
        assert sfile_of(f.C, rel).read_bytes() == sfile_of(f.P, rel).read_bytes(), rel
        assert get_p(f.C, rel) == texts[rel], rel
    # A later child: the sources need no rewrite, the bytes the threads read are copied.
    parent = tree_state(f.P / "d0")
    r = ferry(f, "-p", "P", "-w", "C2", "-g", ".")
    assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
    assert f"     {len(rels):3d}   create" in lines(r.stdout)
    assert tree_state(f.P / "d0") == parent
    for rel in rels:
        assert sfile_of(f.top / "C2", rel).read_bytes() == sfile_of(f.P, rel).read_bytes(), rel
    # A later ferryin into the first child takes the parent's new deltas.
    changed = rels[::7]
    for rel in changed:
        delta(f.P, rel, texts[rel] + "one more\n", comment=f"more of {rel}")
    r = ferry(f, "-w", "C", "-g", ".")
    assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
    assert f"     {len(changed):3d}   update" in lines(r.stdout)
    assert deltas(f.C) == deltas(f.P)
    for root in (f.P, f.C, f.top / "C2"):
        assert all_valid(root) == []


@pytest.mark.parametrize("n", [1, 6, 12])
def test_a_kill_while_many_sources_are_rewritten(family, n):
    strace = shutil.which("strace")
    if not strace:
        pytest.fail("strace is needed (Debian package strace)")
    f = family.create(child=False)
    rels = many_creates(f)
    held = deltas(f.P)
    # Killed at the N-th rename of a thread (strace counts per thread).
    r = f.run([strace, "-f", "-o", "/dev/null", "-e", "trace=rename", "-e",
               f"inject=rename:signal=SIGKILL:when={n}", FERRYIN, "-p", "P", "-w", "C", "-g", "."], cwd=f.top)
    assert r.returncode == -signal.SIGKILL, r.stdout + r.stderr
    r = ferry(f, "-p", "P", "-w", "C", "-g", ".")
    assert r.returncode == 0, r.stdout + r.stderr
    assert deltas(f.P) == held
    for rel in rels:
        assert sfile_of(f.C, rel).read_bytes() == sfile_of(f.P, rel).read_bytes(), rel
    assert all_valid(f.P) == [] and all_valid(f.C) == []
    assert sorted(table_names(f.C)) == sorted(rels)


@pytest.fixture
def blank_family(top, ws, run):
    """A family below a directory whose name has a blank."""
    d = top / "My Projects"
    d.mkdir()
    return Family(d, lambda *a, **kw: ws(*a, cwd=kw.pop("cwd", d), **kw), run)


def test_a_workspace_path_with_a_blank_is_not_split_into_names(blank_family):
    f = blank_family.create(child=False)
    names = ("dir/a.c", "dir/q$x.c", "dir/s;t.c", "dir/-o.c")
    for rel in names:
        admin(f.P, rel)
    f.tables()
    r = f.run([FERRYIN, "-p", "P", "-w", "C", "dir"], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    assert all(sfile_of(f.C, rel).exists() for rel in names), r.stdout
    admin(f.C, "dir/n.c")
    admin(f.C, "new/m.c")
    f.tables()
    r = f.run([STAGE / "bin" / "ferryout", "-w", "C", "-c", "up", "dir", "new"], cwd=f.top)
    assert r.returncode == 0, r.stdout + r.stderr
    assert sfile_of(f.P, "dir/n.c").exists() and sfile_of(f.P, "new/m.c").exists()


def test_locks_and_copies_of_killed_commands_are_removed(family):
    f = family.create()
    for name in ("dir/a.c", "dir/u.c", "dir/v.c"):
        f.shared(name)
        f.change(f.P, name, "parent " + name + "\n")
    f.tables()
    check_out(f.C, "dir/u.c")  # unget and get -e run on it
    gone = subprocess.Popen(["true"])
    gone.wait()
    sccs_dir = sfile_of(f.C, "dir/u.c").parent
    (sccs_dir / "z.u.c").write_text(str(gone.pid))  # a killed SCCS command's lock
    (sccs_dir / "x.u.c").write_text("half a copy\n")
    for left in ("T.s.u.c.Ab12Cd", "T.p.old.c.x9Y8z7"):  # a killed transaction's copies
        (sccs_dir / left).write_text("half a copy\n")
    # In the parent, after a file of the same directory without any: a killed command's lock
    # of v.c and what only its holder writes.
    parent_dir = sfile_of(f.P, "dir/v.c").parent
    (parent_dir / "z.v.c").write_text(f"{gone.pid} {socket.gethostname()}\n")
    (parent_dir / "x.v.c").write_text("half a copy\n")
    (parent_dir / "p.v.c.smoosh.tmp").write_text("1.1 1.2 u 26/01/01 00:00:00\n")
    r = f.run([FERRYIN, "-w", "C", "-c", "x", "dir"], cwd=f.top, timeout=60)
    assert r.returncode == 0, r.stdout + r.stderr
    assert sorted(p.name for p in sccs_dir.iterdir()) == ["p.u.c", "s.a.c", "s.u.c", "s.v.c"]
    assert sorted(p.name for p in parent_dir.iterdir()) == ["s.a.c", "s.u.c", "s.v.c"]
    assert get_p(f.C, "dir/u.c") == "parent dir/u.c\n" and (sccs_dir / "p.u.c").exists()
    assert val_ok(f.C, "dir/u.c")


def test_a_copied_sfile_is_made_unique_while_creating_the_child(family):
    f = family.create(child=False)
    admin(f.P, "dir/a.c", "a text\n")
    f.tables()
    shutil.copy2(sfile_of(f.P, "dir/a.c"), sfile_of(f.P, "dir/b.c"))
    r = ferry(f, "-p", "P", "-w", "C", "-c", "first", "dir")
    assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
    assert "       1   differentiate parent" in lines(r.stdout)
    assert "       1   differentiate child" in lines(r.stdout)
    for root in (f.P, f.C):
        assert root_comments(sfile_of(root, "dir/b.c"))[0] == "Keystow Uniquification: dir/b.c"
        assert not any("Uniquification" in l for l in root_comments(sfile_of(root, "dir/a.c")))
        assert all_valid(root) == []
    assert sfile_of(f.C, "dir/b.c").read_bytes() == sfile_of(f.P, "dir/b.c").read_bytes()
    parent, child = table(f.P), table(f.C)
    assert sorted(child) == ["dir/a.c", "dir/b.c"]
    assert child == parent
    assert child["dir/a.c"] != child["dir/b.c"]
    r = ferry(f, "-p", "P", "-w", "C", "dir")
    assert (r.returncode, stderr_of(r)) == (0, ""), r.stdout
    assert "No changes to ferry in" in lines(r.stdout)


@pytest.mark.parametrize("step", ["sfile-copy", "merged", "name-tables"])
def test_running_out_of_memory_releases_the_locks(family, step):
    f = family.create()
    f.shared("dir/u.c")
    f.change(f.P, "dir/u.c", "parent u\n")
    admin(f.P, "dir/n.c", "new\n")
    f.tables()
    r = ferry(f, "-w", "C", "dir", env_extra={"FORGEBAY_TEST_OOM_AT": step})
    assert r.returncode == 1
    assert "Memory allocation failed" in r.stderr
    assert metadata_lines(f.C, "locks") == [] and metadata_lines(f.P, "locks") == []


TIMER_LABELS = ["To do the command:", "  To determine files:", "    To create ws_files:", "    To examine creates:",
                "      To build hash:", "        To read src nt:", "        To read dst nt:", "      To match files:",
                "        To verify smids:", "          To get smids:", "      To edit nt's:",
                "      To execute actions:", "        To add wsk_files:", "        To write src nt:",
                "        To write dst nt:", "    To compute SmIDs:", "    To readir dirs:", "    To deter. states:", "    To sfilemeld test:",
                "  To execute actions:", "    To sfilemeld update:", "    To copy files:", "    To smart copy files:",
                "    To do smarts():", "    To do SCCS gets:",
                "    To exec commands:", "To do mallocs", "To do free"]


def test_timing_lists_every_stopwatch(family):
    f = family.create(child=False)
    admin(f.P, "dir/a.c")
    f.tables()
    r = ferry(f, "-p", "P", "-w", "C", "dir", env_extra={"KEYSTOW_TIMING": "1"})
    assert r.returncode == 0, r.stdout + r.stderr
    timers = [l for l in lines(r.stdout) if re.search(r" sec \d{6} usec, count = ", l)]
    assert [l[:40].rstrip() for l in timers] == TIMER_LABELS
    smids = next(l for l in timers if l.startswith("    To compute SmIDs:"))
    assert not smids.endswith("count =     0")
    gets = next(l for l in timers if l.startswith("    To do SCCS gets:"))
    assert gets.endswith("count =     1")

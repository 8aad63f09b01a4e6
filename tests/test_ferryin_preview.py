"""ferryin -n: what a ferryin from the parent would do to the child, changing nothing."""
import pathlib
import re
import signal
import socket
import subprocess
import time

import pytest

from conftest import sccs
from ferryin_util import FERRYIN, FLP, copy_sfile, family, lines  # noqa: F401 (fixtures)
from ws_util import err_code, mailer, top, tree_state, ws  # noqa: F401 (fixtures)
from wsfiles_util import admin, sfile_of



def test_preview_lists_each_file_and_the_summary(family):
    f = family.create()
    f.shared("dir/b.c", "dir/c.c", "dir/x.c")
    admin(f.P, "dir/a.c", "new\n")
    f.change(f.P, "dir/b.c")
    f.change(f.P, "dir/c.c", "parent\n")
    f.change(f.C, "dir/c.c", "child\n")
    assert f.ws("updatenames", "P").returncode == 0
    assert f.ws("filemv", "dir/x.c", "dir/y.c", cwd=f.P).returncode == 0
    f.tables()
    r = f.ferryin("-n", "-p", "P", "-w", "C", "dir")
    P, C = f.P, f.C
    assert (r.returncode, r.stderr) == (4, ""), "a preview that finds a conflict exits 4"
    out = [l for l in lines(r.stdout) if "name history" not in l]
    assert out == [
        f"Parent workspace: {P}", f"Child workspace:  {C}", "",
        f"cd {C}/dir; {FLP} &", f"cd {P}/dir; {FLP}", "",
        "Examined files: 4", "",
        "Would ferry in contents changes: 3", "Would ferry in name changes: 1", "",
        "update: dir/b.c", "conflict: dir/c.c", "create: dir/a.c",
        "rename from: dir/x.c", "         to: dir/y.c", "",
        "Examined files: 4", "",
        "Contents Summary:", "       1   create", "       1   update", "       1   conflict",
        "       1   no action (unchanged)", "",
        "Names Summary:", "       1   renamed", "",
        "No changes were ferried in"]


def test_a_directory_only_in_the_parent_is_listed_there_only(family):
    f = family.create()
    admin(f.P, "newdir/a.c", "new\n")
    f.tables()
    r = f.ferryin("-n", "-w", "C", "newdir")
    assert (r.returncode, r.stderr) == (0, "")
    out = lines(r.stdout)
    assert out[2:5] == ["", f"cd {f.P}/newdir; {FLP}", ""]
    assert "create: newdir/a.c" in out


def test_missing_child_lists_the_creates_and_needs_files(family):
    f = family.create(child=False)
    admin(f.P, "dir/a.c")
    admin(f.P, "dir/b.c")
    f.tables()
    r = f.ferryin("-n", "-p", "P", "-w", "C", "dir")
    assert (r.returncode, r.stderr) == (0, "")
    assert f"Child workspace:  {f.C}" in lines(r.stdout)
    assert [l for l in lines(r.stdout) if l.startswith("create:")] == ["create: dir/a.c", "create: dir/b.c"]
    assert not f.C.exists()
    r = f.ferryin("-n", "-p", "P", "-w", "C")
    assert r.returncode == 1
    assert err_code(r.stderr) == [2048]
    assert ("Must specify at least one file, directory or -f argument\n"
            "to a ferryin that creates a child workspace") in r.stderr
    assert not f.C.exists()


@pytest.fixture
def one_update(family):
    """P and C share dir/a.c, which P has changed since."""
    f = family.create()
    f.shared("dir/a.c")
    f.change(f.P, "dir/a.c")
    return f


@pytest.mark.parametrize("operand, code", [
    ("a b", 2604), ("x#y", 2622), ("x\\", 2643), ("../../../x", 2613), ("dir/nowhere.c", 2611), ("plain.c", 2602),
    ("link/a.c", 2633), ("dir/" + "x" * 3000, 2670)])
def test_unacceptable_operands_are_warned_about_and_skipped(one_update, operand, code):
    f = one_update
    (f.P / "plain.c").write_text("not under SCCS\n")
    (f.P / "link").symlink_to(f.P / "dir")
    f.tables()
    r = f.ferryin("-n", "-w", "C", operand, "dir/a.c")
    assert (r.returncode, r.stderr) == (0, "")
    assert err_code(r.stdout) == [code]
    assert "update: dir/a.c" in lines(r.stdout)
    assert "Examined files: 1" in lines(r.stdout)


def test_sfile_names_and_repeated_names_are_examined_once(one_update):
    f = one_update
    f.tables()
    r = f.ferryin("-n", "-w", "C", "dir/SCCS/s.a.c", "dir/a.c", "./dir/../dir/a.c", f"{f.P}/dir/a.c")
    assert (r.returncode, r.stderr) == (0, "")
    assert lines(r.stdout).count("update: dir/a.c") == 1
    assert "Examined files: 1" in lines(r.stdout)


def test_without_operands_the_args_file_is_used(one_update):
    f = one_update
    f.tables()
    (f.C / "Keystow_wsdata" / "args").write_text("VERSION 1\ndir\n")
    r = f.ferryin("-n", "-w", "C")
    assert (r.returncode, r.stderr) == (0, "")
    assert f"cd {f.P}/dir; {FLP}" in lines(r.stdout)
    assert "update: dir/a.c" in lines(r.stdout)


def test_nothing_to_ferry_in(family):
    f = family.create()
    f.shared("dir/a.c")
    f.tables()
    r = f.ferryin("-n", "-w", "C", "dir")
    assert (r.returncode, r.stderr) == (0, "")
    assert lines(r.stdout)[-9:] == [
        "", "No changes to ferry in", "", "Examined files: 1", "", "Contents Summary:",
        "       1   no action (unchanged)", "", "No changes were ferried in"]


LISTER = """#!/bin/sh
echo "$KEYSTOW_WS_ROOT" >> {log}
echo dir/a.c
echo "$KEYSTOW_WS_ROOT/dir/b.c"
exit {status}
"""


def flp_leftovers(stdout):
    """The background programs' output files that STDOUT names ("> /tmp/flp.X &") and that are
    still there; the files of other ferryins (killed ones leave theirs) do not count."""
    named = re.findall(r"> (/tmp/flp\.\S+) &$", stdout, re.M)
    assert named, stdout
    return {n for n in named if pathlib.Path(n).exists()}


@pytest.fixture
def two_updates(family):
    f = family.create()
    f.shared("dir/a.c", "dir/b.c")
    f.change(f.P, "dir/a.c")
    f.change(f.P, "dir/b.c")
    f.tables()
    return f


def put_lister(root, log, status=0):
    p = root / "lister"
    p.write_text(LISTER.format(log=log, status=status))
    p.chmod(0o755)


def listers(f, text):
    """The same lister TEXT in both workspaces."""
    for root in (f.P, f.C):
        (root / "lister").write_text(text)
        (root / "lister").chmod(0o755)


@pytest.mark.parametrize("in_parent", [True, False])
def test_flp_in_the_child_runs_there_in_the_background_with_its_own_root(two_updates, tmp_path, in_parent):
    f = two_updates
    log = tmp_path / "roots"
    roots = [f.P, f.C] if in_parent else [f.C]
    for root in roots:
        put_lister(root, log)
    r = f.ferryin("-n", "-w", "C", "-f", "lister")
    assert (r.returncode, r.stderr) == (0, "")
    out = lines(r.stdout)
    assert re.fullmatch(rf"cd {f.C}; \./lister > /tmp/flp\.\S+ &", out[3]), out[3]
    assert out[4] == (f"cd {f.P}; ./lister" if in_parent else "")
    assert [l for l in out if l.startswith("update:")] == ["update: dir/a.c", "update: dir/b.c"]
    assert sorted(log.read_text().split()) == sorted(map(str, roots))
    assert flp_leftovers(r.stdout) == set()


def test_flp_only_in_the_parent_runs_only_there(two_updates, tmp_path):
    f = two_updates
    log = tmp_path / "roots"
    put_lister(f.P, log)
    r = f.ferryin("-n", "-w", "C", "-f", "lister")
    assert (r.returncode, r.stderr) == (0, "")
    assert lines(r.stdout)[2:5] == ["", f"cd {f.P}; ./lister", ""]
    assert log.read_text().split() == [str(f.P)]


def test_flp_in_neither_stops(two_updates):
    r = two_updates.ferryin("-n", "-w", "C", "-f", "lister")
    assert r.returncode == 1
    assert err_code(r.stderr) == [2013]
    assert 'FLP "lister" does not exist in either parent or child workspace' in r.stderr


def test_failing_destination_flp_ends_the_collection(two_updates, tmp_path):
    f = two_updates
    put_lister(f.P, tmp_path / "roots")
    put_lister(f.C, tmp_path / "roots", status=3)
    r = f.ferryin("-n", "-w", "C", "-f", "lister")
    assert r.returncode == 1
    assert err_code(r.stderr) == [2012]
    assert "Examined files" not in r.stdout
    assert flp_leftovers(r.stdout) == set()


def test_terminate_during_a_slow_flp(two_updates, tmp_path, env):
    f = two_updates
    started = tmp_path / "started"
    listers(f, f"#!/bin/sh\ntouch {started}.$$\necho dir/a.c\nexec sleep 120\n")
    before = [tree_state(f.P), tree_state(f.C)]
    proc = subprocess.Popen([str(FERRYIN), "-n", "-w", "C", "-f", "lister"], cwd=f.top, env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    deadline = time.time() + 30
    while len(list(tmp_path.glob("started.*"))) < 2 and time.time() < deadline:
        time.sleep(0.02)
    proc.send_signal(signal.SIGTERM)
    # Well before the listers' end: ferryin does not wait for them.
    out, err = proc.communicate(timeout=60)
    assert proc.returncode == 1
    assert err == ""
    assert "signal" not in out.lower()
    assert flp_leftovers(out) == set()
    assert [tree_state(f.P), tree_state(f.C)] == before


def test_a_lister_without_a_first_line_runs_through_the_shell(two_updates, tmp_path):
    f = two_updates
    listers(f, "echo dir/a.c\necho dir/b.c\n")
    r = f.ferryin("-n", "-w", "C", "-f", "lister")
    assert (r.returncode, r.stderr) == (0, "")
    assert [l for l in lines(r.stdout) if l.startswith("update:")] == ["update: dir/a.c", "update: dir/b.c"]


def test_a_lister_that_reads_the_terminal_is_not_stopped(two_updates, env):
    """Run from a terminal, a lister (in a process group of its own) reads no input rather than
    being stopped for reading the terminal."""
    f = two_updates
    listers(f, "#!/bin/sh\nread answer\necho dir/a.c\n")
    command = f"{FERRYIN} -n -w C -f lister"
    r = subprocess.run(["script", "-qec", command, str(f.top / "typescript")], cwd=f.top, env=env,
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stdout + r.stderr
    assert "update: dir/a.c" in r.stdout


def test_a_listed_word_longer_than_a_path_is_warned_about(two_updates):
    f = two_updates
    listers(f, "#!/bin/sh\necho dir/a.c\nprintf 'dir/%03000d\\n' 1\necho dir/b.c\n")
    r = f.ferryin("-n", "-w", "C", "-f", "lister")
    assert (r.returncode, r.stderr) == (0, "")
    assert err_code(r.stdout) == [2670, 2670]  # once in each workspace's list
    assert f'Filename "dir/{"0" * 60}..." is longer than 1023 bytes - ignored' in r.stdout
    assert [l for l in lines(r.stdout) if l.startswith("update:")] == ["update: dir/a.c", "update: dir/b.c"]


def source_lister_start(calls):
    """Index in CALLS of the start of the source's lister: the second child (the destination's
    starts first)."""
    forks = [i for i, c in enumerate(calls) if c[0] in ("clone", "clone3", "fork", "vfork") and "CLONE_THREAD" not in c[2]]
    return forks[1]


# Where the signal comes in the start of the source's lister: at the write of its echo, at its
# start (the signals are blocked around the fork) and at the close just before the first read.
SIGNAL_POINTS = {
    "echo": lambda calls: [c for c in calls[:source_lister_start(calls)] if c[0] == "write"][-1],
    "start": lambda calls: calls[source_lister_start(calls)],
    "before the read": lambda calls: next(c for c in calls[source_lister_start(calls):]
                                          if c[0] == "close" and "<pipe:" in c[2]),
}


@pytest.mark.parametrize("point", SIGNAL_POINTS)
def test_a_signal_before_a_wait_ends_it_at_once(two_updates, tmp_path, env, point):
    """A terminate that comes while ferryin is not yet waiting on the lister's output still ends
    the wait (the listers sleep for two minutes once slowed)."""
    from kill_steps import strace, traced_calls
    f = two_updates
    slow = tmp_path / "slow"
    listers(f, f"#!/bin/sh\necho dir/a.c\nif [ -e {slow} ]; then exec sleep 120; fi\n")
    args = [FERRYIN, "-n", "-w", "C", "-f", "lister"]
    name, number, _ = SIGNAL_POINTS[point](traced_calls(args, f.top, env))
    slow.touch()
    before = [tree_state(f.P), tree_state(f.C)]
    proc = subprocess.Popen([strace(), "-qq", "-o", "/dev/null", "-e", f"trace={name}",
                             "-e", f"inject={name}:signal=SIGTERM:when={number}", *map(str, args)],
                            cwd=f.top, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        out, err = proc.communicate(timeout=60)
    finally:
        proc.kill()
    assert proc.returncode == 1, out + err
    assert err == ""
    assert "update:" not in out
    assert [tree_state(f.P), tree_state(f.C)] == before


# ---- decisions ----

def unchanged_bodies_differ(f):
    f.shared("dir/a.c")
    s = sfile_of(f.C, "dir/a.c")
    data = s.read_bytes()
    head, _, body = data.partition(b"\x01e\n")
    s.write_bytes(head + b"\x01e\n" + body.replace(b"first", b"FIRST"))


def only_in_child(f):
    admin(f.C, "dir/a.c")


def unrelated_without_partners(f):
    admin(f.P, "dir/a.c", "parent's\n")
    admin(f.C, "dir/a.c", "child's\n")


def unrelated_with_partner(f):
    # C's a.c lives in P as w.c; P's a.c is unknown to C.
    admin(f.P, "dir/a.c", "parent's\n")
    admin(f.C, "dir/a.c", "child's\n")
    assert f.ws("updatenames", "-z", "C").returncode == 0
    copy_sfile(f.C, f.P, "dir/a.c")
    sfile_of(f.P, "dir/a.c").rename(sfile_of(f.P, "dir/w.c"))
    admin(f.P, "dir/a.c", "parent's\n", comment="parent's a.c")


def renamed_in_both(f):
    f.shared("dir/x.c")
    assert f.ws("filemv", "dir/x.c", "dir/y.c", cwd=f.P).returncode == 0
    assert f.ws("filemv", "dir/x.c", "dir/z.c", cwd=f.C).returncode == 0


@pytest.mark.parametrize("prepare, options, expected", [
    (unchanged_bodies_differ, [], ["no action (unchanged): dir/a.c"]),
    (lambda f: (f.shared("dir/a.c"), f.change(f.P, "dir/a.c")), ["-C"], ["conflict: dir/a.c"]),
    (lambda f: (f.shared("dir/a.c"), f.change(f.C, "dir/a.c")), [], ["no action (changed in child only): dir/a.c"]),
    (only_in_child, [], ["no action (exists in child only): dir/a.c"]),
    (unrelated_without_partners, [], ["conflict: dir/a.c"]),
    (unrelated_with_partner, [], ["no action (unchanged): dir/a.c", "rename from: dir/a.c", "         to: dir/w.c",
                                   "create: dir/a.c"]),
    (renamed_in_both, [], ["no action (unchanged): dir/z.c", "rename conflict: dir/z.c",
                                   "rename from: dir/z.c", "         to: dir/y.c"]),
], ids=["unchanged", "force", "child-only-change", "child-only", "split", "split-paired", "rename-conflict"])
def test_decisions(family, prepare, options, expected):
    f = family.create()
    prepare(f)
    f.tables()
    r = f.ferryin("-n", "-v", *options, "-w", "C", "dir")
    assert (r.returncode, r.stderr) == (4 if "conflict: dir/a.c" in expected else 0, "")
    states = [l for l in lines(r.stdout) if re.match(r"^(\S.*|         to): dir/", l) and "name history" not in l]
    assert states == expected


# ---- files that cannot be ferried in ----

def checked_out_with_edits_in_parent(f):
    f.shared("dir/a.c")
    f.change(f.P, "dir/a.c")
    sccs("get", "-e", "-s", sfile_of(f.P, "dir/a.c"), cwd=f.P / "dir")
    (f.P / "dir" / "a.c").write_text("edited\n")


def record_conflict(root, rel):
    """Writes a conflict record into the data delta of REL's s-file (its checksum goes stale,
    which the transaction does not look at)."""
    s = sfile_of(root, rel)
    data = s.read_bytes()
    marker = b"\x01c Morvane Keystow data about conflicts, renames, etc...\n"
    assert marker in data
    s.write_bytes(data.replace(marker, marker + b"\x01c Conflict from ws : noforce /ws 1.1.1.1 1.2 1.1\n"))


def unresolved_in_both(f):
    f.shared("dir/a.c")
    f.change(f.P, "dir/a.c")
    record_conflict(f.P, "dir/a.c")
    record_conflict(f.C, "dir/a.c")


def cross_type(f):
    admin(f.P, "dir/a.c")
    (f.C / "dir" / "a.c").mkdir(parents=True)


def read_only_checkout_in_child(f):
    f.shared("dir/a.c")
    f.change(f.P, "dir/a.c")
    sccs("get", "-e", "-s", sfile_of(f.C, "dir/a.c"), cwd=f.C / "dir")
    (f.C / "dir" / "a.c").chmod(0o444)


@pytest.mark.parametrize("prepare, codes, listed, summary", [
    (checked_out_with_edits_in_parent, [2624], ["update: dir/a.c"], "       1   update"),
    (unresolved_in_both, [2626, 2626], [], "       1   no action (unresolved in parent)"),
    (cross_type, [2606], [], "       1   cross type"),
    (read_only_checkout_in_child, [2631], [], "       1   no action (checked-out in child)"),
], ids=["parent-edits", "unresolved", "cross-type", "child-read-only"])
def test_problems(family, prepare, codes, listed, summary):
    f = family.create()
    prepare(f)
    f.tables()
    r = f.ferryin("-n", "-w", "C", "dir")
    assert r.returncode == 0, r.stderr
    assert err_code(r.stdout) == codes, r.stdout
    assert [l for l in lines(r.stdout) if re.match(r"^\S[^:]*: dir/", l)] == listed
    assert summary in lines(r.stdout)


@pytest.mark.parametrize("side", ["P", "C", "P only"])
def test_zero_length_sfile_stops_the_decisions(family, side):
    f = family.create()
    f.shared("dir/a.c")
    f.tables()
    root = f.C if side == "C" else f.P
    if side == "P only":
        sfile_of(f.C, "dir/a.c").unlink()
    sfile_of(root, "dir/a.c").write_bytes(b"")
    r = f.ferryin("-n", "-w", "C", "dir")
    assert r.returncode == 1
    assert "ferryin cannot continue due to the following errors:" in lines(r.stdout)
    name = "dir/SCCS/s.a.c" if root == f.P else str(sfile_of(f.C, "dir/a.c"))
    assert f'Zero-length SCCS file, "{name}"' in r.stderr
    assert err_code(r.stderr) == [2057]


# ---- copied s-files ----

def test_hand_copied_sfile_is_a_create_with_its_own_smid(family):
    f = family.create()
    f.shared("dir/a.c")
    f.tables()
    s = sfile_of(f.P, "dir/a.c")
    subprocess.run(["cp", str(s), str(s.with_name("s.b.c"))], check=True)
    r = f.ferryin("-n", "-v", "-w", "C", "dir")
    assert (r.returncode, r.stderr) == (0, "")
    out = lines(r.stdout)
    assert "differentiate parent: dir/b.c" in out
    assert "create: dir/b.c" in out
    assert "no action (unchanged): dir/a.c" in out


def test_copied_sfile_without_a_known_original(family):
    f = family.create()
    f.shared("dir/other.c")
    f.tables()
    admin(f.P, "dir/a.c")
    s = sfile_of(f.P, "dir/a.c")
    subprocess.run(["cp", str(s), str(s.with_name("s.b.c"))], check=True)
    r = f.ferryin("-n", "-w", "C", "dir")
    assert r.returncode == 1
    assert err_code(r.stderr) == [2092]
    assert f'updatenames {f.P}"' in r.stderr
    assert 're-execute the "ferryin" command' in r.stderr


# ---- workspaces, access, start-up ----

@pytest.mark.parametrize("prepare, code, text", [
    (lambda f: None, 2003, '"{top}/nowhere" is not a workspace'),
    (lambda f: f.ws("create", "nowhere"), 2004, "doesn't have a parent workspace"),
    (lambda f: (f.ws("create", "nowhere"),
                (f.top / "nowhere" / "Keystow_wsdata" / "parent").write_text("VERSION 1\nfarhost:/export/P\n")),
     2005, 'Parent workspace "farhost:/export/P" is not visible as it is not mounted on {host}'),
], ids=["no-child", "no-parent", "parent-not-mounted"])
def test_workspace_errors(family, prepare, code, text):
    f = family.create()
    prepare(f)
    for args in (["-n"], []):
        r = f.ferryin(*args, "-w", str(f.top / "nowhere"), "dir")
        assert r.returncode == 1
        assert err_code(r.stderr) == [code]
        assert text.format(top=f.top, host=socket.gethostname()) in r.stderr


def deny(root, operation):
    acl = root / "Keystow_wsdata" / "access_control"
    text = re.sub(rf"^{operation}\s.*$", f"{operation}\t-", acl.read_text(), flags=re.M)
    acl.write_text(text)


@pytest.mark.parametrize("denied", [None, ("Q", "workspace-reparent-to"), ("C", "workspace-reparent")])
def test_other_parent_warns_and_needs_the_reparent_rights(one_update, denied):
    f = one_update
    assert f.ws("create", "Q").returncode == 0
    copy_sfile(f.P, f.top / "Q", "dir/a.c")
    f.tables()
    if denied:
        deny(f.top / denied[0], denied[1])
    r = f.ferryin("-n", "-p", "Q", "-w", "C", "dir")
    assert r.returncode == 0, r.stderr
    expected = [2020] + ([2065] if denied else [])
    assert err_code(r.stdout) == expected
    Q = f.top / "Q"
    assert f'Parent defined with the option -p :\n "{Q}"\ndiffers from native parent :\n  "{f.P}" ' in r.stdout
    assert f"Parent workspace: {Q}" in lines(r.stdout)
    assert "update: dir/a.c" in lines(r.stdout)
    assert (f.C / "Keystow_wsdata" / "parent").read_text().endswith(f":{f.P}\n")
    if denied:
        r = f.ferryin("-p", "Q", "-w", "C", "dir")
        assert r.returncode == 1
        assert err_code(r.stderr) == [2065]


def test_read_only_destination_is_warned_about(one_update, env):
    f = one_update
    f.tables()
    script = (f'mount --bind "{f.C}" "{f.C}" && mount -o remount,bind,ro "{f.C}" "{f.C}" || exit 77; '
              f'exec "{FERRYIN}" -n -w C dir')
    before = [tree_state(f.P), tree_state(f.C)]
    r = subprocess.run(["unshare", "-r", "-m", "sh", "-c", script], cwd=f.top, env=env,
                       capture_output=True, text=True, timeout=60)
    if r.returncode == 77 or "unshare" in r.stderr:
        pytest.skip("no private mount namespace here")
    assert (r.returncode, r.stderr) == (0, "")
    assert err_code(r.stdout) == [2627]
    assert f'Directory "{f.C}" is mounted read-only' in r.stdout
    assert "update: dir/a.c" in lines(r.stdout)
    assert [tree_state(f.P), tree_state(f.C)] == before


def test_version_and_usage(family, run):
    f = family.create()
    before = tree_state(f.top)
    r = run([FERRYIN, "-w", "C", "-Vx"], cwd=f.top)
    assert (r.returncode, r.stdout, r.stderr) == (0, f"{FERRYIN}: Crewline 2.1 12/16/98\n", "")
    r = run([FERRYIN, "-n", "-z", "-w", "C"], cwd=f.top)
    assert r.returncode == 1
    assert r.stdout == ""
    assert r.stderr.startswith("Usage: ferryin [-w child_ws] [-p parent_ws] [-c comment]")
    assert tree_state(f.top) == before


def test_missing_name_tables_are_rebuilt_in_memory_only(one_update):
    f = one_update
    (f.P / "Keystow_wsdata" / "nametable").unlink()
    r = f.ferryin("-n", "-w", "C", "dir")
    assert (r.returncode, r.stderr) == (0, "")
    out = lines(r.stdout)
    assert "Updating names in parent workspace's name table" in out
    assert "Updating names in child workspace's name table" in out
    assert "update: dir/a.c" in out
    assert not (f.P / "Keystow_wsdata" / "nametable").exists()
    assert not (f.C / "Keystow_wsdata" / "nametable").exists()


def test_conflicts_file_corrections_are_shown_not_written(one_update):
    f = one_update
    f.tables()
    conflicts = f.C / "Keystow_wsdata" / "conflicts"
    conflicts.write_text("VERSION 1\ndir/a.c\n")
    r = f.ferryin("-n", "-w", "C", "dir")
    assert r.returncode == 0
    assert r.stderr == (f'\nThe conflict file in workspace "{f.C}"\nwas incorrect.  The following files are not '
                        "in conflict and have\nbeen removed from the conflict file.\n\tdir/a.c\n")
    assert conflicts.read_text() == "VERSION 1\ndir/a.c\n"


@pytest.mark.parametrize("count,empty_in_child", [(40, False), (40, True), (1100, False)],
                         ids=["changes", "empty_sfile", "several_batches"])
def test_a_directory_of_many_files_decides_as_the_files_named_one_by_one(family, count, empty_in_child):
    # A file-list program's names are decided in batches whose heads are read ahead while
    # the batch before is decided; the same names given one by one are decided each alone.
    f = family.create()
    rels = [f"dir/f{i:04d}.c" for i in range(count)]
    f.shared(*rels)
    f.change(f.P, "dir/f0003.c")
    f.change(f.P, "dir/f0017.c", "parent\n")
    f.change(f.C, "dir/f0017.c", "child\n")
    f.change(f.C, "dir/f0029.c")
    f.change(f.P, rels[-1])
    if empty_in_child:
        sfile_of(f.C, "dir/f0035.c").chmod(0o644)
        sfile_of(f.C, "dir/f0035.c").write_bytes(b"")
    f.tables()

    def decisions(*operands):
        r = f.ferryin("-n", "-w", "C", *operands)
        out = lines(r.stdout)
        return r.returncode, r.stderr, out[out.index(f"Examined files: {count}"):]

    listed = decisions("dir")
    assert listed == decisions(*rels)
    if empty_in_child:
        assert listed[0] == 1 and "2057" in listed[1] + "\n".join(listed[2])
    else:
        assert listed[:2] == (4, "")  # a conflict
        assert {"update: dir/f0003.c", "conflict: dir/f0017.c", f"update: {rels[-1]}"} <= set(listed[2])

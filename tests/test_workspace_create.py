"""workspace create, name, help and the subcommand table."""
import getpass
import os
import resource
import signal
import socket

import pytest

from ws_util import MD, WORKSPACE, long_dirs, md, mailer, top, ws  # noqa: F401 (fixtures)

VERSION = "Crewline 2.1 12/16/98"


@pytest.mark.parametrize("umask,mode", [(0o022, 0o755), (0o077, 0o700), (0o002, 0o775)])
def test_create_mode_and_files(ws, top, umask, mode):
    r = ws("create", "w1", umask=umask)
    assert (r.returncode, r.stdout, r.stderr) == (0, "", "")
    w1 = top / "w1"
    assert w1.stat().st_mode & 0o7777 == mode
    assert md(w1).stat().st_mode & 0o7777 == mode
    assert sorted(os.listdir(md(w1))) == ["access_control", "history", "notification"]
    for f in os.listdir(md(w1)):
        assert md(w1, f).stat().st_mode & 0o777 == 0o666 & ~umask, f
    acl = md(w1, "access_control").read_text()
    assert acl.startswith("VERSION 2\n#\n# A workspace's access control file.\n")
    assert "ferryin-to\t\t" in acl
    note = md(w1, "notification").read_text()
    assert note.startswith("VERSION 1\n#\n# A workspace's notification file.\n#\n")
    assert "# <event> is one of the following:\n#       ferryin-from\n#       ferryin-to\n" in note
    assert note.endswith("#       rroe@example.com workspace-move\n#\n\n")


def test_create_history_record(ws, top):
    r = ws("create", "w1", "w2")
    assert r.returncode == 0, r.stderr
    lines = md(top / "w1", "history").read_text().split("\n")
    assert lines[0] == "VERSION 1"
    assert lines[1] == f"COMMAND {WORKSPACE} create w1 w2 "
    assert lines[2] == f"CWD {top}"
    assert lines[3] == "RELEASE 2.1"
    assert lines[4] == f"HOST {socket.gethostname()}"
    assert lines[5] == f"USER {getpass.getuser()}"
    assert lines[6] == "PARENT_WORKSPACE "
    assert lines[7] == "CHILD_WORKSPACE "
    assert lines[8].startswith("START (") and lines[8].endswith(" GMT)")
    assert lines[9].startswith("END (") and lines[9].endswith(" GMT)")
    assert lines[10:] == ["STATUS 0", ""]
    assert md(top / "w2", "history").exists()
    # No record file is left beside the history.
    assert sorted(os.listdir(md(top / "w1"))) == ["access_control", "history", "notification"]


def test_create_existing_directory_keeps_its_mode(ws, top):
    (top / "d").mkdir(mode=0o750)
    (top / "d").chmod(0o750)
    (top / "d" / "f.c").write_text("x\n")
    assert ws("create", "d").returncode == 0
    assert (top / "d").stat().st_mode & 0o7777 == 0o750
    assert (top / "d" / "f.c").read_text() == "x\n"


@pytest.mark.parametrize("args,code,text", [
    (["create", "w1/inner"], 2063,
     'Cannot create workspace "w1/inner" because\nit would be nested within workspace "{top}/w1"'),
    (["create", "w1/a/b/c"], 2063,
     'Cannot create workspace "w1/a/b/c" because\nit would be nested within workspace "{top}/w1"'),
    (["create", "w1"], 2015, 'Workspace "{top}/w1" already exists'),
])
def test_create_refused(ws, top, args, code, text):
    assert ws("create", "w1").returncode == 0
    before = sorted(os.listdir(md(top / "w1")))
    r = ws(*args)
    assert r.returncode == 1
    assert f"workspace: {text.format(top=top)}  (Error {code})" in r.stderr
    assert not (top / "w1" / "inner").exists()
    assert sorted(os.listdir(md(top / "w1"))) == before


@pytest.mark.parametrize("length,fits", [(978, True), (979, False), (1000, False), (1015, False)])
def test_create_refuses_a_root_whose_metadata_names_do_not_fit(ws, top, length, fits):
    """The longest temporary name in the metadata (a lock's) must fit in 1,023 bytes; a root
    that is created is one every later command can write."""
    name = "/".join([str(top), *long_dirs(top, length)])
    r = ws("create", name)
    if fits:
        assert (r.returncode, r.stderr) == (0, "")
        assert ws("updatenames", name).returncode == 0
    else:
        assert r.returncode == 1
        assert "(Error 2078) - File name too long" in r.stderr
        assert os.listdir(top) == []


def test_failed_create_leaves_no_workspace(ws, top):
    """Writing the default files fails (file size limit 0): nothing of the new workspace stays."""
    (top / "old").mkdir()

    def no_room():
        resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

    r = ws("create", "new/w", "old", preexec_fn=no_room)
    assert r.returncode == 1
    assert r.stderr.count("File too large") == 2, r.stderr
    assert sorted(os.listdir(top)) == ["old"]
    assert os.listdir(top / "old") == []


def test_create_goes_on_after_a_bad_name(ws, top):
    ws("create", "w1")
    r = ws("create", "w1", "w3")
    assert r.returncode == 1
    assert (top / "w3" / MD).is_dir()


@pytest.mark.parametrize("args,rc,out,err", [
    (["create"], 1, "", "workspace create wsname ...\n"),
    (["create", "-x", "w"], 1, "", "workspace create wsname ...\n"),
    (["move", "a"], 1, "", "workspace move from_wsname to_wsname\n"),
    (["children", "-x"], 1, "", "workspace children [-r] [wsname ...]\n"),
    (["access", "-q", "noequals", "w"], 1, "", "workspace access [-l | -q operation=value] [wsname ...]\n"),
    (["parent", "-z"], 1, "", "workspace parent [-f] [-p newparent] [-r] [-u] [wsname ...]\n"),
])
def test_usage_lines(ws, args, rc, out, err):
    r = ws(*args)
    assert r.returncode == rc
    assert r.stdout == out
    assert r.stderr.endswith(err)


TABLE = [
    "access [-l | -q operation=value] [wsname ...]", "children [-r] [wsname ...]", "create wsname ...",
    "delete [-f] [-d] wsname ...", "filemv from_filename to_filename", "filerm files ...", "help  ",
    "history [wsname ...]", "list [-r] [wsname|dir ...]", "locks [-r] [wsname ...]", "move from_wsname to_wsname",
    "name  ", "parent [-f] [-p newparent] [-r] [-u] [wsname ...]", "updatenames [-z] [wsname ...]",
    "find [-c] [-m] [-s] [wsname ...]",
]


@pytest.mark.parametrize("args,rc", [([], 0), (["help"], 0), (["he"], 0), (["bogus"], 1), (["f"], 1), (["fi"], 1)])
def test_table_and_prefixes(ws, args, rc):
    r = ws(*args)
    assert r.returncode == rc
    assert r.stderr == "".join(f"workspace {line}\n" for line in TABLE)


@pytest.mark.parametrize("word,rc,err", [
    ("fin", 1, "You must specify either -m or -c option  (Error 2020)\n"),
    ("filem", 1, "Usage: workspace f1 f2\n"),
    ("filer", 0, ""),
    ("li", 1, "via the KEYSTOW_WSPATH environment variable  (Error 2033)\n"),
    ("u", 1, "You must specify a workspace name  (Error 2020)\n"),
])
def test_prefixes_reach_the_file_subcommands(ws, word, rc, err):
    r = ws(word)
    assert r.returncode == rc
    assert r.stderr.endswith(err)


def test_version(ws):
    r = ws("-V")
    assert r.returncode == 0
    assert r.stdout.endswith(f": {VERSION}\n")


def test_name(ws, top):
    ws("create", "w1")
    (top / "w1" / "a" / "b").mkdir(parents=True)
    assert ws("name", cwd=top / "w1" / "a" / "b").stdout == f"{top}/w1\n"
    r = ws("name", cwd=top)
    assert (r.returncode, r.stdout) == (0, "")

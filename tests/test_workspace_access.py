"""workspace access: -q answers (exit 1 when granted, 0 when refused, 2 on errors) and -l."""
import pytest

from ws_util import md, mailer, top, ws  # noqa: F401 (fixtures)

ACL = """VERSION 2
ferryin-from\tuser1:user2
ferryin-to\t-user3,@devs
undo\t\t-
workspace-move
"""


@pytest.mark.parametrize("query,granted", [
    ("ferryin-from=user1", True),
    ("ferryin-from=user2", True),
    ("ferryin-from=user9", False),
    ("ferryin-to=user3", False),
    ("undo=user1", False),
    ("workspace-move=anybody", True),
    ("ferryout-to=anybody", True),         # no entry: granted to everybody by default
    ("workspace-delete=nobody-here", False),  # no entry: the creator only
])
def test_query(ws, top, query, granted):
    ws("create", "w")
    md(top / "w", "access_control").write_text(ACL)
    r = ws("access", "-q", query, "w")
    op, _, user = query.rpartition("=")
    verdict = "has access to" if granted else "does not have access to"
    assert r.stdout == f"{user} {verdict} {op} workspace w\n"
    assert r.returncode == (1 if granted else 0)


def test_query_default_workspace_and_last_decides(ws, top):
    ws("create", "a", "b")
    md(top / "b", "access_control").write_text("VERSION 2\nundo\t\t-\n")
    r = ws("access", "-q", "undo=someone", "a", "b")
    assert r.stdout == ("\na:\nsomeone has access to undo workspace a\n"
                        "\nb:\nsomeone does not have access to undo workspace b\n")
    assert r.returncode == 0
    r = ws("access", "-q", "undo=someone", cwd=top / "a")
    assert (r.returncode, r.stdout) == (1, f"someone has access to undo workspace {top}/a\n")
    r = ws("access", "-q", "undo=someone", env_extra={"KEYSTOW_WS": str(top / "b")})
    assert r.returncode == 0


@pytest.mark.parametrize("args,rc,err", [
    (["access", "-q", "undo=u", "missing"], 2, 'Workspace "missing" does not exist  (Error 2016)'),
    (["access", "-q", "undo=u"], 2, "You must specify a workspace name  (Error 2020)"),
    (["access", "-q", "undo"], 1, "workspace access [-l | -q operation=value] [wsname ...]\n"),
    # Split at the last "=": the operation "a=undo" has no entry and no built-in default.
    (["access", "-q", "a=undo=u", "w"], 2, "(Error 2034)"),
    (["access", "-l", "missing"], 1, 'Workspace "missing" does not exist  (Error 2016)'),
])
def test_query_errors(ws, args, rc, err):
    ws("create", "w")
    r = ws(*args)
    assert r.returncode == rc
    assert err in r.stderr


def test_list_and_nothing(ws, top):
    ws("create", "w")
    md(top / "w", "access_control").write_text(ACL)
    r = ws("access", "-l", "w")
    assert r.returncode == 0
    assert r.stdout.splitlines()[0].split() == ["ferryin-from", "user1:user2"]
    r = ws("access", "w")
    assert (r.returncode, r.stdout, r.stderr) == (0, "", "")


@pytest.mark.parametrize("text", ["", "VERSION 2\nferryin-fr", "VERSION 2\nferryin-to\tann"])
def test_a_file_cut_short_grants_nothing(ws, top, text):
    """An empty file, or one whose last line has no newline, was cut short while written."""
    ws("create", "w", "p")
    acl = md(top / "w", "access_control")
    acl.write_text(text)
    for query in ("workspace-move=anybody", "ferryout-to=anybody", "ferryin-to=bob"):
        r = ws("access", "-q", query, "w")
        assert r.returncode == 2 and f'Corrupted file - "{acl}"' in r.stderr, r.stdout + r.stderr
    r = ws("move", "w", "moved")
    assert r.returncode == 1 and (top / "w").is_dir() and not (top / "moved").exists()


def test_unreadable_access_control_refuses(ws, top):
    """A directory in place of the access-control file grants nothing."""
    ws("create", "w", "p")
    acl = md(top / "w", "access_control")
    acl.unlink()
    acl.mkdir()
    r = ws("move", "w", "moved")
    assert r.returncode == 1
    assert f'"{acl}"' in r.stderr and "Is a directory" in r.stderr
    assert (top / "w").is_dir() and not (top / "moved").exists()
    r = ws("access", "-q", "workspace-move=anybody", "w")
    assert r.returncode == 2 and f'"{acl}"' in r.stderr


@pytest.mark.parametrize("name", ["history", "access_control", "children"])
def test_metadata_links_are_not_followed(ws, top, tmp_path, name):
    """A link inside the metadata directory is an error naming it; its target is untouched."""
    ws("create", "w", "P", "kid")
    outside = tmp_path / "outside"
    f = md(top / "w", name)
    outside.write_text(f.read_text() if f.exists() else "VERSION 1\n")
    before = outside.read_text()
    f.unlink(missing_ok=True)
    f.symlink_to(outside)
    err = ws("parent", "-p", "P", "w").stderr + ws("parent", "-p", "w", "kid").stderr
    assert f'"{f}"' in err and "Too many levels of symbolic links" in err
    assert outside.read_text() == before

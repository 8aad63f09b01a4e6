"""workspace find (unmerged branch tips) and workspace list (workspaces under directories)."""
import os

import pytest

from ws_util import mailer, top, ws  # noqa: F401 (fixtures)
from conftest import sccs
from wsfiles_util import admin, delta


def branchy(root, rel):
    """1.1 .. 1.4 on the trunk and the open branch 1.3.1.1."""
    admin(root, rel, "1\n")
    delta(root, rel, "1\n2\n", "two")
    delta(root, rel, "1\n2\n3\n", "three")
    delta(root, rel, "1\n2\n3\n4\n", "four")
    delta(root, rel, "1\n2\n3\nb\n", "branch", get_args=("-r1.3",))


@pytest.fixture
def w(ws, top):
    assert ws("create", "w").returncode == 0
    root = top / "w"
    branchy(root, "src/open.c")
    admin(root, "plain.c")
    branchy(root, "merged.c")
    delta(root, "merged.c", "1\n2\n3\n4\nb\n", "merge", get_args=("-i1.3.1.1",))
    return root


@pytest.mark.parametrize("opts,out", [
    (["-m"], "{w}/src/open.c\n\tUnmerged delta 1.4\n\tUnmerged delta 1.3.1.1\n"),
    (["-m", "-s"], "{w}/src/open.c\n"),
    (["-ms", "{w}"], "{w}/src/open.c\n"),
])
def test_find_reports_open_branches_only(ws, w, opts, out):
    r = ws("find", *[o.format(w=w) for o in opts], cwd=w)
    assert (r.returncode, r.stderr) == (0, "")
    assert r.stdout == out.format(w=w)


@pytest.mark.parametrize("opts", [["-c"], ["-c", "-s"]])
def test_find_lists_checked_out_files(ws, w, opts):
    """-c names each s-file with a p-file, on a plain trunk too, and no tips."""
    for rel in ("plain.c", "src/open.c"):
        clear = w / rel
        sccs("get", "-e", clear.parent / "SCCS" / f"s.{clear.name}", cwd=clear.parent)
    r = ws("find", *opts, cwd=w)
    assert (r.returncode, r.stderr) == (0, "")
    assert sorted(r.stdout.splitlines()) == [f"{w}/plain.c", f"{w}/src/open.c"]


def test_find_default_workspace_gets_a_history_entry(ws, w):
    assert ws("find", "-m", cwd=w / "src").returncode == 0
    assert "find -m \n" in (w / "Keystow_wsdata/history").read_text()


@pytest.mark.parametrize("opts,err", [
    ([], "You must specify either -m or -c option  (Error 2020)\n"),
    (["-m", "-c"], "Only one of -m or -c option is allowed  (Error 2020)\n"),
    (["-m", "nows"], 'Workspace "nows" does not exist  (Error 2016)\n'),
])
def test_find_errors(ws, w, opts, err):
    r = ws("find", *opts, cwd=w.parent)
    assert r.returncode == 1
    assert r.stderr == "workspace: " + err


def test_find_in_a_workspace_whose_name_the_shell_would_read(ws, top):
    name = "we ird;touch PWNED$(touch PWNED2)"
    assert ws("create", name).returncode == 0
    branchy(top / name, "o.c")
    r = ws("find", "-m", "-s", name)
    assert (r.returncode, r.stderr) == (0, "")
    assert r.stdout == f"{top / name}/o.c\n"
    assert not list(top.rglob("PWNED*"))


@pytest.fixture
def dirs(ws, top):
    for name in ["d1/a", "d1/b", "d1/deep/c", "d2/e"]:
        (top / name).parent.mkdir(parents=True, exist_ok=True)
        assert ws("create", name).returncode == 0, name
    (top / "d1/a/nested/Keystow_wsdata").mkdir(parents=True)  # refused by create, made by hand
    (top / "d1/plain").mkdir()
    os.symlink("..", top / "d1/deep/loop")  # -r must not come round again
    return top


@pytest.mark.parametrize("args,env,found", [
    ([], {"KEYSTOW_WSPATH": "{t}/d1:{t}/d2"}, ["d1/a", "d1/b", "d2/e"]),
    (["-r"], {"KEYSTOW_WSPATH": "{t}/d1:{t}/d2"}, ["d1/a", "d1/b", "d1/deep/c", "d2/e"]),
    (["{t}/d2", "{t}/d1/a"], {}, ["d2/e", "d1/a"]),
    (["-r", "{t}"], {}, ["d1/a", "d1/b", "d1/deep/c", "d2/e"]),
    (["{t}"], {}, []),
])
def test_list(ws, dirs, args, env, found):
    t = dirs
    r = ws("list", *[a.format(t=t) for a in args], env_extra={k: v.format(t=t) for k, v in env.items()})
    assert (r.returncode, r.stderr) == (0, "")
    assert r.stdout == "".join(f"\t{t / f}\n" for f in found)


@pytest.mark.parametrize("value", [None, ""])
def test_list_needs_directories(ws, dirs, env, value):
    extra = {} if value is None else {"KEYSTOW_WSPATH": value}
    r = ws("list", env_extra=extra)
    assert r.returncode == 1
    assert r.stderr == ("workspace: Must specify a directory list either as arguments or\n"
                        "via the KEYSTOW_WSPATH environment variable  (Error 2033)\n")

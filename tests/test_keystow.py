"""keystow, the dispatcher: a copy in <tmp>/forgebay/bin runs stub programs in <tmp>/bin."""
import os
import pathlib
import shutil
import subprocess

import pytest

from conftest import SCCS_DIR, STAGE
from cpass_util import catalogue

VERSION = "Crewline 2.1 12/16/98"
PROGRAMS = ["ferryin", "ferryout", "ws_rewind", "resolve", "workspace", "keystowtool"]
STUB = """#!/bin/sh
echo "argv0=$0"
for a in "$@"; do echo "arg=$a"; done
echo "PATH=${PATH-unset}"
echo "NLSPATH=${NLSPATH-unset}"
echo "umask=$(umask)"
"""

USAGE = (
    "keystow ferryin [-w child_ws] [-p parent_ws] [-c comment] [-m comment_file]\n"
    "\t[[-f flp]...] [-n] [-g] [-q] [-v] [-B] [-C] [files and dirs]\n"
    "keystow keystowtool \n"
    "keystow help [subcommand ...]\n"
    "keystow ferryout [-w child_ws] [-p parent_ws] [-c comment] [-m comment_file]\n"
    "\t[[-f flp]...] [-n] [-b] [-g] [-q] [-v] [-B] [files and dirs]\n"
    "keystow resolve [-f] [-n] [-w ws]\n"
    "keystow ws_rewind [-w ws] [-n] [-q] [-f] [files ...]\n"
    "keystow workspace [ws_subcommand ...]\n"
)


@pytest.fixture
def tree(tmp_path):
    """<tmp>/forgebay/bin/keystow and the stub programs in <tmp>/bin; returns <tmp> (real path)."""
    root = pathlib.Path(os.path.realpath(tmp_path))
    (root / "forgebay/bin").mkdir(parents=True)
    (root / "bin").mkdir()
    shutil.copy2(STAGE / "forgebay/bin/keystow", root / "forgebay/bin/keystow")
    for name in PROGRAMS:
        stub = root / "bin" / name
        stub.write_text(STUB)
        stub.chmod(0o755)
    return root


def keystow(tree, *args, argv0=None, env=None, cwd=None, umask=0o022, path="/usr/bin:/bin"):
    """Runs the copy of keystow; ENV replaces the environment (PATH=PATH unless ENV holds it)."""
    e = {"LC_ALL": "C", "HOME": str(tree)}
    if path is not None:
        e["PATH"] = path
    e.update(env or {})
    exe = tree / "forgebay/bin/keystow"
    return subprocess.run([argv0 or str(exe), *args], executable=str(exe), env=e, cwd=str(cwd or tree),
                          capture_output=True, text=True, umask=umask, timeout=30)


def stub_lines(out):
    return dict(line.split("=", 1) for line in out.splitlines() if "=" in line and not line.startswith("arg="))


def stub_args(out):
    return [line[4:] for line in out.splitlines() if line.startswith("arg=")]


def extended_path(path):
    """PATH as keystow leaves it: the SCCS tools, /usr/bin and /usr/sbin appended when missing."""
    elems = path.split(":") if path else []
    for add in [str(SCCS_DIR), "/usr/bin", "/usr/sbin"]:
        if add not in elems:
            elems.append(add)
    return ":".join(elems)


@pytest.mark.parametrize("word,program", [
    ("res", "resolve"), ("r", "resolve"), ("resolve", "resolve"), ("ferryi", "ferryin"),
    ("ferryout", "ferryout"), ("ferryo", "ferryout"), ("k", "keystowtool"), ("ws", "ws_rewind"),
    ("wo", "workspace"),
])
def test_abbreviation_runs_the_program(tree, word, program):
    r = keystow(tree, word, "-n", "a b")
    assert r.returncode == 0, r.stderr
    assert r.stderr == ""
    assert stub_lines(r.stdout)["argv0"] == f"{tree}/bin/{program}"
    assert stub_args(r.stdout) == ["-n", "a b"]


@pytest.mark.parametrize("mask,shown", [(0o022, "0022"), (0o027, "0027"), (0o002, "0002")])
def test_program_gets_the_callers_umask(tree, mask, shown):
    r = keystow(tree, "res", "-n", umask=mask)
    assert r.returncode == 0, r.stderr
    assert stub_lines(r.stdout)["umask"] == shown


@pytest.mark.parametrize("args,status", [
    ([], 0), (["help"], 0), (["ferry"], 1), (["w"], 1), (["f"], 1), (["bogus"], 1), (["resolvex"], 1),
    (["h"], 0),
])
def test_every_usage_line(tree, args, status):
    r = keystow(tree, *args)
    assert (r.returncode, r.stdout, r.stderr) == (status, "", USAGE)


@pytest.mark.parametrize("args,stderr,status", [
    (["help", "resolve", "bogus"],
     "keystow resolve [-f] [-n] [-w ws]\nkeystow: Invalid subcommand - bogus  (Error 2022)\n", 1),
    (["help", "bogus", "ws_r"],
     "keystow: Invalid subcommand - bogus  (Error 2022)\nkeystow ws_rewind [-w ws] [-n] [-q] [-f] [files ...]\n", 1),
    (["help", "keystowt", "he"], "keystow keystowtool \nkeystow help [subcommand ...]\n", 0),
    (["he", "ferry"], "keystow: Invalid subcommand - ferry  (Error 2022)\n", 1),
])
def test_help_names(tree, args, stderr, status):
    r = keystow(tree, *args)
    assert (r.returncode, r.stdout, r.stderr) == (status, "", stderr)


def test_program_found_nowhere(tree):
    (tree / "bin/workspace").unlink()
    r = keystow(tree, "workspace", "list")
    assert r.returncode == 1
    assert r.stdout == ""
    assert r.stderr == (
        f'keystow: Could not find the "workspace" command.  Executable "{tree}/bin/workspace" does not exist.\n'
        f'Also, could not find the command in PATH "{extended_path("/usr/bin:/bin")}"  (Error 2025)\n')


def test_program_found_along_path_when_not_beside(tree, tmp_path):
    other = tmp_path / "other"
    other.mkdir()
    shutil.move(str(tree / "bin/resolve"), str(other / "resolve"))
    r = keystow(tree, "resolve", path=f"{other}:/usr/bin:/bin")
    assert r.returncode == 0, r.stderr
    assert stub_lines(r.stdout)["argv0"] == f"{other}/resolve"


def test_failed_exec_is_reported(tree):
    stub = tree / "bin/resolve"
    stub.write_text("#!/nonexistent/interpreter\n")
    r = keystow(tree, "res")
    assert r.returncode == 1
    assert r.stderr == (f'keystow: Execv of "{tree}/bin/resolve" failed  (Error 1028) - '
                        'No such file or directory  (System error 2)\n')


@pytest.mark.parametrize("args", [
    ["-V"], ["ferryin", "-c", "-Vx"], ["-Vfoo", "resolve"], ["bogus", "-V"], ["help", "-Vbogus"],
])
def test_version_anywhere(tree, args):
    exe = tree / "forgebay/bin/keystow"
    r = keystow(tree, *args)
    assert (r.returncode, r.stdout, r.stderr) == (0, f"{exe}: {VERSION}\n", "")


def test_run_directory_through_a_chain_of_links(tree):
    (tree / "links").mkdir()
    os.symlink("forgebay/bin/keystow", tree / "l1")               # relative
    os.symlink(str(tree / "l1"), tree / "links/l2")                # absolute
    os.symlink("../links/l2", tree / "forgebay/l3")                # relative through a directory
    for link in [tree / "links/l2", tree / "forgebay/l3"]:
        r = subprocess.run([str(link), "res"], env={"PATH": "/usr/bin:/bin"}, capture_output=True, text=True,
                           cwd="/")
        assert r.returncode == 0, r.stderr
        assert stub_lines(r.stdout)["argv0"] == f"{tree}/bin/resolve"


@pytest.mark.parametrize("argv0,cwd,path", [
    ("keystow", "forgebay/bin", ":/usr/bin"),              # empty element: the current directory
    ("keystow", "/", "/nonexistent:{tree}/forgebay/bin"),  # bare name along PATH
    ("keystow", "forgebay", "/usr/bin:bin"),               # relative element
    ("./keystow", "forgebay/bin", "/usr/bin"),             # ./prog from the directory
    ("bin/keystow", "forgebay", "/usr/bin"),
])
def test_run_directory_from_the_invocation_name(tree, argv0, cwd, path):
    cwd = cwd if cwd.startswith("/") else tree / cwd
    r = keystow(tree, "res", argv0=argv0, cwd=cwd, path=path.format(tree=tree))
    assert r.returncode == 0, r.stderr
    assert stub_lines(r.stdout)["argv0"] == f"{tree}/bin/resolve"


def test_run_directory_not_found(tree):
    r = keystow(tree, "res", argv0="keystow", path="/usr/bin:/bin")
    assert (r.returncode, r.stdout, r.stderr) == (255, "", "keystow: Could not determine current directory.\n")


@pytest.mark.parametrize("path,env,expect", [
    (None, {}, f"{SCCS_DIR}:/usr/bin:/usr/sbin"),
    (None, {"GLASSHALLHOME": "/gh"}, f"{SCCS_DIR}:/gh/bin:/usr/bin:/usr/sbin"),
    (f"/x:{SCCS_DIR}:/usr/sbin:/usr/bin", {}, f"/x:{SCCS_DIR}:/usr/sbin:/usr/bin"),
    ("/bin", {"GLASSHALLHOME": "/gh"}, f"/bin:{SCCS_DIR}:/gh/bin:/usr/bin:/usr/sbin"),
    ("/gh/bin:/usr/bin", {"GLASSHALLHOME": "/gh"}, f"/gh/bin:/usr/bin:{SCCS_DIR}:/usr/sbin"),
])
def test_path_extension(tree, path, env, expect):
    r = keystow(tree, "res", path=path, env=env)
    assert r.returncode == 0, r.stderr
    assert stub_lines(r.stdout)["PATH"] == expect


def test_nlspath_gains_the_run_directory_entries_once(tree):
    d = f"{tree}/forgebay/bin"
    expect = (f"{d}/../lib/locale/%L/LC_MESSAGES/%N.cat:{d}/../lib/locale/C/LC_MESSAGES/%N.cat:"
              f"/usr/dt/lib/nls/msg/%L/%N.cat:{d}/../../lib/locale/%L/LC_MESSAGES/%N.cat:"
              f"{d}/../../lib/locale/C/LC_MESSAGES/%N.cat")
    r = keystow(tree, "res")
    assert stub_lines(r.stdout)["NLSPATH"] == expect
    r = keystow(tree, "res", env={"NLSPATH": expect})
    assert stub_lines(r.stdout)["NLSPATH"] == expect
    r = keystow(tree, "res", env={"NLSPATH": "/mine/%N"})
    assert stub_lines(r.stdout)["NLSPATH"] == "/mine/%N:" + expect


@pytest.mark.parametrize("lang", ["C", "C.UTF-8"])
def test_catalogue_of_the_c_locale_serves_any_locale_name(tree, lang):
    catalogue(tree / "forgebay/lib/locale/C/LC_MESSAGES", {179: "[Unterbefehl ...]"}, name="libksm_1")
    r = keystow(tree, "help", "workspace", env={"LC_ALL": "", "LANG": lang})
    assert (r.returncode, r.stderr) == (0, "keystow workspace [Unterbefehl ...]\n")


def test_staged_keystow_runs_its_siblings(stage, run):
    """The staged program (through its stage/bin link) finds programs in stage/bin."""
    r = run([stage / "bin/keystow", "help", "workspace"])
    assert (r.returncode, r.stderr) == (0, "keystow workspace [ws_subcommand ...]\n")

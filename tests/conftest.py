"""Fixtures for black-box tests of the staged programs.

The build exports FORGEBAY_STAGE (the staged install tree) and FORGEBAY_SCCS_DIR (the SCCS
commands); ctest runs every test file with them set.
"""
import contextlib
import os
import pathlib
import pwd
import shutil
import stat
import subprocess
import tempfile

import pytest

STAGE = pathlib.Path(os.environ.get("FORGEBAY_STAGE", pathlib.Path(__file__).parent.parent / "build" / "stage"))
SCCS_DIR = pathlib.Path(os.environ.get("FORGEBAY_SCCS_DIR", "/usr/lib/x86_64-linux-gnu/cssc"))
BUILD = pathlib.Path(os.environ.get("FORGEBAY_BUILD", STAGE.parent))


@pytest.fixture
def stage():
    """The staged install tree: stage/bin, stage/forgebay/bin, ..."""
    return STAGE


@pytest.fixture
def sccs_dir():
    """Directory holding get, delta, admin, prs, unget and val."""
    return SCCS_DIR


@pytest.fixture
def env(tmp_path):
    """A clean environment: C locale, UTC, the staged programs and the SCCS tools on PATH (and the
    sanitizers' options of a sanitizer run)."""
    home = tmp_path / "home"
    home.mkdir()
    sanitizers = {name: os.environ[name] for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")
                  if name in os.environ}
    return {
        "PATH": f"{STAGE / 'bin'}:{SCCS_DIR}:/usr/bin:/bin",
        "HOME": str(home),
        "USER": os.environ.get("USER", "root"),
        "LOGNAME": os.environ.get("LOGNAME", os.environ.get("USER", "root")),
        "LC_ALL": "C",
        "TZ": "UTC",
        **sanitizers,
    }


@pytest.fixture
def workdir(tmp_path):
    """A fresh directory for the test to work in."""
    d = tmp_path / "work"
    d.mkdir()
    return d


@pytest.fixture
def run(env, workdir):
    """run(args, input=None, cwd=None, env_extra=None) -> CompletedProcess (text, not checked)."""

    def _run(args, input=None, cwd=None, env_extra=None, **kw):
        e = dict(env)
        if env_extra:
            e.update(env_extra)
        return subprocess.run(
            [str(a) for a in args], input=input, cwd=str(cwd or workdir), env=e,
            capture_output=True, text=kw.pop("text", True), timeout=kw.pop("timeout", 120), **kw)

    return _run


def sccs(tool, *args, cwd, env=None, check=True, input=None):
    """Run one SCCS command (admin, get, delta, ...) from the SCCS tool directory."""
    e = dict(env or os.environ)
    e.setdefault("TZ", "UTC")
    return subprocess.run([str(SCCS_DIR / tool), *map(str, args)], cwd=str(cwd), env=e, input=input,
                          capture_output=True, text=True, check=check)


class OtherUser:
    """Runs staged programs as another user: nobody when the tests run as root, from a copy of
    the staged tree that nobody can reach; otherwise the invoking user, from the staged tree."""

    def __init__(self, stage, kw):
        self.stage = stage
        self.kw = kw  # subprocess keywords: user, group, extra_groups (empty: the invoking user)

    def program(self, name):
        return self.stage / "bin" / name


def preload_shim(tmp_path_factory, source):
    """SOURCE, a C file, built as a library to preload (a shim that makes chosen calls fail)."""
    lib = tmp_path_factory.mktemp("shim") / (pathlib.Path(source).stem + ".so")
    subprocess.run(["gcc", "-shared", "-fPIC", "-o", str(lib), str(source), "-ldl"], check=True)
    return lib


def preloaded(lib, **settings):
    """The environment that preloads LIB, with its SETTINGS (a sanitized program allows it)."""
    return {"LD_PRELOAD": str(lib), **settings,
            "ASAN_OPTIONS": "verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", "")}


def _link_or_copy(src, dst):
    """A hard link when everyone may already read (and run) SRC, else a copy opened to them."""
    mode = os.stat(src).st_mode
    others = stat.S_IROTH | (stat.S_IXOTH if mode & stat.S_IXUSR else 0)
    if mode & others == others:
        try:
            os.link(src, dst)
            return
        except OSError:
            pass
    shutil.copy2(src, dst)
    os.chmod(dst, mode | others)


@contextlib.contextmanager
def reachable_stage(user="nobody"):
    """The staged tree copied (hard-linked where it can) into a new temporary directory that
    USER can reach, with its layout, so that programs find their catalogues and siblings;
    removed at the end. Gives the OtherUser that runs its programs as USER."""
    pw = pwd.getpwnam(user)
    top = pathlib.Path(tempfile.mkdtemp(prefix="forgebay-stage."))
    try:
        copy = top / "stage"
        shutil.copytree(STAGE, copy, symlinks=True, copy_function=_link_or_copy)
        for d in [top] + [pathlib.Path(r) / n for r, dirs, _ in os.walk(copy) for n in dirs] + [copy]:
            if not d.is_symlink():
                d.chmod(0o755)
        who = OtherUser(copy, {"user": pw.pw_uid, "group": pw.pw_gid, "extra_groups": []})
        probe = subprocess.run(["test", "-x", str(who.program("workspace"))], **who.kw)
        if probe.returncode != 0:
            pytest.skip(f"{user} cannot reach {top}, the temporary directory of the staged tree's copy")
        yield who
    finally:
        shutil.rmtree(top, ignore_errors=True)


@pytest.fixture(scope="session")
def other_user():
    """An OtherUser: nobody from a reachable copy of the staged tree (made once per session)
    when the tests run as root; else the invoking user and the staged tree."""
    if os.geteuid() != 0:
        yield OtherUser(STAGE, {})
        return
    with reachable_stage() as who:
        yield who


# The GUI harness's fixtures (xserver, xenv, gui); see xharness.py.
from xharness import gui, xenv, xserver  # noqa: E402,F401

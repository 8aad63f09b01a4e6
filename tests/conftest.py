"""Fixtures for black-box tests of the staged programs.

The build exports FORGEBAY_STAGE (the staged install tree) and FORGEBAY_SCCS_DIR (the SCCS
commands); ctest runs every test file with them set.
"""
import os
import pathlib
import subprocess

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
    """A clean environment: C locale, UTC, the staged programs and the SCCS tools on PATH."""
    home = tmp_path / "home"
    home.mkdir()
    return {
        "PATH": f"{STAGE / 'bin'}:{SCCS_DIR}:/usr/bin:/bin",
        "HOME": str(home),
        "USER": os.environ.get("USER", "root"),
        "LOGNAME": os.environ.get("LOGNAME", os.environ.get("USER", "root")),
        "LC_ALL": "C",
        "TZ": "UTC",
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


# The GUI harness's fixtures (xserver, xenv, gui); see xharness.py.
from xharness import gui, xenv, xserver  # noqa: E402,F401

"""Where the browser writer puts each .bd: the xr_init file of the current directory, the cache
directories and their markers, and the cleanup program started at exit."""
import os
import pathlib
import subprocess
import time

import pytest

import bdread
from conftest import BUILD
from cpass_util import CPASS

DRIVER = BUILD / "cc" / "browser" / "cb_driver"
WARNING = "Warning: this is a system generated directory; do not edit any files in this directory.\n"
MAIN = "push /p/m.c 0\npop\n"


def run(args, cwd, env_extra=None, script=None):
    env = dict(os.environ, **(env_extra or {}))
    return subprocess.run(args, input=script, cwd=str(cwd), env=env, capture_output=True, text=True, timeout=60)


def drive(cwd, script=MAIN, env_extra=None):
    return run([str(DRIVER)], cwd, env_extra, script)


def init_file(work, text, config="Kelvo_config"):
    (work / config).mkdir(parents=True, exist_ok=True)
    (work / config / "xr_init").write_text(text)


def tree(root):
    return sorted(str(p.relative_to(root)) for p in root.rglob("*") if "Kelvo_config" not in str(p))


@pytest.fixture
def work(tmp_path):
    w = tmp_path / "w"
    w.mkdir()
    return w


def test_exported_header_goes_to_the_project_cache_with_markers(tmp_path, work):
    inc, proj = tmp_path / "inc", tmp_path / "proj"
    inc.mkdir()
    proj.mkdir()
    (inc / "h.h").write_text("int f(void);\n")
    (work / "m.c").write_text(f'#include "{inc}/h.h"\nint g(void) {{ return f(); }}\n')
    init_file(work, f"export {inc} into {proj}\n")
    r = run([str(CPASS), "-Xa", "-sb", "m.c"], work, {"KELVO_DEBUG": "1"})
    assert r.returncode == 0, r.stderr
    assert f"Created: {proj}/Kelvo_cache/\n" in r.stderr
    cache = proj / "Kelvo_cache"
    assert (cache / "@_WARNING").read_text() == WARNING
    names = tree(cache)
    refd = [n for n in names if n.startswith("xr_Refd/h.h.")]
    assert len(refd) == 1 and bdread.read(cache / refd[0]).source_type == 3
    assert "xr_NewRoot" in names and "xr_Refd/.No.GC.Refd" in names
    assert not (cache / "xr_OldRoot").exists()
    assert [n for n in tree(work) if n.endswith(".bd")] == [n for n in tree(work) if n.startswith("Kelvo_cache/xr_NewRoot/m.c.")]
    assert not list(work.rglob(".No.GC.*"))


def test_main_file_in_an_export_directory_gets_the_root_marker(tmp_path, work):
    proj = tmp_path / "proj"
    init_file(work, f"# comment\n\nexport /p {proj}\n")
    r = drive(work)
    assert r.returncode == 0 and r.stderr == ""
    names = tree(proj / "Kelvo_cache")
    assert "xr_OldRoot/.No.GC.Root" in names
    assert len([n for n in names if n.startswith("xr_NewRoot/m.c.")]) == 1
    assert not (work / "Kelvo_cache").exists()


@pytest.mark.parametrize("line, message", [
    ("frob x", "Bad command `frob'."),
    ("export", "Missing argument."),
    ("export p", "Missing path."),
    ("export p into", "Missing path."),
    ("replacepath a", "Missing second prefix."),
    ("automount-prefix a", "Missing second prefix."),
    ("x" * 3072, "Line too long."),
])
def test_bad_init_lines_are_reported_and_skipped(work, line, message):
    init_file(work, f"# one\n\n  \n{line}\n")
    r = drive(work)
    assert r.returncode == 0
    assert r.stderr == f'"./Kelvo_config/xr_init", line 4: {message}\n'
    assert len(list((work / "Kelvo_cache" / "xr_NewRoot").glob("m.c.*.bd"))) == 1


def test_names_come_from_the_environment(tmp_path, work):
    other = tmp_path / "init"
    other.write_text("frob\n")
    init_file(work, "frob x\n", config="conf")
    r = drive(work, env_extra={"KELVO_CACHE_NAME": "cachex", "KELVO_CONFIG_NAME": "conf"})
    assert r.stderr == "\"./conf/xr_init\", line 1: Bad command `frob'.\n"
    assert len(list((work / "cachex" / "xr_NewRoot").glob("m.c.*.bd"))) == 1
    r = drive(work, env_extra={"MORVANE_XR_INIT_FILE_NAME": str(other)})
    assert r.stderr == f'"{other}", line 1: Missing argument.\n'


def test_unwritable_export_directory_falls_back_to_the_current_directory(tmp_path, work):
    proj = tmp_path / "proj"
    proj.mkdir()
    (proj / "Kelvo_cache").write_text("in the way")
    init_file(work, f"export /p into {proj}\n")
    r = drive(work, "push /p/m.c 0\npop\npush /p/n.c 0\npop\n")
    assert r.returncode == 0
    assert r.stderr == f"cpass: Warning: Could not write to directory {proj}.\n"
    assert sorted(p.name.split(".")[0] for p in (work / "Kelvo_cache" / "xr_NewRoot").glob("*.bd")) == ["m", "n"]


def test_a_path_no_export_entry_takes_is_a_fatal_error(work):
    # A relative alias of the current directory leaves the source path without the leading "/"
    # of the default entry.
    init_file(work, f"automount-prefix {work} walias\n")
    r = drive(work, "push m.c 0\npop\n")
    name = r.stdout.removeprefix("stab ").strip()
    assert (r.returncode, r.stderr) == (1, f"cpass: Fatal error: No place to write {name} found.\n")
    assert name.startswith("m.c.") and not (work / "Kelvo_cache").exists()


def cleanup_stub(tmp_path):
    marker = tmp_path / "cleaned"
    stub = tmp_path / "xrcleanup"
    stub.write_text(f"#!/bin/sh\ntouch {marker}\n")
    stub.chmod(0o755)
    return stub, marker


def wait_for(path, seconds=5.0):
    end = time.time() + seconds
    while time.time() < end and not path.exists():
        time.sleep(0.05)
    return path.exists()


@pytest.mark.parametrize("init_text, age, starts", [
    ("cleanup-delay 0\n", 5, True),
    ("", 2 * 24 * 3600, True),
    ("", 3600, False),
])
def test_stale_cache_starts_the_cleanup_program(tmp_path, work, init_text, age, starts):
    stub, marker = cleanup_stub(tmp_path)
    init_file(work, init_text)
    cache = work / "Kelvo_cache"
    (cache / "xr_NewRoot").mkdir(parents=True)
    old = time.time() - age
    os.utime(cache, (old, old))
    r = drive(work, env_extra={"MORVANE_XR_CLEANUP_PATH": str(stub)})
    assert r.returncode == 0, r.stderr
    assert wait_for(marker, 5.0 if starts else 0.5) == starts
    assert (cache.stat().st_mtime > old + 1) == starts


def test_a_cleanup_program_that_cannot_start_is_not_reported(tmp_path, work):
    init_file(work, "cleanup-delay 0\n")
    cache = work / "Kelvo_cache"
    (cache / "xr_NewRoot").mkdir(parents=True)
    os.utime(cache, (time.time() - 5, time.time() - 5))
    r = drive(work, env_extra={"MORVANE_XR_CLEANUP_PATH": str(tmp_path / "missing")})
    assert (r.returncode, r.stderr) == (0, "")
    assert cache.stat().st_mtime > time.time() - 3


def test_automount_prefix_translates_the_current_directory(tmp_path, work):
    init_file(work, f"automount-prefix {work} /alias/w\nreplacepath {work} /other\n")
    r = drive(work, "push m.c 0\npop\n")
    assert r.returncode == 0, r.stderr
    [path] = (work / "Kelvo_cache" / "xr_NewRoot").glob("m.c.*.bd")
    assert bdread.read(path).path == "/alias/w/m.c"

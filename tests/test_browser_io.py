"""The browser writer's file system side: cache subdirectories reached through symbolic links,
the shadow comparison of each .bd written, the endings of failed writes and of memory the
writer cannot have, and the file table's size from the environment."""
import os
import re
import resource
import shutil
import subprocess

import pytest

from conftest import BUILD
from cpass_util import CPASS

DRIVER = BUILD / "cc" / "browser" / "cb_driver"


def run(args, cwd, script="", env_extra=None, preexec=None):
    env = dict(os.environ, **(env_extra or {}))
    return subprocess.run(args, input=script, cwd=str(cwd), env=env, capture_output=True, text=True,
                          timeout=60, preexec_fn=preexec)


def symbols(n):
    """A main file with N symbols: a .bd of several output buffers for large N."""
    return "push /p/m.c 0\n" + "".join(f"sym name_{i:05d} {i + 1} 158\n" for i in range(n)) + "pop\n"


def bd_files(root):
    return sorted(p for p in root.rglob("*.bd"))


@pytest.fixture
def work(tmp_path):
    w = tmp_path / "w"
    w.mkdir()
    return w


def test_subdirectory_behind_a_dangling_link_is_made_where_it_leads(tmp_path, work):
    cache = work / "Kelvo_cache"
    cache.mkdir()
    (cache / "xr_NewRoot").symlink_to("../../store")
    r = run([str(DRIVER)], work, "push /p/m.c 0\npop\n")
    assert (r.returncode, r.stderr) == (0, "")
    assert (tmp_path / "store").is_dir() and (cache / "xr_NewRoot").is_symlink()
    assert [p.name.split(".")[0] for p in (tmp_path / "store").glob("*.bd")] == ["m"]


def test_cpass_writes_into_a_database_directory_reached_through_a_link(tmp_path, work):
    (tmp_path / "real").mkdir()
    (work / "Kelvo_cache").symlink_to(tmp_path / "real")
    (work / "m.c").write_text("int f(void) { return 1; }\n")
    r = run([str(CPASS), "-Xa", "-sb", "m.c"], work)
    assert r.returncode == 0, r.stderr
    assert [p.parent.name for p in bd_files(tmp_path / "real")] == ["xr_NewRoot"]


def written_once(work, script):
    """The .bd SCRIPT writes, moved out of the cache so that the next run writes it again."""
    r = run([str(DRIVER)], work, script)
    assert r.returncode == 0, r.stderr
    [bd] = bd_files(work / "Kelvo_cache")
    data = bd.read_bytes()
    bd.unlink()
    return bd, data


@pytest.mark.parametrize("script_head, change, expected", [
    ("xrdump\n", None, ""),
    ("xrdump\n", 9000, "bd diff: 9000=file_position, 808=buff_position \n"),
    ("xrdump\n", 100, "bd diff: 100=file_position, 100=buff_position \n"),
    ("xrdump\n", "short", "bd diff: 8200=file_position, 8=buff_position until end of file\n"),
    ("", 9000, ""),
    ("xrdump\nendxrdump\n", 9000, ""),
], ids=["same bytes", "second buffer", "first buffer", "shadow ends early", "not tracking",
        "tracking ended"])
def test_shadow_comparison(work, script_head, change, expected):
    script = symbols(400)
    bd, data = written_once(work, script)
    assert len(data) > 9000
    shadow = bytearray(data)
    if change == "short":
        shadow = shadow[:8200]
    elif change is not None:
        shadow[change] ^= 0x40
    bd.with_name(bd.name + ".dm").write_bytes(bytes(shadow))
    r = run([str(DRIVER)], work, script_head + script)
    assert (r.returncode, r.stderr) == (0, expected)
    assert bd.read_bytes() == data


def namespace_available():
    return shutil.which("unshare") and subprocess.run(
        ["unshare", "-rm", "true"], capture_output=True).returncode == 0


def no_core():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


# Each case: how the export directory is made unusable, the status and the messages (a file
# size limit: test_browser_bd.py).
IO_CASES = {
    "full disk": ("fill", 1, "cpass: Fatal error: fwrite failed.\n"),
    "read-only directory": ("readonly", 0, "cpass: Warning: Could not write to directory {proj}.\n"),
}


@pytest.mark.parametrize("how, status, message", IO_CASES.values(), ids=IO_CASES.keys())
def test_failed_writes(tmp_path, work, how, status, message):
    proj = tmp_path / "proj"
    proj.mkdir()
    (work / "Kelvo_config").mkdir()
    (work / "Kelvo_config" / "xr_init").write_text(f"export /p into {proj}\n")
    script = symbols(300)
    if not namespace_available():
        pytest.skip("no mount namespace for a file system of the test's own")
    prepare = (f"mount -t tmpfs -o size=64k tmpfs {proj} && mkdir -p {proj}/Kelvo_cache/xr_NewRoot && "
               f"mkdir {proj}/Kelvo_cache/xr_Refd && ")
    prepare += (f"(cat /dev/zero > {proj}/fill 2>/dev/null; true) && " if how == "fill" else
                f"mount -o remount,ro {proj} && ")
    # The mount goes with the namespace: temporaries left there are listed before it ends.
    driver = ["unshare", "-rm", "sh", "-c", prepare + f"{DRIVER}; s=$?; find {proj} -name '*.IP'; exit $s"]
    r = run(driver, work, script, preexec=no_core)
    assert r.returncode == status
    assert r.stderr.startswith(message.format(proj=proj)), r.stderr
    if how == "readonly":
        assert [p.name.split(".")[0] for p in bd_files(work / "Kelvo_cache")] == ["m"]
    else:
        assert not (work / "Kelvo_cache").exists()
    assert ".IP" not in r.stdout and not any(p.name.endswith(".IP") for p in proj.rglob("*"))


def test_memory_the_writer_cannot_have_ends_fatally(work):
    def small_address_space():
        no_core()
        resource.setrlimit(resource.RLIMIT_AS, (256 << 20, 256 << 20))

    # Occurrences until the address space is used up: every request the driver makes then is the writer's.
    r = run([str(DRIVER)], work, "push /p/m.c 0\noccurrences x 2000000000\npop\n", preexec=small_address_space)
    assert r.returncode == 1, r.stderr
    assert re.fullmatch(r"cpass: Fatal error: Request for \d+ bytes of memory failed\. Check your swap space "
                        r"allocation\.\n", r.stderr), r.stderr
    assert not (work / "Kelvo_cache").exists()


@pytest.mark.parametrize("value, warning", [
    ("5", ""),
    ("65536", ""),
    ("99999999", "cpass: Warning: MORVANE_XR_FILE_TABLE_SIZE=99999999 is not a number from 1 to 65536; 1000 taken.\n"),
    ("9999999999", "cpass: Warning: MORVANE_XR_FILE_TABLE_SIZE=9999999999 is not a number from 1 to 65536; "
                   "1000 taken.\n"),
    ("0", "cpass: Warning: MORVANE_XR_FILE_TABLE_SIZE=0 is not a number from 1 to 65536; 1000 taken.\n"),
    ("12x", "cpass: Warning: MORVANE_XR_FILE_TABLE_SIZE=12x is not a number from 1 to 65536; 1000 taken.\n"),
])
def test_file_table_size(work, value, warning):
    (work / "m.c").write_text("int i;\n")
    r = run([str(CPASS), "-Xa", "-sb", "m.c"], work, env_extra={"MORVANE_XR_FILE_TABLE_SIZE": value})
    assert (r.returncode, r.stderr) == (0, warning)
    assert len(bd_files(work / "Kelvo_cache")) == 1


@pytest.mark.parametrize("write_now", [True, False])
def test_queued_files_are_written_on_request(work, write_now):
    # The #line message marks the moment of the request in the writer's debugging output.
    script = "push /p/m.c 0\npush /p/a.h 3\nclosetop\n" + ("writequeued\n" if write_now else "")
    r = run([str(DRIVER)], work, script + "poundline\npop\n", env_extra={"MORVANE_XR_HASH_VALUE_DEBUG": "1"})
    assert r.returncode == 0
    at = {what: r.stderr.index(what) for what in ("file: `/p/a.h'", "#line seen", "file: `/p/m.c'")}
    assert (at["file: `/p/a.h'"] < at["#line seen"]) == write_now
    assert at["#line seen"] < at["file: `/p/m.c'"]
    assert sorted(p.name.split(".")[0] for p in bd_files(work / "Kelvo_cache")) == ["a", "m"]

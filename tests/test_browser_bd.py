"""The browser writer's .bd files, written through the entry interface as the preprocessor calls
it (build-tree driver cb_driver) and by cpass -sb, checked by the independent reader bdread."""
import os
import pathlib
import struct
import subprocess

import pytest

import bdread
from conftest import BUILD
from cpass_util import CPASS

DRIVER = BUILD / "cc" / "browser" / "cb_driver"
C_TYPES_PUSH = "push {} {}"


@pytest.fixture
def drive(tmp_path):
    def _drive(script, cwd=None, env_extra=None):
        cwd = pathlib.Path(cwd or tmp_path)
        cwd.mkdir(parents=True, exist_ok=True)
        env = dict(os.environ, **(env_extra or {}))
        r = subprocess.run([str(DRIVER)], input=script, cwd=str(cwd), env=env, capture_output=True,
                           text=True, timeout=30)
        return r
    return _drive


def bds(directory, sub):
    d = pathlib.Path(directory) / "Kelvo_cache" / sub
    return sorted(p.name for p in d.glob("*.bd")) if d.is_dir() else []


def only_bd(directory, sub="xr_NewRoot"):
    names = bds(directory, sub)
    assert len(names) == 1, names
    return pathlib.Path(directory) / "Kelvo_cache" / sub / names[0]


def golden_minimal(release):
    """/p/m.c pushed and popped, laid out by hand."""
    src = struct.pack(">H", 0) + b"/p/m.c\0" + b"\0" * 3           # 12 bytes
    names = b"/p\0ansi_c\0/p/m.c\0" + b"\0" * 3                    # 20 bytes
    at = 464
    src_at, names_at = at, at + len(src)
    units = b""
    dirs = [(2, src_at, len(src)), (8, names_at, len(names))]
    at = names_at + len(names)
    for type_name, tag, name_at in (("Directory", 48, names_at), ("Language", 56, names_at + 3),
                                    ("Source_File", 49, names_at + 10)):
        sec = type_name.encode() + b"\0"
        sec += b"\0" * (-len(sec) % 4)
        sec += struct.pack(">III", 0, (0x3FFFF << 14) | (tag << 2), name_at) + struct.pack(">I", 1)
        dirs.append((10, at, len(sec)))
        at += len(sec)
        units += sec
    dirs.append((7, at, len(release)))
    header = struct.pack(">IHHHH", 0x3C63623E, 5, 0, 1, 1) + b"ansi_c".ljust(32, b"\0")
    header += struct.pack(">IHHHH", 2, 0, 0, len(dirs) + 1, 1) + b"\x32\x00" + bytes(10)
    header += struct.pack(">III", 1, 0, 464) + b"".join(struct.pack(">III", *d) for d in dirs)
    header = header.ljust(464, b"\0")
    return header + src + names + units + release


def test_minimal_c_file_matches_the_hand_made_layout(drive, tmp_path):
    r = drive("push /p/m.c 0\npop\n")
    assert r.returncode == 0, r.stderr
    path = only_bd(tmp_path)
    bd = bdread.read(path)
    assert bd.section_ids() == [1, 2, 8, 10, 10, 10, 7]
    assert [u.type for u in bd.units] == ["Directory", "Language", "Source_File"]
    u = os.uname()
    text = f"@(#)RELEASE VERSION Forgebay 5.0 Dev [5.0] {u.machine} {u.release} {u.version}".encode() + b"\0"
    text += b"\0" * (-len(text) % 4)
    assert path.read_bytes() == golden_minimal(text)
    assert r.stdout == f"stab {path.name}\n"
    assert bds(tmp_path, "xr_Refd") == []
    assert not list(tmp_path.rglob(".No.GC.*"))


def test_cpass_browsing_writes_main_and_include_databases(tmp_path):
    (tmp_path / "a.h").write_text("int x;\n#if 0\nint y;\n#endif\n")
    (tmp_path / "t.c").write_text('#include "a.h"\nint main(void) { return x + 0x10; }\n')
    r = subprocess.run([str(CPASS), "-Xa", "-sb", "t.c"], cwd=str(tmp_path), capture_output=True, text=True,
                       timeout=60)
    assert r.returncode == 0, r.stderr
    main = bdread.read(only_bd(tmp_path))
    header = bdread.read(only_bd(tmp_path, "xr_Refd"))
    stabs = [l for l in r.stdout.splitlines() if ".stab.xrfocus" in l]
    assert stabs == [f'\t.xstabs\t".stab.xrfocus","{only_bd(tmp_path).name}",72,0,0,0']
    assert main.source_type == 2 and header.source_type == 3
    assert [(b, h, l) for b, h, l in main.includes] == [("a.h", header.hash, 1)]
    assert [(l, t) for l, t in header.symbols["#if"]] == [(2, 33)]
    assert [w >> 19 & 1 for w in header.line_ids] == [0, 0, 1, 1]
    assert not list(tmp_path.rglob(".No.GC.*"))


NESTED = """push /p/m.c 0
push /p/a.h 3
push /p/b.h 7
pop
pop
pop
"""


def test_include_references_carry_the_hashes_of_the_written_files(drive, tmp_path):
    drive(NESTED)
    refd = {n.split(".")[0]: bdread.read(tmp_path / "Kelvo_cache" / "xr_Refd" / n) for n in bds(tmp_path, "xr_Refd")}
    main = bdread.read(only_bd(tmp_path))
    assert sorted(main.includes) == sorted([("a.h", refd["a"].hash, 3), ("b.h", refd["b"].hash, 0)])
    assert refd["a"].includes == [("b.h", refd["b"].hash, 7)]
    assert refd["b"].includes == []


def test_cancelled_include_is_not_written_and_keeps_hash_zero(drive, tmp_path):
    drive("push /p/m.c 0\npush /p/a.h 3\ncancel\npop\npop\n")
    assert bds(tmp_path, "xr_Refd") == []
    assert bdread.read(only_bd(tmp_path)).includes == [("a.h", 0, 3)]


def test_same_content_is_not_written_again_but_still_named(drive, tmp_path):
    r1 = drive(NESTED)
    files = sorted(tmp_path.rglob("*.bd"))
    before = [(p.stat().st_ino, p.stat().st_mtime_ns) for p in files]
    r2 = drive(NESTED)
    assert [(p.stat().st_ino, p.stat().st_mtime_ns) for p in sorted(tmp_path.rglob("*.bd"))] == before
    assert r1.stdout == r2.stdout == f"stab {only_bd(tmp_path).name}\n"
    assert not list(tmp_path.rglob("*.IP"))


def test_fresh_directories_get_identical_bytes(drive, tmp_path):
    script = NESTED.replace("push /p/b.h 7\n", "push /p/b.h 7\nsym x 2 158\nsym y 3 163\nlineids 5 6 7\n")
    for d in ("one", "two"):
        drive(script, cwd=tmp_path / d)
    for sub in ("xr_NewRoot", "xr_Refd"):
        names = bds(tmp_path / "one", sub)
        assert names and names == bds(tmp_path / "two", sub)
        for n in names:
            one, two = (tmp_path / d / "Kelvo_cache" / sub / n for d in ("one", "two"))
            assert one.read_bytes() == two.read_bytes()


@pytest.mark.parametrize("calls, check", [
    ("sym x 5 158\nsym x 6 159\nsym x 70000 160\n",
     lambda bd: bd.symbols["x"] == [(5, 158), (6, 159), (70000, 160)] and section_lengths(bd, 5) == [16]),
    ("xref f 4 163 _f 164\n", lambda bd: bd.related == {"f": ["_f"], "_f": ["f"]}
     and bd.symbols["_f"] == [(4, 164)] and bd.symbols["f"] == [(4, 163)]),
    ("xref f 4 163 f 164\n", lambda bd: bd.related == {"f": []} and bd.symbols["f"] == [(4, 163)]),
    ("sym t 9 5\nadjust 12\n", lambda bd: bd.symbols["t"] == [(9, 12)]),
    ("lineids 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\ninactive 10 14\ninactive 10 14\n",
     lambda bd: [i + 1 for i, w in enumerate(bd.line_ids) if w >> 19 & 1] == [11, 12, 13]),
    ("focus main 10 20 Function 163\nfocus main 30 40 Function 51\n",
     lambda bd: bd.unit("Function", "main").tag == 163
     and sorted(bd.unit("Function", "main").ranges) == [(10, 20), (30, 40)]),
    ("fstart g 5 Function\nfend 9 Function\n", lambda bd: bd.unit("Function", "g").ranges == [(5, 9)]),
    ("edge main g 12\n", lambda bd: bd.edges == [("Call", "main", "g", 12, 1)]
     and bd.unit("Function", "main").ranges == [(0, 0)] and bd.unit("Function", "g").ranges == [(0, 0)]),
    ("lineids 1 2 3 4 5 6\nfocus h 3 -1 Function 51\n",
     lambda bd: bd.unit("Function", "h").intervals == [1] and bd.line_range_map == [0, 0, 1, 1, 1, 1]),
    ("proto 7 i()\n", lambda bd: bd.prototypes == [(7, "i()")]),
])
def test_facts_of_a_file_are_written_and_hash_into_its_name(drive, tmp_path, calls, check):
    r = drive("push /p/m.c 0\n" + calls + "pop\n")
    assert r.returncode == 0, r.stderr
    assert check(bdread.read(only_bd(tmp_path)))


def section_lengths(bd, sid):
    return [length for i, _, length in bd.sections if i == sid]


@pytest.mark.parametrize("path, calls, sid, lengths", [
    ("/p/mc", "", 2, [12]),
    ("/p/m.c", "push /p/abc 4\npop\n", 3, [16]),
    ("/p/m.c", "sym x 1 158\n", 4, [12]),
    ("/p/m.c", "xref x 1 158 y 159\n", 4, [16, 16]),
    ("/p/m.c", "proto 2 f()\n", 12, [16]),
    ("/p/m.c", "proto 2 f(int,int)\n", 12, [24]),
])
def test_record_sizes(drive, tmp_path, path, calls, sid, lengths):
    drive(f"push {path} 0\n{calls}pop\n")
    bd = bdread.read(only_bd(tmp_path))
    if sid == 4:
        assert section_lengths(bd, 4) == [sum(lengths)]
    else:
        assert section_lengths(bd, sid) == lengths


def test_unit_to_end_of_file_sets_every_interval_from_its_start(drive, tmp_path):
    drive("push /p/m.c 0\nlineids 1 2 3 4 5 6 7 8 9\nfocus f 2 3 Function 163\nfocus g 5 -1 Function 163\n"
          "focus h 7 7 Macro 52\npop\n")
    bd = bdread.read(only_bd(tmp_path))
    assert bd.intervals == 6  # [1,2) [2,4) [4,5) [5,7) [7,8) [8,...)
    assert bd.unit("Function", "g").intervals == [3, 4, 5]


def test_failed_write_removes_the_temporary_and_ends_fatally(drive, tmp_path):
    import resource
    import signal

    def small_files():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (200, 200))

    (tmp_path / "Kelvo_cache" / "xr_NewRoot").mkdir(parents=True)
    r = subprocess.run([str(DRIVER)], input="push /p/m.c 0\npop\n", cwd=str(tmp_path), capture_output=True,
                       text=True, timeout=30, preexec_fn=small_files)
    assert (r.returncode, r.stderr) == (1, "cpass: Fatal error: fwrite failed.\n")
    assert list((tmp_path / "Kelvo_cache" / "xr_NewRoot").iterdir()) == []


def test_quoted_relative_name_is_made_absolute(drive, tmp_path):
    drive('push "d/a.c" 0\npop\n')
    bd = bdread.read(only_bd(tmp_path))
    assert (bd.path, bd.relative) == (str(tmp_path / "d" / "a.c"), 1)


def test_symbols_without_a_current_file_are_ignored(drive, tmp_path):
    r = drive("sym x 1 158\nadjust 3\nfocus f 1 2 Function 51\nedge a b 1\npop\n")
    assert r.returncode == 0 and r.stdout == "" and not (tmp_path / "Kelvo_cache").exists()


def test_pound_line_message_once_per_file(drive, tmp_path):
    r = drive("push /p/m.c 0\npoundline\npoundline\npush /p/a.h 1\npoundline\npop\npop\n")
    text = "cpass: message: cpass: #line seen in source file. XrefBrowser data is likely to be incorrect.\n"
    assert r.stderr == text * 2
    assert bdread.read(only_bd(tmp_path)).line_seen == 1


def test_adjusting_a_written_file_warns_once(drive, tmp_path):
    r = drive("push /p/m.c 0\nsym x 1 5\npop\npush /p/n.c 0\nadjust_in 0 7\nadjust_in 0 8\npop\n")
    assert r.stderr == "#include file structure is too complicated; data from -sb may be slightly wrong.\n"


def test_hash_debug_lists_the_accumulators(drive, tmp_path):
    r = drive("push /p/m.c 0\npop\n", env_extra={"MORVANE_XR_HASH_VALUE_DEBUG": "1"})
    lines = r.stderr.splitlines()
    assert lines[0] == "file: `/p/m.c'."
    assert len(lines) == 11 and all(l.startswith("\t") and ":0x" in l for l in lines[1:])


def test_saved_messages_are_appended_and_framed(drive, tmp_path):
    save = tmp_path / "saved"
    (tmp_path / "Kelvo_cache").write_text("not a directory")
    r = drive("push /p/m.c 0\npop\n", env_extra={"MORVANE_XR_SAVE_ERROR_MESSAGES": "1",
                                                 "SAVE_ERROR_MESSAGES": str(save)})
    text = "cpass: Warning: Could not write to directory .."
    assert save.read_text() == text
    assert f"***\n*\n* {text}.\n*\n**\n\n" in r.stderr

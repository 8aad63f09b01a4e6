"""The browser writer's .bd files, written through the entry interface as the preprocessor calls
it (build-tree driver cb_driver) and by cpass -sb, checked by the independent reader bdread."""
import os
import pathlib
import re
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


# ---- staged C programs through cpass -sb, every .bd read by bdread and checked against the source

def forty_functions():
    text = "int f0(int v)\n{\n    return v + 1;\n}\n"
    for i in range(1, 40):
        text += f"\nint f{i}(int v)\n{{\n    return f{i - 1}(v) + 1;\n}}\n"
    return text + "\nint main(void)\n{\n    return f39(0) != 40;\n}\n"


PROGRAMS = {
    "a guarded header twice": {
        "main.c": '#include "util.h"\n#include "util.h"\n\n#define TWICE(x) ((x) * 2)\n\nstatic int counter;\n\n'
                  "static int bump(int by)\n{\n    counter = counter + by;\n    return counter;\n}\n\n"
                  "int main(void)\n{\n    point_t p;\n    int total = 0;\n    p.x = 1;\n"
                  "    total = bump(TWICE(3));\n    total = total + square(total) + p.x;\n"
                  "#if 0\n    total = never();\n#endif\n    return total > 100;\n}\n",
        "util.h": "#ifndef UTIL_H\n#define UTIL_H\nstruct point { int x, y; };\ntypedef struct point point_t;\n"
                  "int square(int v);\n#endif\n",
    },
    "nested includes": {
        "m.c": '#include "a.h"\n\nint helper(int n)\n{\n    return n + LIMIT;\n}\n\n'
               "int main(void)\n{\n    int r = helper(1);\n    r = r + twice(r);\n    return r == 0;\n}\n",
        "a.h": '#include "b.h"\nint twice(int v);\n',
        "b.h": "#define LIMIT 10\nenum colour { RED, GREEN };\n",
    },
    "globals only": {"g.c": 'int answer = 42;\nconst char *name = "forty-two";\n'},
    "forty functions": {"f.c": forty_functions()},
}
KEYWORDS = {"if", "while", "for", "switch", "return", "sizeof"}


def source_facts(text):
    """Functions defined (name -> (first, last line)), calls ((caller, callee, line)) outside
    "#if 0" and includes ((name, line)) of a source written one declarator line, "{" ... "}" a
    function."""
    lines = text.splitlines()
    macros = set(re.findall(r"^#define (\w+)\(", text, re.M))
    skipped = set()
    for i, line in enumerate(lines):
        if line == "#if 0":
            skipped |= set(range(i, lines.index("#endif", i)))
    functions, calls, includes = {}, set(), []
    for i, line in enumerate(lines):
        m = re.match(r'#include "([^"]+)"', line)
        if m:
            includes.append((m.group(1), i + 1))
        m = re.match(r"[A-Za-z_][\w \*]*?\b(\w+)\([^;]*\)$", line)
        if m and i + 1 < len(lines) and lines[i + 1] == "{":
            last = lines.index("}", i) + 1
            functions[m.group(1)] = (i + 1, last)
            for k in set(range(i + 2, last)) - skipped:
                for callee in re.findall(r"\b([A-Za-z_]\w*)\s*\(", lines[k]):
                    if callee not in KEYWORDS | macros:
                        calls.add((m.group(1), callee, k + 1))
    return functions, calls, includes


def included(files, name):
    """NAME's includes, direct and nested, as the main file's Refd_files lists them."""
    direct = source_facts(files[name])[2]
    out = list(direct)
    for inc, _ in direct:
        out += [(n, 0) for n, _ in included(files, inc)]
    return out


@pytest.mark.parametrize("files", PROGRAMS.values(), ids=PROGRAMS.keys())
def test_staged_programs_write_databases_true_to_their_source(tmp_path, files):
    for name, text in files.items():
        (tmp_path / name).write_text(text)
    main = next(n for n in files if n.endswith(".c"))
    r = subprocess.run([str(CPASS), "-Xa", "-sb", main], cwd=str(tmp_path), capture_output=True, text=True,
                       timeout=60)
    assert r.returncode == 0, r.stderr
    cache = tmp_path / "Kelvo_cache"
    found = {(p.parent.name, p.name): bdread.read(p) for p in cache.rglob("*.bd")}
    assert {(sub, bd.source_type) for (sub, _), bd in found.items()} <= {("xr_NewRoot", 2), ("xr_Refd", 3)}
    assert [os.path.basename(bd.path) for (sub, _), bd in found.items() if sub == "xr_NewRoot"] == [main]
    assert {os.path.basename(bd.path) for bd in found.values()} == {main} | {n for n, _ in included(files, main)}
    system = os.uname()
    hashes = {(os.path.basename(bd.path), bd.hash) for bd in found.values()}
    for bd in found.values():
        base = os.path.basename(bd.path)
        text = files[base]
        lines = text.splitlines()
        assert (bd.path, bd.relative) == (str(tmp_path / base), 1)
        assert bd.release == f"@(#)RELEASE VERSION Forgebay 5.0 Dev [5.0] {system.machine} {system.release} {system.version}"
        assert len(bd.line_ids) == len(lines)
        for name, occurrences in bd.symbols.items():
            pattern = re.escape(name) if not name[0].isalpha() else rf"\b{name}\b"
            assert all(re.search(pattern, lines[line - 1]) for line, _ in occurrences), (name, occurrences)
        functions, calls, _ = source_facts(text)
        units = {u.name: u.ranges for u in bd.units if u.type == "Function"}
        assert {n: r for n, r in units.items() if n in functions} == {n: [span] for n, span in functions.items()}
        assert all(r == [(0, 0)] for n, r in units.items() if n not in functions)
        assert {(f, t, line) for _, f, t, line, _ in bd.edges} == calls
        assert [line for line, _ in bd.prototypes] == sorted(first for first, _ in functions.values())
        expected = included(files, base) if bd.source_type == 2 else source_facts(text)[2]
        assert sorted((n, line) for n, _, line in bd.includes) == sorted(expected)
        assert all((n, h) in hashes for n, h, _ in bd.includes)
    if "f.c" in files:
        assert found_main(found).intervals > 64  # bit vectors of three words
    if "g.c" in files:
        assert 9 not in found_main(found).section_ids() and 11 not in found_main(found).section_ids()


def found_main(found):
    return next(bd for (sub, _), bd in found.items() if sub == "xr_NewRoot")

"""asmx -b and -B: the .bd of each source with the assembler's tags and line identifiers, the
cache chosen by xr_init, and the preprocessor's browser protocol."""
import os
import pathlib
import shutil
import subprocess
import time
import struct

import pytest

import bdread
from asmx_util import ASMX, script, tmpdir_env

SOURCE = """x:
\tnop
a = 1
1:
\tjmp 1b
\t.long y
\t.string "s"
\tmovl %eax, %ebx
\t.type x,@object
\t.value <h>1.5
"""
TAGS = {
    "x": [(1, 71), (9, 72)], "nop": [(2, 76)], "a": [(3, 71)], "1": [(4, 71)], "jmp": [(5, 76)],
    "1b": [(5, 72)], ".long": [(6, 73)], "y": [(6, 72)], ".string": [(7, 73)], '"s"': [(7, 75)],
    "movl": [(8, 76)], "%eax": [(8, 77)], "%ebx": [(8, 77)], ".type": [(9, 73)], "@object": [(9, 78)],
    ".value": [(10, 73)], "<h>": [(10, 78)],
}


def bd_files(directory, sub="xr_NewRoot"):
    return sorted((pathlib.Path(directory) / "Kelvo_cache" / sub).glob("*.bd"))


def only(directory, sub="xr_NewRoot"):
    files = bd_files(directory, sub)
    assert len(files) == 1, files
    return bdread.read(files[0])


def test_b_records_the_lexer_symbols(run, workdir):
    (workdir / "x.s").write_text(SOURCE)
    r = run([ASMX, "-b", "x.s"])
    assert (r.returncode, r.stderr) == (0, "")
    assert (workdir / "x.o").exists()
    [path] = bd_files(workdir)
    assert path.name.startswith("x.s.") and len(path.name) == len("x.s.XXXXXX.bd")
    bd = bdread.read(path)
    assert bd.language == "orrel_as"
    assert dict(bd.symbols) == TAGS
    assert not list(workdir.rglob(".No.GC.*"))


def test_line_ids_sum_and_count_each_line(run, workdir):
    (workdir / "x.s").write_text("nop\n" + "".join(f"\t.long {k}\n" for k in range(249)))
    assert run([ASMX, "-b", "x.s"]).returncode == 0
    ids = only(workdir).line_ids
    assert len(ids) == 250 and ids[0] == 0x0030014D
    assert ids[249] == (len("\t.long 248") << 20) | sum(map(ord, "\t.long 248"))


def protocol(*messages):
    """Protocol messages: (opcode, operand) with a str operand (NUL-terminated) or bytes."""
    out = b""
    for op, operand in messages:
        out += b"\x01" + op.encode()
        if isinstance(operand, str):
            out += operand.encode() + b"\0"
        elif operand is not None:
            out += operand
    return out


def short(n):
    return struct.pack("<H", n)


def assemble_B(run, workdir, data, env_extra=None):
    (workdir / "p.s").write_bytes(b'# 1 "p.s"\n' + data)
    return run([ASMX, "-B", "p.s"], env_extra=env_extra)


def test_protocol_pushes_into_the_exported_cache(run, workdir, tmp_path):
    inc, proj = tmp_path / "inc", tmp_path / "proj"
    inc.mkdir()
    proj.mkdir()
    (workdir / "Kelvo_config").mkdir()
    (workdir / "Kelvo_config" / "xr_init").write_text(f"export {inc} into {proj}\n")
    data = b".long 1\n" + protocol(("u", f"{inc}/h.s")) + b"hlt\n" + protocol(("o", None)) + b"nop\n"
    r = assemble_B(run, workdir, data)
    assert (r.returncode, r.stderr) == (0, "")
    header = only(proj, "xr_Refd")
    assert header.path.endswith("/inc/h.s") and dict(header.symbols) == {"hlt": [(2, 76)]}
    assert "nop" in dict(only(workdir).symbols)
    assert (proj / "Kelvo_cache" / "xr_Refd" / ".No.GC.Refd").exists()
    assert not (proj / "Kelvo_cache" / "xr_OldRoot").exists()


def test_protocol_lines_blocks_and_hiding(run, workdir):
    words = [0x00300001, 0x00300002, 0x00300003]
    data = (protocol(("G", short(3) + struct.pack("<3I", *words)), ("V", short(1)), ("S", None)) + b"\n\n" +
            protocol(("T", None), ("V", short(20))) + b"nop\n" +
            protocol(("V", b"\xff\xff" + struct.pack("<I", 70000))) + b"hlt\n" +
            protocol(("K", "M1")) + b"int $3\n" + protocol(("M", None), ("V", short(2))) +
            protocol(("Y", None), ("Y", None)) + b"clc\n")
    r = assemble_B(run, workdir, data)
    assert r.returncode == 0, r.stderr
    assert r.stderr.count("#line seen in source file.") == 1
    bd = only(workdir)
    symbols = dict(bd.symbols)
    assert symbols["nop"] == [(20, 76)] and symbols["hlt"] == [(70000, 76)] and symbols["M1"] == [(70001, 30)]
    assert "int" not in symbols and symbols["clc"] == [(2, 76)]
    assert [w & ~0x80000 for w in bd.line_ids] == words
    assert [w >> 19 & 1 for w in bd.line_ids] == [0, 1, 0]


@pytest.mark.parametrize("message, status, text", [
    (protocol(("v", "2")), 1, "as: Fatal error: cpp/ccom -xr option version mismatch 2!=1.\n"),
    (protocol(("v", "0")), 0, "as: message: Warning: cpp/ccom -xr option version mismatch 0!=1.\n"),
    (b"\x01\x7f", 1, "as: Fatal error: cpp sent unknown -xr message 127 (or ^A in source).\n"),
])
def test_protocol_version_and_unknown_opcodes(run, workdir, message, status, text):
    r = assemble_B(run, workdir, message + b"nop\n")
    assert (r.returncode, r.stderr) == (status, text)


def test_P_b_reads_the_protocol_of_the_preprocessor(run, workdir, tmp_path):
    payload = tmp_path / "payload"
    payload.write_bytes(b'# 1 "x.s"\n.long 1\n# 1 "y.s" 1\nnop\n# 2 "x.s" 2\n' + protocol(("u", "z.s")) +
                        b"hlt\n" + protocol(("o", None)))
    cpp = script(tmp_path / "fakecpp", f"import sys\nopen({str(tmp_path / 'args')!r}, 'w').write(' '.join(sys.argv[1:]))\n"
                                       f"sys.stdout.buffer.write(open({str(payload)!r}, 'rb').read())\n")
    (workdir / "x.s").write_text("ignored\n")
    env = dict(tmpdir_env(tmp_path / "tmp"), FORGEBAY_TEST_ASMX_CPP=str(cpp))
    r = run([ASMX, "-P", "-b", "x.s"], env_extra=env)
    assert (r.returncode, r.stderr) == (0, "")
    assert "-cb" in (tmp_path / "args").read_text().split()
    refd = {pathlib.Path(bdread.read(p).path).name: dict(bdread.read(p).symbols) for p in bd_files(workdir, "xr_Refd")}
    assert refd == {"y.s": {"nop": [(1, 76)]}, "z.s": {"hlt": [(2, 76)]}}
    assert dict(only(workdir).symbols) == {".long": [(1, 73)]}


@pytest.mark.parametrize("stub_dir", ["bin", "."])
def test_cleanup_program_is_found_beside_a_copied_tree(run, tmp_path, stub_dir):
    root = tmp_path / "tree"
    (root / "forgebay" / "bin").mkdir(parents=True)
    asmx = root / "forgebay" / "bin" / "asmx"
    shutil.copy(ASMX.resolve(), asmx)
    marker = tmp_path / "cleaned"
    (root / stub_dir).mkdir(exist_ok=True)
    script(root / stub_dir / "xrcleanup", f"open({str(marker)!r}, 'w').write('x')\n")
    work = tmp_path / "w"
    (work / "Kelvo_config").mkdir(parents=True)
    (work / "Kelvo_config" / "xr_init").write_text("cleanup-delay 0\n")
    (work / "Kelvo_cache").mkdir()
    os.utime(work / "Kelvo_cache", (1, 1))
    (work / "x.s").write_text("nop\n")
    env = dict(os.environ)
    env.pop("MORVANE_XR_CLEANUP_PATH", None)
    r = subprocess.run([str(asmx), "-b", "x.s"], cwd=str(work), env=env, capture_output=True, text=True, timeout=60)
    assert (r.returncode, r.stderr) == (0, "")
    end = time.time() + 5
    while time.time() < end and not marker.exists():
        time.sleep(0.05)
    assert marker.exists()

"""Direct jumps, loops and calls: the sizing of their forms, their relocations, and a program
that runs them."""
import struct
import subprocess

import pytest

from asmx_util import assemble, diag, elfsem, header, readable, relocations, section_bytes


def le32(v):
    return struct.pack("<i", v).hex()


@pytest.mark.parametrize("source, opts, expected", [
    ("jmp 1f\n.zero 127\n1:\n", [], "eb7f" + "00" * 127),
    ("jmp 1f\n.zero 128\n1:\n", [], "e9" + le32(129) + "90" + "00" * 128),
    ("jne 1f\n.zero 127\n1:\n", [], "757f" + "00" * 127),
    ("jne 1f\n.zero 128\n1:\n", [], "0f85" + le32(128) + "00" * 128),
    ("loop 1f\n.zero 128\n1:\n", [], "e202eb05e9" + le32(129) + "90" + "00" * 128),
    ("1: .zero 10\njmp 1b\n", [], "00" * 10 + "ebf4"),
    ("jmp .\n", [], "ebfe"),
    ("jmp 1f\n1:\njne 1b\n", ["-n"], "e9" + le32(0) + "0f85" + le32(-6)),
    ("loop 1f\n1:\n", ["-n"], "e202eb05e9" + le32(1) + "90"),
    # B grows, and A, which spans B, grows only because of it.
    ("jmp 1f\n.zero 124\njmp 2f\n1: .zero 130\n2:\n", [],
     "e9" + le32(131) + "90" + "00" * 124 + "e9" + le32(131) + "90" + "00" * 130),
    # The forward jump grows; the backward one over it, whose target lies before both, then too.
    ("1: .zero 2\njmp 2f\n.zero 119\njmp 1b\n.zero 130\n2:\n", [],
     "0000e9" + le32(256) + "90" + "00" * 119 + "e9" + le32(-132) + "90" + "00" * 130),
    (".globl f\nf: call f\ncall 1f\n1:\n", [], "e8" + le32(-5) + "e8" + le32(0)),
    # Padding after a jump that grew still aligns, and ". =" still reaches its place.
    ("jmp 1f\n.align 8\n.byte 1\n.zero 200\n1:\n", [], "e9" + le32(204) + "90" + "9090" + "01" + "00" * 200),
    ("2: jmp 1f\n. = 2b+16\n.byte 1\n.zero 200\n1:\n", [], "e9" + le32(212) + "90" * 11 + "01" + "00" * 200),
    ("jmp 1f\n.align 4\n1:\n", [], "eb02" + "9090"),
    # A jump after padding that follows another jump takes its own sizing, not the padding's.
    ("jne 1f\nnop\n1: ret\n.align 4\njmp 2f\n.align 4\n2: ret\n", [], "7501" + "90c3" + "eb02" + "9090c3"),
    ("jmp 1f\n.zalign 16,12\n.long 1\n.zero 200\n1:\n", [], "e9" + le32(215) + "90" * 11 + le32(1) + "00" * 200),
    ("jmp 1f\n.zalign 16,0\n.zero 200\n1:\n", [], "e9" + le32(201) + "90" + "00" * 200),
])
def test_jump_forms(run, workdir, source, opts, expected):
    r = assemble(run, workdir, source, *opts)
    assert (r.stderr, r.returncode) == ("", 0)
    readable(workdir / "t.o")
    assert section_bytes(workdir / "t.o", ".text") == expected


def test_size_after_jumps_grew(run, workdir):
    r = assemble(run, workdir, ".globl f\nf: jmp 1f\n.zero 200\n1: .byte 0xc3\n.size f,.-f\n")
    assert (r.stderr, r.returncode) == ("", 0)
    assert "symbol f GLOBAL NOTYPE .text+0 size=207" in elfsem(workdir / "t.o")


@pytest.mark.parametrize("source, expected", [
    ("call ext\n", ["reloc .text+1 R_386_PC32 ext-4"]),
    ("jmp ext\n", ["reloc .text+1 R_386_PC32 ext-4"]),
    ("je ext\n", ["reloc .text+2 R_386_PC32 ext-4"]),
    ("call f@PLT\n", ["reloc .text+1 R_386_PLT32 f-4"]),
    (".data\nd: .long 0\n.text\ncall d\n", ["reloc .text+1 R_386_PC32 .data-4"]),
    (".globl g\ng: call g\n", []),
])
def test_call_relocations(run, workdir, source, expected):
    r = assemble(run, workdir, source)
    assert (r.stderr, r.returncode) == ("", 0)
    assert relocations(workdir / "t.o") == expected


@pytest.mark.parametrize("declaration, expected", [
    ("", "R_386_GOT32"), (".type ext,@function\n", "R_386_PLT32"),
])
def test_pic_calls(run, workdir, declaration, expected):
    r = assemble(run, workdir, declaration + "call ext\n", "-K", "pic")
    line = declaration.count("\n") + 1
    assert r.stderr == header() + diag("Check relocation for symbol ext", line=line, warning=True)
    assert r.returncode == 0
    assert relocations(workdir / "t.o") == [f"reloc .text+1 {expected} ext-4"]


@pytest.mark.parametrize("source, message", [
    ("call 12\n", "Illegal PC-relative relocation"),
    (".local u\ncall u\n", "Illegal PC-relative relocation"),
])
def test_pc_relative_errors(run, workdir, source, message):
    r = assemble(run, workdir, source)
    assert message in r.stderr
    assert r.returncode == 127


def test_jumping_functions_run(run, workdir):
    source = """\t.text
\t.globl pick, sum
pick:\t.byte 0x8b,0x44,0x24,0x04
\t.byte 0x85,0xc0
\tjg 1f
\t.byte 0xb8
\t.long 2
\t.byte 0xc3
\t.zero 200
1:\t.byte 0xb8
\t.long 1
\t.byte 0xc3
sum:\t.byte 0x8b,0x4c,0x24,0x04
\t.byte 0x31,0xc0
3:\t.byte 0x01,0xc8
\tjmp 2f
\t.zero 200
2:\tloop 3b
\t.byte 0xc3
"""
    (workdir / "main.c").write_text("""
int pick(int), sum(int);
int main(void) { return pick(5) == 1 && pick(-1) == 2 && sum(4) == 10 ? 0 : 1; }
""")
    r = assemble(run, workdir, source)
    assert (r.stderr, r.returncode) == ("", 0)
    subprocess.run(["gcc", "-m32", "-no-pie", "-Wl,-z,noexecstack", "-o", str(workdir / "prog"),
                    str(workdir / "main.c"), str(workdir / "t.o")], check=True)
    assert subprocess.run([str(workdir / "prog")]).returncode == 0

"""The object asmx writes: its name, layout, data, symbols and relocations, checked with
binutils, against GNU as and by linking and running it."""
import pathlib
import re
import subprocess

import pytest

from conftest import preload_shim, preloaded
from asmx_util import (ASMX, assemble, diag, elfsem, first_message, gas, header, readable, readelf, relocations,
                        section_bytes, tmpdir_env)


@pytest.mark.parametrize("inputs, output", [
    (["x.s"], "x.o"), (["dir/y.S"], "y.o"), (["a.s", "b.s"], "b.o"), (["foo"], "a.out"), (["a.s", "foo"], "a.o"),
])
def test_output_names(run, workdir, inputs, output):
    (workdir / "dir").mkdir()
    for name in inputs:
        (workdir / name).write_text(".long 1\n")
    r = run([ASMX, *inputs])
    assert (r.stderr, r.returncode) == ("", 0)
    assert sorted(p.name for p in workdir.iterdir() if p.is_file() and p.name not in inputs) == [output]
    readable(workdir / output)


def test_unopenable_output(run, workdir, tmp_path):
    env = tmpdir_env(tmp_path / "tmp")
    r = assemble(run, workdir, "#define N 1\n.long N\n", "-P", "-o", "/nonexistent/x.o", env_extra=env)
    assert first_message(r.stderr) == "Cannot Open Output File"
    assert r.returncode == 127
    assert list((tmp_path / "tmp").iterdir()) == []


LIBELF_FAIL = pathlib.Path(__file__).parent / "shims" / "libelf_fail.c"


@pytest.fixture(scope="module")
def libelf_fail(tmp_path_factory):
    """A preloaded library that makes one chosen libelf call fail (FAIL_CALL, FAIL_AT)."""
    return preload_shim(tmp_path_factory, LIBELF_FAIL)


# ".long x" makes the sections .strtab, .text, .symtab and .rel.text, in that order; their data
# follow in the order .text, .symtab, .rel.text, .strtab.
@pytest.mark.parametrize("call, at, text", [
    ("elf_begin", 1, "libelf error: elf_begin:"),
    ("elf32_newehdr", 1, "libelf error: newehdr:"),
    ("elf_newscn", 1, "libelf error: elf_newscn-string section:"),
    ("elf_newscn", 2, "libelf error: elf_newscn:"),
    ("elf_newscn", 3, "libelf error: elf_newscn-symbol table section:"),
    ("elf_newscn", 4, "libelf error: elf_newscn-relocation section:"),
    ("elf32_getshdr", 2, "libelf error: elf_getshdr:"),
    ("elf_newdata", 1, "libelf error: elf_newdata:"),
    ("elf_newdata", 2, "libelf error: elf_newdata-symbol section data:"),
    ("elf_newdata", 3, "libelf error: elf_newdata:"),
    ("elf_newdata", 4, "libelf error: elf_newdata-string section:"),
    ("elf_ndxscn", 1, "libelf error: elf_ndxscn:"),
    ("elf_update", 1, "libelf error: elf_update:"),
])
def test_libelf_failure(run, workdir, libelf_fail, call, at, text):
    (workdir / "t.o").write_text("old")
    env = preloaded(libelf_fail, FAIL_CALL=call, FAIL_AT=str(at))
    r = assemble(run, workdir, ".long x\n", env_extra=env)
    assert (r.stderr, r.returncode) == (header() + diag(text, line=2), 127)
    assert not (workdir / "t.o").exists()


def test_empty_input_layout(run, workdir):
    r = assemble(run, workdir, "")
    assert (r.stderr, r.returncode) == ("", 0)
    obj = workdir / "t.o"
    readable(obj)
    h = readelf(obj, "-h")
    for text in ("ELF32", "little endian", "REL (Relocatable file)", "Intel 80386", "Section header string table index: 1"):
        assert text in h
    sections = re.findall(r"\[\s*(\d+)\] (\S+)\s+(\S+)\s+\S+\s+\S+\s+\S+\s+(\S+)\s+(\S*?)\s*(\d+)\s+(\d+)\s+\d+$",
                          readelf(obj, "-S"), re.M)
    assert sections == [("1", ".strtab", "STRTAB", "00", "", "0", "0"), ("2", ".text", "PROGBITS", "00", "AX", "0", "0"),
                        ("3", ".symtab", "SYMTAB", "10", "", "1", "2")]
    syms = readelf(obj, "-s")
    assert "contains 2 entries" in syms and re.search(r"1: 00000000\s+0 SECTION LOCAL\s+DEFAULT\s+2", syms)


GAS_FIXTURES = {
    "data": """\t.text
\t.byte 1, 2, -1
\t.value 0x1234
\t.2byte 5
\t.long ext, 7, -7
\t.4byte ext+4
\t.string "ab\\n\\101", ""
\t.zero 3
\t.float -1.5
\t.double 2.5e-3
\t.data
d:\t.long d+4, .L1+4
.L1:\t.long 9
""",
    "sections": """\t.section .foo,"aw",@progbits
\t.byte 1
\t.section .ro,"a",@progbits
\t.long 2
\t.section .code,"ax",@progbits
\t.byte 3
\t.comm c,8,16
\t.comm e,4
\t.globl g
g:\t.long g
\t.bss
\t.zero 5
\t.data
\t.align 8
\t.long 1
""",
    "symbols": """\t.globl f
\t.type f,@function
f:\t.byte 0xc3
\t.size f,1
\t.data
\t.type o,@object
o:\t.long 1,2
\t.size o,8
\t.weak w
\t.long w
loc:\t.long loc
""",
}


@pytest.mark.parametrize("name", sorted(GAS_FIXTURES))
def test_same_as_gnu_as(run, workdir, name):
    source = GAS_FIXTURES[name]
    r = assemble(run, workdir, source)
    assert (r.stderr, r.returncode) == ("", 0)
    readable(workdir / "t.o")
    assert elfsem(workdir / "t.o") == elfsem(gas(workdir, source))


@pytest.mark.parametrize("source, section, expected", [
    (".long 2+3\\*4, 2+[3\\*4]\n", ".text", "14000000" "0e000000"),
    (".byte 3:1,5:2\n", ".text", "22"),
    (".value 4:15, 12:1\n", ".text", "01f0"),
    (".float -1.5\n", ".text", "0000c0bf"),
    (".bcd 1234\n", ".text", "34120000000000000000"),
    (".ext -1.0\n", ".text", "0000000000000080ffbf"),
    (".byte 1\n.align 8\n.byte 2\n", ".text", "01909090909090" "9002"),
    (".data\n.byte 1\n.align 8\n.byte 2\n", ".data", "0100000000000000" "02"),
    (".jmpbeg\n.jmpend\n", ".text", "f1ffff"),
    (".long <h>1.5, <l>1.5\n", ".text", "c03f0000" "00000000"),
    (".byte 1\n. = . + 3\n.byte 2\n", ".text", "0190909002"),
    ('.long x\nx = 7\n.value y\n.set y, x\\*2\n', ".text", "07000000" "0e00"),
    (".long b-a\na: .long 0\nb:\n", ".text", "04000000" "00000000"),
])
def test_golden_bytes(run, workdir, source, section, expected):
    r = assemble(run, workdir, source)
    assert (r.stderr, r.returncode) == ("", 0)
    assert section_bytes(workdir / "t.o", section) == expected


def test_bss_and_alignment(run, workdir):
    r = assemble(run, workdir, ".bss\n.byte 0\n.align 8\n.lcomm z,4,16\n.data\n.align 8\n.long 1\n")
    assert (r.stderr, r.returncode) == ("", 0)
    sem = elfsem(workdir / "t.o")
    assert "section .bss type=8 WA- size=20 align=16 " in sem
    assert "section .data type=1 WA- size=4 align=8 01000000" in sem
    assert "symbol z LOCAL OBJECT .bss+16 size=4" in sem


def symtab(obj):
    """(index, value, size, type, bind, ndx, name) of every entry."""
    return [tuple(m) for m in re.findall(r"^\s*(\d+): (\S+)\s+(\d+) (\S+)\s+(\S+)\s+\S+\s+(\S+) ?(.*)$",
                                         readelf(obj, "-s"), re.M)]


def test_symbol_order(run, workdir):
    source = '.file "t.s"\n.globl g2\n.data\nd1: .long 0\n.globl g1\ng1: .long 0\nl2: .long g2\n.text\n.local c\n.comm c,8\n.weak w\n'
    r = assemble(run, workdir, source)
    assert (r.stderr, r.returncode) == ("", 0)
    entries = symtab(workdir / "t.o")
    assert [(e[3], e[4], "" if e[3] == "SECTION" else e[6]) for e in entries[1:]] == [
        ("FILE", "LOCAL", "t.s"), ("SECTION", "LOCAL", ""), ("SECTION", "LOCAL", ""), ("NOTYPE", "LOCAL", "d1"),
        ("NOTYPE", "LOCAL", "l2"), ("OBJECT", "LOCAL", "c"), ("SECTION", "LOCAL", ""),
        ("NOTYPE", "GLOBAL", "g2"), ("NOTYPE", "GLOBAL", "g1"), ("NOTYPE", "WEAK", "w")]
    info = re.search(r"\.symtab\s+SYMTAB\s+\S+\s+\S+\s+\S+\s+10\s+\d+\s+(\d+)", readelf(workdir / "t.o", "-S"))
    assert info.group(1) == "8"
    c = [e for e in entries if e[6] == "c"][0]
    assert c[5] == "4"  # .bss, made for it in pass 2, is the third section


@pytest.mark.parametrize("opts, present", [([], False), (["-L"], True)])
def test_local_labels(run, workdir, opts, present):
    r = assemble(run, workdir, ".Lx: .long 1\n1: .long 1b\nkept: .long 0\n", *opts)
    assert (r.stderr, r.returncode) == ("", 0)
    names = [e[6] for e in symtab(workdir / "t.o")]
    assert ("kept" in names, ".Lx" in names, any(n.startswith("*") for n in names)) == (True, present, present)


def test_transition_names(run, workdir):
    r = assemble(run, workdir, ".globl _f, g, main, u\n_f: g: main: Lx: .long u\n", "-T", "-L")
    assert (r.stderr, r.returncode) == ("", 0)
    names = {e[6] for e in symtab(workdir / "t.o")}
    assert {"f", "g._$_", "main", ".Lx", "u"} <= names


def test_many_symbols_make_one_symtab(run, workdir):
    source = "".join(f".globl s{i}\ns{i}: .long s{i}\n" for i in range(1500))
    r = assemble(run, workdir, source)
    assert (r.stderr, r.returncode) == ("", 0)
    readable(workdir / "t.o")
    assert "contains 1502 entries" in readelf(workdir / "t.o", "-s")
    assert elfsem(workdir / "t.o") == elfsem(gas(workdir, source))


@pytest.mark.parametrize("source, expected", [
    (".long ext\n", ["reloc .text+0 R_386_32 ext+0"]),
    (".data\n.long 1\n.L1: .long .L1+4\n", ["reloc .data+4 R_386_32 .data+8"]),
    (".long x@GOTOFF\n", ["reloc .text+0 R_386_GOTOFF x+0"]),
    (".long (x+8)@GOTOFF\n", ["reloc .text+0 R_386_GOTOFF x+8"]),
    (".long x@GOT\n", ["reloc .text+0 R_386_GOT32 x+0"]),
    (".long _GLOBAL_OFFSET_TABLE_\n", ["reloc .text+0 R_386_GOTPC _GLOBAL_OFFSET_TABLE_+0"]),
    (".long <o>x\n", ["reloc .text+0 R_386_32 x+0"]),
    (".long y\n.set y, ext+4\n", ["reloc .text+0 R_386_32 ext+4"]),
])
def test_relocations(run, workdir, source, expected):
    r = assemble(run, workdir, source)
    assert (r.stderr, r.returncode) == ("", 0)
    readable(workdir / "t.o")
    assert relocations(workdir / "t.o") == expected


def test_pass2_errors_are_all_reported(run, workdir):
    (workdir / "t.o").write_text("old")
    r = assemble(run, workdir, ".byte u\n.long 1\n.byte v\n")
    assert r.stderr == (header() + diag("Undefined symbol in absolute expression")
                        + diag("Undefined symbol in absolute expression", line=3))
    assert r.returncode == 127
    assert not (workdir / "t.o").exists()


@pytest.mark.parametrize("source, message", [
    ("f: .value f\n", "illegal 16-bit relocation"),
    ("a: .byte a\n", "Relocatable symbol in absolute expression"),
    (".set a,b\n.set b,a\n", "cycle in expression caused by .set"),
    (".size a,b\n.size b,a\n", "cycle in expression caused by .size"),
    (".comm c,4\n.weak w\n.set w,c\n", "cannot set a weak symbol to a common symbol"),
    (".long b-a\n.data\na:\n.text\nb:\n", "Illegal subtraction - symbols from different sections"),
    (".set x,a\\/0\na = 6\n", 'Illegal division by zero in ... "a / 0"'),
    (".set x,-a\na:\n", 'Illegal unary minus in ... "-a"'),
    (".set x,a+b\na:\nb:\n", 'Illegal addition in ... "a + b"'),
    (".local u\n.long u\n", "Illegal direct 32-bit relocation"),
    (".size s,u\nu: .long 0\n", "Expression in '.size' must be absolute"),
])
def test_deferred_and_pass2_fatal_errors(run, workdir, source, message):
    r = assemble(run, workdir, source)
    assert first_message(r.stderr) == message, r.stderr
    assert r.returncode == 127
    assert not (workdir / "t.o").exists()


def test_size_of_body_and_deferred_sets(run, workdir):
    source = ".globl f, g\nf: .long 1, 2\n.size f,.-f\n.set g, f+4\n.type f,@function\n"
    r = assemble(run, workdir, source)
    assert (r.stderr, r.returncode) == ("", 0)
    sem = elfsem(workdir / "t.o")
    assert "symbol f GLOBAL FUNC .text+0 size=8" in sem
    assert "symbol g GLOBAL FUNC .text+4 size=8" in sem


def test_comment_section(run, workdir):
    r = assemble(run, workdir, '.ident "v"\n', "-Qy")
    assert (r.stderr, r.returncode) == ("", 0)
    assert section_bytes(workdir / "t.o", ".comment") == b"v\0as: Forgebay Compilers 5.0 98/12/15\0".hex()


def test_link_and_run(run, workdir):
    source = """\t.data
\t.globl tab, ptr
tab:\t.long 10, 20, 30
ptr:\t.long tab+8
\t.text
\t.globl answer
\t.type answer,@function
answer:\t.byte 0xb8
\t.long 42
\t.byte 0xc3
"""
    (workdir / "main.c").write_text("""
extern int tab[], *ptr;
int answer(void);
int main(void) { return tab[1] == 20 && *ptr == 30 && answer() == 42 ? 0 : 1; }
""")
    r = assemble(run, workdir, source)
    assert (r.stderr, r.returncode) == ("", 0)
    subprocess.run(["gcc", "-m32", "-no-pie", "-Wl,-z,noexecstack", "-o", str(workdir / "prog"),
                    str(workdir / "main.c"), str(workdir / "t.o")], check=True)
    assert subprocess.run([str(workdir / "prog")]).returncode == 0

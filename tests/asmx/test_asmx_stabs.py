"""Stab sections: entries, their header, the string section, relocations; -s, -xF, -F."""
import os
import re
import struct

import pytest

from asmx_util import assemble, readable, readelf, relocations, section_bytes, section_data


def entries(obj, name):
    data = section_data(obj, name)
    return [struct.unpack("<IBBhI", data[i:i + 12]) for i in range(0, len(data), 12)]


strings = section_data


def test_stabs_entries_header_and_strings(run, workdir):
    source = '.file "t.s"\n.globl f\nf: .byte 0xc3\n1: .stabs "s",36,0,0,f\n.stabn 68,-1,3,1b-f\n.stabs "d",38,0,0,d\n.data\nd: .long 0\n'
    r = assemble(run, workdir, source)
    assert (r.stderr, r.returncode) == ("", 0)
    obj = workdir / "t.o"
    readable(obj)
    assert entries(obj, ".stab.excl") == [(1, 0, 0, 3, 9), (5, 36, 0, 0, 0), (0, 68, 255, 3, 1), (7, 38, 0, 0, 0)]
    assert strings(obj, ".stab.exclstr") == b"\0t.s\0s\0d\0"
    assert relocations(obj) == ["reloc .stab.excl+20 R_386_32 f+0"]
    assert re.search(r"\.stab\.excl\s+PROGBITS\s+\S+\s+\S+\s+\S+\s+0c", readelf(obj, "-S"))


def test_s_uses_plain_stab_sections_and_noname(run, workdir):
    r = assemble(run, workdir, '.stabn 68,0,1,0\n', "-s")
    assert (r.stderr, r.returncode) == ("", 0)
    assert strings(workdir / "t.o", ".stabstr") == b"\0(noname)\0"
    assert entries(workdir / "t.o", ".stab") == [(1, 0, 0, 1, 10), (0, 68, 0, 1, 0)]


def test_fragment_mode_adds_index_stabs(run, workdir):
    r = assemble(run, workdir, ".long 1\n", "-xF")
    assert (r.stderr, r.returncode) == ("", 0)
    obj = workdir / "t.o"
    cwd = os.path.realpath(workdir)
    assert [e[1] for e in entries(obj, ".stab.index")[1:]] == [100, 100, 56, 56, 60]
    assert strings(obj, ".stab.indexstr") == b"\0(noname)\0" + f"{cwd}/".encode() + b"\0t.s\0\0\0V=2.0\0"


def test_fragment_mode_keeps_given_index_stabs(run, workdir):
    r = assemble(run, workdir, '.xstabs ".stab.index","mine",100,0,0,0\n', "-xF")
    assert (r.stderr, r.returncode) == ("", 0)
    assert strings(workdir / "t.o", ".stab.indexstr") == b"\0(noname)\0mine\0"


@pytest.mark.parametrize("source, opts, nops", [
    (".globl f\n.type f,@function\nf: .byte 0xc3\n", ["-F"], 8),
    (".globl f\n.type f,@function\nf: .byte 0xc3\n", [], 0),
    ('.xstabs "", "g", 36, 0, 0, 0\ng: .byte 0xc3\n', ["-F"], 8),
    ("g: .byte 0xc3\n", ["-F"], 0),
])
def test_fix_and_continue_padding(run, workdir, source, opts, nops):
    r = assemble(run, workdir, source, *opts)
    assert (r.stderr, r.returncode) == ("", 0)
    assert section_bytes(workdir / "t.o", ".text") == "90" * nops + "c3"


@pytest.mark.parametrize("stab_type, status", [(212, 0), (210, 0), (100, 127)])
def test_xstabs_with_differences(run, workdir, stab_type, status):
    source = f'a: .byte 1,2,3\nb:\n.xstabs ".stab.index","x",{stab_type},0,b-a,b-a\n'
    r = assemble(run, workdir, source)
    assert r.returncode == status
    if status:
        assert r.stderr == 'Assembler: \n\t"t.s", line 3 : syntax error\n'
    else:
        assert entries(workdir / "t.o", ".stab.index")[1] == (10, stab_type, 0, 3, 3)

"""Objects quarn writes itself (-y -o without -a): what readelf reads of them, and the data units
linked with gcc's code, which print what the same units compiled by gcc print."""
import os
import re
import subprocess

import pytest

from cpass_util import CPASS
from quarn_util import RECORDING, assembler, quarn
from test_quarn_corpus import CORPUS, PROGRAMS
from test_quarn_data import UNITS, build_and_run, check_object


def direct(tmp_path, source, *yargs, args=("-Xa",), obj="v.o"):
    """The object of SOURCE written by quarn; the assembler only records a call."""
    assembler(tmp_path, RECORDING, "rec")
    r = quarn(tmp_path, source, "-asmx", "./rec", "-o", obj, *yargs, args=args)
    assert r.returncode == 0, r.stderr
    assert not (tmp_path / "as.args").exists()
    check_object(tmp_path / obj)
    return tmp_path / obj


def readelf(obj, *options):
    r = subprocess.run(["readelf", "-W", *options, str(obj)], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True)
    assert (r.returncode, r.stderr) == (0, "")
    return r.stdout


def sections(obj):
    """[(name, type, offset, size, flags, link, info, align)] from section 1 on."""
    out = []
    for line in readelf(obj, "-S").splitlines():
        m = re.match(r"\s*\[\s*(\d+)\] (\S+)\s+(\S+)\s+[0-9a-f]{8} ([0-9a-f]{6}) ([0-9a-f]{6}) [0-9a-f]{2}\s?"
                     r"\s*([A-Z]*)\s+(\d+)\s+(\d+)\s+(\d+)$", line)
        if m:
            out.append((m[2], m[3], int(m[4], 16), int(m[5], 16), m[6], int(m[7]), int(m[8]), int(m[9])))
    return out


def symbols(obj):
    """[(value, size, type, bind, ndx, name)] in table order."""
    out = []
    for line in readelf(obj, "-s").splitlines():
        m = re.match(r"\s*(\d+): ([0-9a-f]{8})\s+(\d+) (\S+)\s+(\S+)\s+\S+\s+(\S+)\s?(.*)$", line)
        if m:
            out.append((int(m[2], 16), int(m[3]), m[4], m[5], m[6], m[7]))
    return out


@pytest.mark.parametrize("unit", UNITS)
def test_data_units_run_as_gcc_builds(tmp_path, unit):
    source, prints = UNITS[unit]
    (tmp_path / "g.c").write_text(source + "\n")
    subprocess.run(["gcc", "-m32", "-O0", "-c", "-w", "-o", "g.o", "g.c"], check=True, cwd=tmp_path)
    expected = build_and_run(tmp_path, tmp_path / "g.o", prints)
    assert build_and_run(tmp_path, direct(tmp_path, source + "\n"), prints) == expected


UNIT = """static int hidden = 42;
int *hp = &hidden;
int cm;
double d8 = 1.5;
extern int ext;
int *ep = &ext;
void f(void);
#pragma init(f)
int main(void) { return 0; }
#ident "made here"
"""


def test_header_sections_and_symbols(tmp_path):
    obj = direct(tmp_path, UNIT)
    header = readelf(obj, "-h")
    for line in ("Class:                             ELF32", "little endian", "REL (Relocatable file)",
                 "Intel 80386", "Size of section headers:           40 (bytes)",
                 "Section header string table index: 1"):
        assert line in header
    table = sections(obj)
    names = [s[0] for s in table]
    assert names[0] == ".shstrtab" and names[1] == ".text"
    strtab = names.index(".strtab")
    assert names[strtab + 1] == ".symtab"
    rels = names[strtab + 2:]
    assert rels and all(n.startswith(".rel") for n in rels)
    assert rels == sorted(rels, key=lambda n: names.index(n[4:]))
    assert {".data", ".init", ".comment"} <= set(names)
    by_name = {s[0]: s for s in table}
    for name in [".strtab", ".symtab", *rels]:
        assert by_name[name][4] == "A", name
    assert by_name[".shstrtab"][4] == ""
    assert by_name[".symtab"][5] == strtab + 1  # its link, the section number of .strtab
    for name, _, offset, size, _, _, _, align in table:
        if size and name != ".bss":
            assert offset % align == 0, name
    assert by_name[".init"][3] == 5

    syms = symbols(obj)
    assert syms[0][5] == "" and syms[1][2:] == ("FILE", "LOCAL", "ABS", "t.c")
    kinds = [s[2] for s in syms[2:]]
    locals_end = next(i for i, s in enumerate(syms) if s[3] == "GLOBAL")
    assert all(s[3] == "LOCAL" for s in syms[:locals_end])
    assert all(s[3] == "GLOBAL" for s in syms[locals_end:])
    assert "SECTION" in kinds
    last = syms[-1]
    assert last[2:] == ("NOTYPE", "GLOBAL", "ABS", "__fsr_init_value")
    by_sym = {s[5]: s for s in syms}
    assert by_sym["cm"][0] == 4 and by_sym["cm"][4] == "COM"
    assert by_sym["ext"][2:5] == ("NOTYPE", "GLOBAL", "UND")
    assert by_sym["f"][2:5] == ("NOTYPE", "GLOBAL", "UND")
    assert by_sym["hidden"][3] == "LOCAL"
    globals_in_order = [s[5] for s in syms[locals_end:-1]]
    assert globals_in_order.index("ep") < globals_in_order.index("hp")  # later symbols first

    relocs = readelf(obj, "-r")
    assert "R_386_PC32" in relocs and "R_386_32" in relocs
    # the pointer to the static variable names the section with the offset in the field
    assert re.search(r"R_386_32\s+00000000\s+\.data", relocs)
    comment = subprocess.run(["readelf", "-x", ".comment", str(obj)], stdout=subprocess.PIPE, text=True).stdout
    assert "0x00000000 006d6164 65206865 726500 " in comment  # an empty string, then the ident
    subprocess.run(["objdump", "-d", "-r", "-s", str(obj)], check=True, stdout=subprocess.DEVNULL)


def test_bss_places_by_alignment(tmp_path):
    obj = direct(tmp_path, "#pragma align 8 (big)\nstatic double big[12];\nstatic char c0[3];\nchar *cp = c0;\n"
                           "double *bp = big;\n")
    syms = {s[5]: s for s in symbols(obj)}
    bss = {s[0]: s for s in sections(obj)}[".bss"]
    assert (syms["c0"][0], syms["c0"][1], syms["big"][0], syms["big"][1]) == (0, 3, 8, 96)
    assert bss[1] == "NOBITS" and bss[3] == 104 and bss[7] == 8
    data = subprocess.run(["objdump", "-s", "-j", ".data", str(obj)], stdout=subprocess.PIPE, text=True).stdout
    assert " 0000 00000000 08000000 " in data  # the offsets in the fields of the .bss relocations
    assert readelf(obj, "-r").count("R_386_32               00000000   .bss") == 2


@pytest.mark.parametrize("incl,name", [(False, ".stab.excl"), (True, ".stab")])
def test_stabs_of_the_unit(tmp_path, incl, name):
    obj = direct(tmp_path, "int g = 3;\n", *(["-s"] if incl else []), args=("-Xa", "-dg"))
    by_name = {s[0]: s for s in sections(obj)}
    assert name in by_name and name + "str" in by_name and ".stab.index" in by_name
    assert by_name[name][5] == [s[0] for s in sections(obj)].index(name + "str") + 1
    dump = subprocess.run(["objdump", "-G", str(obj)], stdout=subprocess.PIPE, text=True).stdout
    dump = dump.split(f"Contents of {name} section:")[1].split("Contents of")[0]
    header = re.search(r"^-1\s+HdrSym\s+0\s+(\d+)\s+([0-9a-f]{8})\s+1\s*$", dump, re.M)
    entries = re.findall(r"^\d+\s", dump, re.M)
    assert header and int(header[1]) == len(entries) > 0, dump
    assert int(header[2], 16) == by_name[name + "str"][3]
    assert "[     1]  t.c\n" in readelf(obj, "-p", name + "str")


def test_text_and_object_in_one_run(tmp_path):
    source, prints = UNITS["pointers"]
    assembler(tmp_path, RECORDING, "rec")
    r = quarn(tmp_path, source + "\n", "-asmx", "./rec", "-S", "u.s", "-o", "u.o")
    assert r.returncode == 0, r.stderr
    assert ".section\t.data" in (tmp_path / "u.s").read_text()
    check_object(tmp_path / "u.o")
    (tmp_path / "g.c").write_text(source + "\n")
    subprocess.run(["gcc", "-m32", "-O0", "-c", "-w", "-o", "g.o", "g.c"], check=True, cwd=tmp_path)
    assert build_and_run(tmp_path, tmp_path / "u.o", prints) == build_and_run(tmp_path, tmp_path / "g.o", prints)


@pytest.mark.parametrize("name", PROGRAMS)
def test_corpus_objects_read_cleanly(tmp_path, name):
    """readelf -a and objdump -d -s read every corpus object without a complaint."""
    direct(tmp_path, (CORPUS / f"{name}.c").read_text(), args=("-Xa", "-dg"))


@pytest.mark.parametrize("size,failure", [(4000, "Write"), (1500, "Close")])
def test_short_write_leaves_no_object(tmp_path, size, failure):
    """Past the stream's buffer the write itself fails; within it, only the close does."""
    (tmp_path / "big.c").write_text(f"char big[{size}] = {{1}};\n")
    assembler(tmp_path, RECORDING, "rec")
    env = dict(os.environ, LC_ALL="C")
    command = f"ulimit -f 1; trap '' XFSZ; exec {CPASS} -Xa -y -asmx -y ./rec -y -o -y {tmp_path}/big.o big.c"
    r = subprocess.run(["bash", "-c", command], cwd=tmp_path, env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, text=True)
    assert r.returncode == 1
    assert f"{failure} failure on {tmp_path}/big.o : File too large\n" in r.stderr
    assert not (tmp_path / "big.o").exists()


TWO_ROUTINES = "int f(int x) { return x * 3; }\nint g(void) { return f(2); }\n"
LATE_ASSEMBLER = {
    "asm in a later routine": ("int f(int x) { return x * 3; }\nint g(void) { asm(\"nop\"); return f(2); }\n", ()),
    "weak name": ("#pragma weak w = f\n" + TWO_ROUTINES.replace("f(2)", "w(2)"), ()),
}


def test_a_section_per_routine(tmp_path):
    """-F: each routine in its own section; a call of a static routine stays against its symbol."""
    obj = direct(tmp_path, "static int f(int x) { return x * 3; }\nint g(void) { return f(2); }\n", "-F")
    names = [s[0] for s in sections(obj)]
    assert ".text%f" in names and ".text%g" in names and ".text" not in names, names
    calls = readelf(obj, "-r").split("'.rel.text%g'")[1]
    assert re.search(r"R_386_PC32\s+00000000\s+f\b", calls), calls
    syms = {s[5]: s for s in symbols(obj)}
    assert syms["f"][4] == str(names.index(".text%f") + 1) and syms["g"][4] == str(names.index(".text%g") + 1)


@pytest.mark.parametrize("case", LATE_ASSEMBLER)
def test_object_through_the_assembler_keeps_every_routine(tmp_path, case):
    """What needs the assembler may come after routines were translated for the direct object."""
    source, yargs = LATE_ASSEMBLER[case]
    assembler(tmp_path)
    r = quarn(tmp_path, source, "-asmx", "./as32", *yargs, "-o", "v.o")
    assert (r.returncode, r.stderr) == (0, "")
    defined = {s[5] for s in symbols(tmp_path / "v.o") if s[2] == "FUNC" and s[4] != "UND"}
    assert defined >= {"f", "g"}

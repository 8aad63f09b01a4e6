"""The program corpus: each program, compiled by gcc -m32, prints the reference output that
quarn's compiled programs must match; quarn translates every one into assembly text that GNU as
assembles, with each pooled constant once."""
import re
import subprocess
from pathlib import Path

import pytest

from quarn_util import assembler, quarn

CORPUS = Path(__file__).parent / "corpus"
PROGRAMS = sorted(p.stem for p in CORPUS.glob("*.c"))


def pooled_constants(text):
    """The data lines of every .L_cseg segment of the assembly TEXT."""
    pools, current = {}, None
    for line in text.split("\n"):
        m = re.fullmatch(r"(\.L_cseg\d+):", line)
        if m:
            current = pools.setdefault(m.group(1), [])
        elif current is not None and re.match(r"\t\.(byte|2byte|4byte)\t", line):
            current.append(line)
        elif current is not None and not line.startswith("\t."):
            current = None
    return pools


@pytest.mark.parametrize("name", PROGRAMS)
def test_reference_output(tmp_path, name):
    program = tmp_path / name
    subprocess.run(["gcc", "-m32", "-O0", "-w", str(CORPUS / f"{name}.c"), "-o", str(program)], check=True)
    run = subprocess.run([str(program)], stdout=subprocess.PIPE, text=True, check=True)
    assert run.stdout == (CORPUS / f"{name}.out").read_text()


@pytest.mark.parametrize("name", PROGRAMS)
def test_translated_and_assembled(tmp_path, name):
    assembler(tmp_path)
    r = quarn(tmp_path, (CORPUS / f"{name}.c").read_text(), "-asmx", "./as32", "-S", "t.s")
    assert (r.returncode, r.stdout, r.stderr) == (0, "", "")
    text = (tmp_path / "t.s").read_text()
    subprocess.run(["as", "--32", "t.s", "-o", "t.o"], cwd=tmp_path, check=True)
    elf = subprocess.run(["readelf", "-a", "t.o"], cwd=tmp_path, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True)
    assert elf.returncode == 0 and elf.stderr == ""
    pools = list(pooled_constants(text).values())
    assert len(pools) == len({tuple(p) for p in pools}), pools


def test_constants_pooled_once(tmp_path):
    assembler(tmp_path)
    r = quarn(tmp_path, (CORPUS / "floating.c").read_text(), "-asmx", "./as32", "-S", "t.s")
    assert r.returncode == 0, r.stderr
    subprocess.run(["as", "--32", "t.s", "-o", "t.o"], cwd=tmp_path, check=True)
    dump = subprocess.run(["objdump", "-s", "-j", ".rodata", "t.o"], cwd=tmp_path, stdout=subprocess.PIPE,
                          text=True, check=True).stdout
    words = "".join(re.findall(r"(?m)^ [0-9a-f]{4} ((?:[0-9a-f]{8} ?){1,4})", dump)).replace(" ", "")
    double_1_5, float_1_5 = "000000000000f83f", "0000c03f"
    assert words.count(double_1_5) == 1 and re.findall("........", words).count(float_1_5) == 1, dump

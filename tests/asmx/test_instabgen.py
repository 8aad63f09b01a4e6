"""tools/instabgen.py: the outputs of a small table, and the tables it refuses."""
import pathlib
import subprocess
import sys

import pytest

TOOL = pathlib.Path(__file__).resolve().parents[2] / "tools" / "instabgen.py"
CLASSES = ("%class 1 NO_OPERANDS - system\n%class 20 ST - register\n%class 64 GLOBL - pseudo\n"
           "%class 113 PUSH_FORM - internal\n")
GRAMMAR = "%{\n%}\n@CLASS_TOKENS@\n%%\nx: I_NO_OPERANDS ;\n"


def generate(tmp_path, table, grammar=GRAMMAR):
    (tmp_path / "t.tab").write_text(table)
    (tmp_path / "g.y").write_text(grammar)
    return subprocess.run([sys.executable, str(TOOL), "--table", "t.tab", "--out", "rows.cpp", "--header", "c.h",
                           "--grammar-in", "g.y", "--grammar", "out.y"], cwd=tmp_path, capture_output=True, text=True)


def test_outputs(tmp_path):
    r = generate(tmp_path, CLASSES + "nop 2 1 8 0x90\nst 51 20 0 0\n.globl 12 64 0 0\npushwR 3 113 8 0x50\n")
    assert (r.returncode, r.stderr) == (0, "")
    assert '{"nop", 2, 1, 8, 0x90u},' in (tmp_path / "rows.cpp").read_text()
    header = (tmp_path / "c.h").read_text()
    assert "CLASS_NO_OPERANDS = 1," in header and "CLASS_PUSH_FORM = 113," in header
    # Internal classes have no token.
    assert "%token <ins> I_NO_OPERANDS 257 R_ST 276 P_GLOBL 320\n" in (tmp_path / "out.y").read_text()


@pytest.mark.parametrize("table, grammar, message", [
    (CLASSES + "nop 2 7 8 0x90\n", GRAMMAR, "t.tab:5: class 7 is not declared"),
    (CLASSES + "%class 2 ST - register\n", GRAMMAR, "t.tab:5: bad or repeated class name ST"),
    (CLASSES + "%class 1 OTHER - system\n", GRAMMAR, "t.tab:5: bad or repeated class number 1"),
    (CLASSES + "%class 2 OTHER q system\n", GRAMMAR, "t.tab:5: bad size or family: %class 2 OTHER q system"),
    (CLASSES + "%class 2 OTHER - jumps\n", GRAMMAR, "t.tab:5: bad size or family: %class 2 OTHER - jumps"),
    (CLASSES, "%%\n", "g.y: expected one line @CLASS_TOKENS@"),
])
def test_refused(tmp_path, table, grammar, message):
    r = generate(tmp_path, table, grammar)
    assert (r.returncode, r.stderr.strip()) == (1, message)

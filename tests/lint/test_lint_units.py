"""Units loaded as the analysis loads them: their records in order, skipped records left out,
the token numbering of each file and the .init pseudo-units of outside records."""
import subprocess

from conftest import BUILD
from lintrun import write

UNITS = BUILD / "cc" / "lint" / "lint_units"

A = """
    enhanced tokens=9
    file a.c
    sym f class=20 type=int flags=0x100 at=0:1:1:1
    sym g class=20 type=int flags=0x100 at=0:5:1:5
    sym x class=20 type=int flags=0x100 at=0:9:1:8
    unit f at=0:1
      block at=0:2:1:2
      use x at=0:3:5:3 skip
      use g at=0:3:9:4
      endblock at=0:4:1:5
      endblock at=0:4:2:6
    end
    unit g at=0:5
      endblock at=0:6:1:7
    end
    outside
      ntoken
      init x at=0:9:5:8
    end
"""
B = """
    enhanced tokens=3
    file b.c
    sym h class=20 type=int flags=0x100 at=0:2:1:1
    unit h at=0:2
      use h at=0:3:1:2
      endblock at=0:4:1:3
    end
"""


def test_unit_records(tmp_path):
    a, b = write(tmp_path, {"a.ln": A, "b.ln": B})
    r = subprocess.run([str(UNITS), a, b], capture_output=True, text=True, timeout=30)
    assert r.returncode == 0, r.stderr
    # Symbols are global numbers; tokens of b.ln follow those of a.ln (9 + 1).
    assert r.stdout == (
        "unit f (5 records)\n"
        "  RFPROC_BEG 1 0 1:0:0\n"
        "  RFBLOCK_BEG 0 1 2:1:2\n"
        "  RFUSE 2 0 3:9:4\n"
        "  RFBLOCK_END 0 1 4:1:5\n"
        "  RFBLOCK_END 0 0 4:2:6\n"
        "unit g (2 records)\n"
        "  RFPROC_BEG 2 0 5:0:0\n"
        "  RFBLOCK_END 0 0 6:1:7\n"
        "unit h (3 records)\n"
        "  RFPROC_BEG 4 0 2:0:0\n"
        "  RFUSE 4 0 3:1:12\n"
        "  RFBLOCK_END 0 0 4:1:13\n"
        "unit .init (1 records)\n"
        "  RFINIT 3 0 9:5:8\n")

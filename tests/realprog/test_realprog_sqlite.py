"""The SQL database library and its shell built by cpass run the SQL scripts as gcc's build does
(sqlite_diff.py; the sources are fetched once per build tree)."""
import subprocess
import sys
from pathlib import Path

SCRIPT = Path(__file__).resolve().parent / "sqlite_diff.py"


def test_sqlite_built_by_cpass_runs_as_gcc_builds_it(tmp_path):
    r = subprocess.run([sys.executable, str(SCRIPT), "--keep", str(tmp_path / "work"), "--jobs", "6"],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=280)
    assert r.returncode == 0, r.stdout[-6000:]
    assert "all outputs equal" in r.stdout and "all clean" in r.stdout, r.stdout

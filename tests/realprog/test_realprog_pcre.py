"""The regular-expression library and its test programs built by cpass pass the library's own
RunTest and RunGrepTest as gcc's build does (pcre_diff.py; the sources are fetched once per build
tree)."""
import subprocess
import sys
from pathlib import Path

SCRIPT = Path(__file__).resolve().parent / "pcre_diff.py"


def test_pcre_built_by_cpass_passes_its_tests_as_gcc_builds_it(tmp_path):
    r = subprocess.run([sys.executable, str(SCRIPT), "--keep", str(tmp_path / "work"), "--jobs", "6"],
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=280)
    assert r.returncode == 0, r.stdout[-6000:]
    assert "all outputs equal" in r.stdout, r.stdout

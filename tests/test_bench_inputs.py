"""The benchmarks' generated inputs are what they claim: s-files val accepts, which the staged
program merges."""
import shutil
import subprocess

import pytest

from conftest import BUILD, SCCS_DIR, STAGE

SFILEMELD_BENCH = BUILD / "bench" / "sfilemeld" / "sfilemeld"


@pytest.fixture(scope="module")
def sfilemeld_inputs(tmp_path_factory):
    assert SFILEMELD_BENCH.exists(), "bench/sfilemeld is not built"
    d = tmp_path_factory.mktemp("sfilemeld_bench")
    subprocess.run([str(SFILEMELD_BENCH), "--write", str(d)], check=True)
    return d


@pytest.mark.parametrize("name", ["a/s.f.c", "b/s.f.c", "a/s.same.c", "b/s.same.c"])
def test_sfilemeld_inputs_pass_val(sfilemeld_inputs, name):
    r = subprocess.run([str(SCCS_DIR / "val"), str(sfilemeld_inputs / name)], capture_output=True, text=True)
    assert r.returncode == 0, r.stdout + r.stderr


@pytest.mark.parametrize("name, status", [("s.f.c", 3), ("s.same.c", 0)])
def test_sfilemeld_inputs_merge(sfilemeld_inputs, tmp_path, name, status):
    to = tmp_path / name
    shutil.copy(sfilemeld_inputs / "b" / name, to)
    r = subprocess.run([str(STAGE / "forgebay" / "bin" / "sfilemeld"), str(sfilemeld_inputs / "a" / name), str(to)],
                       capture_output=True, text=True)
    assert r.returncode == status, r.stdout + r.stderr
    v = subprocess.run([str(SCCS_DIR / "val"), str(to)], capture_output=True, text=True)
    assert v.returncode == 0, v.stdout + v.stderr

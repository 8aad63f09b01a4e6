"""The fuzz entries of lintpass's loader and lnpref's reader over their seeds: every input
ends without a crash."""
import subprocess

import pytest

import lint_seeds
from conftest import BUILD


@pytest.mark.parametrize("driver, lnpref", [("lint_fuzz_replay", False), ("lnpref_fuzz_replay", True)])
def test_seeds_replay(tmp_path, driver, lnpref):
    count = lint_seeds.write(tmp_path / "seeds", lnpref=lnpref)
    r = subprocess.run([str(BUILD / "cc" / "lint" / driver), str(tmp_path / "seeds")],
                       capture_output=True, text=True, timeout=120, env={"TMPDIR": str(tmp_path)})
    assert r.returncode == 0, r.stderr[-2000:]
    assert r.stderr.endswith(f"replayed {count} inputs\n")

"""The fuzz entry of lintpass's loader over its seeds: every input ends without a crash."""
import subprocess

import lint_seeds
from conftest import BUILD

REPLAY = BUILD / "cc" / "lint" / "lint_fuzz_replay"


def test_seeds_replay(tmp_path):
    count = lint_seeds.write(tmp_path / "seeds")
    r = subprocess.run([str(REPLAY), str(tmp_path / "seeds")], capture_output=True, text=True,
                       timeout=120, env={"TMPDIR": str(tmp_path)})
    assert r.returncode == 0, r.stderr[-2000:]
    assert r.stderr.endswith(f"replayed {count} inputs\n")

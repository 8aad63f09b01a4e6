"""The copy of the staged tree from which tests run programs as another user."""
import os
import subprocess

import pytest

from conftest import STAGE, reachable_stage


def tree(root):
    return sorted(os.path.relpath(os.path.join(d, n), root) for d, dirs, files in os.walk(root) for n in dirs + files)


@pytest.mark.skipif(os.geteuid() != 0, reason="only root can run programs as another user")
def test_copy_is_reachable_by_nobody_and_removed_at_the_end():
    modes = {p: os.lstat(os.path.join(STAGE, p)).st_mode for p in tree(STAGE)}
    with reachable_stage() as nobody:
        top = nobody.stage.parent
        assert tree(nobody.stage) == tree(STAGE)
        r = subprocess.run([str(nobody.program("keystow")), "help", "workspace"], cwd="/", env={"LC_ALL": "C"},
                           capture_output=True, text=True, timeout=30, **nobody.kw)
        assert (r.returncode, r.stderr) == (0, "keystow workspace [ws_subcommand ...]\n")
    assert not top.exists()
    assert {p: os.lstat(os.path.join(STAGE, p)).st_mode for p in tree(STAGE)} == modes

"""The staged install tree has the layout the programs rely on."""
import os

import pytest


@pytest.mark.parametrize("sub", [
    "forgebay/bin", "bin", "forgebay/etc", "forgebay/lib/locale/C/LC_MESSAGES", "lib",
])
def test_directory_exists(stage, sub):
    assert (stage / sub).is_dir()


def test_every_link_in_bin_reaches_a_program(stage):
    for link in (stage / "bin").iterdir():
        assert link.is_symlink(), link
        assert os.readlink(link) == f"../forgebay/bin/{link.name}"
        assert (stage / "forgebay/bin" / link.name).is_file(), link


def test_catalogues_are_staged(stage):
    cats = {p.name for p in (stage / "forgebay/lib/locale/C/LC_MESSAGES").glob("*.cat")}
    assert "libutil_1.cat" in cats


def test_sccs_tools_present(sccs_dir):
    for tool in ["get", "delta", "admin", "prs", "unget", "val"]:
        assert os.access(sccs_dir / tool, os.X_OK), tool

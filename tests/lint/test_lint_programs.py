"""lintpass over the lint files of real C programs (csmith's, through the test first pass
tests/lint/cfirst.py): every analysis level finishes, and a library of them reads back."""
import pytest

import cprograms
from lintrun import lintpass

MISSING = cprograms.missing()


@pytest.fixture(scope="module")
def programs(tmp_path_factory):
    if MISSING:
        pytest.skip("package %s is not installed" % MISSING)
    return cprograms.write(tmp_path_factory.mktemp("programs"), 2)[0]


@pytest.mark.parametrize("level", ["-Nv1", "-Nv2", "-Nv3", "-Nv4"])
def test_every_level(env, programs, level):
    r = lintpass(env, level, *programs)
    assert r.returncode == 0 and "Internal Error" not in r.stdout + r.stderr, r.stdout[-2000:] + r.stderr
    # The analysis ran: the second program's main is not reached from the first one's.
    assert "name defined but not used at runtime" in r.stdout


def test_library_of_programs(env, tmp_path, programs):
    lib = tmp_path / "lib.ln"
    made = lintpass(env, "-Npr", "-o", str(lib), *programs)
    assert made.returncode == 0, made.stdout + made.stderr
    again = lintpass(env, "-Npr", "-o", str(tmp_path / "again.ln"), str(lib))
    assert again.returncode == 0 and again.stdout == made.stdout

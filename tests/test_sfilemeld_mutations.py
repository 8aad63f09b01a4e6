"""Seeded mutations of CSSC-made s-files through sfilemeld -s and -o: every run ends with an
exit status (no signal) and no sanitizer report. scripts/check.d/sanitize runs this
against a sanitizer build (FORGEBAY_STAGE) with more rounds (SFILE_MUTATIONS)."""
import os
import random
import re

import pytest

from sfilemeld_util import add_delta, fork, lines, meld, restamp, sccs

ROUNDS = int(os.environ.get("SFILE_MUTATIONS", "40"))
SEED = int(os.environ.get("SFILE_MUTATION_SEED", "2039"))
HUGE = [b"2147483647", b"2147483648", b"-2147483648", b"4294967296", b"99999999999999999999", b"0", b"-1"]
NUMBER = re.compile(rb"-?\d+")


def mutate(data, rng):
    """One number of a control line (delta table, flags or body) replaced by an edge value, or
    one byte of it changed; the checksum is made right so that the reader gets that far."""
    starts = [m.start() for m in re.finditer(rb"(?m)^\x01[dIDEsf]", data)]
    start = rng.choice(starts)
    end = data.index(b"\n", start)
    line = data[start:end]
    numbers = list(NUMBER.finditer(line))
    if numbers and rng.random() < 0.8:
        m = rng.choice(numbers)
        line = line[:m.start()] + rng.choice(HUGE) + line[m.end():]
    else:
        pos = rng.randrange(1, len(line))
        line = line[:pos] + bytes([rng.choice(b"0123456789/:. -\x01")]) + line[pos + 1:]
    return restamp(data[:start] + line + data[end:])


@pytest.fixture(scope="module")
def pair(tmp_path_factory):
    d = tmp_path_factory.mktemp("pair")
    a, b = fork(d, [lines("a", "b"), lines("a", "b", "c")])
    add_delta(a.parent, lines("a", "b", "c", "d"), "a side")
    add_delta(b.parent, lines("x", "a", "b", "c"), "b side")
    return a.read_bytes(), b.read_bytes()


@pytest.mark.parametrize("first", range(0, ROUNDS, 10))
def test_mutated_sfiles_end_cleanly(tmp_path, pair, first):
    rng = random.Random(SEED + first)
    for n in range(first, min(first + 10, ROUNDS)):
        for side in ("a", "b"):
            (tmp_path / side).mkdir(exist_ok=True)
        a, b = tmp_path / "a" / "s.f.c", tmp_path / "b" / "s.f.c"
        which = rng.randrange(2)
        a.write_bytes(mutate(pair[0], rng) if which == 0 else pair[0])
        b.write_bytes(mutate(pair[1], rng) if which == 1 else pair[1])
        out = tmp_path / "out" / "s.f.c"
        for args in (["-s"], ["-o", out]):
            (tmp_path / "out").mkdir(exist_ok=True)
            r = meld(*args, a, b, cwd=tmp_path)
            assert r.returncode >= 0 and "Sanitizer" not in r.stderr and "runtime error" not in r.stderr, \
                (n, args, r.returncode, r.stderr)
        # A merge written is one CSSC takes; a damaged input is refused instead.
        if r.returncode <= 4:
            v = sccs("val", out, cwd=tmp_path, check=False)
            assert v.returncode == 0, (n, r.returncode, v.stdout + v.stderr)
        else:
            assert not out.exists(), (n, r.returncode, r.stderr)
        for f in ("a/p.f.c", "b/p.f.c", "b/z.f.c", "out/s.f.c"):
            (tmp_path / f).unlink(missing_ok=True)

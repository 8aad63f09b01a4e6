"""csmith's random programs built by cpass in its three output forms run as gcc -m32 -O0 builds
them, over a fixed set of seeds (csmith_diff.py runs any range by hand)."""
import concurrent.futures
import os
import shutil

import pytest

import csmith_diff

# Seeds of the runs by hand whose programs met a fault since mended, by option set: a spill on
# both branches of a join (1264), an extension from a register without a byte name (1725).
FOUND = {"no-arrays": [1264, 1725]}
# By option set of csmith_diff.OPTION_SETS: the seeds and how many of them at least compile and
# compare.
SETS = {
    "usual": (range(1, 41), 5),
    "no-arrays": ([*range(1, 81), *FOUND["no-arrays"]], 40),
    "bit-fields": (range(1, 41), 30),
}
# Seeds whose fault is known and not mended yet, with the fault.
KNOWN = {}


def jobs():
    return max(1, min(6, (os.cpu_count() or 2) // 2))


@pytest.mark.skipif(shutil.which("csmith") is None or not csmith_diff.CSMITH_INCLUDE.is_dir(),
                    reason="Debian's csmith and libcsmith-dev are not installed")
@pytest.mark.skipif(not csmith_diff.RUNTIME.exists(), reason="run-time support archive not built")
@pytest.mark.parametrize("name", SETS)
def test_seeds_agree_with_gcc(name):
    seeds, least = SETS[name]
    options = csmith_diff.OPTION_SETS[name]
    with concurrent.futures.ProcessPoolExecutor(jobs()) as pool:
        results = dict(zip(seeds, pool.map(csmith_diff.check_seed, seeds, [None] * len(seeds),
                                           [options] * len(seeds))))
    faults, compared = {}, 0
    for seed, forms in results.items():
        outcomes = {o for o, _ in forms.values()}
        compared += outcomes == {"ok"}
        bad = {f: r for f, r in forms.items() if r[0] not in ("ok", "refused", "generator", "gcc", "slow")}
        if bad:
            faults[seed] = bad
    known = KNOWN.get(name, {})
    assert {s: f for s, f in faults.items() if s not in known} == {}
    assert [s for s in known if s not in faults] == [], "mended: take these seeds out of KNOWN"
    assert compared >= least

"""Seeds of the lint fuzz entries: every fixture of the lint tests, written by lnfix and joined
into one input per case (files separated by SEPARATOR), with cut and bit-flipped copies, and
the inputs the fuzzer once failed on; for lnpref's reader the standard inputs of its tests.

    /usr/bin/python3 tests/lint/lint_seeds.py DIR            lintpass seeds into DIR
    /usr/bin/python3 tests/lint/lint_seeds.py --lnpref DIR   lnpref seeds into DIR
"""
import pathlib
import random
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path[:0] = [str(HERE), str(HERE.parent)]

import lnfix  # noqa: E402
import test_lint_analysis  # noqa: E402
import test_lint_checks  # noqa: E402
import test_lint_library  # noqa: E402
import test_lint_load  # noqa: E402
import test_lint_old_calls  # noqa: E402
import test_lint_states  # noqa: E402
import test_lint_stored_messages  # noqa: E402
import test_lnpref  # noqa: E402

SEPARATOR = b"\n--lint-file--\n"


def encode(text):
    return lnfix.old(text) if text.lstrip().startswith("old") else lnfix.enhanced(text)


def cases():
    """Lists of lint files, one list per fixture."""
    for files, _, _ in test_lint_load.MERGE_CASES.values():
        yield [encode(t) for t in files.values()]
    for text, _, _ in test_lint_load.OLD_CASES.values():
        yield [encode(text)]
    for files, _, _ in test_lint_checks.CASES.values():
        yield [encode(t) for t in files.values()]
    for files, _ in test_lint_checks.DOTH.values():
        yield [encode(t) for t in files.values()]
    for files, _, _ in test_lint_analysis.CASES.values():
        yield [encode(t) for t in files.values()]
    states = test_lint_states
    for units in ([c[0] for c in states.CASES.values()] + [c[0] for c in states.LEVELS.values()]
                  + [[states.main(body)] for body, _ in states.PATH_FACTS.values()]
                  + [[states.main(states.SWITCH)], [states.main(states.BRANCH)]]
                  + [[states.main("4: p = malloc(16)\n5: g(0, p)\n6: free(p)"), states.FREES_UNDER_FLAG]]
                  + [[states.main("4: g(0)"), states.UNDER_FLAG]]
                  + [units for units, _ in states.CONDITIONS.values()]
                  + [[states.main("4: return 0"), states.NULLS_AFTER_USE]]
                  + [[states.main("4: p = malloc(16)\n5: g(0, p)"), states.FREES_UNLESS_FLAG]]):
        yield [encode(states.program(units))]
    for defs, uses, strings, _, _ in test_lint_old_calls.CASES.values():
        yield [encode(test_lint_old_calls.program(defs, uses, strings))]
    stored = test_lint_stored_messages
    yield [encode(stored.STORED)]
    yield [encode(t) for t in stored.MERGED.values()]
    lib = test_lint_library
    yield [encode(lib.A), encode(lib.B), encode(lib.C)]
    yield [encode(lib.A), encode(test_lint_load.old_module(1, ["file o.c", "rec f flags=1 line=3 type=int:f"]).join(["old\n", ""]))]


def variants(name, whole, rng):
    yield name, whole
    for cut in sorted({len(whole) // 3, len(whole) // 2, len(whole) - 1, 30}):
        yield f"{name}.cut{cut}", whole[:cut]
    for k in range(4):
        data = bytearray(whole)
        for _ in range(1 + k):
            if data:
                at = rng.randrange(len(data))
                data[at] ^= 1 << rng.randrange(8)
        yield f"{name}.flip{k}", bytes(data)


def seeds():
    rng = random.Random(1997)
    for n, files in enumerate(cases()):
        yield from variants(f"case{n:03}", SEPARATOR.join(files), rng)


def lnpref_seeds():
    rng = random.Random(1998)
    for n, (data, _, _) in enumerate(test_lnpref.CASES.values()):
        if data:
            yield from variants(f"lnpref{n:03}", data, rng)


def found():
    """Inputs the fuzzer once failed on (tests/lint/fuzz_found)."""
    for path in sorted((HERE / "fuzz_found").iterdir()):
        yield "found." + path.name, path.read_bytes()


def write(directory, lnpref=False):
    directory = pathlib.Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    chosen = list(lnpref_seeds()) if lnpref else list(seeds()) + list(found())
    for name, data in chosen:
        (directory / name).write_bytes(data)
    return len(chosen)


if __name__ == "__main__":
    if sys.argv[1] == "--lnpref":
        print(write(sys.argv[2], lnpref=True))
    else:
        print(write(sys.argv[1]))

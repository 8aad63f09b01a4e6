"""Seeds of the lint fuzz entry: every fixture of the lint tests, written by lnfix and joined
into one input per case (files separated by SEPARATOR), with cut and bit-flipped copies, and
the inputs the fuzzer once failed on.

    /usr/bin/python3 tests/lint/lint_seeds.py DIR     writes the seeds into DIR
"""
import pathlib
import random
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path[:0] = [str(HERE), str(HERE.parent)]

import lnfix  # noqa: E402
import test_lint_library  # noqa: E402
import test_lint_load  # noqa: E402

SEPARATOR = b"\n--lint-file--\n"


def encode(text):
    return lnfix.old(text) if text.lstrip().startswith("old") else lnfix.enhanced(text)


def cases():
    """Lists of lint files, one list per fixture."""
    for files, _, _ in test_lint_load.MERGE_CASES.values():
        yield [encode(t) for t in files.values()]
    for text, _, _ in test_lint_load.OLD_CASES.values():
        yield [encode(text)]
    lib = test_lint_library
    yield [encode(lib.A), encode(lib.B), encode(lib.C)]
    yield [encode(lib.A), encode(test_lint_load.old_module(1, ["file o.c", "rec f flags=1 line=3 type=int:f"]).join(["old\n", ""]))]


def seeds():
    rng = random.Random(1997)
    for n, files in enumerate(cases()):
        whole = SEPARATOR.join(files)
        yield f"case{n:03}", whole
        for cut in sorted({len(whole) // 3, len(whole) // 2, len(whole) - 1, 30}):
            yield f"case{n:03}.cut{cut}", whole[:cut]
        for k in range(4):
            data = bytearray(whole)
            for _ in range(1 + k):
                at = rng.randrange(len(data))
                data[at] ^= 1 << rng.randrange(8)
            yield f"case{n:03}.flip{k}", bytes(data)


def found():
    """Inputs the fuzzer once failed on (tests/lint/fuzz_found)."""
    for path in sorted((HERE / "fuzz_found").iterdir()):
        yield "found." + path.name, path.read_bytes()


def write(directory):
    directory = pathlib.Path(directory)
    directory.mkdir(parents=True, exist_ok=True)
    count = 0
    for name, data in list(seeds()) + list(found()):
        (directory / name).write_bytes(data)
        count += 1
    return count


if __name__ == "__main__":
    print(write(sys.argv[1]))

"""Lint files of real C programs: csmith writes them (seeds 1, 2, ...), gcc -E preprocesses
them against pycparser's stand-in C library, and cfirst turns each into an enhanced lint file.

    /usr/bin/python3 tests/lint/cprograms.py DIR [COUNT]   writes DIR/pN.ln, prints the lines

The first program keeps main; the others' functions are units that main does not reach.
"""
import pathlib
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path[:0] = [str(HERE)]

import cfirst  # noqa: E402
import lnfix  # noqa: E402

FAKE_LIBC = pathlib.Path("/usr/share/python3-pycparser/fake_libc_include")
CSMITH_INCLUDE = pathlib.Path("/usr/include/csmith")


def missing():
    """The Debian package a program set needs and this machine lacks, or None."""
    if not shutil.which("csmith") or not CSMITH_INCLUDE.is_dir():
        return "csmith"
    if not FAKE_LIBC.is_dir():
        return "python3-pycparser"
    return None


def write(directory, count):
    """COUNT programs' lint files in DIRECTORY: their paths and the programs' source lines."""
    directory = pathlib.Path(directory).resolve()
    directory.mkdir(parents=True, exist_ok=True)
    paths, lines = [], 0
    for seed in range(1, count + 1):
        source = directory / ("p%d.c" % seed)
        # csmith leaves a platform.info where it runs.
        subprocess.run(["csmith", "--seed", str(seed), "-o", str(source)], check=True, cwd=directory,
                       stdout=subprocess.DEVNULL, timeout=60)
        lines += len(source.read_text().splitlines())
        text = subprocess.run(["gcc", "-E", "-P", "-nostdinc", "-I", str(FAKE_LIBC), "-I", str(CSMITH_INCLUDE),
                               str(source)], check=True, capture_output=True, text=True, timeout=60).stdout
        # One program keeps its names, main among them; the others' names get a prefix.
        lint = cfirst.translate(text, source.name, prefix="p%d_" % seed if seed > 1 else "")
        path = directory / ("p%d.ln" % seed)
        path.write_bytes(lnfix.enhanced(lint))
        paths.append(str(path))
    return paths, lines


if __name__ == "__main__":
    paths, lines = write(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 16)
    print("%d files, %d source lines" % (len(paths), lines))

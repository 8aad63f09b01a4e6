"""Lint files of real C programs: csmith writes them (seeds 1, 2, ...), gcc -E preprocesses
them against pycparser's stand-in C library, and cfirst turns each into an enhanced lint file.

    /usr/bin/python3 tests/lint/cprograms.py DIR [COUNT]   writes DIR/pN.ln, prints the lines

The first program keeps main; the others' functions are units that main does not reach.
"""
import concurrent.futures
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


def program(directory, seed):
    """Writes csmith's program SEED and its lint file in DIRECTORY: the lint file's path and the
    program's source lines."""
    source = directory / ("p%d.c" % seed)
    # csmith leaves a platform.info where it runs: each program runs in a directory of its own.
    work = directory / ("p%d.d" % seed)
    work.mkdir(exist_ok=True)
    subprocess.run(["csmith", "--seed", str(seed), "-o", str(source)], check=True, cwd=work,
                   stdout=subprocess.DEVNULL, timeout=60)
    lines = len(source.read_text().splitlines())
    text = subprocess.run(["gcc", "-E", "-P", "-nostdinc", "-I", str(FAKE_LIBC), "-I", str(CSMITH_INCLUDE),
                           str(source)], check=True, capture_output=True, text=True, timeout=60).stdout
    # One program keeps its names, main among them; the others' names get a prefix.
    lint = cfirst.translate(text, source.name, prefix="p%d_" % seed if seed > 1 else "")
    path = directory / ("p%d.ln" % seed)
    path.write_bytes(lnfix.enhanced(lint))
    return str(path), lines


def write(directory, count):
    """COUNT programs' lint files in DIRECTORY, made side by side: their paths and the programs'
    source lines."""
    directory = pathlib.Path(directory).resolve()
    directory.mkdir(parents=True, exist_ok=True)
    with concurrent.futures.ProcessPoolExecutor() as pool:
        made = list(pool.map(program, [directory] * count, range(1, count + 1)))
    return [path for path, _ in made], sum(lines for _, lines in made)


if __name__ == "__main__":
    paths, lines = write(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 16)
    print("%d files, %d source lines" % (len(paths), lines))

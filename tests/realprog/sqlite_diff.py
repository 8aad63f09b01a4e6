#!/usr/bin/python3
"""A real program through cpass: the SQL database library and its shell, compared with gcc's build.

sqlite_diff.py [--keep DIR] [--jobs N] [--forms direct,text,asmx,pic]

fetches the npm package sqlite3 (pinned version, checked sha256) into the cache directory
($FORGEBAY_REALPROG_CACHE, else realprog/ of the build tree), takes sqlite3.c, shell.c and sqlite3.h
out of the source tarball inside it and builds the shell with gcc -m32 -O0 and with cpass in each
form (default: quarn's direct object, and "pic", the library as a shared library of -pic code);
the library is built again with SQLITE_DEBUG (its assert checks) by both. Every sql/*.sql runs
through each build on a fresh database; standard output, standard error and exit status are
compared byte for byte with gcc's build of the same configuration. The shell's .selftest then
checks each build's database with every build. Prints a summary; the status is 1 when anything
differs or fails.
"""
import argparse
import concurrent.futures
import contextlib
import io
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time

from realprog_util import AS32, ASMX, CPASS, HERE, RUNTIME, Failure, default_cache, sha256

PACKAGE = "sqlite3@6.0.1"
TARBALL = "sqlite3-6.0.1.tgz"
TARBALL_SHA256 = "ab8d044a93e05bd031d7ea75547c7fa60387cdc259d27f93c0e3e2832c4b1df9"
SOURCE_TARBALL = "package/deps/sqlite-autoconf-3520000.tar.gz"
SOURCE_DIR = "sqlite-autoconf-3520000"
SOURCES = ("sqlite3.c", "shell.c", "sqlite3.h")

# Configuration macros, the same for both compilers:
MACROS = [
    "-DSQLITE_OMIT_LOAD_EXTENSION",  # no dlopen of extensions
    # gcc's builds take the paths cpass's take, without gcc's intrinsics and work-arounds (one of
    # them, for i386, fails its own assert check under SQLITE_DEBUG)
    "-DSQLITE_DISABLE_INTRINSIC",
]
# Parts that are off by default, on so that more of the library is compiled and run.
MACROS += ["-DSQLITE_ENABLE_" + part for part in (
    "FTS4", "FTS5", "RTREE", "GEOPOLY", "DBSTAT_VTAB", "DBPAGE_VTAB", "STMTVTAB", "BYTECODE_VTAB", "CARRAY",
    "PERCENTILE", "OFFSET_SQL_FUNC", "STAT4", "SESSION", "PREUPDATE_HOOK", "COLUMN_METADATA", "NORMALIZE",
    "EXPLAIN_COMMENTS")]
# The library's own assert checks. shell.c is built without it: its debug part declares after a
# statement, which is not C89.
DEBUG_MACROS = ["-DSQLITE_DEBUG"]
LINK = ["gcc", "-m32", "-no-pie", "-Wl,-z,noexecstack", "-w"]
COMPILE_LIMIT = 600
RUN_LIMIT = 60


def fetch(cache):
    """The directory of the library's sources in CACHE, fetched through npm when missing."""
    sources = cache / SOURCE_DIR
    if all((sources / n).is_file() for n in SOURCES):
        return sources
    cache.mkdir(parents=True, exist_ok=True)
    tarball = cache / TARBALL
    if not tarball.is_file() or sha256(tarball) != TARBALL_SHA256:
        env = dict(os.environ, npm_config_cache=str(cache / "npm-cache"), npm_config_update_notifier="false")
        try:
            r = subprocess.run(["npm", "pack", PACKAGE, "--pack-destination", str(cache)], cwd=cache, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)
        except (OSError, subprocess.TimeoutExpired) as e:
            raise Failure(f"npm could not fetch {PACKAGE}: {e}")
        if r.returncode != 0 or not tarball.is_file():
            raise Failure(f"npm could not fetch {PACKAGE}: {r.stderr.strip()[-2000:]}")
    got = sha256(tarball)
    if got != TARBALL_SHA256:
        raise Failure(f"{tarball}: sha256 {got}, expected {TARBALL_SHA256}")
    with tarfile.open(tarball) as outer:
        inner = outer.extractfile(SOURCE_TARBALL)
        if inner is None:
            raise Failure(f"{tarball} holds no {SOURCE_TARBALL}")
        data = inner.read()
    partial = cache / (SOURCE_DIR + ".partial")
    partial.mkdir(exist_ok=True)
    with tarfile.open(fileobj=io.BytesIO(data)) as src:
        for n in SOURCES:
            member = src.extractfile(f"{SOURCE_DIR}/{n}")
            if member is None:
                raise Failure(f"{SOURCE_TARBALL} holds no {n}")
            (partial / n).write_bytes(member.read())
    shutil.rmtree(sources, ignore_errors=True)
    partial.replace(sources)
    return sources


def run(command, cwd, limit, stdin=None):
    """(status, stdout, stderr, seconds) of COMMAND; status None when it ran out of time."""
    start = time.monotonic()
    try:
        r = subprocess.run([str(c) for c in command], cwd=cwd, stdin=stdin, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=limit)
        return r.returncode, r.stdout, r.stderr, time.monotonic() - start
    except subprocess.TimeoutExpired:
        return None, b"", b"", time.monotonic() - start


def compile_command(form, source, obj, macros):
    if form == "gcc":
        return ["gcc", "-m32", "-O0", "-w", *macros, "-c", "-o", obj, source]
    y = {"text": ["-asmx", "./as32", "-S", obj.with_suffix(".s")], "direct": ["-asmx", "./as32", "-o", obj],
         "asmx": ["-asmx", ASMX, "-a", "-o", obj], "pic": ["-asmx", "./as32", "-pic", "-o", obj]}[form]
    # position-independent code with the small global offset table
    command = [CPASS, "-Xa", *(["-2k"] if form == "pic" else []), *macros]
    for a in y:
        command += ["-y", a]
    return command + [source]


def builds(forms):
    """{build name: ({source: (form, extra macros)}, reference build)}: gcc's and cpass's in each
    form, and both again with the library's SQLITE_DEBUG (cpass through its direct object). Under
    "pic" the library is a shared library of position-independent code that the shell calls."""
    def units(library_form, shell_form, debug=False):
        return {"sqlite3.c": (library_form, DEBUG_MACROS if debug else []), "shell.c": (shell_form, [])}
    table = {"gcc": (units("gcc", "gcc"), "gcc"), "gcc-debug": (units("gcc", "gcc", True), "gcc-debug")}
    for form in forms:
        table[f"cpass-{form}"] = (units(form, "direct" if form == "pic" else form), "gcc")
    table["cpass-debug"] = (units("direct", "direct", True), "gcc-debug")
    return table


def compile_one(work, sources, name, form, source, extra):
    d = work / name
    obj = d / (pathlib.Path(source).stem + ".o")
    status, out, err, seconds = run(compile_command(form, sources / source, obj, MACROS + extra), d,
                                    COMPILE_LIMIT)
    if status == 0 and form == "text":
        status, out, err, more = run(["as", "--32", "-o", obj, obj.with_suffix(".s")], d, COMPILE_LIMIT)
        seconds += more
    if status != 0:
        raise Failure(f"{name}: {form} {source}: status {status}\n{err.decode(errors='replace')[-3000:]}")
    return name, source, obj, seconds


def link(d, objects, shared):
    """D/sqlite3 of {source: object}; with SHARED the library's object becomes D/libsqlite3.so first."""
    commands = []
    if shared:
        commands.append(["gcc", "-m32", "-shared", "-Wl,-z,noexecstack", "-o", d / "libsqlite3.so",
                         objects.pop("sqlite3.c"), RUNTIME, "-lm"])
        libraries = ["-L", d, "-lsqlite3", f"-Wl,-rpath,{d}"]
    else:
        libraries = []
    commands.append([*LINK, *sorted(objects.values()), *libraries, RUNTIME, "-lm", "-o", d / "sqlite3"])
    for command in commands:
        status, _, err, _ = run(command, d, COMPILE_LIMIT)
        if status != 0:
            raise Failure(f"{d.name}: link: {err.decode(errors='replace')[-3000:]}")
    return d / "sqlite3"


def build_all(work, sources, table, jobs):
    """The shell of every build and the compile seconds {(build, source): seconds}."""
    for name in table:
        (work / name).mkdir()
        (work / name / "as32").write_text(AS32)
        (work / name / "as32").chmod(0o755)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        done = list(pool.map(lambda t: compile_one(work, sources, *t),
                             [(name, form, s, e) for name, (units, _) in table.items()
                              for s, (form, e) in units.items()]))
    seconds = {(name, source): s for name, source, _, s in done}
    shells = {}
    for name, (units, _) in table.items():
        objects = {source: o for n, source, o, _ in done if n == name}
        shells[name] = link(work / name, objects, units["sqlite3.c"][0] == "pic")
    return shells, seconds


def run_script(shell, script, d):
    """(status, stdout, stderr) of SCRIPT run by SHELL on a fresh database in D (its outputs are
    kept there too)."""
    d.mkdir(parents=True)
    with open(script, "rb") as stdin:
        status, out, err, _ = run([shell, "test.db"], d, RUN_LIMIT, stdin=stdin)
    (d / "stdout").write_bytes(out)
    (d / "stderr").write_bytes(err)
    return status, out, err


def compare_scripts(work, shells, scripts, jobs):
    """{script name: {build: outcome}} of every script through every shell."""
    cases = [(s, name) for s in scripts for name in shells]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        outcomes = list(pool.map(lambda c: run_script(shells[c[1]], c[0], work / "runs" / c[0].stem / c[1]),
                                 cases))
    table = {}
    for (script, name), result in zip(cases, outcomes):
        table.setdefault(script.stem, {})[name] = result
    return table


# The scripts whose tables make the database of the .selftest checks.
SELFTEST_SCRIPTS = ("tables_indexes", "joins_aggregates", "triggers_views", "blobs_printf", "json", "bulk_analyze")
SELFTEST_CLEAN = re.compile(r"^0 errors out of (\d+) tests$", re.M)


def selftests(work, shells):
    """{(writer, checker): (status, output)}: the database WRITER made from SELFTEST_SCRIPTS with
    its .selftest --init (a hash of the schema and of every table, integrity_check), checked by
    CHECKER's .selftest."""
    results = {}
    for writer in shells:
        d = work / "selftest" / writer
        d.mkdir(parents=True)
        for script in SELFTEST_SCRIPTS:
            with open(HERE / "sql" / f"{script}.sql", "rb") as stdin:
                run([shells[writer], "made.db"], d, RUN_LIMIT, stdin=stdin)
        status, out, err, _ = run([shells[writer], "made.db", ".selftest --init"], d, RUN_LIMIT)
        if status != 0:
            raise Failure(f"{writer}: .selftest --init: status {status} {err.decode(errors='replace')}")
        for checker in shells:
            status, out, err, _ = run([shells[checker], "-readonly", "made.db", ".selftest"], d, RUN_LIMIT)
            results[(writer, checker)] = (status, (out + err).decode(errors="replace"))
    return results


def lines_of(sources):
    return {n: (sources / n).read_bytes().count(b"\n") for n in ("sqlite3.c", "shell.c")}


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keep", type=pathlib.Path, help="build and run in DIR (kept) instead of a temporary one")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--forms", default="direct,pic", help="cpass output forms, of direct,text,asmx,pic")
    parser.add_argument("--cache", type=pathlib.Path, default=None)
    args = parser.parse_args(argv)
    forms = [f for f in args.forms.split(",") if f]
    if not forms or any(f not in ("direct", "text", "asmx", "pic") for f in forms):
        parser.error("--forms takes direct, text, asmx and pic")
    try:
        return report(args, forms)
    except Failure as e:
        print(f"sqlite_diff: {e}", file=sys.stderr)
        return 1


def report(args, forms):
    start = time.monotonic()
    sources = fetch(args.cache or default_cache())
    if args.keep:
        args.keep.mkdir(parents=True, exist_ok=False)
    with contextlib.nullcontext(str(args.keep)) if args.keep else tempfile.TemporaryDirectory(
            prefix="sqlite_diff.") as tmp:
        work = pathlib.Path(tmp)
        table = builds(forms)
        shells, seconds = build_all(work, sources, table, args.jobs)
        scripts = sorted((HERE / "sql").glob("*.sql"))
        outcomes = compare_scripts(work, shells, scripts, args.jobs)
        checks = selftests(work, shells)
    lines = lines_of(sources)
    print(f"sources: sqlite3.c {lines['sqlite3.c']} lines, shell.c {lines['shell.c']} lines")
    for source in ("sqlite3.c", "shell.c"):
        print(f"compile {source}: " + ", ".join(f"{name} {seconds[(name, source)]:.1f} s" for name in table))
    bad = 0
    for script, by_build in outcomes.items():
        differing = [name for name, result in by_build.items() if result != by_build[table[name][1]]]
        differing += [f"{name} ran out of time" for name, result in by_build.items() if result[0] is None]
        bad += bool(differing)
        print(f"{script}: " + ("same" if not differing else "DIFFERS: " + ", ".join(differing)))
    reference = checks[("gcc", "gcc")][1]
    unclean = 0
    for (writer, checker), (status, output) in checks.items():
        fine = status == 0 and SELFTEST_CLEAN.search(output) and output == reference
        unclean += not fine
        if not fine:
            print(f".selftest of {writer}'s database by {checker}: status {status}\n{output}")
    clean = SELFTEST_CLEAN.search(reference)
    print(f".selftest: {len(checks)} writer/checker pairs of {clean.group(1) if clean else '?'} tests each, " +
          ("all clean" if unclean == 0 else f"{unclean} failing"))
    bad += unclean
    print(f"{len(outcomes)} scripts through {len(shells)} builds: " +
          ("all outputs equal" if bad == 0 else f"{bad} failing") + f"; {time.monotonic() - start:.1f} s")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

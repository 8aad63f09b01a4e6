#!/usr/bin/python3
"""A real program through cpass: the regular-expression library and its own test programs,
compared with gcc's build.

pcre_diff.py [--keep DIR] [--jobs N] [--forms text-O0,direct-O0,...]

fetches Debian's source package pcre3 (pinned version, the upstream tarball's sha256 checked)
with apt-get source through a list of its own (none of the system's apt configuration changes)
into the cache directory ($FORGEBAY_REALPROG_CACHE, else realprog/ of the build tree). Each build
configures the unchanged sources with gcc -m32 and makes the library, pcretest and pcregrep with
one compiler: gcc -m32 -O0, or cpass in one output form (text through as, quarn's direct object,
asmx) at one level (-O0, -O2), through a compiler wrapper that hands every compilation to cpass
and every link to gcc. The library's own RunTest and RunGrepTest then run in each build; their
output and exit status are compared byte for byte with gcc's build. Prints a summary; the status
is 1 when anything differs or fails.
"""
import argparse
import concurrent.futures
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

from realprog_util import AS32, ASMX, CPASS, RUNTIME, Failure, default_cache, sha256

PACKAGE = "pcre3=2:8.39-15"
SUITE = "bookworm"
ORIG = "pcre3_8.39.orig.tar.bz2"
ORIG_SHA256 = "b858099f82483031ee02092711689e7245586ada49e534a06e678b8ea9549e8b"
SOURCE_DIR = "pcre3-8.39"
KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"
FORMS = [f"{form}-{level}" for level in ("O0", "O2") for form in ("text", "direct", "asmx")]
# The build of both compilers: the library, static only, with UTF-8 and Unicode properties (the
# tests of both run); no C++ wrapper
CONFIGURE = ["--disable-shared", "--disable-cpp", "--disable-dependency-tracking", "--enable-utf8",
             "--enable-unicode-properties"]
TESTS = ("RunTest", "RunGrepTest")
LIMIT = 900

# Compilations go to cpass in the form and at the level the environment names, links to gcc with
# the run-time archive; the preprocessor options are cpass's, gcc's others are left out.
WRAPPER = r"""#!/bin/bash
compile=0 out= src= pp=() rest=()
while [ $# -gt 0 ]; do
    case "$1" in
    -c) compile=1 ;;
    -o) out=$2; shift ;;
    -D*|-U*|-I*) pp+=("$1") ;;
    -MT|-MF|-MQ) shift ;;
    -M*|-g*|-O*|-W*|-f*|-std=*|-m32) ;;
    *.c) src=$1 ;;
    *) rest+=("$1") ;;
    esac
    shift
done
if [ $compile = 0 ]; then
    exec gcc -m32 -no-pie -Wl,-z,noexecstack -w "${pp[@]}" $src "${rest[@]}" ${out:+-o "$out"} @RUNTIME@
fi
[ -n "$out" ] || { out=$(basename "$src"); out=${out%.c}.o; }
set -- @CPASS@ -Xa -$CPASS_LEVEL "${pp[@]}"
case $CPASS_FORM in
text) "$@" -y -asmx -y @AS32@ -y -S -y "${out%.o}.s" "$src" && exec as --32 -o "$out" "${out%.o}.s" ;;
direct) exec "$@" -y -asmx -y @AS32@ -y -o -y "$out" "$src" ;;
asmx) exec "$@" -y -asmx -y @ASMX@ -y -a -y -o -y "$out" "$src" ;;
esac
exit 1
"""


def run(command, cwd, env=None, limit=LIMIT):
    """(status, stdout, stderr) of COMMAND; status None when it ran out of time."""
    try:
        r = subprocess.run([str(c) for c in command], cwd=cwd, env=env, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=limit)
        return r.returncode, r.stdout, r.stderr
    except subprocess.TimeoutExpired:
        return None, b"", b""
    except OSError as e:
        return 127, b"", str(e).encode()


def archive_uri():
    """The address of the archive this machine installs SUITE from (its own apt configuration)."""
    etc = pathlib.Path("/etc/apt")
    for f in sorted((etc / "sources.list.d").glob("*.sources")):
        for stanza in f.read_text().split("\n\n"):
            fields = dict(line.split(":", 1) for line in stanza.splitlines()
                          if ":" in line and not line.startswith("#"))
            fields = {k.strip(): v.split() for k, v in fields.items()}
            if "deb" in fields.get("Types", []) and SUITE in fields.get("Suites", []) and fields.get("URIs"):
                return fields["URIs"][0]
    lists = [etc / "sources.list", *sorted((etc / "sources.list.d").glob("*.list"))]
    for f in (f for f in lists if f.is_file()):
        for line in f.read_text().splitlines():
            words = [w for w in re.sub(r"\[[^]]*\]", "", line).split()]
            if len(words) >= 3 and words[0] == "deb" and words[2] == SUITE:
                return words[1]
    raise Failure(f"no apt source of {SUITE} on this machine")


def apt_options(cache):
    """apt-get's options for a source list, package lists and downloads of the cache's own."""
    apt = cache / "apt"
    for d in ("lists/partial", "archives/partial", "parts"):
        (apt / d).mkdir(parents=True, exist_ok=True)
    sources = apt / "sources.list"
    sources.write_text(f"deb-src [signed-by={KEYRING}] {archive_uri()} {SUITE} main\n")
    return ["-o", f"Dir::Etc::SourceList={sources}", "-o", f"Dir::Etc::SourceParts={apt / 'parts'}",
            "-o", f"Dir::State::Lists={apt / 'lists'}", "-o", f"Dir::Cache::Archives={apt / 'archives'}",
            "-o", "APT::Sandbox::User=root", "-o", "Debug::NoLocking=1"]


def fetch(cache):
    """The unpacked sources in CACHE, fetched with apt-get source when missing."""
    sources = cache / SOURCE_DIR
    if (sources / "configure").is_file() and (sources / ".forgebay-ready").is_file():
        return sources
    cache.mkdir(parents=True, exist_ok=True)
    options = apt_options(cache)
    for command in (["apt-get", *options, "update"], ["apt-get", *options, "source", PACKAGE]):
        status, _, err = run(command, cache, limit=600)
        if status != 0:
            raise Failure(f"{' '.join(command[-2:])} failed: {err.decode(errors='replace').strip()[-2000:]}")
    got = sha256(cache / ORIG)
    if got != ORIG_SHA256:
        raise Failure(f"{ORIG}: sha256 {got}, expected {ORIG_SHA256}")
    # the unpacking gives every file the time of the unpacking, the package's patches make the
    # autotools inputs newer: the generated files are made current again, nothing regenerated
    for name in ("aclocal.m4", "configure", "config.h.in", "Makefile.in"):
        (sources / name).touch()
    (sources / ".forgebay-ready").write_text("")
    return sources


def build(work, sources, name):
    """Builds NAME (gcc, or FORM-LEVEL of cpass) in WORK/NAME and runs the tests there:
    {test: (status, output)}."""
    d = work / name
    shutil.rmtree(d, ignore_errors=True)
    shutil.copytree(sources, d, symlinks=True)
    env = dict(os.environ, LC_ALL="C", CC="gcc -m32", CFLAGS="-O0")
    env.pop("TMPDIR", None)
    status, out, err = run([d / "configure", *CONFIGURE], d, env)
    if status != 0:
        raise Failure(f"{name}: configure failed: {(out + err).decode(errors='replace')[-2000:]}")
    make = ["make"]
    if name != "gcc":
        form, level = name.split("-")
        env.update(CPASS_FORM=form, CPASS_LEVEL=level)
        make.append(f"CC={work / 'cpass-cc'}")
    status, out, err = run(make, d, env)
    if status != 0:
        raise Failure(f"{name}: make failed: {(out + err).decode(errors='replace')[-3000:]}")
    results = {}
    for test in TESTS:
        status, out, err = run([d / test], d, env)
        results[test] = (status, out + err)
    return results


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--keep", type=pathlib.Path, help="build and run in DIR (kept) instead of a temporary one")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--forms", default=",".join(FORMS), help="cpass builds, of " + ",".join(FORMS))
    parser.add_argument("--cache", type=pathlib.Path, default=None)
    args = parser.parse_args(argv)
    forms = args.forms.split(",")
    if not set(forms) <= set(FORMS):
        parser.error("--forms takes " + ",".join(FORMS))
    try:
        sources = fetch(args.cache or default_cache())
    except Failure as e:
        print(e)
        return 1
    work = args.keep or pathlib.Path(tempfile.mkdtemp(prefix="pcre-diff."))
    work.mkdir(parents=True, exist_ok=True)
    (work / "as32").write_text(AS32)
    wrapper = WRAPPER
    for key, value in (("@RUNTIME@", RUNTIME), ("@CPASS@", CPASS), ("@ASMX@", ASMX), ("@AS32@", work / "as32")):
        wrapper = wrapper.replace(key, str(value))
    (work / "cpass-cc").write_text(wrapper)
    for script in ("as32", "cpass-cc"):
        (work / script).chmod(0o755)
    names = ["gcc", *forms]
    outcomes, failed = {}, 0
    with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
        futures = {pool.submit(build, work, sources, n): n for n in names}
        for f in concurrent.futures.as_completed(futures):
            try:
                outcomes[futures[f]] = f.result()
            except Failure as e:
                print(e)
                failed += 1
    reference = outcomes.get("gcc")
    if reference is None:
        return 1
    for test in TESTS:
        if reference[test][0] != 0:
            print(f"gcc: {test} failed with status {reference[test][0]}")
            failed += 1
    for name in forms:
        for test in TESTS:
            if name in outcomes and outcomes[name][test] != reference[test]:
                status, output = outcomes[name][test]
                print(f"{name}: {test} differs from gcc's (status {status}); its output is in {work / name}")
                failed += 1
    if not failed:
        print(f"all outputs equal: {', '.join(TESTS)} of {len(forms)} cpass builds as of gcc's")
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

"""Differential testing of cpass against gcc -m32 -O0 on csmith's random programs.

    python3 tests/quarn/csmith_diff.py [--jobs N] [--keep DIR] [--set NAME | --options TEXT] FIRST [LAST]

generates the programs of seeds FIRST..LAST, builds each with gcc -m32 -O0 and with cpass in its
three output forms (the assembly text through as --32, quarn's direct object, the object asmx
assembles), runs them with a time limit and compares the checksums. It prints one line per seed
that is not "ok" and a count per outcome; --keep keeps those programs in DIR. The exit status is
1 when a seed crashed the compiler, met an internal error or computed another checksum.
"""
import argparse
import collections
import concurrent.futures
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

STAGE = pathlib.Path(os.environ.get("FORGEBAY_STAGE",
                                    pathlib.Path(__file__).resolve().parent.parent.parent / "build" / "stage"))
CPASS = STAGE / "bin" / "cpass"
ASMX = STAGE / "bin" / "asmx"
RUNTIME = STAGE / "lib" / "libi386rt.a"
CSMITH_INCLUDE = pathlib.Path("/usr/include/csmith")

# What cpass claims is C89 with long long: no packed structures (#pragma pack(1) on a struct).
CSMITH_OPTIONS = ["--no-packed-struct"]
# The option sets by name (--set). The programs of the usual set mostly initialise automatic
# arrays with addresses (refused); those without arrays nearly all compile. Bit-fields are on
# in all of them (csmith's default); "bit-fields" also gives every structure its full count of
# members, so that more of them are fields, and main no parameters.
OPTION_SETS = {
    "usual": tuple(CSMITH_OPTIONS),
    "no-arrays": (*CSMITH_OPTIONS, "--no-arrays"),
    "bit-fields": ("--no-argc", *CSMITH_OPTIONS, "--no-arrays", "--bitfields", "--fixed-struct-fields"),
}
# safe_math.h's float helpers are written with C99 hexadecimal constants; csmith's programs do
# not call them without --float.
DEFINES = ["-DUNSAFE_FLOAT"]
LINK = ["gcc", "-m32", "-no-pie", "-Wl,-z,noexecstack", "-w"]
COMPILE_LIMIT = 120
RUN_LIMIT = 10
# Compile errors on forms outside C89 that csmith writes: a message text and the form behind it.
REFUSED = {
    "non-constant initializer": "an automatic aggregate initialised with addresses that are not constant (C99)",
    "an address is not allowed in a constant initializer":
        "an automatic aggregate initialised with addresses that are not constant (C99)",
    "bit-field size <= 0": "an unnamed zero-width bit-field in a union (the compiler's own rule)",
}
FORMS = ("text", "direct", "asmx")
FAULTS = ("crash", "internal", "checksum", "timeout")


def run(command, cwd, limit):
    try:
        r = subprocess.run([str(c) for c in command], cwd=cwd, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True, errors="replace", timeout=limit)
        return r.returncode, r.stdout, r.stderr
    except subprocess.TimeoutExpired:
        return None, "", ""


def cpass_command(form, source, obj):
    y = {"text": ["-asmx", "./as32", "-S", "t.s"], "direct": ["-asmx", "./as32", "-o", obj],
         "asmx": ["-asmx", ASMX, "-a", "-o", obj]}[form]
    command = [CPASS, "-Xa", f"-I{CSMITH_INCLUDE}", *DEFINES]
    for a in y:
        command += ["-y", a]
    return command + [source]


def errors_of(stderr):
    """The error lines of a cpass run: (texts in the message form, other lines); the indented
    lines that go on a message are left out."""
    messages, other = [], []
    for line in stderr.splitlines():
        if line[:1].isspace():
            continue
        m = re.match(r'"[^"]*", line \d+: (.*)', line)
        if m:
            if not m.group(1).startswith("warning:"):
                messages.append(m.group(1))
        elif line.strip():
            other.append(line)
    return messages, other


def refusal(messages):
    """The refused forms MESSAGES name, or None when one of them names no refused form."""
    forms = sorted({form for text, form in REFUSED.items() for m in messages if m.startswith(text)})
    known = all(any(m.startswith(text) for text in REFUSED) for m in messages)
    return "; ".join(forms) if known else None


def cpass_outcome(d, form, expected):
    """(outcome, detail) of one cpass build of d/t.c run against EXPECTED."""
    obj = f"{form}.o"
    status, _, stderr = run(cpass_command(form, "t.c", obj), d, COMPILE_LIMIT)
    if status is None:
        return "timeout", "compiler"
    messages, other = errors_of(stderr)
    if status < 0:
        return "crash", f"signal {-status}"
    if status != 0:
        if other or not messages:
            return "internal", (other or stderr.splitlines() or ["status %d" % status])[0]
        form_refused = refusal(messages)
        return ("refused", form_refused) if form_refused else ("error", messages[0])
    if other:
        return "internal", other[0]
    if form == "text":
        status, _, stderr = run(["as", "--32", "-o", obj, "t.s"], d, COMPILE_LIMIT)
        if status != 0:
            return "internal", "as: " + (stderr.splitlines() or ["?"])[-1]
    status, _, stderr = run([*LINK, obj, RUNTIME, "-o", form], d, COMPILE_LIMIT)
    if status != 0:
        return "internal", "link: " + (stderr.splitlines() or ["?"])[-1]
    status, out, _ = run([f"./{form}"], d, RUN_LIMIT)
    if status is None:
        return "timeout", "program"
    if (status, out) != expected:
        return "checksum", f"{out.strip()!r} status {status}, gcc {expected[1].strip()!r} status {expected[0]}"
    return "ok", ""


def check_seed(seed, keep=None, options=tuple(CSMITH_OPTIONS)):
    """{form: (outcome, detail)} for SEED made with csmith OPTIONS; {"gcc": ...} when gcc's build
    gives no reference."""
    with tempfile.TemporaryDirectory(prefix=f"csmith{seed}.") as tmp:
        d = pathlib.Path(tmp)
        status, _, err = run(["csmith", "--seed", seed, *options, "-o", "t.c"], d, COMPILE_LIMIT)
        if status != 0:
            return {"gcc": ("generator", err.strip()[:200])}
        (d / "as32").write_text('#!/bin/sh\nexec as --32 "$@"\n')
        (d / "as32").chmod(0o755)
        status, _, err = run(["gcc", "-m32", "-O0", "-w", f"-I{CSMITH_INCLUDE}", *DEFINES, "-o", "gcc", "t.c"],
                             d, COMPILE_LIMIT)
        if status != 0:
            return {"gcc": ("gcc", err.strip()[:200])}
        status, out, _ = run(["./gcc"], d, RUN_LIMIT)
        if status is None:
            return {"gcc": ("slow", "")}
        results = {form: cpass_outcome(d, form, (status, out)) for form in FORMS}
        if keep and any(o != "ok" for o, _ in results.values()):
            shutil.copy(d / "t.c", pathlib.Path(keep) / f"csmith{seed}.c")
        return results


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("first", type=int)
    parser.add_argument("last", type=int, nargs="?")
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--keep")
    choice = parser.add_mutually_exclusive_group()
    choice.add_argument("--set", choices=OPTION_SETS, default="usual", help="a named set of csmith's options")
    choice.add_argument("--options", help="csmith's options instead of a set's, in one word")
    a = parser.parse_args(argv)
    seeds = range(a.first, (a.last if a.last is not None else a.first) + 1)
    options = tuple(a.options.split()) if a.options is not None else OPTION_SETS[a.set]
    counts = collections.Counter()
    faulty = 0
    with concurrent.futures.ProcessPoolExecutor(a.jobs) as pool:
        for seed, results in zip(seeds, pool.map(check_seed, seeds, [a.keep] * len(seeds), [options] * len(seeds))):
            outcomes = {o for o, _ in results.values()}
            counts.update(outcomes)
            if outcomes != {"ok"}:
                print(seed, " ".join(f"{f}={o}:{d}" for f, (o, d) in results.items()), flush=True)
            faulty += bool(outcomes & set(FAULTS))
    print(" ".join(f"{k}={v}" for k, v in sorted(counts.items())))
    return 1 if faulty else 0


if __name__ == "__main__":
    sys.exit(main())

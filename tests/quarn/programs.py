"""Building and running 32-bit programs of cpass (through quarn's assembly text) and of gcc."""
import subprocess
from pathlib import Path

from quarn_util import assembler, i386rt_archive, quarn

LINK = ["gcc", "-m32", "-no-pie", "-Wl,-z,noexecstack", "-w"]


def run(*command, cwd, **kw):
    return subprocess.run([str(c) for c in command], cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, **kw)


def checked(*command, cwd):
    r = run(*command, cwd=cwd)
    assert r.returncode == 0, (command, r.stdout, r.stderr)
    return r


def cpass_object(tmp_path, source, name="t", mode="text", args=("-Xa",), yargs=()):
    """NAME.o of SOURCE through cpass with -y YARGS: MODE "text" (-S, then as --32), "direct" (the
    object quarn writes itself, -o) or "asmx" (-a -o)."""
    assembler(tmp_path)
    if mode == "direct":
        r = quarn(tmp_path, source, "-asmx", "./as32", *yargs, "-o", f"{name}.o", args=args, name=f"{name}.c")
        assert (r.returncode, r.stdout, r.stderr) == (0, "", ""), r.stderr[-3000:]
    elif mode == "text":
        r = quarn(tmp_path, source, "-asmx", "./as32", *yargs, "-S", f"{name}.s", args=args, name=f"{name}.c")
        assert (r.returncode, r.stdout, r.stderr) == (0, "", ""), r.stderr[-3000:]
        checked("as", "--32", "-o", f"{name}.o", f"{name}.s", cwd=tmp_path)
    else:
        r = quarn(tmp_path, source, "-asmx", "./as32", *yargs, "-a", "-o", f"{name}.o", args=args,
                  name=f"{name}.c")
        assert (r.returncode, r.stdout) == (0, ""), r.stderr[-3000:]
    return tmp_path / f"{name}.o"


def gcc_object(tmp_path, source, name, flags=()):
    (tmp_path / f"{name}.c").write_text(source)
    checked("gcc", "-m32", "-O0", "-w", *flags, "-c", "-o", f"{name}.o", f"{name}.c", cwd=tmp_path)
    return tmp_path / f"{name}.o"


def link(tmp_path, objects, name="t"):
    checked(*LINK, *objects, i386rt_archive(), "-o", name, cwd=tmp_path)
    return tmp_path / name


def outcome(program):
    """(standard output, exit status) of PROGRAM."""
    r = subprocess.run([str(program)], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=20,
                       cwd=Path(program).parent)
    return r.stdout, r.returncode


def gcc_outcome(tmp_path, sources, name="ref", flags=()):
    """The outcome of the gcc -m32 -O0 build (with FLAGS) of {file name: source}."""
    d = tmp_path / name
    d.mkdir()
    objects = [gcc_object(d, text, Path(n).stem, flags) for n, text in sources.items()]
    checked(*LINK, *objects, "-o", name, cwd=d)
    return outcome(d / name)


def readable(tmp_path, obj):
    """readelf -a and objdump -d -r -s read OBJ with status 0 and nothing on standard error."""
    for command in (["readelf", "-a"], ["objdump", "-d", "-r", "-s"]):
        r = run(*command, obj, cwd=tmp_path)
        assert (r.returncode, r.stderr) == (0, ""), (command, r.stderr)


def symbols(tmp_path, obj):
    """readelf -s of OBJ as {name: (binding, type, section, size)} (section symbols left out)."""
    out = checked("readelf", "-sW", obj, cwd=tmp_path).stdout
    table = {}
    for line in out.splitlines():
        f = line.split()
        if len(f) == 8 and f[0].endswith(":") and f[0][:-1].isdigit() and f[3] not in ("SECTION", "FILE"):
            table[f[7]] = (f[4], f[3], f[6], f[2])
    return table

"""Helpers of the asmx black-box tests."""
import os
import pathlib
import stat
import struct

import subprocess

from conftest import BUILD, STAGE

ASMX = STAGE / "bin" / "asmx"
VERSION = "Forgebay Compilers 5.0 98/12/15"
USAGE = ("Usage: %s [-V] [-Q{y,n}] [-s]\n\t  [-S[aAbBcClL]] [-K {pic,PIC}] [-o objfile] [-L] [-T]\n"
         "\t  [-P [[-Ipath] [-Dname] [-Dname=def] [-Uname]]...]\n"
         "\t  [-m [-Ym,path]] [-n] [-xF] [-F] [-b] [-i] file.s ...\n")


def diag(text, file="t.s", line=1, warning=False):
    """One diagnostic line as asmx prints it."""
    return f'\t"{file}", line {line} : {"Warning: " if warning else ""}{text}\n'


def header(name=""):
    return f"Assembler: {name}\n"


def assemble(run, workdir, source, *opts, name="t.s", **kw):
    """Writes SOURCE to WORKDIR/NAME and assembles it with OPTS; binutils must read the object
    of a successful run."""
    (workdir / name).write_text(source)
    r = run([ASMX, *opts, name], **kw)
    obj = workdir / (name[:-1] + "o")
    if r.returncode == 0 and obj.exists():
        readable(obj)
    return r


def first_message(stderr):
    """The text of the first diagnostic line of STDERR (after the header)."""
    for line in stderr.splitlines():
        if line.startswith("\t"):
            return line.split(" : ", 1)[1]
    return None


def script(path, body):
    """An executable Python script at PATH."""
    p = pathlib.Path(path)
    p.write_text("#!/usr/bin/python3\n" + body)
    p.chmod(p.stat().st_mode | stat.S_IXUSR)
    return p


def fake_cpp(directory, output, status=0, kill=False):
    """A preprocessor that records its arguments in args.txt beside itself and writes OUTPUT."""
    record = pathlib.Path(directory) / "args.txt"
    return script(pathlib.Path(directory) / "fakecpp", f"""
import os, signal, sys
open({str(record)!r}, "w").write("\\n".join(sys.argv[1:]))
sys.stdout.write({output!r})
sys.stdout.flush()
if {kill!r}:
    os.kill(os.getpid(), signal.SIGTERM)
sys.exit({status})
""")


def tmpdir_env(path):
    os.makedirs(path, exist_ok=True)
    return {"TMPDIR": str(path)}


ELFSEM = BUILD / "cc" / "asmx" / "elfsem"


def elfsem(path):
    r = subprocess.run([str(ELFSEM), str(path)], capture_output=True, text=True, check=True)
    return r.stdout


def readable(path):
    """readelf -a and objdump -d -r -s read the object without a complaint."""
    for cmd in (["readelf", "-a", "-W"], ["objdump", "-d", "-r", "-s"]):
        r = subprocess.run([*cmd, str(path)], capture_output=True, text=True)
        assert (r.returncode, r.stderr) == (0, ""), (cmd, r.stderr)


def gas(workdir, source, name="gas"):
    """The object GNU as makes of SOURCE."""
    (workdir / f"{name}.s").write_text(source)
    subprocess.run(["as", "--32", "-o", str(workdir / f"{name}.o"), str(workdir / f"{name}.s")], check=True)
    return workdir / f"{name}.o"


def relocations(path):
    """The relocation lines of elfsem's view of PATH."""
    return [t for t in elfsem(path).splitlines() if t.startswith("reloc")]


def section_bytes(path, name):
    """The bytes of section NAME as elfsem shows them (hex, relocated fields as xx)."""
    for text in elfsem(path).splitlines():
        fields = text.split()
        if fields[:2] == ["section", name]:
            return fields[6] if len(fields) > 6 else ""
    raise KeyError(name)


def readelf(path, *opts):
    return subprocess.run(["readelf", "-W", *opts, str(path)], capture_output=True, text=True, check=True).stdout


def section_data(path, name):
    """The raw bytes of section NAME of an ELF32 little-endian file."""
    data = pathlib.Path(path).read_bytes()
    shoff, = struct.unpack_from("<I", data, 32)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 46)
    headers = [struct.unpack_from("<IIIIIIIIII", data, shoff + i * shentsize) for i in range(shnum)]
    names = headers[shstrndx]
    for h in headers:
        start = names[4] + h[0]
        if data[start:data.index(b"\0", start)].decode() == name:
            return data[h[4]:h[4] + h[5]]
    raise KeyError(name)

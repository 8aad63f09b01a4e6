"""lnpref: old lint records on standard input to cflow lines."""
import subprocess

import pytest

import lnfix
from conftest import STAGE

LNPREF = STAGE / "forgebay" / "bin" / "lnpref"
CUT = "lnpref: Intermediate file string format error\n"


def module(defs=(), decls=(), uses=(), number=1, file="a.c"):
    text = f"old\nmodule {number}\nsection 1\nfile {file}\n" + "\n".join(defs)
    text += "\nsection 2\n" + "\n".join(decls) + "\nsection 3\n" + "\n".join(uses) + "\n"
    return lnfix.old(text)


def lnpref(env, data, *opts):
    return subprocess.run([str(LNPREF), *opts], input=data, env=env, capture_output=True, timeout=30)


MAIN = module(["rec main flags=1 line=10 type=int:f"],
              uses=["rec f flags=0x20 line=12 type=int:f", "rec g flags=0x20 line=11 type=int:f"])

CASES = {
    "definition and its calls by line": (MAIN, [], "main = int(), <a.c 10>\nmain : g\nmain : f\n"),
    "two definitions on one line in flag order": (
        module(["rec x flags=1 line=5 type=int:f", "rec b flags=0x100 line=9 type=int:f",
                "rec a flags=1 line=9 type=int:f"]), [],
        "x = int(), <a.c 5>\na = int(), <a.c 9>\nb = int(), <a.c 9>\n"),
    "a use before any definition": (
        module(["rec main flags=1 line=5 type=int:f"], uses=["rec f flags=0x20 line=2 type=int:f"]), [],
        "main = int(), <a.c 5>\n"),
    "underscore names dropped": (module(["rec _f flags=1 line=3 type=int:f"]), [], ""),
    "underscore names with -i_": (module(["rec _f flags=1 line=3 type=int:f"]), ["-i_"],
                                  "_f = int(), <a.c 3>\n"),
    "variables dropped": (module(["rec v flags=1 line=3 type=int"]), [], ""),
    "variables with -ix": (module(["rec v flags=1 line=3 type=char:p"]), ["-ix"], "v = char*, <a.c 3>\n"),
    "function returning a pointer": (module(["rec p flags=1 line=3 type=int:fp"]), [],
                                     "p = int*()," " <a.c 3>\n"),
    "two modules": (module(["rec m1 flags=1 line=3 type=int:f"]) +
                    module(["rec m2 flags=1 line=1 type=long:f"], number=2, file="b.c"), [],
                    "m2 = long(), <b.c 1>\nm1 = int(), <a.c 3>\n"),
    "empty input": (b"", [], ""),
}


@pytest.mark.parametrize("data, opts, out", CASES.values(), ids=CASES.keys())
def test_conversion(env, data, opts, out):
    r = lnpref(env, data, *opts)
    assert (r.stdout.decode(), r.stderr.decode(), r.returncode) == (out, "", 0)


def test_unknown_type_code_prints_int(env):
    r = lnpref(env, module(["rec f flags=1 line=3 type=0:f"]))
    assert (r.stdout, r.stderr, r.returncode) == (b"f = int(), <a.c 3>\n", b"bad type to typr: 0\n", 0)


def test_options(env):
    r = lnpref(env, MAIN, "-V")
    assert (r.stdout, r.stderr, r.returncode) == (b"", b"cflow: Forgebay Compilers 5.0 98/12/15\n", 0)
    r = lnpref(env, MAIN, "-iq")
    assert (r.stderr, r.returncode) == (b"lnpref: bad option i ignored\n", 0)
    assert r.stdout.startswith(b"main = int()")


def test_name_byte_of_128(env):
    data = MAIN.replace(b"main\0", b"ma\x80n\0")
    r = lnpref(env, data)
    assert (r.stdout, r.stderr.decode(), r.returncode) == (b"", CUT, 1)


@pytest.mark.parametrize("cut", [
    10,                 # inside the module header
    20 + 30,            # inside a record
    len(MAIN) - 24,     # inside the third section
    len(MAIN) - 1,      # the last end record cut
])
def test_input_ending_inside_a_module(env, cut):
    r = lnpref(env, MAIN[:cut])
    assert (r.stdout, r.stderr.decode(), r.returncode) == (b"", CUT, 1)


def test_argument_records_cut_short(env):
    data = module(uses=["rec f flags=0x20 line=12 type=int:f args=int,int"])
    at = data.index(b"f\0") + 2
    r = lnpref(env, data[:at + 20])   # inside the second argument record
    assert (r.stdout, r.stderr.decode(), r.returncode) == (b"", "lnpref.rdargs: No data available\n", 1)
    # Argument records with member names cut short are a format error like any other.
    data = module(uses=["rec f flags=0x420 line=12 type=int:f args=int,int"])
    r = lnpref(env, data[:data.index(b"f\0") + 2 + 8])
    assert (r.stdout, r.stderr.decode(), r.returncode) == (b"", CUT, 1)

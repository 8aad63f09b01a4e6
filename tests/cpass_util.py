"""Helpers of the cpass black-box tests."""
import pathlib
import re
import subprocess

from conftest import STAGE

CPASS = STAGE / "bin" / "cpass"
CPASS_REAL = STAGE / "forgebay" / "bin" / "cpass"
RELEASE = "Forgebay Compilers 5.0 98/12/15 C 5.0"


def env_without_lang(env):
    e = dict(env)
    e.pop("LANG", None)
    e.pop("NLSPATH", None)
    return e


def layout(root, bindir="bin"):
    """A run directory ROOT/BINDIR whose cpass is a link to the staged program."""
    b = pathlib.Path(root) / bindir
    b.mkdir(parents=True, exist_ok=True)
    link = b / "cpass"
    link.symlink_to(CPASS_REAL)
    return link


def catalogue(directory, texts, name="KTRX_QDEV_ZC_cpass"):
    """Compiles a catalogue NAME.cat in DIRECTORY holding {number: text} in set 1."""
    d = pathlib.Path(directory)
    d.mkdir(parents=True, exist_ok=True)
    src = d / f"{name}.msg"
    lines = ['$quote "', "$set 1"] + [f'{n} "{t}"' for n, t in texts.items()]
    src.write_text("\n".join(lines) + "\n")
    subprocess.run(["gencat", str(d / f"{name}.cat"), str(src)], check=True)
    return d / f"{name}.cat"


def c_tokens(text):
    """Tokens of preprocessed text: identifiers, numbers, literals and punctuators."""
    punct = sorted("""... <<= >>= -> ++ -- << >> <= >= == != && || *= /= %= += -= &= ^= |= ##
<: :> <% %> %:%: %: [ ] ( ) { } . & * + - ~ ! / % < > ^ | ? : ; = , # @ \\""".split(), key=len,
                   reverse=True)
    rx = re.compile(r"""\s+|[A-Za-z_]\w*(?:'(?:\\.|[^\\'])*'|"(?:\\.|[^\\"])*")?|\.?\d(?:[eE][+-]|[\w.])*|'(?:\\.|[^\\'])*'|"(?:\\.|[^\\"])*"|"""
                    + "|".join(re.escape(p) for p in punct))
    out, i = [], 0
    while i < len(text):
        m = rx.match(text, i)
        assert m, text[i:i + 20]
        if not m.group().isspace():
            out.append(m.group())
        i = m.end()
    return out


def data_text(out):
    """Assembly text without the index stabs that every compilation writes first."""
    return "".join(l for l in out.splitlines(True) if not l.startswith('\t.xstabs\t".stab.index",'))

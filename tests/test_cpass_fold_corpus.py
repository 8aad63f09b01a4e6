"""cpass constant folding against gcc: a generated corpus of integral constant expressions with
defined results, each value taken from a 32-bit program compiled by gcc, must hold in static
assertions compiled by cpass."""
import random
import shutil
import subprocess

import pytest

from cpass_util import CPASS, env_without_lang

# name, bits, signed, rank (int 1, long 2, long long 3; narrower types promote to int).
TYPES = {
    "char": (8, True, 0), "signed char": (8, True, 0), "unsigned char": (8, False, 0),
    "short": (16, True, 0), "unsigned short": (16, False, 0),
    "int": (32, True, 1), "unsigned": (32, False, 1),
    "long": (32, True, 2), "unsigned long": (32, False, 2),
    "long long": (64, True, 3), "unsigned long long": (64, False, 3),
}
UNSIGNED_OF = {"int": "unsigned", "long": "unsigned long", "long long": "unsigned long long"}
SUFFIX = {"int": "", "unsigned": "u", "long": "L", "unsigned long": "UL", "long long": "LL",
          "unsigned long long": "ULL"}


class Undefined(Exception):
    pass


def cut(value, tname):
    bits, signed, _ = TYPES[tname]
    value &= (1 << bits) - 1
    if signed and value >> (bits - 1):
        value -= 1 << bits
    return value


def promote(tname):
    return "int" if TYPES[tname][2] == 0 else tname


def balance(a, b):
    a, b = promote(a), promote(b)
    (_, sa, ra), (_, sb, rb) = TYPES[a], TYPES[b]
    if sa == sb:
        return a if ra >= rb else b
    u, s = (a, b) if not sa else (b, a)
    if TYPES[u][2] >= TYPES[s][2]:
        return u
    if TYPES[s][0] > TYPES[u][0]:
        return s
    return UNSIGNED_OF[s]


def exact(value, tname):
    """VALUE as the result of a signed operation of type TNAME: overflow is undefined."""
    if TYPES[tname][1] and cut(value, tname) != value:
        raise Undefined
    return cut(value, tname)


def binary(op, a, b):
    (va, ta), (vb, tb) = a, b
    if op in ("<<", ">>"):
        t = promote(ta)
        if not 0 <= vb < TYPES[t][0]:
            raise Undefined
        if op == "<<":
            if TYPES[t][1] and va < 0:
                raise Undefined
            return exact(va << vb, t), t
        return cut(va >> vb, t), t
    if op in ("&&", "||"):
        return int(bool(va) and bool(vb) if op == "&&" else bool(va) or bool(vb)), "int"
    t = balance(ta, tb)
    x, y = cut(va, t), cut(vb, t)
    if op in ("<", "<=", ">", ">=", "==", "!="):
        return int(eval(f"x {op} y")), "int"
    if op in ("/", "%"):
        if y == 0:
            raise Undefined
        q = abs(x) // abs(y) * (1 if (x < 0) == (y < 0) else -1)
        return exact(q if op == "/" else x - q * y, t), t
    r = {"+": x + y, "-": x - y, "*": x * y, "&": x & y, "|": x | y, "^": x ^ y}[op]
    return exact(r, t) if TYPES[t][1] else cut(r, t), t


def unary(op, a):
    va, ta = a
    t = promote(ta)
    if op == "!":
        return int(not va), "int"
    r = {"-": -va, "~": ~va, "+": va}[op]
    return exact(r, t) if TYPES[t][1] else cut(r, t), t


BINARY = ["+", "-", "*", "/", "%", "<<", ">>", "<", "<=", ">", ">=", "==", "!=", "&", "|", "^",
          "&&", "||"]


def leaf(rng):
    tname = rng.choice(list(SUFFIX))
    bits, signed, _ = TYPES[tname]
    big = (1 << (bits - 1 if signed else bits)) - 1
    value = rng.choice([rng.randint(0, 20), rng.randint(0, 1000), rng.randint(0, big)])
    text = f"0x{value:X}{SUFFIX[tname]}" if value > 1000 else f"{value}{SUFFIX[tname]}"
    return text, (value, tname)


def expression(rng, depth):
    if depth == 0 or rng.random() < 0.2:
        return leaf(rng)
    kind = rng.random()
    if kind < 0.55:
        op = rng.choice(BINARY)
        (ta, a), (tb, b) = expression(rng, depth - 1), expression(rng, depth - 1)
        return f"({ta} {op} {tb})", binary(op, a, b)
    if kind < 0.7:
        op = rng.choice(["-", "~", "!", "+"])
        t, a = expression(rng, depth - 1)
        return f"({op}{t})", unary(op, a)
    if kind < 0.85:
        cast = rng.choice(list(TYPES))
        t, (v, _) = expression(rng, depth - 1)
        return f"(({cast}){t})", (cut(v, cast), cast)
    (tc, c), (ta, a), (tb, b) = (expression(rng, depth - 1) for _ in range(3))
    _, t = binary("+", (0, a[1]), (0, b[1]))
    return f"({tc} ? {ta} : {tb})", (cut(a[0] if c[0] else b[0], t), t)


def corpus(count, seed=34):
    rng, out = random.Random(seed), []
    while len(out) < count:
        try:
            text, (value, tname) = expression(rng, 3)
        except Undefined:
            continue
        out.append((text, tname))
    # the portable rows of the folding table: sizes, shifts and unsigned wrap
    out += [("sizeof(long long)", "unsigned"), ("(-7 >> 1)", "int"),
            ("(0xF0000000u >> 4)", "unsigned"), ("(4294967295u + 1)", "unsigned"),
            ("sizeof(struct { char c; double d; })", "unsigned")]
    # member offsets: address arithmetic on a null structure pointer
    out += [(f"((unsigned)&((struct {{ {members} }} *)0)->{m})", "unsigned") for members, m in OFFSETS]
    return out


# Members and the member whose offset is taken.
OFFSETS = [("char c; int i; char d;", "d"), ("char c; double d;", "d"), ("short s; char c[3]; int i;", "i"),
           ("char c; struct { char a; int b; } in; int z;", "z")]


def literal(value, tname):
    if not TYPES[tname][1] and TYPES[tname][0] == 64:
        return f"{value}ULL"
    if value == -(1 << 63):
        return "(-9223372036854775807LL - 1)"
    return f"({value}LL)"


@pytest.mark.skipif(shutil.which("gcc") is None, reason="gcc is needed for the reference values")
def test_folding_matches_gcc(env, workdir):
    exprs = corpus(2000)
    body = "".join(
        f'  printf("%llu\\n", (unsigned long long)({e}));\n' if t == "unsigned long long"
        else f'  printf("%lld\\n", (long long)({e}));\n' for e, t in exprs)
    (workdir / "ref.c").write_text("#include <stdio.h>\nint main(void)\n{\n" + body + "  return 0;\n}\n")
    subprocess.run(["gcc", "-m32", "-std=gnu89", "-w", "-o", str(workdir / "ref"), str(workdir / "ref.c")],
                   check=True, timeout=120)
    values = subprocess.run([str(workdir / "ref")], check=True, capture_output=True, text=True,
                            timeout=60).stdout.split()
    assert len(values) == len(exprs)
    lines = [f"typedef char t{i}[({e}) == {literal(int(v), t)} ? 1 : -1];\n"
             for i, ((e, t), v) in enumerate(zip(exprs, values))]
    (workdir / "t.c").write_text("".join(lines))
    r = subprocess.run([str(CPASS), "-Xa", "-xe", "t.c"], cwd=str(workdir), env=env_without_lang(env),
                       capture_output=True, text=True, timeout=120)
    failing = [lines[int(w.split("line ")[1].split(":")[0]) - 1] for w in r.stderr.splitlines()
               if "line " in w][:5]
    assert r.returncode == 0, "\n".join(failing) + r.stderr[:2000]

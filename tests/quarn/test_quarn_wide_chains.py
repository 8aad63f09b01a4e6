"""Constants combined across two operations and conversion chains through 64-bit types: programs
generated from tables, built by cpass in its three output forms (plain and at -O2), print what
gcc -m32 -std=c89's build prints. The reference is built with gcc's checks of undefined behaviour,
which stop it at the first row that has any."""
from fractions import Fraction
from math import trunc

import pytest

from programs import checked, cpass_object, link, outcome, LINK
from quarn_util import i386rt_archive

HEAD = "int printf(const char *, ...);\n"
BUILDS = [(mode, level) for level in ((), ("-O2",)) for mode in ("text", "direct", "asmx")]
BUILD_IDS = [mode + "".join(level) for mode, level in BUILDS]

# name: (bits, signed); floating types: (mantissa bits, largest exponent).
INTEGERS = {
    "char": (8, True), "signed char": (8, True), "unsigned char": (8, False),
    "short": (16, True), "unsigned short": (16, False), "int": (32, True), "unsigned": (32, False),
    "long": (32, True), "unsigned long": (32, False),
    "long long": (64, True), "unsigned long long": (64, False),
}
FLOATS = {"float": (24, 127), "double": (53, 1023)}


def reference(directory, source):
    """(SOURCE, the outcome of gcc's build of it)."""
    (directory / "ref.c").write_text(source)
    checked(*LINK, "-std=c89", "-O0", "-fsanitize=undefined,float-cast-overflow", "-fno-sanitize-recover=all",
            "-o", "ref", "ref.c", cwd=directory)
    expected = outcome(directory / "ref")
    assert expected[1] == 0, expected
    return source, expected


def program(definitions, calls):
    """The program of DEFINITIONS whose main makes CALLS, in order."""
    return HEAD + "".join(definitions) + "int main(void)\n{\n" + "".join(calls) + "    return 0;\n}\n"


def cut(value, tname):
    bits, signed = INTEGERS[tname]
    value &= (1 << bits) - 1
    return value - (1 << bits) if signed and value >> (bits - 1) else value


def in_range(value, tname):
    return cut(value, tname) == value


def literal(value, tname):
    """VALUE written as a constant of integer type TNAME (the most negative one as an expression)."""
    bits, signed = INTEGERS[tname]
    suffix = ("" if signed else "U") + ("LL" if bits == 64 else "")
    if value < 0:
        return f"(-{-value - 1}{suffix} - 1)"
    return f"{value:#x}{suffix}"


# -- (x << s) * k and its relatives ------------------------------------------------------------

SHIFTS = (1, 8, 11, 31, 32, 33, 40, 63)
FACTORS = {32: (3, 5, 7, 10, 16, 1 << 20), 64: (3, 5, 7, 10, 16, 1 << 20, 0xFFFFFFFF80000000, 0x100000001,
                                              58295818150454627)}
OPERANDS = (0, 1, 3, 0x7FFF, 0x12345, 0x123456789, 0x7FFFFFFF, 0xFEDCBA9876543210, (1 << 64) - 1)
CASCADE_TYPES = ("int", "unsigned", "long long", "unsigned long long")


class Undefined(Exception):
    pass


def arithmetic_result(value, tname):
    """VALUE of a signed operation in TNAME (overflow is undefined) or of an unsigned one."""
    if INTEGERS[tname][1] and not in_range(value, tname):
        raise Undefined
    return cut(value, tname)


def shift(x, s, tname):
    if INTEGERS[tname][1] and x < 0:
        raise Undefined
    return arithmetic_result(x << s, tname)


# form: (C text with x, s and k, its value).
FORMS = {
    "shift_times": ("(x << {s}) * {k}", lambda x, s, k, t: arithmetic_result(shift(x, s, t) * k, t)),
    "times_shift": ("{k} * (x << {s})", lambda x, s, k, t: arithmetic_result(k * shift(x, s, t), t)),
    "product_shifted": ("(x * {k}) << {s}", lambda x, s, k, t: shift(arithmetic_result(x * k, t), s, t)),
    "hash": ("((x << {s}) * {k}) >> 13", lambda x, s, k, t: arithmetic_result(shift(x, s, t) * k, t) >> 13),
}


def cascade_rows():
    """(type, C expression, operands) for every form, count and factor of each type."""
    for tname in CASCADE_TYPES:
        bits, signed = INTEGERS[tname]
        for form, (text, value) in FORMS.items():
            for s in (s for s in SHIFTS if s < bits):
                for k in FACTORS[bits]:
                    if not in_range(k, tname):
                        continue
                    operands = []
                    for x in {cut(x, tname) for x in OPERANDS}:
                        try:
                            value(x, s, k, tname)
                            operands.append(x)
                        except Undefined:
                            pass
                    yield tname, text.format(s=s, k=literal(k, tname)), sorted(operands)
    # lz4's hash of a sequence of 8 bytes
    yield "unsigned long long", "((x << 8) * 58295818150454627ULL) >> 42", [0x123456789, 0x0807060504030201,
                                                                              (1 << 64) - 1]


def cascade_program():
    definitions, calls = [], []
    for n, (tname, expression, operands) in enumerate(cascade_rows()):
        definitions.append(f"static {tname} r{n}({tname} x) {{ return {expression}; }}\n")
        for x in operands:
            call = f"(unsigned long long)r{n}({literal(x, tname)})"
            calls.append(f'    printf("%d {expression} %llx\\n", {n}, {call});\n')
    return program(definitions, calls)


# -- (T1)(T2)x ------------------------------------------------------------------------------------

INTEGER_EDGES = (0, 1, -1, 2, 0x7F, -0x80, 0x80, 0xFF, 0x100, -0x81, 0x7FFF, -0x8000, 0xFFFF, 0x10000,
                 0x7FFFFFFF, -0x80000000, 0xFFFFFFFB, 0xFFFFFFFF, 0x100000000, (1 << 53) + 1,
                 0x7FFFFFFFFFFFFFFF, -(1 << 63), 0xFEDCBA9876543210, (1 << 64) - 1)
FLOAT_EDGES = (0.0, 0.5, -0.5, 1.75, -1.75, 127.5, -128.75, 255.5, 256.0, 32767.25, -32768.5, 65535.5,
               2147483520.0, -2147483648.0, 4294967291.0, 4294967040.0, 9007199254740991.0,
               9223371487098961920.0, -9223372036854775808.0, 18446742974197923840.0, 1.836e19,
               3.0e38, 1.0e300, -1.0e300, 1.0e-30)
ARITHMETIC = tuple(INTEGERS) + tuple(FLOATS)


def rounded(value, tname):
    """VALUE (exact) as floating type TNAME, rounded to nearest even; None when out of range."""
    mantissa, top = FLOATS[tname]
    value = Fraction(value)
    if value == 0:
        return Fraction(0)
    magnitude = abs(value)
    exponent = magnitude.numerator.bit_length() - magnitude.denominator.bit_length()
    if Fraction(2) ** exponent > magnitude:
        exponent -= 1
    unit = Fraction(2) ** (exponent - mantissa + 1)
    steps, rest = divmod(magnitude, unit)
    if rest > unit / 2 or (rest == unit / 2 and steps % 2):
        steps += 1
    result = steps * unit
    if result >= Fraction(2) ** (top + 1):
        return None
    return result if value > 0 else -result


def convert(value, source, target):
    """VALUE of type SOURCE converted to TARGET; None when the conversion is undefined."""
    if target in FLOATS:
        return rounded(value, target)
    if source in FLOATS:
        whole = trunc(value)
        return whole if in_range(whole, target) else None
    return cut(value, target)


def edges(tname):
    """The edge values of TNAME, as the values the type holds."""
    if tname in FLOATS:
        values = {rounded(v, tname) for v in FLOAT_EDGES}
        return sorted(v for v in values if v is not None)
    return sorted({v for v in INTEGER_EDGES if in_range(v, tname)})


def exact_decimal(value):
    """The decimal text of VALUE, a whole number over a power of two, digit for digit."""
    sign = "-" if value < 0 else ""
    value = abs(value)
    places = value.denominator.bit_length() - 1
    digits = str(value.numerator * 5 ** places).rjust(places + 1, "0")
    whole, fraction = digits[:len(digits) - places], digits[len(digits) - places:]
    return f"{sign}{whole}.{fraction or '0'}"


def constant(value, tname):
    if tname in FLOATS:
        return exact_decimal(value) + ("f" if tname == "float" else "")
    return literal(value, tname)


def printed(tname):
    """The printf format and cast that print a value of TNAME."""
    if tname in FLOATS:
        return "%.17g", "double"
    return ("%lld", "long long") if INTEGERS[tname][1] else ("%llu", "unsigned long long")


def chain_program():
    definitions, calls = [], []
    n = 0
    for source in ARITHMETIC:
        for middle in ARITHMETIC:
            for target in ARITHMETIC:
                operands = [v for v in edges(source)
                            if (m := convert(v, source, middle)) is not None and convert(m, middle, target) is not None]
                if not operands:
                    continue
                fmt, cast = printed(target)
                values = ", ".join(constant(v, source) for v in operands)
                definitions.append(f"static void c{n}(void)\n{{\n    static {source} v[] = {{ {values} }};\n"
                             f"    int i;\n    for (i = 0; i < {len(operands)}; i++) {{\n"
                             f"        {source} x = v[i];\n        {target} r = ({target})({middle})x;\n"
                             f'        printf("({target})({middle})({source}) %d {fmt}\\n", i, ({cast})r);\n'
                             "    }\n}\n")
                calls.append(f"    c{n}();\n")
                n += 1
    return program(definitions, calls)


TABLES = {"shift_and_multiply_by_constants": cascade_program, "conversion_chains": chain_program}


@pytest.fixture(scope="module", params=TABLES)
def table(request, tmp_path_factory):
    """(the program of a table, the outcome of gcc's build of it)."""
    return reference(tmp_path_factory.mktemp(request.param), TABLES[request.param]())


@pytest.mark.skipif(not i386rt_archive().exists(), reason="run-time support archive not built")
@pytest.mark.parametrize("mode,level", BUILDS, ids=BUILD_IDS)
def test_table_runs_as_gcc_builds_it(tmp_path, table, mode, level):
    source, expected = table
    got = outcome(link(tmp_path, [cpass_object(tmp_path, source, mode=mode, args=("-Xa", *level))]))
    assert got[1] == 0
    rows = zip(expected[0].splitlines(), got[0].splitlines())
    assert [(want, have) for want, have in rows if want != have][:10] == []
    assert got == expected

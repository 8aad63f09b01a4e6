#!/usr/bin/env python3
"""Generate a message table's C++ defaults and its gencat source from one table file.

Table format, one message a line:
    NUMBER<TAB>TEXT
Blank lines and lines starting with "#" are skipped, except a first directive
    #columns number name1 name2 ... text
which declares extra string columns between the number and the text (all separated by
one TAB). TEXT is written with C escapes (\\n, \\t, \\", \\\\); it is copied verbatim into a
C++ string literal and into the gencat source, so both always carry the same text.
An empty TEXT is allowed (the row exists, it has no text and no catalogue entry).

With --enum COLUMN the header also names the numbers of the rows that have a text:
    enum IDENT_name : int { <value of COLUMN> = NUMBER, ... };
(rows whose COLUMN or TEXT is empty get no name; every row stays in IDENT_rows).

Output in OUTDIR: IDENT_msgs.h, IDENT_msgs.cpp and MSGNAME.msg.
The header declares
    struct IDENT_row { int number; const char *col1; ...; const char *text; };
    extern const IDENT_row IDENT_rows[];   // sorted by number
    extern const std::size_t IDENT_row_count;
    const IDENT_row *IDENT_find(int number);  // null when absent
    const char *IDENT_default(int number);    // "" when absent
"""
import argparse
import os
import re
import sys


def parse(path):
    columns = []
    rows = []
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if line.startswith("#columns"):
                names = line.split()[1:]
                if names[:1] != ["number"] or names[-1:] != ["text"]:
                    sys.exit(f"{path}:{lineno}: #columns must start with number and end with text")
                columns = names[1:-1]
                continue
            if not line.strip() or line.startswith("#"):
                continue
            parts = line.split("\t", len(columns) + 1)
            if len(parts) == len(columns) + 1:
                parts.append("")
            if len(parts) != len(columns) + 2 or not re.fullmatch(r"-?\d+", parts[0]):
                sys.exit(f"{path}:{lineno}: expected NUMBER<TAB>{'<TAB>'.join(columns + ['TEXT'])}")
            text = parts[-1]
            check_escapes(path, lineno, text)
            rows.append((int(parts[0]), parts[1:-1], text))
    rows.sort(key=lambda r: r[0])
    for a, b in zip(rows, rows[1:]):
        if a[0] == b[0]:
            sys.exit(f"{path}: message {a[0]} appears twice")
    return columns, rows


def check_escapes(path, lineno, text):
    i = 0
    while i < len(text):
        c = text[i]
        if c == '"':
            sys.exit(f'{path}:{lineno}: unescaped double quote')
        if c == "\\":
            if i + 1 >= len(text) or text[i + 1] not in 'ntvbrf"\\01234567':
                sys.exit(f"{path}:{lineno}: unsupported escape")
            i += 2
            continue
        i += 1


def cxx_literal(text):
    # "??x" would be a trigraph to some compilers.
    return '"' + text.replace("??", "?\\?") + '"'


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--table", required=True)
    ap.add_argument("--ident", required=True)
    ap.add_argument("--msgname", required=True)
    ap.add_argument("--set", type=int, default=1)
    ap.add_argument("--outdir", required=True)
    ap.add_argument("--enum", default=None, help="column whose values name the rows with a text")
    a = ap.parse_args()
    columns, rows = parse(a.table)
    names = ""
    if a.enum:
        if a.enum not in columns:
            sys.exit(f"{a.table}: --enum {a.enum}: no such column")
        col = columns.index(a.enum)
        seen = set()
        entries = []
        for number, extra, text in rows:
            name = extra[col]
            if not name or not text:
                continue
            if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
                sys.exit(f"{a.table}: message {number}: {name!r} is not an identifier")
            if name in seen:
                sys.exit(f"{a.table}: name {name} appears twice")
            seen.add(name)
            entries.append(f"    {name} = {number},\n")
        names = f"enum {a.ident}_name : int {{\n" + "".join(entries) + "};\n"
    os.makedirs(a.outdir, exist_ok=True)
    ident = a.ident

    fields = "".join(f"    const char *{c};\n" for c in columns)
    with open(os.path.join(a.outdir, f"{ident}_msgs.h"), "w") as h:
        h.write(f"""// Generated from {os.path.basename(a.table)}; do not edit.
#pragma once
#include <cstddef>

struct {ident}_row {{
    int number;
{fields}    const char *text;
}};
extern const {ident}_row {ident}_rows[];
extern const std::size_t {ident}_row_count;
constexpr int {ident}_catalogue_set = {a.set};
constexpr const char *{ident}_catalogue_name = "{a.msgname}";
const {ident}_row *{ident}_find(int number);
const char *{ident}_default(int number);
{names}""")

    with open(os.path.join(a.outdir, f"{ident}_msgs.cpp"), "w") as c:
        c.write(f'// Generated from {os.path.basename(a.table)}; do not edit.\n#include "{ident}_msgs.h"\n'
                "#include <algorithm>\n\n")
        c.write(f"const {ident}_row {ident}_rows[] = {{\n")
        for number, extra, text in rows:
            cells = [str(number)] + [cxx_literal(x) for x in extra] + [cxx_literal(text)]
            c.write("    {" + ", ".join(cells) + "},\n")
        if not rows:
            c.write("    {0" + ", nullptr" * (len(columns) + 1) + "},\n")
        c.write("};\n")
        c.write(f"const std::size_t {ident}_row_count = {len(rows)};\n\n")
        c.write(f"""const {ident}_row *{ident}_find(int number)
{{
    const {ident}_row *end = {ident}_rows + {ident}_row_count;
    const {ident}_row *r = std::lower_bound({ident}_rows, end, number,
        [](const {ident}_row &row, int n) {{ return row.number < n; }});
    return (r != end && r->number == number) ? r : nullptr;
}}

const char *{ident}_default(int number)
{{
    const {ident}_row *r = {ident}_find(number);
    return r ? r->text : "";
}}
""")

    with open(os.path.join(a.outdir, f"{a.msgname}.msg"), "w") as m:
        m.write(f"$ Generated from {os.path.basename(a.table)}; do not edit.\n$quote \"\n$set {a.set}\n")
        for number, _, text in rows:
            if text:
                m.write(f'{number} "{text}"\n')


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Generate a message table's C++ defaults and its gencat source from one table file, or a
catalogue of several sets from one table per set.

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

A catalogue of several sets is made from several --table options, each table starting with
    #set NUMBER NAME
Its rows then carry the set (struct IDENT_row { int set; int number; ...; text; }), are sorted
by set and number, IDENT_find and IDENT_default take (set, number), and the header defines
    constexpr int IDENT_set_NAME = NUMBER;
The names of --enum are unique over the whole catalogue.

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
    set_id = None
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if line.startswith("#columns"):
                names = line.split()[1:]
                if names[:1] != ["number"] or names[-1:] != ["text"]:
                    sys.exit(f"{path}:{lineno}: #columns must start with number and end with text")
                columns = names[1:-1]
                continue
            m = re.fullmatch(r"#set\s+(\d+)\s+([A-Za-z_][A-Za-z0-9_]*)\s*", line)
            if m:
                set_id = (int(m.group(1)), m.group(2))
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
    return columns, rows, set_id


def parse_all(paths):
    """(columns, [(set, number, extra, text)], [(set, name)]); set is None for a lone table."""
    if len(paths) == 1:
        columns, rows, set_id = parse(paths[0])
        if set_id is None:
            return columns, [(None, n, e, t) for n, e, t in rows], []
    columns = None
    all_rows = []
    sets = []
    for path in paths:
        cols, rows, set_id = parse(path)
        if set_id is None:
            sys.exit(f"{path}: a catalogue of several tables needs #set NUMBER NAME in each")
        if columns is not None and cols != columns:
            sys.exit(f"{path}: its columns differ from those of the other tables")
        if set_id[0] in [s for s, _ in sets] or set_id[1] in [n for _, n in sets]:
            sys.exit(f"{path}: set {set_id[0]} {set_id[1]} appears twice")
        columns = cols
        sets.append(set_id)
        all_rows += [(set_id[0], n, e, t) for n, e, t in rows]
    all_rows.sort(key=lambda r: (r[0], r[1]))
    sets.sort()
    return columns, all_rows, sets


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
    ap.add_argument("--table", required=True, action="append")
    ap.add_argument("--ident", required=True)
    ap.add_argument("--msgname", required=True)
    ap.add_argument("--set", type=int, default=1)
    ap.add_argument("--outdir", required=True)
    ap.add_argument("--enum", default=None, help="column whose values name the rows with a text")
    a = ap.parse_args()
    columns, rows, sets = parse_all(a.table)
    source = ", ".join(os.path.basename(t) for t in a.table)
    multi = bool(sets)
    names = ""
    if a.enum:
        if a.enum not in columns:
            sys.exit(f"{source}: --enum {a.enum}: no such column")
        col = columns.index(a.enum)
        seen = set()
        entries = []
        for _, number, extra, text in rows:
            name = extra[col]
            if not name or not text:
                continue
            if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", name):
                sys.exit(f"{source}: message {number}: {name!r} is not an identifier")
            if name in seen:
                sys.exit(f"{source}: name {name} appears twice")
            seen.add(name)
            entries.append(f"    {name} = {number},\n")
        names = f"enum {a.ident}_name : int {{\n" + "".join(entries) + "};\n"
    os.makedirs(a.outdir, exist_ok=True)
    ident = a.ident

    set_field = "    int set;\n" if multi else ""
    key_params = "int set, int number" if multi else "int number"
    key_args = "set, number" if multi else "number"
    if multi:
        set_lines = "".join(f"constexpr int {ident}_set_{name} = {number};\n" for number, name in sets)
        less = "return row.set != set ? row.set < set : row.number < number;"
        match = "r->set == set && r->number == number"
    else:
        set_lines = f"constexpr int {ident}_catalogue_set = {a.set};\n"
        less = "return row.number < number;"
        match = "r->number == number"
    fields = "".join(f"    const char *{c};\n" for c in columns)
    with open(os.path.join(a.outdir, f"{ident}_msgs.h"), "w") as h:
        h.write(f"""// Generated from {source}; do not edit.
#pragma once
#include <cstddef>

struct {ident}_row {{
{set_field}    int number;
{fields}    const char *text;
}};
extern const {ident}_row {ident}_rows[];
extern const std::size_t {ident}_row_count;
{set_lines}constexpr const char *{ident}_catalogue_name = "{a.msgname}";
const {ident}_row *{ident}_find({key_params});
const char *{ident}_default({key_params});
{names}""")

    with open(os.path.join(a.outdir, f"{ident}_msgs.cpp"), "w") as c:
        c.write(f'// Generated from {source}; do not edit.\n#include "{ident}_msgs.h"\n'
                "#include <algorithm>\n\n")
        c.write(f"const {ident}_row {ident}_rows[] = {{\n")
        for set_no, number, extra, text in rows:
            cells = ([str(set_no)] if multi else []) + [str(number)]
            cells += [cxx_literal(x) for x in extra] + [cxx_literal(text)]
            c.write("    {" + ", ".join(cells) + "},\n")
        if not rows:
            c.write("    {" + ("0, " if multi else "") + "0" + ", nullptr" * (len(columns) + 1) + "},\n")
        c.write("};\n")
        c.write(f"const std::size_t {ident}_row_count = {len(rows)};\n\n")
        c.write(f"""const {ident}_row *{ident}_find({key_params})
{{
    const {ident}_row *end = {ident}_rows + {ident}_row_count;
    const {ident}_row *r = std::lower_bound({ident}_rows, end, 0,
        [&](const {ident}_row &row, int) {{ {less} }});
    return (r != end && {match}) ? r : nullptr;
}}

const char *{ident}_default({key_params})
{{
    const {ident}_row *r = {ident}_find({key_args});
    return r ? r->text : "";
}}
""")

    with open(os.path.join(a.outdir, f"{a.msgname}.msg"), "w") as m:
        m.write(f"$ Generated from {source}; do not edit.\n$quote \"\n")
        current = None
        for set_no, number, _, text in rows:
            set_no = a.set if set_no is None else set_no
            if set_no != current:
                m.write(f"$set {set_no}\n")
                current = set_no
            if text:
                m.write(f'{number} "{text}"\n')
        if current is None:
            m.write(f"$set {a.set}\n")


if __name__ == "__main__":
    main()

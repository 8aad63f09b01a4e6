"""Helpers of the sfilemeld tests: s-file pairs made with CSSC from one history, the staged
program, and the check that a merged s-file still gives every input delta's text."""
import os
import shutil
import subprocess

from conftest import SCCS_DIR, STAGE

SFILEMELD = STAGE / "bin" / "sfilemeld"
ENV = {"PATH": f"{STAGE / 'bin'}:{SCCS_DIR}:/usr/bin:/bin", "LC_ALL": "C", "TZ": "UTC",
       "HOME": "/tmp", "USER": os.environ.get("USER", "root"),
       "LOGNAME": os.environ.get("LOGNAME", os.environ.get("USER", "root"))}


def sccs(tool, *args, cwd, check=True, input=None):
    r = subprocess.run([str(SCCS_DIR / tool), *map(str, args)], cwd=str(cwd), env=ENV, input=input,
                       capture_output=True, text=True)
    if check and r.returncode != 0:
        raise AssertionError(f"{tool} {args}: {r.stderr}")
    return r


def meld(*args, cwd):
    return subprocess.run([str(SFILEMELD), *map(str, args)], cwd=str(cwd), env=ENV,
                          capture_output=True, text=True, timeout=60)


def lines(*words):
    return "".join(w + "\n" for w in words)


def history(d, texts, name="f.c", comments=None):
    """d/s.NAME by `admin -i` with texts[0], then one delta per further text."""
    d.mkdir(parents=True, exist_ok=True)
    init = d / (name + ".init")
    init.write_text(texts[0])
    sccs("admin", f"-i{init.name}", f"-y{(comments or ['initial'])[0]}", f"s.{name}", cwd=d)
    init.unlink()
    for i, text in enumerate(texts[1:], 1):
        add_delta(d, text, comments[i] if comments and i < len(comments) else f"change {i}", name)
    return d / f"s.{name}"


def add_delta(d, text, comment, name="f.c", sid=None, get_args=()):
    """get -e (of SID when given, with GET_ARGS), write TEXT, delta with COMMENT."""
    sccs("get", "-e", *([f"-r{sid}"] if sid else []), *get_args, f"s.{name}", cwd=d)
    g = d / name
    g.chmod(0o644)
    g.write_text(text)
    sccs("delta", f"-y{comment}", f"s.{name}", cwd=d)


def fork(tmp_path, base_texts, name="f.c"):
    """One history copied to a/ and b/: returns (a/s.NAME, b/s.NAME)."""
    base = history(tmp_path / "base", base_texts, name, [f"base {i}" for i in range(len(base_texts))])
    out = []
    for side in ("a", "b"):
        (tmp_path / side).mkdir()
        shutil.copy(base, tmp_path / side / base.name)
        out.append(tmp_path / side / base.name)
    return tuple(out)


def deltas(sfile):
    """The delta table: list of dicts (type, sid, date, user, serial, pred, comments, stats)."""
    out, cur, stats = [], None, None
    with open(sfile, "rb") as f:
        for raw in f:
            line = raw.decode("latin-1")
            if line.startswith("\x01u"):
                break
            if line.startswith("\x01s "):
                stats = line[3:]
            elif line.startswith("\x01d "):
                w = line.split()
                cur = {"type": w[1], "sid": w[2], "date": w[3] + " " + w[4], "user": w[5],
                       "serial": int(w[6]), "pred": int(w[7]), "comments": [], "stats": stats}
                out.append(cur)
            elif line.startswith("\x01c ") and cur is not None:
                cur["comments"].append(line[3:].rstrip("\n"))
    return out


def header(sfile):
    """Lines between ^Au and ^AT."""
    text = open(sfile, "rb").read().decode("latin-1").split("\n")
    start = text.index("\x01u")
    return text[start:text.index("\x01T") + 1]


def get_text(sfile, sid):
    return sccs("get", "-p", "-s", "-k", f"-r{sid}", sfile.name, cwd=sfile.parent).stdout


def key(d):
    return (d["date"], d["user"], d["stats"],
            tuple(c for c in d["comments"] if not c.startswith("sfilemeld-signature:")))


def check_merge(merged, *inputs):
    """val accepts MERGED, and every live delta of the INPUTS (saved copies) gives its text
    under its SID in MERGED. Returns {input path: {old SID: new SID}}."""
    r = sccs("val", merged.name, cwd=merged.parent, check=False)
    assert r.returncode == 0, r.stdout + r.stderr
    all_deltas = deltas(merged)
    data = [d for d in all_deltas if d["user"] == "Keystow"]
    assert len(data) <= 1 and all((d["serial"], d["pred"], d["type"]) == (2, 1, "R") for d in data), data
    table = {key(d): d for d in all_deltas if d["type"] == "D"}
    assert len({d["sid"] for d in table.values()}) == len(table), "live SIDs not unique"
    moved = {}
    for src in inputs:
        moved[src] = {}
        for d in deltas(src):
            if d["type"] != "D" or d["user"] == "Fake":
                continue
            new = table.get(key(d))
            assert new is not None, f"delta {d['sid']} of {src} missing"
            moved[src][d["sid"]] = new["sid"]
            assert get_text(merged, new["sid"]) == get_text(src, d["sid"]), (src, d["sid"], new["sid"])
    return moved


def save(*paths):
    """Copies of the given s-files (name.orig beside them, same s. name in an orig dir)."""
    out = []
    for p in paths:
        d = p.parent / "orig"
        d.mkdir(exist_ok=True)
        shutil.copy(p, d / p.name)
        out.append(d / p.name)
    return out


def no_locks(*dirs):
    for d in dirs:
        assert not [p.name for p in d.iterdir() if p.name.startswith("z.") or p.name.startswith("S.")]


def restamp(data):
    """DATA with its "^Ah" checksum line made right again (the byte sum of the rest)."""
    head, rest = data.split(b"\n", 1)
    return b"\x01h%05d\n" % (sum(rest) % 65536) + rest

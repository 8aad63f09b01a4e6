"""Rounds of edits on both sides (inserted, deleted and changed lines, removed deltas, an open
p-file), merged each way: val accepts every merge and every delta keeps its text. The edits
come from fixed seeds."""
import random

import pytest

from sfilemeld_util import add_delta, check_merge, fork, lines, meld, save, sccs


def mutate(rng, text):
    ls = text.splitlines()
    for _ in range(rng.randint(1, 3)):
        i = rng.randint(0, len(ls))
        op = rng.random()
        if op < 0.4 or not ls:
            ls.insert(i, f"n{rng.randint(0, 99)}")
        elif op < 0.7:
            del ls[min(i, len(ls) - 1)]
        else:
            ls[min(i, len(ls) - 1)] = f"c{rng.randint(0, 99)}"
    return "".join(l + "\n" for l in ls)


@pytest.mark.parametrize("seed", [3, 7, 11, 19, 23, 42])
def test_rounds(tmp_path, seed):
    rng = random.Random(seed)
    texts = [lines(*[f"l{i}" for i in range(8)])]
    for _ in range(rng.randint(0, 3)):
        texts.append(mutate(rng, texts[-1]))
    a, b = fork(tmp_path, texts)
    cur = {"a": texts[-1], "b": texts[-1]}
    for rnd in range(3):
        for side, p in (("a", a), ("b", b)):
            for k in range(rng.randint(0, 2)):
                prev = cur[side]
                cur[side] = mutate(rng, cur[side])
                add_delta(p.parent, cur[side], f"{side} {rnd} {k}")
                if rng.random() < 0.25:
                    sid = sccs("get", "-g", "s.f.c", cwd=p.parent).stdout.strip()
                    sccs("rmdel", f"-r{sid}", "s.f.c", cwd=p.parent)
                    cur[side] = prev
        open_edit = rnd == 1
        if open_edit:
            sccs("get", "-e", "s.f.c", cwd=b.parent)
        ia, ib = save(a, b)
        r = meld(a, b, cwd=tmp_path)
        assert r.returncode in (0, 1, 2, 3), r.stderr
        check_merge(b, ia, ib)
        if open_edit:
            new_sid = (b.parent / "p.f.c").read_text().split()[1]
            cur["b"] = mutate(rng, cur["b"])
            (b.parent / "f.c").chmod(0o644)
            (b.parent / "f.c").write_text(cur["b"])
            sccs("delta", "-yopen edit", "s.f.c", cwd=b.parent)
            assert sccs("get", "-p", "-s", f"-r{new_sid}", "s.f.c", cwd=b.parent).stdout == cur["b"]
            ib = save(b)[0]
        if rng.random() < 0.6:
            r = meld(b, a, cwd=tmp_path)
            assert r.returncode in (0, 1, 2, 3), r.stderr
            check_merge(a, ia, ib)

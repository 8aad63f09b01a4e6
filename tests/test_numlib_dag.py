"""The LU task graph of the staged objects against an independent expansion written in Python.

The dump program (build tree only) links data_flow.o and cgetrf_flow_c.o with the size stand-ins
and prints every queue; the model below builds the same graph from the template tables with plain
lists and prints it the same way.
"""
import functools
import subprocess

import pytest

from conftest import BUILD, STAGE

NUMLIB = STAGE / "lib" / "numlib"
DUMP = BUILD / "numlib" / "cgetrf_flow_c" / "numlib_dagdump"

# ---- the complex LU template, as data --------------------------------------------------------

KINDS = [  # kind, lastlevel, childlevel, queue
    (2, 0, -1, 1), (1, 0, -1, 1), (1, 0, -1, 1), (1, 0, -1, 1), (3, 0, 2, 0),
    (2, 0, -1, 1), (1, 0, -1, 1), (1, 0, -1, 0), (1, 0, -1, 0), (1, 0, -1, 0),
]
LEVELS = [  # mode, firstdep, lastdep, firsttask, lasttask
    (1, 0, 2, 0, 4), (1, 3, 2, 5, 6), (2, 3, 7, 7, 9),
]
TASKS = [  # (kind index, [(op, role, rowstart, colstart, rowend, colend, userword, type), ...])
    (0, [(2, 2, 1, 1, -1, -1, 1, 0), (4, 1, 1, 0, -1, -1, 1, 0)]),
    (1, [(2, 1, 1, 1, -1, -1, 1, 0), (2, 1, 0, 1, 0, -1, 1, 3), (2, 1, 1, 0, -1, 0, 1, 3)]),
    (2, [(2, 0, 0, 1, 0, -1, 1, 0), (2, 1, 0, 0, 0, 0, 1, 3), (2, 0, 1, 1, -1, -1, 1, 3)]),
    (3, [(4, 0, 0, 0, 0, 0, 1, 0), (4, 2, 1, 0, -1, -1, 1, 3)]),
    (4, [(2, 0, 0, 0, 0, 0, 1, 0), (2, 0, 1, 0, -1, 0, 1, 3)]),
    (5, [(8, 0, 1, 1, -1, -1, 1, 0)]),
    (6, [(8, 0, 1, 0, 1, 0, 1, 0), (8, 0, 2, 0, -1, 0, 1, 3)]),
    (8, [(19, 2, 0, 0, -1, -1, 0, 0)]),
    (7, [(19, 1, 0, 0, -1, 0, 0, 0)]),
    (9, [(19, 0, 0, 0, -1, -1, 0, 0)]),
]
DEPS = [  # consumer (op, role, r0, c0, r1, c1), producer (op, role, r0, c0, r1, c1), rowfixed, colfixed
    ((2, 1, 1, 1, -1, -1), (2, 0, 0, 1, 0, 1), 1, 0),
    ((2, 0, 0, 1, 0, -1), (4, 0, 0, 0, 0, 0), 1, 1),
    ((4, 0, 0, 0, 0, -1), (2, 0, 0, 0, 0, 0), 1, 1),
    ((19, 2, 0, 0, -1, -1), (19, 1, 0, 0, -1, 0), 1, 1),
    ((19, 1, 0, 0, -1, 0), (19, 0, 0, 0, -1, 0), 1, 1),
    ((19, 1, 0, 0, -1, 0), (19, 0, 0, 1, -1, 1), 1, 1),
    ((19, 1, 0, 0, -1, 0), (19, 0, 0, 2, -1, 2), 1, 1),
    ((19, 1, 0, 0, -1, 0), (19, 0, 0, 3, -1, -1), 1, 1),
]


def kind(task):
    return KINDS[TASKS[task][0]]


# ---- the model ------------------------------------------------------------------------------

class Model:
    def __init__(self, b, b2, sizes, child):
        # operand -> [rowblock, colblock, size stack (head last)]
        self.ops = {o: [-1, -1, []] for o in range(23)}
        self.ops[2][:2] = [b, b]
        self.ops[4][0] = b
        self.ops[8][:2] = [b, b]
        self.ops[19][1] = b2
        for o, (r, c) in sizes.items():
            self.push(o, r, c)
        self.child = child
        self.queues = [[] for _ in range(10)]

    def push(self, o, r, c):
        stack = self.ops[o][2]
        if not stack or stack[-1] != (r, c):
            stack.append((r, c))

    def head(self, o):
        return self.ops[o][2][-1] if self.ops[o][2] else None

    def blocks(self, o):
        rb, cb, _ = self.ops[o]
        r, c = self.head(o) or (0, 0)
        return (1 if rb == -1 else (r + rb - 1) // rb), (1 if cb == -1 else (c + cb - 1) // cb)

    def last(self, o, r1, c1):
        nr, nc = self.blocks(o)
        return (nr - 1 if r1 == -1 else r1), (nc - 1 if c1 == -1 else c1)

    # partial graph of one level
    def partial(self, level):
        _, d0, d1, t0, t1 = LEVELS[level]
        nodes = []          # list order: newest first
        rec = None
        for t in range(t0, t1 + 1):
            slots = TASKS[t][1]
            if kind(t)[0] in (1, 3):
                made = self.leaf_nodes(t, slots)
                nodes = made + nodes
            else:
                node = {"task": t, "slots": [], "ref": [], "pred": [], "prev": None, "new": None}
                for (o, role, r0, c0, r1, c1, uw, ty) in slots:
                    nr, nc = self.blocks(o)
                    r1 = nr - 1 if r1 == -1 or r1 >= nr else r1
                    c1 = nc - 1 if c1 == -1 or c1 >= nc else c1
                    node["slots"].append([o, role, r0, c0, r1, c1])
                    node["ref"].append(None)
                nodes = [node] + nodes
                rec = node
        self.edges(nodes, d0, d1)
        ordered = self.sort(nodes)
        if rec is not None:
            ordered += self.copies(ordered, rec)
        return ordered

    def leaf_nodes(self, t, slots):
        per = [s for s in slots if s[7] in (0, 1, 2)]
        other = [s for s in slots if s[7] not in (0, 1, 2)]
        ranges = []
        for (o, role, r0, c0, r1, c1, uw, ty) in per:
            r1, c1 = self.last(o, r1, c1)
            ranges.append((r0, c0, r1, c1))
        R = max([r1 - r0 + 1 for (r0, c0, r1, c1), s in zip(ranges, per) if s[7] == 0], default=0)
        C = max([c1 - c0 + 1 for (r0, c0, r1, c1), s in zip(ranges, per) if s[7] == 0], default=0)
        R, C = max(R, 0), max(C, 0)
        count = R * C
        if count == 0:
            count = 1
            for (r0, c0, r1, c1) in ranges:
                count *= max(r1 - r0 + 1, 0) * max(c1 - c0 + 1, 0)
        if count <= 0:
            return []
        nodes = [{"task": t, "slots": [], "ref": [], "pred": [], "prev": None, "new": None}
                 for _ in range(count)]       # index = grid position
        for s, (r0, c0, r1, c1) in zip(per, ranges):
            blocks = [None] * count
            if R * C == 0:
                walk = [(r, c) for c in range(c0, c1 + 1) for r in range(r0, r1 + 1)]
                blocks = [walk[p % len(walk)] for p in range(count)]
            elif s[7] == 0:
                for c in range(c0, c1 + 1):
                    for r in range(r0, r1 + 1):
                        blocks[(c - c0) * R + (r - r0)] = (r, c)
            else:
                for j in range(C):
                    for i in range(R):
                        a = r0 + i % max(r1 - r0 + 1, 1)
                        b = c0 + j % max(c1 - c0 + 1, 1)
                        if s[7] == 2:
                            a = r0 + j % max(r1 - r0 + 1, 1)
                            b = c0 + i % max(c1 - c0 + 1, 1)
                        blocks[j * R + i] = (a, b)
            for p, node in enumerate(nodes):
                r, c = blocks[p] if blocks[p] else (0, 0)
                node["slots"].append([s[0], s[1], r, c, r, c])
                node["ref"].append(self.head(s[0]))
        for s in other:   # the template uses type 3 only
            assert s[7] == 3
            r1, c1 = self.last(s[0], s[4], s[5])
            for node in nodes:
                node["slots"].append([s[0], s[1], s[2], s[3], r1, c1])
                node["ref"].append(None)
        return nodes

    @staticmethod
    def covers(node, o, role, r, c):
        return any(s[0] == o and s[1] == role and s[2] <= r <= s[4] and s[3] <= c <= s[5]
                   for s in node["slots"])

    def edges(self, nodes, d0, d1):
        for d in range(d0, d1 + 1):
            (co, crole, cr0, cc0, cr1, cc1), (po, prole, pr0, pc0, pr1, pc1), rf, cf = DEPS[d]
            cr1, cc1 = self.last(co, cr1, cc1)
            pr1, pc1 = self.last(po, pr1, pc1)
            for i in range(cr0, cr1 + 1):
                for j in range(cc0, cc1 + 1):
                    for k in range(pr0, pr1 + 1):
                        for l in range(pc0, pc1 + 1):
                            r = k if rf == 1 else k + i - cr0
                            c = l if cf == 1 else l + j - cc0
                            for p in nodes:
                                if self.covers(p, po, prole, r, c):
                                    for q in nodes:
                                        if self.covers(q, co, crole, i, j):
                                            q["pred"].append(p)

    @staticmethod
    def sort(nodes):
        result, remaining = [], list(nodes)
        while True:
            wave = []
            for n in list(remaining):
                if kind(n["task"])[0] == 2:
                    continue
                if any(any(p is x for x in remaining) or any(p is x for x in wave)
                       for p in n["pred"]):
                    continue
                remaining = [x for x in remaining if x is not n]
                wave.append(n)
            if not wave:
                break
            result += wave
        if remaining:
            assert kind(remaining[0]["task"])[0] == 2 and len(remaining) == 1
            result += remaining
        return result

    @staticmethod
    def copies(ordered, rec):
        out = []
        for idx, p in enumerate(ordered):
            c = {"task": p["task"], "slots": [list(s) for s in p["slots"]], "ref": list(p["ref"]),
                 "pred": [], "prev": p, "new": p["new"]}
            for q in p["pred"]:
                at = next(i for i, x in enumerate(ordered) if x is q)
                assert at < idx
                c["pred"].append(out[at])
            if p is not rec:
                shifted = []
                for s in c["slots"]:
                    r0, c0, r1, c1 = s[2], s[3], s[4], s[5]
                    for rs in rec["slots"]:
                        if rs[0] == s[0]:
                            r0, r1, c0, c1 = r0 + rs[2], r1 + rs[2], c0 + rs[3], c1 + rs[3]
                    shifted.append((s[0], r0, c0, r1, c1))
                for pp in ordered[:-1]:
                    if any(o == ps[0]
                           and (r0 <= ps[2] <= r1 or r0 <= ps[4] <= r1)
                           and (c0 <= ps[3] <= c1 or c0 <= ps[5] <= c1)
                           for (o, r0, c0, r1, c1) in shifted for ps in pp["slots"]):
                        c["pred"].append(pp)
            out.append(c)
        return out

    # expansion
    def final(self, task, slots, refs, preds, entry, level):
        f = {"task": task, "slots": slots, "refs": refs, "pred": preds, "entry": entry,
             "level": level, "unc": 1, "start": False}
        return f

    def enqueue(self, f, firstnew):
        q = 0 if f["task"] < 0 else kind(f["task"])[3]
        self.queues[q].append(f)
        firstnew.setdefault(q, len(self.queues[q]) - 1)

    def expand(self, nodes, entry):
        roff, coff = [0] * 10, [0] * 10
        recops = []
        for n in nodes:
            if kind(n["task"])[0] == 2:
                recops = [s[0] for s in TASKS[n["task"]][1]]
                break

        def pos(o):
            at = [b for b, x in enumerate(recops) if x == o]
            return at[-1] if at else None

        depth, firstnew = 0, {}
        restart = i = 0
        while i < len(nodes):
            p = nodes[i]
            k = kind(p["task"])
            if k[0] in (1, 3):
                valid = True
                for b, s in enumerate(p["slots"]):
                    if TASKS[p["task"]][1][b][7] in (0, 1, 2):
                        at = pos(s[0])
                        ro, co = (roff[at], coff[at]) if at is not None else (0, 0)
                        nr, nc = self.blocks(s[0])
                        if s[2] + ro >= nr or s[3] + co >= nc:
                            valid = False
                if valid:
                    f = self.make(p, entry, depth, roff, coff, pos, firstnew)
                    if k[0] == 3:
                        self.child_level(p, f, k[2])
                else:
                    p["new"] = None
                i += 1
                continue
            depth += 1
            lower = 1 if k[1] else 0
            stop = False
            for b, s in enumerate(p["slots"]):
                roff[b] += s[2]
                coff[b] += s[3]
                nr, nc = self.blocks(s[0])
                stop |= roff[b] >= nr - lower or coff[b] >= nc - lower
            if not stop or lower:
                for n in nodes:
                    if n["prev"] is not None and n["new"] is not None:
                        n["prev"]["new"] = n["new"]
                if lower and stop:
                    self.make(p, entry, depth, roff, coff, pos, firstnew)
                    i += 1
                elif i == len(nodes) - 1:
                    i = restart
                else:
                    restart = i = i + 1
            else:
                i += 1
        preds = []
        for q in range(10):
            for f in self.queues[q][firstnew.get(q, len(self.queues[q])):]:
                if f["unc"]:
                    preds.append(f)
                    f["unc"] = 0
        closing = self.final(-1, [], [], preds or [entry], None, 0)
        closing["unc"] = 0
        self.enqueue(closing, {})
        return closing

    def make(self, p, entry, depth, roff, coff, pos, firstnew):
        preds = [q["new"] for q in p["pred"] if q["new"] is not None] or [entry]
        slots = []
        for s in p["slots"]:
            at = pos(s[0])
            slots.append((s[2] + (roff[at] if at is not None else 0),
                          s[3] + (coff[at] if at is not None else 0)))
        f = self.final(p["task"], slots, list(p["ref"]), preds, entry, depth)
        p["new"] = f
        self.enqueue(f, firstnew)
        return f

    def child_level(self, p, f, c):
        rows, cols, length = self.child
        self.push(19, rows, cols)
        self.push(21, length, 1)
        child = self.partial(c)
        p["new"] = self.expand(child, f)

    def generate(self):
        nq = 1 + max(kind(t)[3] for t in range(LEVELS[-1][4] + 1))
        entry = {"task": -1, "start": True}
        self.start = entry
        for lv in range(len(LEVELS)):
            if LEVELS[lv][0] == 1:
                entry = self.expand(self.partial(lv), entry)
        end = self.final(-2, [], [], [], None, 0)
        end["unc"] = 0
        for q in range(nq):
            self.queues[q].append(end)
        return nq

    def text(self, nq):
        labels = {}
        for q in range(nq):
            for f in self.queues[q]:
                labels.setdefault(id(f), str(len(labels) + 1))

        def lab(f):
            if f is None:
                return "-"
            return "S" if f.get("start") else labels[id(f)]

        lines = [f"nqueue {nq}"]
        for q in range(nq):
            lines.append(f"queue {q}")
            for f in self.queues[q]:
                slots = "".join(
                    f" {r},{c}" + (f"@{ref[0]}:{ref[1]}" if ref else "")
                    for (r, c), ref in zip(f["slots"], f["refs"]))
                lines.append(f"node {lab(f)} task {f['task']} level {f['level']} entry "
                             f"{lab(f['entry'])} uncollected {f['unc']} slots{slots} preds"
                             + "".join(" " + lab(x) for x in f["pred"]))
        return "\n".join(lines) + "\n"


# ---- cases ----------------------------------------------------------------------------------

B, B2 = 2, 3


def case_args(nb, cb):
    m = n = nb * B - 1          # nb blocks of B rows, the last one short
    sizes = {2: (m, n), 4: (m, 1), 8: (nb * B, nb * B), 10: (m, 1)}
    child = (5, cb * B2, 4)
    args = [B, B2, m, n, m, nb * B, nb * B, m, *child]
    return args, sizes, child


@functools.lru_cache()
def dumped(nb, cb):
    args, _, _ = case_args(nb, cb)
    r = subprocess.run([str(DUMP), *map(str, args)], capture_output=True, text=True, check=True)
    assert r.stderr == ""
    return r.stdout


def modelled(nb, cb):
    _, sizes, child = case_args(nb, cb)
    m = Model(B, B2, sizes, child)
    return m.text(m.generate())


CASES = [(nb, cb) for nb in range(1, 5) for cb in range(1, 4)]


@pytest.mark.parametrize("nb,cb", CASES)
def test_graph_equals_independent_expansion(nb, cb):
    assert dumped(nb, cb) == modelled(nb, cb)


def parse(text):
    nodes, queues = {}, []
    for line in text.splitlines():
        w = line.split()
        if w[0] == "queue":
            queues.append([])
        elif w[0] == "node":
            preds = w[w.index("preds") + 1:]
            nodes[w[1]] = {"task": int(w[3]), "unc": int(w[9]), "pred": preds}
            queues[-1].append(w[1])
    return nodes, queues


@pytest.mark.parametrize("nb,cb", CASES)
def test_graph_is_acyclic_with_one_end_node(nb, cb):
    nodes, queues = parse(dumped(nb, cb))
    ends = [k for k, v in nodes.items() if v["task"] == -2]
    assert len(ends) == 1
    assert all(q[-1] == ends[0] for q in queues)
    assert all(v["unc"] == 0 for v in nodes.values())
    state = {}

    def visit(k):            # iterative depth-first search; grey = on the stack
        stack = [(k, iter(nodes[k]["pred"]))]
        state[k] = "grey"
        while stack:
            cur, it = stack[-1]
            nxt = next(it, None)
            if nxt is None:
                state[cur] = "black"
                stack.pop()
            elif nxt == "S":
                continue
            elif state.get(nxt) == "grey":
                raise AssertionError(f"cycle through {nxt}")
            elif nxt not in state:
                state[nxt] = "grey"
                stack.append((nxt, iter(nodes[nxt]["pred"])))

    for k in nodes:
        if k not in state:
            visit(k)


# ---- the objects' symbols -------------------------------------------------------------------

DATA_FLOW = {
    "___kerlib_allocate_memory", "___kerlib_free_memory", "___kerlib_addsize",
    "___kerlib_freefinaldag_", "___kerlib_printdag", "___kerlib_printpartialdag",
    "___kerlib_generatepartialdag", "___kerlib_sortdag", "___kerlib_nodepresent",
    "___kerlib_copydagnode", "___kerlib_freedag", "___kerlib_generatedag",
    "___kerlib_generatefulldag", "___kerlib_createfinalnode",
}
CGETRF = {"___kerlib_generatedagcgetrf_", "___kerlib_setcgetrfchildsizes"}
CGETRF_OUTSIDE = {"___kerlib_generatedag", "___kerlib_addsize", "___kerlib_dataflowblocksize_",
                  "___kerlib_cgetrf_child_size_"}


def nm(path, *opts):
    out = subprocess.run(["nm", *opts, str(path)], capture_output=True, text=True,
                         check=True).stdout
    return [(line.split()[-2], line.split()[-1]) for line in out.splitlines() if line.strip()]


@functools.lru_cache()
def libc_names():
    out = nm("/lib/x86_64-linux-gnu/libc.so.6", "-D", "--defined-only")
    return {name.split("@")[0] for _, name in out}


@pytest.mark.parametrize("name,defined", [("data_flow", DATA_FLOW), ("cgetrf_flow_c", CGETRF)])
def test_defined_globals(name, defined):
    syms = nm(NUMLIB / f"{name}.o", "-g", "--defined-only")
    assert {s for _, s in syms} == defined
    assert {k for k, _ in syms} == {"T"}


@pytest.mark.parametrize("name,outside", [
    ("data_flow", {"___kerlib_dss_memerr_"}),
    ("cgetrf_flow_c", CGETRF_OUTSIDE),
])
def test_undefined_are_outside_routines_and_libc(name, outside):
    undefined = {s for _, s in nm(NUMLIB / f"{name}.o", "-u")}
    undefined.discard("_GLOBAL_OFFSET_TABLE_")   # made by the linker for position-independent code
    assert outside <= undefined
    rest = undefined - outside
    assert rest <= libc_names(), rest - libc_names()
    assert not any(s.startswith("_Z") for s in undefined)


@pytest.mark.parametrize("name", ["data_flow", "cgetrf_flow_c"])
def test_no_cplusplus_names(name):
    assert [s for _, s in nm(NUMLIB / f"{name}.o") if s.startswith("_Z")] == []


C_CALLER = r"""
#include <stdint.h>
#include <stdio.h>
#include <string.h>

struct node { int state, aux, row[10], col[10]; void *sizeref[10]; int task, npred;
              void **pred; int level; void *entry; struct node *next; int uncollected; };
void ___kerlib_generatedagcgetrf_(int, int, int, int, int, int, intptr_t *);
void ___kerlib_freefinaldag_(void *, int *);

int ___kerlib_dataflowblocksize_(const char *name) { return strcmp(name, "DGETRF") ? 2 : 10; }
int ___kerlib_cgetrf_child_size_(void *node, void *ops, int *sel) { return *sel == 2 ? 4 : 3; }
void ___kerlib_dss_memerr_(const char *name, const int64_t *n) { fprintf(stderr, "%s\n", name); }

int main(void)
{
    intptr_t desc[13];
    for (int round = 0; round < 2; ++round) {
        memset(desc, 0, sizeof desc);
        ___kerlib_generatedagcgetrf_(30, 30, 30, 20, 20, 30, desc);
        printf("nqueue %ld noperand %ld", (long)desc[0], (long)desc[12]);
        for (int q = 0; q < desc[0]; ++q) {
            int n = 0, last = 0;
            for (struct node *f = (struct node *)desc[1 + q]; f; f = f->next, ++n)
                last = f->task;
            printf(" queue%d %d end %d", q, n, last);
        }
        printf("\n");
        int count = (int)desc[12];
        ___kerlib_freefinaldag_((void *)desc[11], &count);
    }
    return 0;
}
"""


def test_c_program_links_the_objects_without_the_cplusplus_library(tmp_path):
    src = tmp_path / "caller.c"
    src.write_text(C_CALLER)
    exe = tmp_path / "caller"
    subprocess.run(["gcc", "-std=c99", "-o", str(exe), str(src), str(NUMLIB / "data_flow.o"),
                    str(NUMLIB / "cgetrf_flow_c.o")], check=True)
    r = subprocess.run([str(exe)], capture_output=True, text=True, check=True)
    # 3 x 3 blocks of 10; each panel's child has 2 column blocks of 2: 5 child nodes + closing
    line = "nqueue 2 noperand 23 queue0 {} end -2 queue1 {} end -2\n"
    model = Model(10, 2, {2: (30, 30), 4: (30, 1), 8: (20, 20), 10: (30, 1)}, (3, 4, 3))
    nq = model.generate()
    expected = line.format(len(model.queues[0]), len(model.queues[1]))
    assert nq == 2
    assert r.stdout == expected * 2
    assert r.stderr == ""

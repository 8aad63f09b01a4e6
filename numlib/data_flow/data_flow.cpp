// Task-graph generator: memory pool, size lists, partial graphs of one level, expansion and driver.
#include "data_flow.h"

#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

// Turns integer tables of tasks, dependencies and levels into a graph of final nodes chained on
// queues in desc. For each top level the driver builds a partial graph of block tasks, sorts it
// into waves and adds copies for the next recursion step. It then expands that list into final
// nodes behind an entry node and closes it with a node that is the next level's entry. Tasks of
// kind 3 expand a child level the same way. Final nodes, sizes and predecessor arrays live in a
// pool released as a whole, while partial nodes are freed per level. Pool and error count are
// file-wide, so generations must not overlap.
extern "C" void ___kerlib_dss_memerr_(const char *name, const int64_t *count);

namespace {

// Declared ahead because remember_operand needs it before the definition.
[[noreturn]] void dag_out_of_memory(size_t bytes);

// The header and its area are separate allocations, and used counts the bytes handed out from the
// front of area. Blocks are chained newest first, and requests are served from the newest one.
struct poolblock {
    char *area;
    size_t used;
    poolblock *next;
};

poolblock *block;               // newest block; null while the pool is empty

// Operand descriptors that got sizes pushed since the pool was last released.
dagoperand **pushed;
size_t npushed;
size_t cappushed;

// Keeps each operand once, however many sizes it gets, by searching the array first. The array
// comes from realloc and not from the pool, since it must be readable while the pool is being
// released.
void remember_operand(dagoperand *operand)
{
    for (size_t i = 0; i < npushed; ++i)
        if (pushed[i] == operand)
            return;
    if (npushed == cappushed) {
        // Capacity starts at 32 and doubles, so the 33rd operand grows it to 64.
        size_t cap = cappushed ? cappushed * 2 : 32;
        void *grown = realloc(pushed, cap * sizeof *pushed);
        if (!grown)
            dag_out_of_memory(cap * sizeof *pushed);
        pushed = static_cast<dagoperand **>(grown);
        cappushed = cap;
    }
    pushed[npushed++] = operand;
}

// The size lists lie in pool memory, so their heads have to be cleared when the pool goes. This
// writes through the stored pointers, which means an operand table must outlive the pool or the
// next release.
void forget_operands()
{
    for (size_t i = 0; i < npushed; ++i)
        pushed[i]->sizes = nullptr;
    free(pushed);
    pushed = nullptr;
    npushed = cappushed = 0;
}

void dag_out_of_memory(size_t bytes)
{
    // The handler takes a signed count, so a larger request is clamped instead of turning
    // negative.
    int64_t count = bytes > static_cast<size_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(bytes);
    ___kerlib_dss_memerr_("DGETRF", &count);
    // Keeps the noreturn promise even if the handler comes back.
    exit(-1);
}

// A new newest block of SIZE bytes with USED of them taken; out of memory reports REQUEST.
poolblock *push_block(size_t size, size_t used, size_t request)
{
    poolblock *b = static_cast<poolblock *>(malloc(sizeof(poolblock)));
    if (!b)
        dag_out_of_memory(request);
    b->area = static_cast<char *>(malloc(size));
    if (!b->area)
        dag_out_of_memory(request);
    b->used = used;
    b->next = block;
    block = b;
    return b;
}

// Hands out memory that is not cleared, so callers set each field they rely on. A single piece
// cannot be given back; it lives until the whole pool is released.
void *dag_pool_take(size_t size)
{
    // Rounds up to a multiple of 8 and adds a full 8 when the size already is one: 13 becomes 16,
    // 16 becomes 24 and 0 becomes 8. Even an empty request therefore gets an address of its own.
    size_t n = size - size % 8 + 8;
    // The dedicated block becomes the newest and counts as full, so the next small request opens a
    // fresh shared block and the rest of the earlier one stays unused.
    if (n >= static_cast<size_t>(DAG_POOL_BLOCK))
        return push_block(n, n, n)->area;  // too big for a shared block: one of its own, full
    if (!block || block->used + n >= static_cast<size_t>(DAG_POOL_BLOCK))
        push_block(DAG_POOL_BLOCK, 0, n);
    void *p = block->area + block->used;
    block->used += n;
    return p;
}

void *dag_malloc(size_t size)
{
    // malloc may return null for zero bytes, so asking for at least one keeps null as a sign of
    // failure.
    void *p = malloc(size ? size : 1);
    if (!p)
        dag_out_of_memory(size);
    return p;
}

void *dag_calloc(size_t size)
{
    void *p = calloc(1, size ? size : 1);
    if (!p)
        dag_out_of_memory(size);
    return p;
}

} // namespace

// A negative size is treated as zero and still yields a valid piece of 8 bytes.
extern "C" void *___kerlib_allocate_memory(int size)
{
    return dag_pool_take(size < 0 ? 0 : static_cast<size_t>(size));
}

// Ends the life of every final node, size entry and predecessor array at once. A second call in a
// row finds an empty record and no blocks, and does nothing.
extern "C" void ___kerlib_free_memory(void)
{
    forget_operands();
    while (block) {
        poolblock *b = block;
        // The link must be read before the header that holds it is freed.
        block = b->next;
        free(b->area);
        free(b);
    }
}

// Makes the given size the operand's current one by putting it at the head of the list. Older
// entries stay, because nodes made earlier keep pointers to them.
extern "C" sizenode *___kerlib_addsize(dagoperand *operand, int rows, int cols)
{
    sizenode *head = operand->sizes;
    // Only the head is compared, so repeating the current size adds nothing, while 8 x 7, then 3 x
    // 3, then 8 x 7 again makes three entries.
    if (head && head->rows == rows && head->cols == cols)
        return head;
    sizenode *s = static_cast<sizenode *>(dag_pool_take(sizeof(sizenode)));
    s->rows = rows;
    s->cols = cols;
    s->next = head;
    operand->sizes = s;
    remember_operand(operand);
    return s;
}

// Clears the sizes of the given operands and then releases the pool, which also covers operands
// outside this table that had sizes pushed. A null count is taken as zero and the pool is still
// released. The table itself is not freed.
extern "C" void ___kerlib_freefinaldag_(dagoperand *operands, int *noperand)
{
    int n = noperand ? *noperand : 0;
    for (int i = 0; i < n; ++i)
        operands[i].sizes = nullptr;
    ___kerlib_free_memory();
}

namespace {

intptr_t addr(const void *p)
{
    return reinterpret_cast<intptr_t>(p);
}

} // namespace

extern "C" void ___kerlib_printdag(finalnode *node)
{
    for (; node; node = node->next) {
        printf("*****NODE %" PRIdPTR "*****\n", addr(node));
        printf("ROW %d, COL %d\n", node->row[0], node->col[0]);
        printf("TASK %d\n", node->task);
        printf("Recursion level %d\n", node->level);
        for (int i = 0; i < node->npred; ++i)
            printf("\t%" PRIdPTR "\n", addr(node->pred[i]));
    }
}

extern "C" void ___kerlib_printpartialdag(dagnode *node)
{
    for (; node; node = node->next) {
        const dagslot &s = node->slot[0];
        printf("*****NODE %" PRIdPTR "*****\n", addr(node));
        printf("ROW %d:%d, COL %d:%d\n", s.rowstart, s.rowend, s.colstart, s.colend);
        printf("TASK %d\n", node->task);
        printf("PREVLEVEL %" PRIdPTR "\n", addr(node->prevlevel));
        printf("NEWNODE %" PRIdPTR "\n", addr(node->newnode));
        for (int i = 0; i < node->npred; ++i)
            printf("\t%" PRIdPTR "\n", addr(node->pred[i]));
    }
}

// ---------------------------------------------------------------------------------------------
// Partial graph of one level

namespace {

// Reset by ___kerlib_generatedag and raised by sorting and copying, also inside child levels. The
// driver looks at it once at the end, so a broken level does not stop generation midway.
int never_run;                  // task nodes of this generation that can never run

// Rounds up: 7 rows in blocks of 2 give (7 + 1) / 2 = 4. A block size of zero or less means one
// block, even for an empty extent, while an empty extent with a positive block size gives 0. The
// sum is done in 64 bits so that a large extent cannot overflow.
int block_count(int extent, int per)
{
    if (per <= 0)
        return 1;
    if (extent < 0)
        extent = 0;
    return static_cast<int>((static_cast<long long>(extent) + per - 1) / per);
}

// Uses the newest size entry, so sizes must be pushed before a level is generated. Without any
// entry the extent counts as zero.
int row_blocks(const dagoperand *op)
{
    return block_count(op->sizes ? op->sizes->rows : 0, op->rowblock);
}

int col_blocks(const dagoperand *op)
{
    return block_count(op->sizes ? op->sizes->cols : 0, op->colblock);
}

const int *task_of(const int *tasks, int t)
{
    return tasks + static_cast<long>(t) * DAG_TASK_WORDS;
}

// The last word of a task row is the index of its kind row.
const int *kind_of(const int *kinds, const int *tasks, int t)
{
    return kinds + static_cast<long>(task_of(tasks, t)[DAG_TASK_WORDS - 1]) * DAG_KIND_WORDS;
}

// Kinds 1 and 3 are placed block by block, and kind 3 also expands a child level. Any other kind
// takes the recursive path.
bool is_leaf(const int *kind)
{
    return kind[0] == 1 || kind[0] == 3;
}

// A list ends at an op of -1 or when the array is full, so a full list needs no terminator.
int slot_count(const dagslot *slots)
{
    int n = 0;
    while (n < DAG_TASK_SLOTS && slots[n].op != -1)
        ++n;
    return n;
}

int task_slot_count(const int *task)
{
    int n = 0;
    while (n < DAG_MAX_BLOCKS && task[n * DAG_SLOT_WORDS] != -1)
        ++n;
    return n;
}

// Inclusive block corners: rows 0 to 3 are four rows, and an end below its start is an empty
// range.
struct span {
    int r0, c0, r1, c1;
};

// A block range with -1 ends resolved against the operand's last blocks.
span resolve(const dagoperand *operands, int op, int r0, int c0, int r1, int c1)
{
    const dagoperand *o = operands + op;
    // An operand with no blocks resolves -1 to an end of -1, so a range starting at 0 becomes
    // empty and loops over it do not run.
    return {r0, c0, r1 == -1 ? row_blocks(o) - 1 : r1, c1 == -1 ? col_blocks(o) - 1 : c1};
}

// Wraps inside the range: over 1 to 3 the values run 1, 2, 3, 1. A slot with fewer blocks than
// there are nodes is reused this way.
int step(int v, int first, int last)
{
    return v + 1 > last ? first : v + 1;
}

dagnode *new_partial_node(int task, int seqno)
{
    // Cleared memory matters here: no predecessors, no earlier step and no final node are the
    // states later code tests for.
    dagnode *n = static_cast<dagnode *>(dag_calloc(sizeof(dagnode)));
    n->task = task;
    n->seqno = seqno;
    return n;
}

// Words 2 to 5 of the table slot hold the unresolved range, so the caller passes the resolved
// corners instead.
void set_slot(dagslot &d, const int *ts, int r0, int c0, int r1, int c1)
{
    d.op = ts[0];
    d.role = ts[1];
    d.rowstart = r0;
    d.colstart = c0;
    d.rowend = r1;
    d.colend = c1;
    d.userword = ts[6];
    d.type = ts[7];
}

// Grid walk of types 1, 2, 4 and 5 (and the row or column of 6 and 7): position j*R + i gets
// (rowv, colv); with `transposed` the row follows the grid column and the column the grid row.
template <typename Put>
void walk_grid(int R, int C, const span &s, bool transposed, Put put)
{
    int outer = transposed ? s.r0 : s.c0;
    for (int j = 0; j < C; ++j) {
        if (j > 0)
            outer = transposed ? step(outer, s.r0, s.r1) : step(outer, s.c0, s.c1);
        // The inner value restarts for each grid column. With R = 3 and block rows 0 to 1,
        // positions 0, 1 and 2 get rows 0, 1 and 0.
        int inner = transposed ? s.c0 : s.r0;
        for (int i = 0; i < R; ++i) {
            if (i > 0)
                inner = transposed ? step(inner, s.c0, s.c1) : step(inner, s.r0, s.r1);
            if (transposed)
                put(j * R + i, outer, inner);
            else
                put(j * R + i, inner, outer);
        }
    }
}

// Creates the nodes of one leaf task in two rounds. Slots of type 0 to 2 settle how many nodes
// there are and fill the first slots of each node; the other types then fill the slots after them
// without changing the number.
void make_leaf_nodes(const int *task, int t, dagoperand *operands, dagnode **head, int *seqno,
                     int *made)
{
    int nslots = task_slot_count(task);
    int per[DAG_MAX_BLOCKS];
    int s = 0;
    for (int k = 0; k < nslots; ++k) {
        int type = task[k * DAG_SLOT_WORDS + 7];
        if (type >= 0 && type <= 2)
            per[s++] = k;
    }
    span range[DAG_MAX_BLOCKS];
    long long R = 0, C = 0, product = 1;
    for (int m = 0; m < s; ++m) {
        const int *ts = task + per[m] * DAG_SLOT_WORDS;
        range[m] = resolve(operands, ts[0], ts[2], ts[3], ts[4], ts[5]);
        long long rc = range[m].r1 - range[m].r0 + 1;
        long long cc = range[m].c1 - range[m].c0 + 1;
        if (ts[7] == 0) {
            // The grid takes the largest extent in each direction: type 0 slots of 3 x 2 and 2 x 4
            // blocks give a 3 x 4 grid.
            if (rc > R)
                R = rc;
            if (cc > C)
                C = cc;
        }
        product *= (rc > 0 ? rc : 0) * (cc > 0 ? cc : 0);
        if (product > INT32_MAX)
            product = INT32_MAX;
    }
    // Type 0 slots decide the count when they form a grid; otherwise it is the product of the
    // block counts of types 1 and 2, so 2 x 1 and 1 x 3 give 6. A range such as 1 to 0 makes the
    // count zero and the task gets no node, while a task with no slot of types 0 to 2 gets one.
    long long count = R * C != 0 ? R * C : product;
    if (count <= 0)
        return;
    if (count > INT32_MAX)
        dag_out_of_memory(static_cast<size_t>(count) * sizeof(dagnode));
    int n = static_cast<int>(count);
    dagnode **pos = static_cast<dagnode **>(dag_malloc(sizeof(dagnode *) * n));
    for (int k = 0; k < n; ++k) {
        dagnode *node = new_partial_node(t, (*seqno)++);
        node->next = *head;
        *head = node;
        // Nodes are pushed on the front of the list, so filling pos from the back makes the list
        // read in position order, with pos[0] at the head.
        pos[n - 1 - k] = node;
    }
    *made += n;
    int gr = static_cast<int>(R), gc = static_cast<int>(C);
    bool grid = R * C != 0;

    for (int m = 0; m < s; ++m) {
        const int *ts = task + per[m] * DAG_SLOT_WORDS;
        const span &sp = range[m];
        // Holds on to the size that is current now, so sizes pushed later do not change what these
        // nodes refer to.
        sizenode *ref = operands[ts[0]].sizes;
        for (int p = 0; p < n; ++p) {
            set_slot(pos[p]->slot[m], ts, 0, 0, 0, 0);
            pos[p]->sizeref[m] = ref;
        }
        auto put = [&](int p, int r, int c) {
            dagslot &d = pos[p]->slot[m];
            d.rowstart = d.rowend = r;
            d.colstart = d.colend = c;
        };
        if (!grid) {
            // Without a grid each slot runs down its columns on its own and starts over when its
            // blocks are used up: a 2 x 2 range gives (0,0), (1,0), (0,1), (1,1), (0,0).
            int r = sp.r0, c = sp.c0;
            for (int p = 0; p < n; ++p) {
                put(p, r, c);
                if (++r > sp.r1) {
                    r = sp.r0;
                    if (++c > sp.c1)
                        c = sp.c0;
                }
            }
        } else if (ts[7] == 0) {
            // Positions are spaced by the grid's height and not the slot's own, so that slots
            // agree on the node: with gr = 3, the block one row down and two columns right lands
            // at 2 * 3 + 1 = 7.
            for (int c = sp.c0; c <= sp.c1; ++c)
                for (int r = sp.r0; r <= sp.r1; ++r)
                    put((c - sp.c0) * gr + (r - sp.r0), r, c);
        } else {
            walk_grid(gr, gc, sp, ts[7] == 2, put);
        }
    }

    // Slots spread whole or by strips; without a grid they walk one column of all nodes.
    int wr = grid ? gr : n, wc = grid ? gc : 1;
    int m = s;
    for (int k = 0; k < nslots; ++k) {
        const int *ts = task + k * DAG_SLOT_WORDS;
        int type = ts[7];
        if (type >= 0 && type <= 2)
            continue;
        span sp = resolve(operands, ts[0], ts[2], ts[3], ts[4], ts[5]);
        // Each slot first gets its whole range; types 4 and 5 then narrow it to one block, 6 to
        // one row and 7 to one column. Other types keep the whole range.
        for (int p = 0; p < n; ++p)
            set_slot(pos[p]->slot[m], ts, sp.r0, sp.c0, sp.r1, sp.c1);
        if (type == 4 || type == 5) {
            walk_grid(wr, wc, sp, type == 5, [&](int p, int r, int c) {
                dagslot &d = pos[p]->slot[m];
                d.rowstart = d.rowend = r;
                d.colstart = d.colend = c;
            });
        } else if (type == 6) {
            walk_grid(wr, wc, sp, false, [&](int p, int r, int) {
                dagslot &d = pos[p]->slot[m];
                d.rowstart = d.rowend = r;
            });
        } else if (type == 7) {
            walk_grid(wr, wc, sp, false, [&](int p, int, int c) {
                dagslot &d = pos[p]->slot[m];
                d.colstart = d.colend = c;
            });
        }
        ++m;
    }
    // The terminator is needed because cleared memory leaves op at 0, which would read as operand
    // 0.
    for (int p = 0; p < n; ++p)
        pos[p]->slot[nslots].op = -1;
    free(pos);
}

// Makes one node for the whole task. Its slot starts are not block positions but the distance
// moved per recursion step: a start of 1, 1 moves one block down the diagonal.
dagnode *make_recursive_node(const int *task, int t, dagoperand *operands, dagnode **head,
                             int *seqno, int *made)
{
    dagnode *node = new_partial_node(t, (*seqno)++);
    int nslots = task_slot_count(task);
    for (int k = 0; k < nslots; ++k) {
        const int *ts = task + k * DAG_SLOT_WORDS;
        const dagoperand *o = operands + ts[0];
        int nr = row_blocks(o), nc = col_blocks(o);
        // Just the end is limited to the last block, so an end of 9 with 4 block rows becomes 3;
        // the start stays as the table has it.
        int r1 = ts[4] == -1 || ts[4] >= nr ? nr - 1 : ts[4];
        int c1 = ts[5] == -1 || ts[5] >= nc ? nc - 1 : ts[5];
        set_slot(node->slot[k], ts, ts[2], ts[3], r1, c1);
    }
    node->slot[nslots].op = -1;
    node->next = *head;
    *head = node;
    ++*made;
    return node;
}

// Operand, role and block must match in the same slot; a match spread over two slots does not
// count.
bool covers(const dagnode *n, int op, int role, int r, int c)
{
    for (int k = 0; k < DAG_TASK_SLOTS && n->slot[k].op != -1; ++k) {
        const dagslot &s = n->slot[k];
        if (s.op == op && s.role == role && s.rowstart <= r && r <= s.rowend && s.colstart <= c &&
            c <= s.colend)
            return true;
    }
    return false;
}

// One pass over the dependencies: counts predecessors, or stores them when `store`.
void edge_pass(dagnode *list, const int *deps, int firstdep, int lastdep, dagoperand *operands,
               bool store)
{
    for (int d = firstdep; d <= lastdep; ++d) {
        const int *dep = deps + static_cast<long>(d) * DAG_DEP_WORDS;
        // Words 0 to 5 of a dependency describe the waiting side and words 8 to 13 the side waited
        // for.
        span cs = resolve(operands, dep[0], dep[2], dep[3], dep[4], dep[5]);
        span ps = resolve(operands, dep[8], dep[10], dep[11], dep[12], dep[13]);
        for (int i = cs.r0; i <= cs.r1; ++i)
            for (int j = cs.c0; j <= cs.c1; ++j)
                for (int k = ps.r0; k <= ps.r1; ++k)
                    for (int l = ps.c0; l <= ps.c1; ++l) {
                        // A flag of 1 takes the coordinate as it stands, otherwise it moves along
                        // with the waiting block: with cs.r0 = 1, i = 3 and k = 0, the row is 0 +
                        // 2 = 2.
                        int pr = dep[16] == 1 ? k : k + (i - cs.r0);
                        int pc = dep[17] == 1 ? l : l + (j - cs.c0);
                        for (dagnode *p = list; p; p = p->next) {
                            if (!covers(p, dep[8], dep[9], pr, pc))
                                continue;
                            for (dagnode *q = list; q; q = q->next) {
                                if (!covers(q, dep[0], dep[1], i, j))
                                    continue;
                                // A pair that matches through several blocks is stored once per
                                // match. Both passes must walk identically, since the first one's
                                // count sizes the array written here.
                                if (store)
                                    q->pred[q->npred] = p;
                                ++q->npred;
                            }
                        }
                    }
    }
}

// Orders a list by waves; nodes that can never become ready are handed back in `leftout`.
dagnode *sort_waves(dagnode *list, const int *kinds, const int *tasks, dagnode **leftout,
                    int *nleftout)
{
    dagnode *result = nullptr, *rtail = nullptr;
    dagnode *remaining = list;
    for (;;) {
        dagnode *wave = nullptr, *wtail = nullptr;
        dagnode **link = &remaining;
        while (*link) {
            dagnode *n = *link;
            // Kind 2 is held back even when its predecessors are done, because the recursive node
            // has to end up last.
            bool ready = kind_of(kinds, tasks, n->task)[0] != 2;
            // A predecessor in the current wave also blocks, so linked nodes do not share a wave:
            // a chain of three takes three waves.
            for (int i = 0; ready && i < n->npred; ++i)
                if (___kerlib_nodepresent(n->pred[i], remaining) ||
                    ___kerlib_nodepresent(n->pred[i], wave))
                    ready = false;
            if (!ready) {
                link = &n->next;
                continue;
            }
            *link = n->next;
            n->next = nullptr;
            if (wtail)
                wtail->next = n;
            else
                wave = n;
            wtail = n;
        }
        // A round that frees nothing ends the loop, which is also how a cycle is left behind
        // instead of being searched forever.
        if (!wave)
            break;
        if (rtail)
            rtail->next = wave;
        else
            result = wave;
        rtail = wtail;
    }
    *leftout = nullptr;
    *nleftout = 0;
    if (remaining) {
        // The recursive node is appended at the end, where make_copies and
        // ___kerlib_generatefulldag expect it. If a leaf heads the remainder, the whole remainder
        // is given up.
        if (kind_of(kinds, tasks, remaining->task)[0] == 2) {
            if (remaining->next)
                printf("Error:  badly placed recursive node\n");
            if (rtail)
                rtail->next = remaining;
            else
                result = remaining;
        } else {
            *leftout = remaining;
            for (dagnode *n = remaining; n; n = n->next)
                ++*nleftout;
        }
    }
    return result;
}

// Gathers predecessors through a fixed buffer into pool arrays.
struct pred_gather {
    enum { CAP = 1024 };
    dagnode *buf[CAP];
    int nbuf = 0;
    dagnode *node;

    explicit pred_gather(dagnode *n) : node(n)
    {
        // A fresh copy shares its original's array, so both fields are reset before anything is
        // added.
        node->npred = 0;
        node->pred = nullptr;
    }
    void add(dagnode *p)
    {
        buf[nbuf++] = p;
        if (nbuf == CAP)
            flush();
    }
    // Joins the old array and the buffer in a new pool array; 1500 predecessors take two flushes,
    // of 1024 and 476. The caller must flush once more after its last add, or the buffered rest is
    // lost.
    void flush()
    {
        if (nbuf == 0)
            return;
        size_t total = static_cast<size_t>(node->npred) + nbuf;
        dagnode **arr = static_cast<dagnode **>(dag_pool_take(total * sizeof(dagnode *)));
        for (int i = 0; i < node->npred; ++i)
            arr[i] = node->pred[i];
        for (int i = 0; i < nbuf; ++i)
            arr[node->npred + i] = buf[i];
        node->pred = arr;
        node->npred = static_cast<int>(total);
        nbuf = 0;
    }
};

bool spans_overlap(const span &sh, const dagslot &o)
{
    bool rows = (sh.r0 <= o.rowstart && o.rowstart <= sh.r1) ||
                (sh.r0 <= o.rowend && o.rowend <= sh.r1);
    bool cols = (sh.c0 <= o.colstart && o.colstart <= sh.c1) ||
                (sh.c0 <= o.colend && o.colend <= sh.c1);
    return rows && cols;
}

// Appends to the ordered list a copy of each of its nodes, for the next recursion step.
void make_copies(dagnode *ordered, dagnode *recursive)
{
    // The list holds at least the recursive node, so last is not null when the copies are hooked
    // on.
    int n = 0;
    dagnode *last = nullptr;
    for (dagnode *p = ordered; p; p = p->next) {
        ++n;
        last = p;
    }
    dagnode **table = static_cast<dagnode **>(dag_malloc(sizeof(dagnode *) * n));
    dagnode **copies = static_cast<dagnode **>(dag_malloc(sizeof(dagnode *) * n));
    int idx = 0;
    for (dagnode *p = ordered; p; p = p->next)
        table[idx++] = p;

    dagnode *chead = nullptr, *ctail = nullptr;
    for (idx = 0; idx < n; ++idx) {
        dagnode *p = table[idx];
        dagnode *c = static_cast<dagnode *>(dag_calloc(sizeof(dagnode)));
        ___kerlib_copydagnode(c, p);
        // Set after the copy, which brought over the original's own value.
        // ___kerlib_generatefulldag uses this link to hand a step's final nodes back to the
        // originals.
        c->prevlevel = p;
        copies[idx] = c;

        pred_gather g(c);
        bool missing = false;
        for (int i = 0; i < p->npred; ++i) {
            int at = 0;
            while (at < n && table[at] != p->pred[i])
                ++at;
            // Covers both a predecessor whose copy comes later and one not found at all, where at
            // equals n. The node is counted once however many are missing.
            if (at >= idx) {
                missing = true;         // its copy is not made yet
                continue;
            }
            g.add(copies[at]);
        }
        if (missing)
            ++never_run;

        if (p != recursive) {
            int ns = slot_count(c->slot);
            span shifted[DAG_TASK_SLOTS];
            for (int k = 0; k < ns; ++k) {
                const dagslot &s = c->slot[k];
                span sh = {s.rowstart, s.colstart, s.rowend, s.colend};
                for (int b = 0; b < DAG_TASK_SLOTS && recursive->slot[b].op != -1; ++b)
                    if (recursive->slot[b].op == s.op) {
                        // Moves the slot into the frame of the step before: with a recursive start
                        // of 1, 1, the copy's block (0,0) is compared with the originals at (1,1).
                        // The copy's own slots stay unshifted.
                        sh.r0 += recursive->slot[b].rowstart;
                        sh.r1 += recursive->slot[b].rowstart;
                        sh.c0 += recursive->slot[b].colstart;
                        sh.c1 += recursive->slot[b].colstart;
                    }
                shifted[k] = sh;
            }
            // Adds edges from originals that touched the same blocks one step earlier. The loop
            // stops before the last node, and one overlapping slot is enough to add an original
            // once.
            for (dagnode *pp = ordered; pp != last; pp = pp->next) {
                bool overlap = false;
                for (int k = 0; k < ns && !overlap; ++k)
                    for (int b = 0; b < DAG_TASK_SLOTS && pp->slot[b].op != -1; ++b)
                        if (pp->slot[b].op == c->slot[k].op &&
                            spans_overlap(shifted[k], pp->slot[b])) {
                            overlap = true;
                            break;
                        }
                if (overlap)
                    g.add(pp);
            }
        }
        g.flush();

        c->next = nullptr;
        if (ctail)
            ctail->next = c;
        else
            chead = c;
        ctail = c;
    }
    free(table);
    free(copies);
    // The list now reads originals, then copies, the layout the restart logic of the expansion
    // depends on.
    last->next = chead;
}

} // namespace

extern "C" int ___kerlib_nodepresent(dagnode *node, dagnode *list)
{
    for (; list; list = list->next)
        if (list == node)
            return 1;
    return 0;
}

// Copies the slots and links but leaves dst's next alone. The predecessor array is shared and not
// duplicated, so a caller that changes it must first give dst its own.
extern "C" void ___kerlib_copydagnode(dagnode *dst, dagnode *src)
{
    int k = 0;
    for (; k < DAG_TASK_SLOTS && src->slot[k].op != -1; ++k) {
        dst->slot[k] = src->slot[k];
        if (k < DAG_MAX_BLOCKS)
            dst->sizeref[k] = src->sizeref[k];
    }
    if (k < DAG_TASK_SLOTS)
        dst->slot[k].op = -1;
    dst->seqno = src->seqno;
    dst->task = src->task;
    dst->npred = src->npred;
    dst->pred = src->pred;
    dst->prevlevel = src->prevlevel;
    dst->newnode = src->newnode;
}

// Predecessor arrays are pool memory and are not touched here; a null list is accepted.
extern "C" void ___kerlib_freedag(dagnode *list)
{
    while (list) {
        dagnode *next = list->next;
        free(list);
        list = next;
    }
}

// Takes over the list: nodes that cannot be ordered are counted and freed, so the caller should go
// on with just the returned list.
extern "C" dagnode *___kerlib_sortdag(dagnode *list, const int *kinds, const int *tasks)
{
    dagnode *leftout;
    int nleftout;
    dagnode *result = sort_waves(list, kinds, tasks, &leftout, &nleftout);
    never_run += nleftout;
    ___kerlib_freedag(leftout);
    return result;
}

// Builds one level in a fixed order: nodes, then edges, then waves, then copies, each step reading
// what the one before left. The caller owns the returned list and frees it with ___kerlib_freedag,
// while its predecessor arrays stay in the pool.
extern "C" dagnode *___kerlib_generatepartialdag(const int *tasks, int firsttask, int lasttask,
                                                 const int *deps, int firstdep, int lastdep,
                                                 const int *kinds, dagoperand *operands)
{
    dagnode *head = nullptr;
    dagnode *recursive = nullptr;
    int seqno = 0, made = 0;
    for (int t = firsttask; t <= lasttask; ++t) {
        const int *task = task_of(tasks, t);
        if (is_leaf(kind_of(kinds, tasks, t)))
            make_leaf_nodes(task, t, operands, &head, &seqno, &made);
        else
            recursive = make_recursive_node(task, t, operands, &head, &seqno, &made);
    }

    edge_pass(head, deps, firstdep, lastdep, operands, false);
    for (dagnode *n = head; n; n = n->next) {
        if (n->npred > 0)
            n->pred = static_cast<dagnode **>(dag_pool_take(sizeof(dagnode *) * n->npred));
        // The storing pass uses npred as its write index, so it starts again from zero.
        n->npred = 0;
    }
    edge_pass(head, deps, firstdep, lastdep, operands, true);

    dagnode *leftout;
    int nleftout;
    dagnode *ordered = sort_waves(head, kinds, tasks, &leftout, &nleftout);
    never_run += nleftout;
    // Checked before the leftovers are freed, since the pointer would dangle afterwards.
    if (recursive && ___kerlib_nodepresent(recursive, leftout))
        recursive = nullptr;            // the level is broken anyway: no copies
    ___kerlib_freedag(leftout);

    if (recursive)
        make_copies(ordered, recursive);
    return ordered;
}

// ---------------------------------------------------------------------------------------------
// Expansion into final nodes and the driver

namespace {

// Makes the start, closing and end nodes. They begin as collected, so a later closing node does
// not gather them. Each field is set by hand because pool memory is not cleared.
finalnode *new_final_node()
{
    finalnode *f = static_cast<finalnode *>(dag_pool_take(sizeof(finalnode)));
    f->state = 1;
    f->aux = 0;
    for (int k = 0; k < DAG_MAX_BLOCKS; ++k) {
        f->row[k] = -1;
        f->col[k] = -1;
        f->sizeref[k] = nullptr;
    }
    f->task = -1;
    f->npred = 0;
    f->pred = nullptr;
    f->level = 0;
    f->entry = nullptr;
    f->next = nullptr;
    f->uncollected = 0;
    return f;
}

void set_queue_head(intptr_t *desc, int q, finalnode *f)
{
    // Word 0 of desc is the number of queues, and the heads follow from word 1.
    desc[1 + q] = reinterpret_cast<intptr_t>(f);
}

int queue_of(const int *kinds, const int *tasks, int task)
{
    // Negative task numbers belong to nodes without a kind row, so they must not be looked up. A
    // queue number out of range also falls back to queue 0.
    if (task < 0)
        return 0;
    int q = kind_of(kinds, tasks, task)[3];
    return q >= 0 && q < DAG_MAX_QUEUES ? q : 0;
}

// The tails are shared with nested expansions, so child nodes join the same queues directly behind
// what was placed before them.
void enqueue(finalnode *f, int q, intptr_t *desc, finalnode **tails)
{
    f->next = nullptr;
    if (tails[q])
        tails[q]->next = f;
    else
        set_queue_head(desc, q, f);
    tails[q] = f;
}

// State of one ___kerlib_generatefulldag call. The offsets add up how far the recursion has moved
// each recursive operand, depth counts the steps, and firstnew marks where this call's nodes begin
// on each queue. A child expansion has its own and so starts at offset zero.
struct expansion {
    int roff[DAG_MAX_BLOCKS] = {};
    int coff[DAG_MAX_BLOCKS] = {};
    dagoperand *recops[DAG_MAX_BLOCKS] = {};
    int nrec = 0;
    int depth = 0;
    finalnode *firstnew[DAG_MAX_QUEUES] = {};

    // Position of the last recursive operand equal to `op`, or -1.
    int position(const dagoperand *op) const
    {
        int at = -1;
        for (int b = 0; b < nrec; ++b)
            if (recops[b] == op)
                at = b;
        return at;
    }
};

// Drops leaves that the recursion has pushed past the last block: with 4 block rows and an offset
// of 2, a start of 1 lands on row 3 and stays, a start of 2 lands on 4 and is dropped. Types
// outside 0 to 2 are not tested.
bool leaf_is_valid(const dagnode *p, const int *task, dagoperand *operands, const expansion &x)
{
    for (int k = 0; k < DAG_MAX_BLOCKS && p->slot[k].op != -1; ++k) {
        int type = task[k * DAG_SLOT_WORDS + 7];
        if (type < 0 || type > 2)
            continue;
        const dagoperand *o = operands + p->slot[k].op;
        int b = x.position(o);
        int ro = b >= 0 ? x.roff[b] : 0, co = b >= 0 ? x.coff[b] : 0;
        if (p->slot[k].rowstart + ro >= row_blocks(o) || p->slot[k].colstart + co >= col_blocks(o))
            return false;
    }
    return true;
}

finalnode *make_final(dagnode *p, const int *kinds, const int *tasks, dagoperand *operands,
                      finalnode *entry, intptr_t *desc, finalnode **tails, expansion &x)
{
    finalnode *f = static_cast<finalnode *>(dag_pool_take(sizeof(finalnode)));
    ___kerlib_createfinalnode(f, p, nullptr);
    f->entry = entry;
    // A node with no predecessor left waits for the entry, which keeps the level behind what came
    // before it.
    if (f->npred == 0) {
        f->pred = static_cast<finalnode **>(dag_pool_take(sizeof(finalnode *)));
        f->pred[0] = entry;
        f->npred = 1;
    }
    f->level = x.depth;
    for (int k = 0; k < DAG_MAX_BLOCKS && p->slot[k].op != -1; ++k) {
        int b = x.position(operands + p->slot[k].op);
        if (b >= 0) {
            // Slots hold positions relative to the step, so the offset is added to the final node
            // and the partial node can be used again.
            f->row[k] += x.roff[b];
            f->col[k] += x.coff[b];
        }
    }
    // Later nodes translate their predecessors through this link, which works because the list is
    // ordered with predecessors first.
    p->newnode = f;
    int q = queue_of(kinds, tasks, f->task);
    enqueue(f, q, desc, tails);
    if (!x.firstnew[q])
        x.firstnew[q] = f;
    return f;
}

void expand_child(dagnode *p, finalnode *f, const int *tasks, const int *kinds,
                  dagoperand *operands, const int *levels, const int *deps, intptr_t *desc,
                  finalnode **tails, dag_childsizes_fn childsizes)
{
    int c = kind_of(kinds, tasks, f->task)[2];
    if (c < 0) {
        printf("Warning bad dag index\n");
        return;
    }
    // Runs before the child level is generated, because the number of its nodes is taken from the
    // sizes set here.
    if (childsizes)
        childsizes(f, operands, c);
    // Words 1 and 2 of a level row are its dependency range, words 3 and 4 its task range.
    const int *lv = levels + static_cast<long>(c) * DAG_LEVEL_WORDS;
    dagnode *child = ___kerlib_generatepartialdag(tasks, lv[3], lv[4], deps, lv[1], lv[2], kinds,
                                                  operands);
    finalnode *closing = ___kerlib_generatefulldag(child, tasks, kinds, operands, levels, deps, f,
                                                   desc, tails, childsizes);
    ___kerlib_freedag(child);
    // Nodes that depend on this task now wait for the end of its child level instead of the task
    // node itself.
    p->newnode = closing;
}

} // namespace

extern "C" void ___kerlib_createfinalnode(finalnode *node, dagnode *from, dagnode *extra)
{
    node->state = 1;
    node->uncollected = 1;
    node->aux = 0;
    int term = slot_count(from->slot);
    for (int k = 0; k < DAG_MAX_BLOCKS; ++k) {
        if (k >= term) {
            node->row[k] = -1;
            node->col[k] = -1;
            node->sizeref[k] = nullptr;
        } else {
            node->row[k] = from->slot[k].rowstart;
            node->col[k] = from->slot[k].colstart;
            node->sizeref[k] = from->sizeref[k];
        }
    }
    node->task = from->task;
    size_t room = static_cast<size_t>(from->npred > 0 ? from->npred : 0);
    if (extra && extra->npred > 0)
        room += static_cast<size_t>(extra->npred);
    node->pred = room ? static_cast<finalnode **>(dag_pool_take(room * sizeof(finalnode *)))
                      : nullptr;
    node->npred = 0;
    for (int i = 0; i < from->npred; ++i)
        if (from->pred[i]->newnode)
            node->pred[node->npred++] = from->pred[i]->newnode;
    node->level = 0;
    node->next = nullptr;
    node->entry = nullptr;
}

// Walks the ordered list once and then repeats its copies, one round per recursion step, with
// growing offsets. Returns a closing node that later work can wait for.
extern "C" finalnode *___kerlib_generatefulldag(dagnode *list, const int *tasks, const int *kinds,
                                                dagoperand *operands, const int *levels,
                                                const int *deps, finalnode *entry, intptr_t *desc,
                                                finalnode **tails, dag_childsizes_fn childsizes)
{
    expansion x;
    for (dagnode *n = list; n; n = n->next) {
        if (kind_of(kinds, tasks, n->task)[0] != 2)
            continue;
        const int *task = task_of(tasks, n->task);
        int ns = task_slot_count(task);
        for (int b = 0; b < ns; ++b) {
            const int *ts = task + b * DAG_SLOT_WORDS;
            dagoperand *o = operands + ts[0];
            // Stored by slot number, so the offsets, which are added up per slot of the recursive
            // node, line up with these operands.
            x.recops[b] = o;
            o->rowbase = ts[2];
            o->colbase = ts[3];
        }
        x.nrec = ns;
        break;
    }

    dagnode *restart = list;
    dagnode *p = list;
    while (p) {
        const int *kind = kind_of(kinds, tasks, p->task);
        if (is_leaf(kind)) {
            if (leaf_is_valid(p, task_of(tasks, p->task), operands, x)) {
                finalnode *f = make_final(p, kinds, tasks, operands, entry, desc, tails, x);
                if (kind[0] == 3)
                    expand_child(p, f, tasks, kinds, operands, levels, deps, desc, tails,
                                 childsizes);
            } else {
                // The copies are walked repeatedly, so a link left from the step before would give
                // dependents a wrong predecessor.
                p->newnode = nullptr;
            }
            p = p->next;
            continue;
        }

        ++x.depth;
        // A nonzero second kind word ends the recursion one block earlier and turns the recursive
        // node itself into a final node there.
        int lower = kind[1] != 0 ? 1 : 0;
        bool stop = false, progress = false;
        for (int b = 0; b < DAG_MAX_BLOCKS && p->slot[b].op != -1; ++b) {
            const dagoperand *o = operands + p->slot[b].op;
            x.roff[b] += p->slot[b].rowstart;
            x.coff[b] += p->slot[b].colstart;
            if (p->slot[b].rowstart > 0 || p->slot[b].colstart > 0)
                progress = true;
            // With 4 blocks and a move of 1 per step, offsets 1, 2 and 3 go on and 4 stops; with
            // lower set, 3 already stops.
            if (x.roff[b] >= row_blocks(o) - lower || x.coff[b] >= col_blocks(o) - lower)
                stop = true;
        }
        if (!progress)
            stop = true;                // a step that moves nowhere would repeat forever
        if (!stop || lower) {
            // Hands this step's final nodes to the originals before the copies are overwritten, so
            // edges from originals mean the previous step and edges from copies the current one.
            for (dagnode *n = list; n; n = n->next)
                if (n->prevlevel && n->newnode)
                    n->prevlevel->newnode = n->newnode;
            if (lower && stop) {
                make_final(p, kinds, tasks, operands, entry, desc, tails, x);
                p = p->next;
            } else if (!p->next) {
                // At the end of the copies the walk goes back to the first copy; the originals are
                // used for the first step alone.
                p = restart;
            } else {
                restart = p->next;
                p = p->next;
            }
        } else {
            // The walk still passes over any copies that follow. With a single block the offset is
            // already 1, so leaf_is_valid drops those that start past the end.
            p = p->next;
        }
    }

    finalnode *closing = new_final_node();
    int count = 0;
    // Each walk runs from this call's first node to the end of the queue, child nodes included.
    // Those already gathered by a child's closing node have their flag cleared and are not taken
    // twice.
    for (int q = 0; q < DAG_MAX_QUEUES; ++q)
        for (finalnode *f = x.firstnew[q]; f; f = f->next)
            if (f->uncollected)
                ++count;
    if (count > 0) {
        closing->pred = static_cast<finalnode **>(dag_pool_take(sizeof(finalnode *) * count));
        for (int q = 0; q < DAG_MAX_QUEUES; ++q)
            for (finalnode *f = x.firstnew[q]; f; f = f->next)
                if (f->uncollected) {
                    closing->pred[closing->npred++] = f;
                    f->uncollected = 0;
                }
    } else {
        // Nothing made: still ordered behind the entry, so later nodes wait for it.
        closing->pred = static_cast<finalnode **>(dag_pool_take(sizeof(finalnode *)));
        closing->pred[0] = entry;
        closing->npred = 1;
    }
    enqueue(closing, 0, desc, tails);
    return closing;
}

// Fills desc with the queue count and heads and returns 0, or empties them and returns 1 when some
// node can never run. The nodes stay in the pool in both cases until it is released.
extern "C" int ___kerlib_generatedag(dagoperand *operands, const int *kinds, const int *tasks,
                                     const int *deps, const int *levels, int nlevels,
                                     intptr_t *desc, dag_childsizes_fn childsizes)
{
    never_run = 0;
    int top = -1;
    if (nlevels > 0) {
        // Word 4 of the last level row is its last task, which bounds the search for the highest
        // queue number. Queues 0 and 1 give a count of 2, and there is at least one.
        int lasttask = levels[static_cast<long>(nlevels - 1) * DAG_LEVEL_WORDS + 4];
        for (int t = 0; t <= lasttask; ++t) {
            int q = kind_of(kinds, tasks, t)[3];
            if (q > top)
                top = q;
        }
    }
    int nqueue = top + 1 < 1 ? 1 : top + 1;
    if (nqueue > DAG_MAX_QUEUES)
        nqueue = DAG_MAX_QUEUES;
    desc[0] = nqueue;
    finalnode *tails[DAG_MAX_QUEUES] = {};
    for (int q = 0; q < DAG_MAX_QUEUES; ++q)
        set_queue_head(desc, q, nullptr);

    // The start node is put on no queue; it is reached as a predecessor of the first nodes.
    finalnode *start = new_final_node();
    start->state = 0;
    finalnode *entry = start;

    for (int l = 0; l < nlevels; ++l) {
        const int *lv = levels + static_cast<long>(l) * DAG_LEVEL_WORDS;
        // Other levels are not run from here; expand_child can reach them by their index.
        if (lv[0] != 1)
            continue;
        dagnode *partial = ___kerlib_generatepartialdag(tasks, lv[3], lv[4], deps, lv[1], lv[2],
                                                        kinds, operands);
        // The returned closing node becomes the next entry, which is what puts the levels one
        // after another.
        entry = ___kerlib_generatefulldag(partial, tasks, kinds, operands, levels, deps, entry,
                                          desc, tails, childsizes);
        ___kerlib_freedag(partial);
    }

    finalnode *end = new_final_node();
    end->task = -2;
    // One node ends every queue. That works with its single next field because it is the last to
    // be added and next stays null.
    for (int q = 0; q < nqueue; ++q)
        enqueue(end, q, desc, tails);
    end->next = nullptr;

    if (never_run > 0) {
        fprintf(stderr, "Error:  %d task nodes can never run\n", never_run);
        fflush(stderr);
        // A count of zero and null heads keep a caller that ignores the result from walking a
        // graph with missing nodes.
        desc[0] = 0;
        for (int q = 0; q < DAG_MAX_QUEUES; ++q)
            set_queue_head(desc, q, nullptr);
        return 1;
    }
    return 0;
}

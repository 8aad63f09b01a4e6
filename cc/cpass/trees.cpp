// Node pool, freeing, copying and the debugging printers of the expression trees.
#include "trees.h"

#include <cstdio>
#include <memory>
#include <new>

#include "cpass_msgs.h"
#include "err.h"

int is_in_init = 0;

namespace {
struct Node_segment {
    ND1 nodes[nodes_per_segment];
    std::unique_ptr<Node_segment> next;
};
Node_segment initseg;
Node_segment *newest = &initseg;
int next_slot = 0;
// Freed nodes are found by a scan that resumes where it stopped. A whole pass that found at
// least a quarter of the pool free is followed by another; after one that found less the pool
// grows by half its size first. Each allocation costs constant time on average, and the pool
// stays in proportion to the nodes in use at once.
Node_segment *scan_segment = &initseg;
int scan_slot = 0;
long found_in_pass = 0;
int segments = 1;
int growth_left = 0;

unsigned node_class(int op) { return op >= 0 && op < DSIZE ? pcc_dope[op] & DOPE_CLASS : 0; }

}

const char *tr_op_name(const ND1 *p)
{
    if (p->flags & NF_PREFIX) {
        if (p->op == ASG_PLUS)
            return "++";
        if (p->op == ASG_MINUS)
            return "--";
    }
    return opst[p->op];
}

ND1 *t1alloc()
{
    if (next_slot < nodes_per_segment)
        return &newest->nodes[next_slot++];
    while (growth_left == 0) {
        for (; scan_segment; scan_segment = scan_segment->next.get(), scan_slot = 0)
            for (; scan_slot < nodes_per_segment; ++scan_slot)
                if (scan_segment->nodes[scan_slot].op == FREE) {
                    ++found_in_pass;
                    return &scan_segment->nodes[scan_slot++];
                }
        if (found_in_pass * 4 < static_cast<long>(segments) * nodes_per_segment)
            growth_left = segments / 2 + 1;
        scan_segment = &initseg;
        found_in_pass = 0;
    }
    newest->next.reset(new (std::nothrow) Node_segment());
    if (!newest->next)
        ac_cerr(E_CANT_MALLOC_ND1_TREE);
    newest = newest->next.get();
    ++segments;
    --growth_left;
    next_slot = 1;
    return &newest->nodes[0];
}

ND1 *tr_newnode(int op)
{
    ND1 *p = t1alloc();
    *p = ND1{};
    p->op = op;
    return p;
}

ND1 *tr_node(int op, ND1 *left, ND1 *right, Type t)
{
    ND1 *p = tr_newnode(op);
    p->left = left;
    p->right = right;
    p->type = t;
    return p;
}

void t1free(ND1 *p)
{
    while (p) {
        switch (node_class(p->op)) {
        case DOPE_LEAF:
            p->op = FREE;
            return;
        case DOPE_UNARY:
            t1free(p->left);
            p->op = FREE;
            return;
        case DOPE_DYADIC:
            if (is_in_init && (pcc_dope[p->op] & DOPE_ASGOP)) {
                ac_werr(E_NON_CONST_INIT, 0, tr_op_name(p));
                is_in_init = 0;
            }
            t1free(p->left);
            p->op = FREE;
            p = p->right;
            break;
        default:
            return;
        }
    }
}

void t1check()
{
    for (Node_segment *s = &initseg; s != newest; s = s->next.get())
        for (const ND1 &n : s->nodes)
            if (n.op != FREE)
                ac_cerror("Wasted space");
    next_slot = 0;
    scan_segment = &initseg;
    scan_slot = 0;
    found_in_pass = 0;
}

ND1 *tr_copy(const ND1 *p)
{
    ND1 *q = t1alloc();
    *q = *p;
    unsigned c = node_class(p->op);
    if (c & (DOPE_UNARY | DOPE_DYADIC))
        q->left = tr_copy(p->left);
    if (c & DOPE_DYADIC)
        q->right = tr_copy(p->right);
    return q;
}

void print_x(std::uint32_t word)
{
    if (word == 0) {
        std::fputs("0", stdout);
        return;
    }
    std::int64_t v = static_cast<std::int32_t>(word);
    std::printf("%s0x%llx", v < 0 ? "-" : "", static_cast<unsigned long long>(v < 0 ? -v : v));
}

void print_llx(std::uint32_t low, std::uint32_t high)
{
    print_x(low);
    std::fputs(",", stdout);
    print_x(high);
}

void print_str(const char *text) { std::fputs(text, stdout); }

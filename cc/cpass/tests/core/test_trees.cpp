// Operator table, node pool, freeing inside initialisers, copies and the debugging printers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core_support.h"
#include "opst.h"
#include "trees.h"

using testing::HasSubstr;

namespace {
// Counts calls of the replaced operator new below, so the pool tests can measure allocations as a
// difference between two readings.
std::size_t allocations = 0;
}

// Replaces the global allocator for the whole test program, not just for the pool. The nothrow
// form counts as well, so an allocation is seen whichever form the pool uses.
void *operator new(std::size_t size)
{
    ++allocations;
    // malloc(0) may return null, but operator new has to return a usable pointer, hence at least
    // one byte.
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    ++allocations;
    return std::malloc(size ? size : 1);
}
// Memory from the malloc-based forms above must go back through free, so the plain and the sized
// delete are both replaced.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {
ND1 *leaf(int op, int sym = 0)
{
    ND1 *p = tr_newnode(op);
    p->sym = sym;
    return p;
}

// The node takes over its children: freeing the parent with t1free frees them too.
ND1 *node(int op, ND1 *l, ND1 *r = nullptr)
{
    ND1 *p = tr_newnode(op);
    p->left = l;
    p->right = r;
    return p;
}

TEST(Operators, NamesAndDope)
{
    struct Case {
        int op;
        const char *name;
        unsigned dope;
    } cases[] = {
        {STAR, "STAR", DOPE_UNARY},        {CONV, "CONV", DOPE_UNARY},
        {PMCONV, "P*", DOPE_DYADIC},       {PVCONV, "P/", DOPE_DYADIC},
        {ASG_PLUS, "+=", 0x2169},          {DIV, "/", 0x988},
        {CAST, "CAST", 0x2009},            {NOT, "!", 0x14},
        {FREE, "FREE!?!", DOPE_LEAF},      {STRCPY, "STRCPY", DOPE_DYADIC},
        {UOP0 + 3, "UOP3", 0x4004},        {ARS, ">>A", DOPE_DYADIC},
    };
    for (const Case &c : cases) {
        ASSERT_NE(opst[c.op], nullptr) << c.op;
        EXPECT_STREQ(opst[c.op], c.name) << c.op;
        EXPECT_EQ(pcc_dope[c.op], c.dope) << c.op;
    }
    int named = 0;
    for (int op = 0; op < DSIZE; ++op) {
        // An operator number without a name must have no dope bits either, so the two tables
        // cannot drift apart. A named one must be exactly a leaf, a unary or a dyadic operator.
        if (!opst[op]) {
            EXPECT_EQ(pcc_dope[op], 0u) << op;
            continue;
        }
        ++named;
        unsigned cls = pcc_dope[op] & DOPE_CLASS;
        EXPECT_TRUE(cls == DOPE_LEAF || cls == DOPE_UNARY || cls == DOPE_DYADIC) << op;
    }
    EXPECT_EQ(named, 129);  // 128 operators and the string copy
}

TEST(Operators, RecordBeyondTheTableIsInternalError)
{
    // The number 187 lies outside the table and must be refused with its name in the message. The
    // record with -1 ends the list.
    static const Dope_record bad[] = {{NAME, "NAME", DOPE_LEAF}, {187, "BIG", DOPE_LEAF}, {-1, "", 0}};
    EXPECT_INTERNAL_ERROR(mkdope_from(bad), "bad dope[] OP BIG\n");
}

TEST(Pool, HundredTwentyEightLiveNodesAllocateNothing)
{
    t1check();
    std::vector<ND1 *> nodes;
    // Space is reserved before the counter is read, so growth of the vector is not mistaken for an
    // allocation by the pool.
    nodes.reserve(nodes_per_segment);
    std::size_t before = allocations;
    for (int i = 0; i < nodes_per_segment; ++i)
        nodes.push_back(leaf(ICON));
    EXPECT_EQ(allocations, before);
    for (ND1 *p : nodes)
        t1free(p);
    t1check();
    // After t1check the same number of nodes is taken again, which shows that the segment is
    // reused and not replaced.
    for (int i = 0; i < nodes_per_segment; ++i)
        nodes[i] = leaf(ICON);
    EXPECT_EQ(allocations, before);
    for (ND1 *p : nodes)
        t1free(p);
    t1check();
}

TEST(Pool, LiveNodeInAnOlderSegmentIsWastedSpace)
{
    // The loop makes one node more than a segment holds, so a second segment is opened while the
    // first still has live nodes. The closing t1check reports those.
    EXPECT_INTERNAL_ERROR({
            t1check();
            for (int i = 0; i <= nodes_per_segment; ++i)
                leaf(ICON);
            t1check();
        }, "Wasted space");
}

TEST(Pool, FreedNodesOfOlderSegmentsAreReused)
{
    t1check();
    std::vector<ND1 *> nodes;
    for (int i = 0; i < nodes_per_segment; ++i)
        nodes.push_back(leaf(ICON));
    ND1 *extra = leaf(ICON);  // a new segment
    t1free(nodes[5]);
    std::size_t before = allocations;
    // Starts at 1 because extra already occupies one place in the new segment. Once that segment
    // is full, the next node can come only from the freed place or from a new allocation.
    for (int i = 1; i < nodes_per_segment; ++i)
        leaf(NAME);  // the rest of the newest segment
    // The freed place is handed out again, so nodes[5] is live once more and the loop below frees
    // it exactly once.
    EXPECT_EQ(leaf(ICON), nodes[5]);
    EXPECT_EQ(allocations, before);
    for (ND1 *p : nodes)
        t1free(p);
    t1free(extra);
    t1check();
}

// Trees that live a statement each, many statements over: the pool grows to what lives at once.
TEST(Pool, ShortLivedTreesKeepThePoolSmall)
{
    t1check();
    std::vector<ND1 *> nodes;
    nodes.reserve(2 * nodes_per_segment);
    std::size_t before = allocations;
    // Each round needs two segments at once. Over 1000 rounds fewer than 8 allocations are
    // allowed, so freed segments have to be used again.
    for (int round = 0; round < 1000; ++round) {
        for (int i = 0; i < 2 * nodes_per_segment; ++i)
            nodes.push_back(leaf(ICON));
        for (ND1 *p : nodes)
            t1free(p);
        nodes.clear();
    }
    EXPECT_LT(allocations - before, 8u);
    t1check();
}

TEST(Pool, StringCopyIsFreedAndCopied)
{
    t1check();
    ND1 *copy = node(STRCPY, leaf(ICON), node(CM, leaf(NAME), leaf(STRING)));
    ND1 *again = tr_copy(copy);
    EXPECT_EQ(again->right->left->op, NAME);
    // The children are copied as well, so freeing one tree leaves the other whole.
    EXPECT_NE(again->right, copy->right);
    t1free(copy);
    t1free(again);
    // Looking at freed nodes works here because their storage stays in the pool and is marked
    // FREE; the marks last only until the places are handed out again.
    EXPECT_EQ(copy->op, FREE);
    EXPECT_EQ(copy->right->right->op, FREE);
    t1check();
}

TEST(Pool, CopyCarriesEveryField)
{
    t1check();
    ND1 *l = leaf(NAME, 7);
    ND1 *r = leaf(FCON);
    ND1 *p = node(ASSIGN, l, r);
    int n = 1;
    // Each node gets values derived from its own n, so a field that is missed, or taken from the
    // wrong node, shows up. The sym of 7 given to the left leaf is overwritten with 102.
    for (ND1 *q : {p, l, r}) {
        q->type = TY_LONG + n;
        q->value = -1234567890123LL * n;
        q->fvalue = 1.5L * n;
        q->flags = NF_SIDEEFFECT | n;
        q->aux[0] = n;
        q->aux[1] = n + 1;
        q->aux[2] = n + 2;
        // Any address will do: the copy must hold the same pointer, not a copy of what it points
        // to.
        q->extra = &allocations;
        q->spare[0] = 10 * n;
        q->spare[1] = 11 * n;
        q->cbline = -n;
        q->sym = 100 + n;
        ++n;
    }
    ND1 *c = tr_copy(p);
    auto same = [](const ND1 *a, const ND1 *b) {
        EXPECT_NE(a, b);
        EXPECT_EQ(a->op, b->op);
        EXPECT_EQ(a->type, b->type);
        EXPECT_EQ(a->value, b->value);
        EXPECT_EQ(a->sym, b->sym);
        EXPECT_EQ(a->fvalue, b->fvalue);
        EXPECT_EQ(a->flags, b->flags);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(a->aux[i], b->aux[i]);
        EXPECT_EQ(a->extra, b->extra);
        EXPECT_EQ(a->spare[0], b->spare[0]);
        EXPECT_EQ(a->spare[1], b->spare[1]);
        EXPECT_EQ(a->cbline, b->cbline);
    };
    same(p, c);
    same(l, c->left);
    same(r, c->right);
    EXPECT_EQ(c->left->left, nullptr);
    t1free(p);
    t1free(c);
    t1check();
}

TEST(Initialiser, OneNonConstantWarning)
{
    t1check();
    struct Case {
        const char *what;
        // A function and not a finished tree, because a case may need the tree twice and the first
        // one is used up by t1free.
        ND1 *(*make)();
        const char *warning;  // "" none
    } cases[] = {
        {"a = b", [] { return node(ASSIGN, leaf(NAME), leaf(NAME)); }, ""},
        {"a + 1", [] { return node(PLUS, leaf(NAME), leaf(ICON)); }, ""},
        {"a += 1", [] { return node(ASG_PLUS, leaf(NAME), leaf(ICON)); },
         "non-constant initializer: op \"+=\""},
        {"++a",
         [] {
             ND1 *p = node(ASG_PLUS, leaf(NAME), leaf(ICON));
             // With NF_PREFIX an ASG_PLUS node is reported as "++" instead of "+=", so the warning
             // shows the operator as it was written.
             p->flags |= NF_PREFIX;
             return p;
         },
         "non-constant initializer: op \"++\""},
        {"--a",
         [] {
             ND1 *p = node(ASG_MINUS, leaf(NAME), leaf(ICON));
             p->flags |= NF_PREFIX;
             return p;
         },
         "non-constant initializer: op \"--\""},
        {"b, a <<= 2", [] { return node(COMOP, leaf(NAME), node(ASG_LS, leaf(NAME), leaf(ICON))); },
         "non-constant initializer: op \"<<=\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        is_in_init = 1;
        ND1 *tree = c.make();
        // The warning comes out while the tree is freed, so that is the call whose output is
        // captured.
        std::string err = stderr_of([&] { t1free(tree); });
        if (*c.warning) {
            EXPECT_THAT(err, HasSubstr(std::string("warning: ") + c.warning + "\n"));
            // The warning clears is_in_init, which is what limits it to one for an initialiser: a
            // second tree of the same kind is freed silently. A tree without a warning leaves the
            // flag set.
            EXPECT_EQ(is_in_init, 0);
            ND1 *second = c.make();
            EXPECT_EQ(stderr_of([&] { t1free(second); }), "");
        } else {
            EXPECT_EQ(err, "");
            EXPECT_EQ(is_in_init, 1);
        }
    }
    // The flag is global; with it cleared, the operator that warned before is freed without a
    // word.
    is_in_init = 0;
    EXPECT_EQ(stderr_of([] { t1free(node(ASG_PLUS, leaf(NAME), leaf(ICON))); }), "");
    t1check();
}

TEST(DebugPrinters, Hexadecimal)
{
    struct Case {
        std::uint32_t word;
        const char *text;
    } cases[] = {
        {0x80000000u, "-0x80000000"}, {255, "0xff"}, {0, "0"}, {0xffffffffu, "-0x1"}, {0x7fffffff, "0x7fffffff"},
    };
    // The word is read as signed and printed as a minus sign and its magnitude: 0xffffffff is -1
    // and prints as -0x1. 0x80000000 has no positive counterpart in 32 bits and keeps its own
    // digits after the sign.
    for (const Case &c : cases) {
        testing::internal::CaptureStdout();
        print_x(c.word);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
    }
    testing::internal::CaptureStdout();
    // The two arguments are printed in order with a comma between them, and the zero has no 0x
    // prefix.
    print_llx(16, 0);
    print_str(" end");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0x10,0 end");
}
}

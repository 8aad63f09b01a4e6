// Expansion of partial graphs into final nodes, child levels, and the driver's queues.
#include "dag_template.h"
#include "dag_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using dagtest::Template;
using dagtext::queue_nodes;
using Block = std::pair<int, int>;

// Fixture over a template of four operands and a zeroed descriptor. The pool has no handle, since
// ___kerlib_free_memory takes no argument, so it is emptied before each test as well as after it.
// Node pointers taken from a descriptor must not be used once their test has ended.
struct Expand : testing::Test {
    Template t{4};
    intptr_t desc[DAG_DESC_WORDS] = {};

    void SetUp() override { ___kerlib_free_memory(); }
    void TearDown() override { ___kerlib_free_memory(); }

    std::vector<finalnode *> q(int n) { return queue_nodes(desc, n); }
    // Copies the array so that tests compare the exact order of predecessors, not just which ones
    // are present.
    static std::vector<finalnode *> preds(const finalnode *f)
    {
        return std::vector<finalnode *>(f->pred, f->pred + f->npred);
    }
    // Task nodes of every queue (no closing or end node), queue 0 first.
    std::vector<finalnode *> tasks()
    {
        std::vector<finalnode *> v;
        // Closing nodes carry task -1 and the end node -2, so keeping task >= 0 drops both.
        for (int i = 0; i < desc[0]; ++i)
            for (finalnode *f : q(i))
                if (f->task >= 0)
                    v.push_back(f);
        return v;
    }
};

TEST_F(Expand, OneLevelWithoutRecursion)
{
    // kind() takes the queue second although the record stores it last: kind(1, 1) becomes the
    // words 1, 0, -1, 1, that is kind 1, last level 0, no child level, queue 1.
    int k1 = t.kind(1, 1), k0 = t.kind(1, 0);
    t.size(0, 2, 1);
    // A row end of -1 reaches the operand's last block row. Operand 0 has two rows here, so rows 0
    // to 1 give a0 and a1.
    t.task(k1, {{0, 0, 0, 0, -1, 0, 0, 0}});         // two nodes, queue 1
    t.task(k0, {{0, 1, 0, 0, 0, 0, 0, 0}});          // waits for block (0, 0), queue 0
    t.dep({0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 1, 1);
    // Level ranges include both ends: dependency 0 to 0 and tasks 0 to 1. A level without
    // dependencies passes 0, -1, an empty range.
    t.level(1, 0, 0, 0, 1);
    ASSERT_EQ(t.generate(desc), 0);
    EXPECT_EQ(desc[0], 2);
    auto q0 = q(0), q1 = q(1);
    ASSERT_EQ(q0.size(), 3u);
    ASSERT_EQ(q1.size(), 3u);
    finalnode *a0 = q1[0], *a1 = q1[1], *b = q0[0], *closing = q0[1], *end = q0[2];
    // One end node finishes both lists, so it must be the same object in each. Its next has to be
    // null because nothing may follow it in either queue.
    EXPECT_EQ(q1[2], end);
    EXPECT_EQ(end->task, -2);
    EXPECT_EQ(end->next, nullptr);
    EXPECT_EQ(Block(a0->row[0], a0->col[0]), Block(0, 0));
    EXPECT_EQ(Block(a1->row[0], a1->col[0]), Block(1, 0));
    EXPECT_EQ(a0->row[1], -1);
    EXPECT_EQ(a0->sizeref[0], t.ops[0].sizes);
    EXPECT_EQ(a0->sizeref[1], nullptr);
    // a0 waits for nothing in the template, so the start node stands in as its predecessor; no
    // task node is left with an empty list.
    finalnode *start = a0->pred[0];
    EXPECT_EQ(preds(a0), std::vector<finalnode *>{start});
    EXPECT_EQ(preds(a1), std::vector<finalnode *>{start});
    EXPECT_EQ(start->state, 0);
    EXPECT_EQ(start->task, -1);
    EXPECT_EQ(start->npred, 0);
    EXPECT_EQ(a0->entry, start);
    EXPECT_EQ(b->entry, start);
    // The dependency names block (0, 0), which only a0 covers. a1 at (1, 0) does not match, so b
    // need not wait for it.
    EXPECT_EQ(preds(b), std::vector<finalnode *>{a0});
    EXPECT_EQ(closing->task, -1);
    EXPECT_EQ(closing->entry, nullptr);
    // Collection goes queue by queue, so b from queue 0 comes before a0 and a1 from queue 1,
    // although its task is second in the template and it runs after a0.
    EXPECT_EQ(preds(closing), (std::vector<finalnode *>{b, a0, a1}));
    for (finalnode *f : {a0, a1, b, closing, end}) {
        // A new final node starts with uncollected at 1. Zero on all of them shows that none is
        // left waiting for a closing node.
        EXPECT_EQ(f->uncollected, 0);
        EXPECT_EQ(f->level, 0);
        EXPECT_EQ(f->state, 1);
    }
}

TEST_F(Expand, LevelsRunOneAfterAnother)
{
    int k = t.kind(1, 0);
    t.size(0, 1, 1);
    t.task(k, {{0, 0, 0, 0, 0, 0, 0, 0}});
    t.task(k, {{0, 1, 0, 0, 0, 0, 0, 0}});
    t.task(k, {{0, 2, 0, 0, 0, 0, 0, 0}});
    t.level(1, 0, -1, 0, 0);
    t.level(2, 0, -1, 1, 1);          // a child level only: not generated at top
    t.level(1, 0, -1, 2, 2);
    ASSERT_EQ(t.generate(desc), 0);
    auto q0 = q(0);
    ASSERT_EQ(q0.size(), 5u);
    EXPECT_EQ(q0[0]->task, 0);
    EXPECT_EQ(q0[1]->task, -1);
    EXPECT_EQ(q0[2]->task, 2);
    // The closing node of one generated level is both predecessor and entry of the next, which is
    // what keeps levels in order without any dependency record between them.
    EXPECT_EQ(preds(q0[2]), std::vector<finalnode *>{q0[1]});
    EXPECT_EQ(q0[2]->entry, q0[1]);
    EXPECT_EQ(preds(q0[3]), std::vector<finalnode *>{q0[2]});
}

TEST_F(Expand, AClosingNodeWithNothingToCollectWaitsForItsEntry)
{
    int k = t.kind(1, 0);
    t.size(0, 1, 1);
    t.task(k, {{0, 0, 0, 0, 0, 0, 0, 0}});
    t.task(k, {{0, 0, 2, 2, 1, 1, 0, 0}});   // no block: no node
    t.task(k, {{0, 1, 0, 0, 0, 0, 0, 0}});
    t.level(1, 0, -1, 0, 0);
    t.level(1, 0, -1, 1, 1);
    t.level(1, 0, -1, 2, 2);
    ASSERT_EQ(t.generate(desc), 0);
    auto q0 = q(0);   // node, closing, empty level's closing, node, closing, end
    ASSERT_EQ(q0.size(), 6u);
    EXPECT_EQ(q0[1]->task, -1);
    EXPECT_EQ(q0[2]->task, -1);
    // The empty level still gets a closing node, and its only predecessor is the entry it was
    // given. That keeps the chain unbroken: the node of task 2 waits for this closing node, which
    // waits for the first level's.
    EXPECT_EQ(preds(q0[2]), std::vector<finalnode *>{q0[1]});
    EXPECT_EQ(q0[3]->task, 2);
    EXPECT_EQ(preds(q0[3]), std::vector<finalnode *>{q0[2]});
}

// Builds a leaf at (0, 0) and a recursive task over the blocks from (1, 1) to the last one. Each
// step repeats the level one block further down the diagonal, so the block count and lastlevel
// decide how many nodes appear.
struct Recursion : Expand {
    int leaf = -1;
    void build(int blocks, int lastlevel)
    {
        leaf = t.kind(1, 0);
        int rec = t.kind(2, 0, lastlevel);
        t.size(0, blocks, blocks);
        t.task(leaf, {{0, 0, 0, 0, 0, 0, 0, 0}});
        t.task(rec, {{0, 1, 1, 1, -1, -1, 0, 0}});
        t.level(1, 0, -1, 0, 1);
        ASSERT_EQ(t.generate(desc), 0);
    }
    std::vector<std::vector<int>> summary()   // task, level, row, column of each task node
    {
        std::vector<std::vector<int>> v;
        for (finalnode *f : tasks())
            v.push_back({f->task, f->level, f->row[0], f->col[0]});
        return v;
    }
};

TEST_F(Recursion, OneBlockStopsAtOnce)
{
    build(1, 0);
    // With one block the recursive range runs from 1 to 0 and is empty, so only the leaf remains.
    EXPECT_EQ(summary(), (std::vector<std::vector<int>>{{0, 0, 0, 0}}));
}

TEST_F(Recursion, StepsMoveTheBlocksAlongTheDiagonal)
{
    build(3, 0);
    EXPECT_EQ(summary(), (std::vector<std::vector<int>>{{0, 0, 0, 0}, {0, 1, 1, 1}, {0, 2, 2, 2}}));
    auto n = tasks();
    for (finalnode *f : n) {      // (0, 0) shifted by (1, 1) overlaps nothing: all are roots
        ASSERT_EQ(f->npred, 1);
        EXPECT_EQ(f->pred[0]->state, 0);
        EXPECT_EQ(f->entry, f->pred[0]);
    }
    // The base ends at 1, the start of the recursive range, not at 2, the total shift of the last
    // node.
    EXPECT_EQ(t.ops[0].rowbase, 1);
    EXPECT_EQ(t.ops[0].colbase, 1);
}

TEST_F(Recursion, LastLevelStopsOneBlockEarlierWithANodeOfItsOwn)
{
    build(3, 1);
    // Level 2 now holds a node of the recursive task itself instead of a third leaf. Its block (3,
    // 3) is the recursive start (1, 1) plus two shifts of (1, 1).
    EXPECT_EQ(summary(), (std::vector<std::vector<int>>{{0, 0, 0, 0}, {0, 1, 1, 1}, {1, 2, 3, 3}}));
}

TEST_F(Expand, ARecursionThatMovesNowhereEnds)
{
    int leaf = t.kind(1, 0), rec = t.kind(2, 0);
    t.size(0, 2, 2);
    t.task(leaf, {{0, 0, 0, 0, 0, 0, 0, 0}});
    // The recursive range starts at (0, 0), so a step shifts by nothing and the range never
    // shrinks. Without a stop for this case the expansion would not end.
    t.task(rec, {{0, 1, 0, 0, -1, -1, 0, 0}});
    t.level(1, 0, -1, 0, 1);
    ASSERT_EQ(t.generate(desc), 0);           // stops: the node and its copy, once each
    EXPECT_EQ(tasks().size(), 2u);
}

TEST_F(Expand, PredecessorsWithoutFinalNodesAreSkipped)
{
    int k = t.kind(1, 0);
    t.size(0, 1, 1);
    t.task(k, {{0, 0, 0, 0, 0, 0, 0, 0}});
    dagnode a{}, b{};
    a.slot[0] = {0, 0, 5, 5, 5, 5, 0, 0};      // outside the operand: no final node
    // Op 0 is a valid operand, so the zeroed slots do not end the list by themselves; -1 has to be
    // written after the last used slot.
    a.slot[1].op = -1;
    b.slot[0] = {0, 0, 0, 0, 0, 0, 0, 0};
    b.slot[1].op = -1;
    dagnode *bp[1] = {&a};
    b.pred = bp;
    b.npred = 1;
    a.next = &b;
    finalnode entry{};
    finalnode *tails[DAG_MAX_QUEUES] = {};
    // The expansion is called without the driver, so the queue count, entry node and tail array
    // must be supplied here.
    desc[0] = 1;
    finalnode *closing = ___kerlib_generatefulldag(&a, t.T(), t.K(), t.ops.data(), nullptr,
                                                   nullptr, &entry, desc, tails, nullptr);
    EXPECT_EQ(a.newnode, nullptr);
    ASSERT_NE(b.newnode, nullptr);
    // The only predecessor, a, has no final node. Dropping it would leave b with an empty list, so
    // b falls back to the entry.
    EXPECT_EQ(preds(b.newnode), std::vector<finalnode *>{&entry});
    EXPECT_EQ(b.newnode->entry, &entry);
    EXPECT_EQ(preds(closing), std::vector<finalnode *>{b.newnode});
    EXPECT_EQ(q(0), (std::vector<finalnode *>{b.newnode, closing}));
    EXPECT_EQ(tails[0], closing);

    // the room of a second node adds to the array; its predecessors are not taken
    finalnode made{};
    a.newnode = &made;
    dagnode extra{};
    // extra.pred stays null while its count is 3, so reading predecessors from it would go through
    // a null pointer. Only the count may be used.
    extra.npred = 3;
    finalnode f{};
    ___kerlib_createfinalnode(&f, &b, &extra);
    EXPECT_EQ(preds(&f), std::vector<finalnode *>{&made});
    EXPECT_EQ(f.uncollected, 1);
    EXPECT_EQ(f.row[1], -1);
    EXPECT_EQ(f.task, 0);
}

TEST_F(Expand, QueueCountFollowsTheLargestQueue)
{
    struct Case { int queue; intptr_t count; };
    for (Case c : {Case{0, 1}, Case{3, 4}, Case{9, 10}}) {
        Template one(1);
        intptr_t d[DAG_DESC_WORDS] = {};
        int k = one.kind(1, c.queue);
        one.size(0, 1, 1);
        one.task(k, {{0, 0, 0, 0, 0, 0, 0, 0}});
        one.level(1, 0, -1, 0, 0);
        ASSERT_EQ(one.generate(d), 0);
        EXPECT_EQ(d[0], c.count);
        // Queue 0 is left out because it also holds the closing node. With the task in queue 3,
        // queues 1 and 2 hold the end node alone.
        for (int i = 1; i < c.count; ++i) {     // every queue ends with the end node
            if (i != c.queue) {
                EXPECT_EQ(queue_nodes(d, i).size(), 1u);
            }
        }
        EXPECT_EQ(queue_nodes(d, c.queue).back()->task, -2);
        ___kerlib_free_memory();
    }
}

struct Child : Expand {
    // The callback is a plain function pointer with no user argument, so it records into statics.
    // They outlive the fixture, and the test must clear them and point seen at its descriptor
    // before generating.
    static std::vector<std::pair<finalnode *, int>> calls;
    static std::vector<size_t> nodes_at_call;
    static intptr_t *seen;

    static void childsizes(finalnode *node, dagoperand *ops, int level)
    {
        calls.push_back({node, level});
        nodes_at_call.push_back(queue_nodes(seen, 0).size());
        // Operand 1 gets its size only here. The child task spans all its rows, so its two nodes
        // exist only if the callback runs before the child level is expanded.
        ___kerlib_addsize(&ops[1], 2, 1);
    }
};
std::vector<std::pair<finalnode *, int>> Child::calls;
std::vector<size_t> Child::nodes_at_call;
intptr_t *Child::seen;

TEST_F(Child, ChildLevelRunsUnderItsNodeAfterTheCallback)
{
    calls.clear();
    nodes_at_call.clear();
    seen = desc;
    int k3 = t.kind(3, 0, 0, 1), leaf = t.kind(1, 0);
    t.size(0, 1, 1);
    t.task(k3, {{0, 0, 0, 0, 0, 0, 0, 0}});
    t.task(leaf, {{0, 1, 0, 0, 0, 0, 0, 0}});
    t.task(leaf, {{1, 0, 0, 0, -1, 0, 0, 0}});     // the child: one node per row of operand 1
    t.dep({0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, 1, 1);
    t.level(1, 0, 0, 0, 1);
    t.level(2, 0, -1, 2, 2);
    ASSERT_EQ(t.generate(desc, childsizes), 0);
    auto q0 = q(0);
    // panel, two child nodes, child closing, successor, closing, end
    ASSERT_EQ(q0.size(), 7u);
    finalnode *panel = q0[0], *c0 = q0[1], *c1 = q0[2], *cclose = q0[3], *succ = q0[4];
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(panel, 1));
    EXPECT_EQ(nodes_at_call[0], 1u);                 // only the panel exists then
    EXPECT_EQ(c0->task, 2);
    EXPECT_EQ(c1->row[0], 1);
    EXPECT_EQ(preds(c0), std::vector<finalnode *>{panel});
    EXPECT_EQ(c0->entry, panel);
    EXPECT_EQ(preds(cclose), (std::vector<finalnode *>{c0, c1}));
    EXPECT_EQ(succ->task, 1);
    // The dependency names the panel's block, but the successor waits for the child's closing
    // node, and so for the whole child level, not just the panel.
    EXPECT_EQ(preds(succ), std::vector<finalnode *>{cclose});
    // The child nodes are missing because their own closing node has already collected them. They
    // still finish first, since succ waits for cclose.
    EXPECT_EQ(preds(q0[5]), (std::vector<finalnode *>{panel, succ}));
}

TEST_F(Expand, NegativeChildLevelWarnsOncePerNode)
{
    int k3 = t.kind(3, 0, 0, -1);
    t.size(0, 2, 1);
    t.task(k3, {{0, 0, 0, 0, -1, 0, 0, 0}});
    t.level(1, 0, -1, 0, 0);
    testing::internal::CaptureStdout();
    // The callback fails the test if it is called: a node without a child level must be queued as
    // usual, with a warning but no request for child sizes.
    ASSERT_EQ(t.generate(desc, [](finalnode *, dagoperand *, int) { FAIL(); }), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning bad dag index\nWarning bad dag index\n");
    auto q0 = q(0);
    ASSERT_EQ(q0.size(), 4u);
    EXPECT_EQ(preds(q0[2]), (std::vector<finalnode *>{q0[0], q0[1]}));
}

TEST_F(Expand, NodesThatCanNeverRunFailTheGeneration)
{
    struct Case {
        const char *what;
        int failures;
    };
    const Case cases[] = {{"own predecessor", 1}, {"cycle", 2}, {"copy before its predecessor", 1}};
    for (const Case &c : cases) {
        Template one(2);
        intptr_t d[DAG_DESC_WORDS];
        // A non-zero fill makes the later zero checks meaningful: the driver itself must clear the
        // count and the queue heads when it fails.
        for (intptr_t &w : d)
            w = 77;
        int leaf = one.kind(1, 1), rec = one.kind(2, 0);
        one.size(0, 3, 3);
        std::string what = c.what;
        if (what == "own predecessor") {
            one.task(leaf, {{0, 0, 0, 0, 0, 0, 0, 0}});
            one.task(leaf, {{0, 1, 1, 1, 1, 1, 0, 0}, {0, 2, 1, 1, 1, 1, 0, 3}});
            // Consumer role 1 and producer role 2 are slots of the same task at the same block, so
            // the task waits for itself. Task 0 takes no part, hence one failure.
            one.dep({0, 1, 1, 1, 1, 1}, {0, 2, 1, 1, 1, 1}, 1, 1);
        } else if (what == "cycle") {
            one.task(leaf, {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 1, 1, 1, 1, 0, 3}});
            one.task(leaf, {{0, 1, 0, 0, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 1, 0, 3}});
            one.dep({0, 0, 0, 0, 0, 0}, {0, 1, 1, 1, 1, 1}, 1, 1);
            one.dep({0, 1, 0, 0, 0, 0}, {0, 0, 1, 1, 1, 1}, 1, 1);
        } else {
            // list order R, X, Y behind the waves; X waits for Y, which waits for R
            one.task(leaf, {{0, 1, 2, 2, 2, 2, 0, 0}});             // Y
            one.task(leaf, {{0, 2, 0, 2, 0, 2, 0, 0}});             // X
            one.task(rec, {{0, 0, 1, 1, -1, -1, 0, 0}});            // R
            // These dependencies form no cycle: R, Y, X would be a valid order. The failure comes
            // from the list order, and only this case also prints to stdout.
            one.dep({0, 2, 0, 2, 0, 2}, {0, 1, 2, 2, 2, 2}, 1, 1);
            one.dep({0, 1, 2, 2, 2, 2}, {0, 0, 2, 2, 2, 2}, 1, 1);
        }
        int last = static_cast<int>(one.tasks.size() / DAG_TASK_WORDS) - 1;
        one.level(1, 0, static_cast<int>(one.deps.size() / DAG_DEP_WORDS) - 1, 0, last);
        one.level(1, 0, -1, 0, 0);          // a good level after it still runs
        d[11] = 5;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_NE(one.generate(d), 0) << what;
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Error:  " + std::to_string(c.failures) + " task nodes can never run\n")
            << what;
        EXPECT_EQ(out, what == "copy before its predecessor"
                           ? "Error:  badly placed recursive node\n" : "") << what;
        EXPECT_EQ(d[0], 0) << what;
        // All ten heads are checked, not just those in use, so no pointer to a partly built graph
        // remains for a caller that ignores the return value.
        for (int i = 1; i <= DAG_MAX_QUEUES; ++i)
            EXPECT_EQ(d[i], 0) << what;
        EXPECT_EQ(d[11], 5);               // words the driver does not own stay
        ___kerlib_free_memory();
        // the same descriptor serves a sound generation afterwards
        Template good(1);
        int k = good.kind(1, 0);
        good.size(0, 1, 1);
        good.task(k, {{0, 0, 0, 0, 0, 0, 0, 0}});
        good.level(1, 0, -1, 0, 0);
        EXPECT_EQ(good.generate(d), 0);
        EXPECT_EQ(d[0], 1);
        ___kerlib_free_memory();
    }
}

} // namespace

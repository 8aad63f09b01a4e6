// Partial graph of one level: node grids, block spreading, edges, ordering and copies.
#include "dag_template.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using dagtest::Slot;
using dagtest::Template;
using dagtest::nodes;
using Block = std::pair<int, int>;

// Builds small task tables by hand, turns them into the node list of one recursion level, and
// compares blocks, edges, order and copies with literal expected values. Tests on the shared
// template add tasks and dependencies to `t`, then call `make`, which builds the list, keeps its
// head for release and returns the nodes in list order. Block sizes are set only after the pool
// has been released, since a release forgets pushed sizes. At teardown the lists go first and the
// pool last. Two tests build a fresh template for each case, and the last test exercises the
// helpers without the fixture.
struct Partial : testing::Test {
    Template t{4};
    int leaf = -1, rec = -1;
    std::vector<dagnode *> lists;

    void SetUp() override
    {
        ___kerlib_free_memory();
        // A kind 1 task spreads over as many nodes as its slots ask for. A kind 2 task yields a
        // single node and makes the builder append a copy of the whole level.
        leaf = t.kind(1, 0);
        rec = t.kind(2, 0);
        // Block counts that an end of -1 resolves against: operand 1 is 2 x 4, so ends (-1, -1)
        // become (1, 3).
        t.size(0, 6, 6);
        t.size(1, 2, 4);
        t.size(2, 3, 3);
        t.size(3, 1, 1);
    }
    void TearDown() override
    {
        for (dagnode *l : lists)
            ___kerlib_freedag(l);
        ___kerlib_free_memory();
    }
    // Task and dependency ranges are inclusive, so the default 0 to -1 means no dependency at all.
    // The head is stored before anything is checked, so a failed ASSERT in the caller still leaves
    // it to TearDown.
    std::vector<dagnode *> make(int firsttask, int lasttask, int firstdep = 0, int lastdep = -1)
    {
        dagnode *l = t.partial(firsttask, lasttask, firstdep, lastdep);
        lists.push_back(l);
        return nodes(l);
    }
    static Block first(const dagnode *n, int k) { return {n->slot[k].rowstart, n->slot[k].colstart}; }
    // Ends are inclusive: a node that covers one block has equal first and last.
    static Block last(const dagnode *n, int k) { return {n->slot[k].rowend, n->slot[k].colend}; }
};

// A slot of type 0 is the grid and fixes the count alone, as in 3 x 2 = 6, even beside a cycled 3
// x 3 slot. With no grid the cycled and transposed slots decide: ranges of 2 and 3 blocks give 6
// nodes. Whole ranges (type 3) add nothing, so a task with only those, or with no slot, still gets
// one node. An empty grid range gives none.
TEST_F(Partial, NodeCountOfALeafTask)
{
    struct Case {
        const char *what;
        std::vector<Slot> slots;
        size_t count;
    };
    const Case cases[] = {
        {"grid 3x2 and whole range", {{0, 0, 1, 2, 3, 3, 0, 0}, {1, 0, 0, 0, -1, -1, 0, 3}}, 6},
        {"empty grid range", {{0, 0, 3, 0, 2, 0, 0, 0}}, 0},
        {"empty columns", {{0, 0, 0, 2, 1, 1, 0, 0}}, 0},
        {"whole range only", {{1, 0, 0, 0, -1, -1, 0, 3}}, 1},
        {"two whole ranges", {{1, 0, 0, 0, -1, -1, 0, 3}, {2, 0, 0, 0, 1, 1, 0, 3}}, 1},
        {"no slot", {}, 1},
        {"cycled 2x2 without a grid", {{0, 0, 0, 0, 1, 1, 0, 1}}, 4},
        {"grid 2x1 beside cycled 3x3", {{0, 0, 0, 0, 1, 0, 0, 0}, {2, 0, 0, 0, 2, 2, 0, 1}}, 2},
        {"cycled 2x1 and transposed 1x3", {{0, 0, 0, 0, 1, 0, 0, 1}, {1, 0, 0, 0, 0, 2, 0, 2}}, 6},
        {"grid to the last blocks", {{0, 0, 4, 4, -1, -1, 0, 0}}, 4},
    };
    for (const Case &c : cases) {
        Template one(4);
        int k = one.kind(1, 0);
        // The record is written word by word: slots from the front, DAG_SLOT_WORDS each, and the
        // task kind in the very last word.
        std::vector<int> task(DAG_TASK_WORDS, 0);
        for (size_t s = 0; s < c.slots.size(); ++s)
            for (int w = 0; w < DAG_SLOT_WORDS; ++w)
                task[s * DAG_SLOT_WORDS + w] = c.slots[s][w];
        // An op of -1 ends the slots. With no slot it lands in word 0.
        task[c.slots.size() * DAG_SLOT_WORDS] = -1;
        task[DAG_TASK_WORDS - 1] = k;
        one.tasks = task;
        one.size(0, 6, 6);
        one.size(1, 2, 4);
        one.size(2, 3, 3);
        dagnode *l = one.partial(0, 0, 0, -1);
        EXPECT_EQ(nodes(l).size(), c.count) << c.what;
        // The terminator has to reach every node at the same slot index, because readers of a node
        // stop there.
        for (dagnode *n : nodes(l))
            EXPECT_EQ(n->slot[c.slots.size()].op, -1) << c.what;
        ___kerlib_freedag(l);
        ___kerlib_free_memory();
    }
}

// Rows run fastest: rows 1 to 3 of column 2 come first, then the same rows of column 3. The
// whole-range slot is identical in all six nodes.
TEST_F(Partial, GridBlocksRunColumnByColumnFromTheHead)
{
    t.task(leaf, {{0, 3, 1, 2, 3, 3, 9, 0}, {1, 4, 0, 0, -1, -1, 8, 3}});
    auto n = make(0, 0);
    ASSERT_EQ(n.size(), 6u);
    const std::vector<Block> expected = {{1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}};
    for (size_t p = 0; p < n.size(); ++p) {
        EXPECT_EQ(first(n[p], 0), expected[p]) << p;
        EXPECT_EQ(last(n[p], 0), expected[p]) << p;
        EXPECT_EQ(n[p]->slot[0].op, 0);
        EXPECT_EQ(n[p]->slot[0].role, 3);
        EXPECT_EQ(n[p]->slot[0].userword, 9);
        // A grid slot refers to the size entry at the head of its operand's list; the whole-range
        // slot has no such reference.
        EXPECT_EQ(n[p]->sizeref[0], t.ops[0].sizes);
        EXPECT_EQ(first(n[p], 1), Block(0, 0));
        EXPECT_EQ(last(n[p], 1), Block(1, 3));
        EXPECT_EQ(n[p]->slot[1].type, 3);
        EXPECT_EQ(n[p]->sizeref[1], nullptr);
        EXPECT_EQ(n[p]->slot[2].op, -1);
        EXPECT_EQ(n[p]->task, 0);
        EXPECT_EQ(n[p]->seqno, 5 - static_cast<int>(p));   // the head was made last
        EXPECT_EQ(n[p]->npred, 0);
        EXPECT_EQ(n[p]->prevlevel, nullptr);
        EXPECT_EQ(n[p]->newnode, nullptr);
    }
}

// Node p sits at grid row p % 3 and grid column p / 3, and every other slot derives its block from
// that position. For p = 4 that is row 1, column 1, so the cycled slot gives (5, 1) and the
// transposed one (1, 1).
TEST_F(Partial, BlocksSpreadOverAThreeByTwoGrid)
{
    t.task(leaf, {{0, 0, 0, 0, 2, 1, 0, 0},     // the grid: 3 rows, 2 columns
                  {1, 0, 4, 1, 5, 1, 0, 1},     // cycled: 2 rows in 3
                  {2, 0, 0, 0, 1, 2, 0, 2},     // transposed
                  {1, 0, 0, 2, 1, 3, 0, 6},     // row strip
                  {1, 0, 0, 2, 1, 3, 0, 7},     // column strip
                  {2, 0, 0, 1, 2, 2, 0, 4},     // cycled, unsized
                  {2, 0, 1, 0, 2, 1, 0, 5}});   // transposed, unsized
    auto n = make(0, 0);
    ASSERT_EQ(n.size(), 6u);
    // Two rows cycle under three grid rows: 4 + row % 2 gives 4, 5, 4 in each grid column. The
    // single column stays 1.
    const std::vector<Block> cycled = {{4, 1}, {5, 1}, {4, 1}, {4, 1}, {5, 1}, {4, 1}};
    // Transposed slots swap the roles: the grid column selects the block row and the grid row
    // selects the block column.
    const std::vector<Block> transposed = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
    // A row strip fixes one row, cycled as above, and keeps columns 2 to 3 whole. A column strip
    // does the reverse, with column 2 + p / 3.
    const std::vector<int> strip_row = {0, 1, 0, 0, 1, 0};
    const std::vector<int> strip_col = {2, 2, 2, 3, 3, 3};
    const std::vector<Block> unsized = {{0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    // Block row 1 + p / 3 and block column (p % 3) % 2, so node 2 wraps back to (1, 0).
    const std::vector<Block> unsized_t = {{1, 0}, {1, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 0}};
    for (size_t p = 0; p < 6; ++p) {
        EXPECT_EQ(first(n[p], 1), cycled[p]) << p;
        EXPECT_EQ(first(n[p], 2), transposed[p]) << p;
        EXPECT_EQ(n[p]->sizeref[2], t.ops[2].sizes);
        EXPECT_EQ(first(n[p], 3), Block(strip_row[p], 2)) << p;
        EXPECT_EQ(last(n[p], 3), Block(strip_row[p], 3)) << p;
        EXPECT_EQ(first(n[p], 4), Block(0, strip_col[p])) << p;
        EXPECT_EQ(last(n[p], 4), Block(1, strip_col[p])) << p;
        EXPECT_EQ(first(n[p], 5), unsized[p]) << p;
        EXPECT_EQ(first(n[p], 6), unsized_t[p]) << p;
        // Types 4 to 7 place blocks without recording a size entry, unlike the transposed slot of
        // type 2 checked above.
        for (int k = 3; k < 7; ++k)
            EXPECT_EQ(n[p]->sizeref[k], nullptr);
        EXPECT_EQ(n[p]->slot[7].op, -1);
    }
}

// With no grid to follow, each slot steps through its own blocks and wraps separately. Periods 2
// and 3 over six nodes bring every pair of blocks together once.
TEST_F(Partial, WithoutAGridEverySlotWalksItsOwnRange)
{
    t.task(leaf, {{0, 0, 0, 0, 1, 0, 0, 1}, {1, 0, 0, 0, 0, 2, 0, 1}});
    auto n = make(0, 0);
    ASSERT_EQ(n.size(), 6u);
    for (size_t p = 0; p < 6; ++p) {
        EXPECT_EQ(first(n[p], 0), Block(static_cast<int>(p % 2), 0)) << p;
        EXPECT_EQ(first(n[p], 1), Block(0, static_cast<int>(p % 3))) << p;
    }
}

TEST_F(Partial, RecursiveTaskMakesOneNodeWithClampedEnds)
{
    // Operand 0 has 6 x 6 blocks, so the row end -1 and the column end 9 both become 5. Operand
    // 1's column end 1 lies before its start 2 and is still left alone, since only -1 or an end
    // past the count is changed.
    t.task(rec, {{0, 1, 1, 1, -1, 9, 5, 0}, {1, 0, 0, 2, 0, 1, 5, 3}});
    auto n = make(0, 0);
    ASSERT_EQ(n.size(), 2u);             // the node and its copy
    EXPECT_EQ(first(n[0], 0), Block(1, 1));
    EXPECT_EQ(last(n[0], 0), Block(5, 5));
    EXPECT_EQ(first(n[0], 1), Block(0, 2));
    EXPECT_EQ(last(n[0], 1), Block(0, 1));   // below the count: kept as it is
    EXPECT_EQ(n[0]->sizeref[0], nullptr);
    EXPECT_EQ(n[0]->slot[2].op, -1);
    EXPECT_EQ(n[1]->prevlevel, n[0]);
}

TEST_F(Partial, RowRelativeColumnFixedDependency)
{
    t.task(leaf, {{0, 1, 1, 0, 2, 0, 0, 0}});
    t.task(leaf, {{1, 0, 0, 0, 1, 3, 0, 0}});
    // The last two arguments are the row and column flags: 0 shifts the producer range along with
    // the consumer, 1 keeps it fixed. Here rows shift and columns 0 to 1 stay.
    t.dep({0, 1, 1, 0, 2, 0}, {1, 0, 0, 0, 1, 1}, 0, 1);
    auto n = make(0, 1, 0, 0);
    std::vector<std::vector<Block>> preds;
    for (dagnode *x : n)
        if (x->task == 0) {
            std::vector<Block> b;
            for (int i = 0; i < x->npred; ++i)
                b.push_back(first(x->pred[i], 0));
            preds.push_back(b);
        }
    ASSERT_EQ(preds.size(), 2u);
    // consumer row 1 waits for producer rows 0 and 1, row 2 for rows 1 and 2 (beyond the
    // producer's two rows: no node), each over producer columns 0 and 1
    EXPECT_EQ(preds[0], (std::vector<Block>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
    EXPECT_EQ(preds[1], (std::vector<Block>{{1, 0}, {1, 1}}));
}

// Predecessors are stored in dependency order and duplicates are kept. Consumer (0, j) gets one
// edge from the first rule and three from the second, so 4 in total with producer (0, j) listed
// twice.
TEST_F(Partial, ColumnRelativeDependencyAndRepeatedEdges)
{
    t.task(leaf, {{0, 1, 0, 1, 0, 3, 0, 0}});                       // consumers (0, 1..3)
    t.task(leaf, {{0, 0, 0, 1, 0, 3, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 3}});   // producers (0, 1..3)
    t.dep({0, 1, 0, 1, 0, -1}, {0, 0, 0, 1, 0, 1}, 1, 0);   // (0, j) waits for (0, j)
    t.dep({0, 1, 0, 1, 0, -1}, {1, 0, 0, 0, 0, 0}, 1, 1);   // every consumer: every producer
    auto n = make(0, 1, 0, 1);
    for (dagnode *x : n) {
        if (x->task != 0)
            continue;
        ASSERT_EQ(x->npred, 4);
        EXPECT_EQ(first(x->pred[0], 0), first(x, 0));
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(x->pred[i]->task, 1);
    }
}

// The dependency is in the table but outside the requested range, so no edge is made. The nodes
// then keep plain list order, in which the later task stands first and the blocks within a task
// still ascend.
TEST_F(Partial, EmptyDependencyRangeTakesOneWaveInListOrder)
{
    t.task(leaf, {{0, 0, 0, 0, 1, 0, 0, 0}});
    t.task(leaf, {{0, 1, 0, 0, 1, 0, 0, 0}});
    t.dep({0, 1, 0, 0, -1, -1}, {0, 0, 0, 0, -1, -1}, 1, 1);
    auto n = make(0, 1, 0, -1);
    ASSERT_EQ(n.size(), 4u);
    const std::vector<int> tasks = {1, 1, 0, 0};
    for (size_t p = 0; p < 4; ++p) {
        EXPECT_EQ(n[p]->task, tasks[p]);
        EXPECT_EQ(n[p]->npred, 0);
        EXPECT_EQ(first(n[p], 0), Block(static_cast<int>(p % 2), 0));
    }
}

TEST_F(Partial, WavesPutEveryNodeBehindItsPredecessors)
{
    // list order c, b, a; a chain a <- b <- c of roles 0, 1, 2 on the same block
    t.task(leaf, {{3, 0, 0, 0, 0, 0, 0, 0}});
    // Operand 3 has a single block, so the role alone tells the three nodes apart.
    t.task(leaf, {{3, 1, 0, 0, 0, 0, 0, 0}});
    t.task(leaf, {{3, 2, 0, 0, 0, 0, 0, 0}});
    t.dep({3, 2, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0}, 1, 1);
    t.dep({3, 1, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0}, 1, 1);
    auto n = make(0, 2, 0, 1);
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[0]->task, 0);
    EXPECT_EQ(n[1]->task, 1);
    EXPECT_EQ(n[2]->task, 2);
}

// A node joins the ordered list only when all its predecessors are in it. The build must still end
// when some never qualify, and return what could be placed.
TEST_F(Partial, NodesThatCanNeverRunAreLeftOut)
{
    t.task(leaf, {{3, 0, 0, 0, 0, 0, 0, 0}});                         // free
    t.task(leaf, {{3, 1, 0, 0, 0, 0, 0, 0}, {3, 2, 0, 0, 0, 0, 0, 3}});   // its own producer
    t.task(leaf, {{2, 0, 0, 0, 0, 0, 0, 0}, {2, 1, 1, 1, 1, 1, 0, 3}});   // a cycle with
    t.task(leaf, {{2, 1, 0, 0, 0, 0, 0, 0}, {2, 0, 1, 1, 1, 1, 0, 3}});   // this one
    t.dep({3, 1, 0, 0, 0, 0}, {3, 2, 0, 0, 0, 0}, 1, 1);
    t.dep({2, 0, 0, 0, 0, 0}, {2, 1, 1, 1, 1, 1}, 1, 1);
    t.dep({2, 1, 0, 0, 0, 0}, {2, 0, 1, 1, 1, 1}, 1, 1);
    auto n = make(0, 3, 0, 2);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0]->task, 0);
}

// The recursive node belongs at the end of its level. A leaf that waits for it lands behind it,
// which prints the message but still yields the full list and its copies.
TEST_F(Partial, TrailingRecursiveNode)
{
    struct Case {
        bool behind;
        std::string out;
    };
    for (const Case &c : {Case{false, ""}, Case{true, "Error:  badly placed recursive node\n"}}) {
        Template one(4);
        int l = one.kind(1, 0), r = one.kind(2, 0);
        one.size(0, 3, 3);
        one.task(l, {{0, 0, 0, 0, 0, 0, 0, 0}});
        if (c.behind)   // waits for the recursive node, which stays behind it
            one.task(l, {{0, 1, 2, 2, 2, 2, 0, 0}});
        one.task(r, {{0, 2, 1, 1, -1, -1, 0, 0}});
        // The recursive slot covers (1, 1) to (2, 2), so it includes the producer block (2, 2)
        // that role 1 waits for.
        one.dep({0, 1, 2, 2, 2, 2}, {0, 2, 2, 2, 2, 2}, 1, 1);
        testing::internal::CaptureStdout();
        dagnode *list = one.partial(0, c.behind ? 2 : 1, 0, c.behind ? 0 : -1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        auto n = nodes(list);
        size_t made = c.behind ? 3 : 2;
        ASSERT_EQ(n.size(), 2 * made);
        EXPECT_EQ(n[0]->task, 0);
        EXPECT_EQ(n[1]->task, c.behind ? 2 : 1);          // the recursive node
        // Copies follow the originals in the same order, so copy i sits at made + i and points
        // back to its source.
        for (size_t i = 0; i < made; ++i) {
            EXPECT_EQ(n[made + i]->prevlevel, n[i]);
            EXPECT_EQ(n[made + i]->task, n[i]->task);
        }
        ___kerlib_freedag(list);
        ___kerlib_free_memory();
    }
}

TEST_F(Partial, CopiesWaitForCopiesAndForOverlappedNodes)
{
    // On 3 x 3 blocks: a panel at (0, 0), an update (0, 1) waiting for it, the recursive task
    // from (1, 1).
    t.task(leaf, {{2, 0, 0, 0, 0, 0, 0, 0}});
    t.task(leaf, {{2, 1, 0, 1, 0, 1, 0, 0}, {2, 0, 1, 1, 1, 1, 0, 3}});
    t.task(rec, {{2, 2, 1, 1, -1, -1, 0, 0}});
    t.dep({2, 1, 0, 1, 0, 1}, {2, 0, 0, 0, 0, 0}, 1, 1);
    auto n = make(0, 2, 0, 0);
    ASSERT_EQ(n.size(), 6u);
    dagnode *panel = n[0], *update = n[1], *recursive = n[2];
    EXPECT_EQ(panel->task, 0);
    EXPECT_EQ(update->task, 1);
    // This task has no predecessor and was added last, which would put it at the front of the
    // list; being recursive, it is moved to the end.
    EXPECT_EQ(recursive->task, 2);
    dagnode *cpanel = n[3], *cupdate = n[4], *crec = n[5];
    EXPECT_EQ(cpanel->prevlevel, panel);
    // the panel's copy, shifted to (1, 1), overlaps the update's (1, 1) slot
    ASSERT_EQ(cpanel->npred, 1);
    EXPECT_EQ(cpanel->pred[0], update);
    // the update's copy: its panel's copy, then the overlapped nodes
    ASSERT_GE(cupdate->npred, 1);
    // Edges inside the level are repeated between the copies and come first. The count is only
    // bounded below because edges to overlapped nodes follow.
    EXPECT_EQ(cupdate->pred[0], cpanel);
    EXPECT_EQ(crec->npred, 0);
    EXPECT_EQ(crec->next, nullptr);
    // Each copy owns its predecessor array, unlike the result of `___kerlib_copydagnode`, which
    // shares it.
    EXPECT_NE(cpanel->pred, panel->pred);
}

TEST(PartialHelpers, PresenceCopyAndRelease)
{
    // Both nodes come from the heap because the list is handed to `___kerlib_freedag` at the end;
    // the stack nodes never are.
    dagnode *a = static_cast<dagnode *>(calloc(1, sizeof(dagnode)));
    dagnode *b = static_cast<dagnode *>(calloc(1, sizeof(dagnode)));
    dagnode other{};
    a->next = b;
    EXPECT_EQ(___kerlib_nodepresent(b, a), 1);
    EXPECT_EQ(___kerlib_nodepresent(a, a), 1);
    // `other` is all zero, just like `b`, so only a comparison of addresses can report it as
    // absent.
    EXPECT_EQ(___kerlib_nodepresent(&other, a), 0);
    EXPECT_EQ(___kerlib_nodepresent(a, nullptr), 0);

    dagnode *preds[1] = {b};
    finalnode f{};
    dagnode src{};
    src.slot[0] = {1, 2, 3, 4, 5, 6, 7, 0};
    src.slot[1] = {2, 0, 0, 0, 0, 0, 0, 3};
    src.slot[2].op = -1;
    src.slot[3] = {9, 9, 9, 9, 9, 9, 9, 9};
    sizenode s{1, 1, nullptr};
    src.sizeref[0] = &s;
    src.seqno = 4;
    src.task = 8;
    src.npred = 1;
    src.pred = preds;
    src.prevlevel = b;
    src.newnode = &f;
    src.next = a;
    dagnode dst{};
    // A nonzero op here proves that the terminator itself is copied, not merely left in place.
    dst.slot[2].op = 5;
    dst.next = b;
    ___kerlib_copydagnode(&dst, &src);
    EXPECT_EQ(dst.slot[0].colend, 6);
    EXPECT_EQ(dst.slot[1].type, 3);
    EXPECT_EQ(dst.slot[2].op, -1);
    EXPECT_EQ(dst.slot[3].op, 0);          // nothing copied past the terminator
    EXPECT_EQ(dst.sizeref[0], &s);
    EXPECT_EQ(dst.seqno, 4);
    EXPECT_EQ(dst.task, 8);
    EXPECT_EQ(dst.pred, preds);            // shared
    EXPECT_EQ(dst.npred, 1);
    EXPECT_EQ(dst.prevlevel, b);
    EXPECT_EQ(dst.newnode, &f);
    EXPECT_EQ(dst.next, b);                // left alone
    ___kerlib_freedag(a);
    ___kerlib_freedag(nullptr);
}

} // namespace

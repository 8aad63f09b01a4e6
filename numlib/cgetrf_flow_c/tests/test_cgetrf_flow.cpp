// The complex LU template through its entry point, with the size stand-ins.
#include "../../data_flow/tests/dag_text.h"
#include "dag_sizes.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using dagtext::queue_nodes;

// Checks the graph that ___kerlib_generatedagcgetrf_ builds by counting final nodes per task and
// level and by following their predecessor pointers. SetUp resets the block sizes and sets the
// child sizes, each test then calls generate to fill desc, and the helpers walk the queues found
// there. TearDown clears the operand sizes and frees the pool, so node pointers taken from the
// helpers are good just until then. The expected counts follow from the number of blocks nb: four
// blocks give 9, 4 and 1 updates in successive steps.
struct Lu : testing::Test {
    intptr_t desc[DAG_DESC_WORDS] = {};

    void SetUp() override
    {
        numlib_test::reset_block_sizes();
        numlib_test::set_block_size("DGETRF", 2);
        numlib_test::set_block_size("DGETF2", 3);
        numlib_test::set_child_sizes(5, 6, 4);
        numlib_test::clear_child_size_calls();
    }
    void TearDown() override { release(); }

    dagoperand *ops() { return reinterpret_cast<dagoperand *>(desc[11]); }
    void release()
    {
        // A zero word means generate was not called, so there is no operand table to hand over.
        if (desc[11]) {
            int n = static_cast<int>(desc[12]);
            ___kerlib_freefinaldag_(ops(), &n);
        }
    }
    // Operand 2 of nb x nb blocks of 2, operand 8 of 2 x 2.
    void generate(int nb)
    {
        // The odd column count exercises rounding up: for nb = 4 the 7 columns in blocks of 2
        // still make 4 block columns.
        ___kerlib_generatedagcgetrf_(2 * nb, 2 * nb - 1, 2 * nb, 4, 4, 3, desc);
    }
    std::vector<finalnode *> all()
    {
        std::vector<finalnode *> v;
        // The end node sits on every queue, so it appears here once per queue; counts by task 0
        // and above are not affected.
        for (int q = 0; q < desc[0]; ++q)
            for (finalnode *f : queue_nodes(desc, q))
                v.push_back(f);
        return v;
    }
    std::vector<finalnode *> of(int task, int level)
    {
        std::vector<finalnode *> v;
        for (finalnode *f : all())
            if (f->task == task && f->level == level)
                v.push_back(f);
        return v;
    }
};

TEST_F(Lu, DescriptorAndBlockSizes)
{
    generate(4);
    EXPECT_EQ(desc[0], 2);
    ASSERT_NE(desc[11], 0);
    EXPECT_EQ(desc[12], 23);
    dagoperand *o = ops();
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(o[i].id, i);
    EXPECT_EQ(o[2].rowblock, 2);
    EXPECT_EQ(o[2].colblock, 2);
    EXPECT_EQ(o[4].rowblock, 2);
    // A block size of -1 makes the whole extent one block, whatever its length.
    EXPECT_EQ(o[4].colblock, -1);
    EXPECT_EQ(o[8].rowblock, 2);
    EXPECT_EQ(o[19].rowblock, -1);
    EXPECT_EQ(o[19].colblock, 3);
    EXPECT_EQ(o[2].word1, 3);
    EXPECT_EQ(o[2].word2, 2);
    EXPECT_EQ(o[2].sizes->rows, 8);
    EXPECT_EQ(o[2].sizes->cols, 7);
    EXPECT_EQ(o[4].sizes->cols, 1);
    EXPECT_EQ(o[10].sizes->rows, 3);
    EXPECT_EQ(o[19].sizes->cols, 6);
    EXPECT_EQ(o[21].sizes->rows, 4);
    EXPECT_EQ(o[21].sizes->cols, 1);
    EXPECT_EQ(o[2].rowbase, 1);
    EXPECT_EQ(o[8].rowbase, 1);
    EXPECT_EQ(o[0].sizes, nullptr);
}

TEST_F(Lu, FirstStepOfFourByFourBlocks)
{
    generate(4);
    // The first step updates the blocks right of and below the diagonal block, 3 x 3 = 9 of them,
    // with one task-2 node for each of the 3 columns.
    EXPECT_EQ(of(1, 0).size(), 9u);
    EXPECT_EQ(of(2, 0).size(), 3u);
    EXPECT_EQ(of(3, 0).size(), 1u);
    EXPECT_EQ(of(4, 0).size(), 1u);
    EXPECT_EQ(of(0, 0).size(), 0u);          // the recursive task has no node of its own
    std::map<int, finalnode *> panel_row;    // task-2 node by column
    for (finalnode *f : of(2, 0)) {
        EXPECT_EQ(f->row[0], 0);
        panel_row[f->col[0]] = f;
    }
    for (finalnode *f : of(1, 0)) {
        ASSERT_EQ(f->npred, 1);
        EXPECT_EQ(f->pred[0], panel_row.at(f->col[0])) << f->row[0] << "," << f->col[0];
    }
    // later steps move along the diagonal
    EXPECT_EQ(of(4, 1).size(), 1u);
    EXPECT_EQ(of(4, 1)[0]->row[0], 1);
    EXPECT_EQ(of(4, 3).size(), 1u);
    EXPECT_EQ(of(4, 4).size(), 0u);
    EXPECT_EQ(of(1, 1).size(), 4u);
    EXPECT_EQ(of(1, 2).size(), 1u);
}

TEST_F(Lu, SecondLevelLeafAfterTheFirstLevel)
{
    generate(4);
    auto six = of(6, 0);
    ASSERT_EQ(six.size(), 1u);
    EXPECT_EQ(six[0]->row[0], 1);
    EXPECT_EQ(six[0]->col[0], 0);
    ASSERT_EQ(six[0]->npred, 1);
    // Task 6 has no predecessor inside its own level, so it falls back to the entry, which is the
    // node that closed the first level.
    finalnode *closing = six[0]->pred[0];
    EXPECT_EQ(closing->task, -1);
    EXPECT_EQ(six[0]->entry, closing);
    int tasks5 = 0;
    for (finalnode *f : all())
        tasks5 += f->task == 5;
    EXPECT_EQ(tasks5, 0);
}

TEST_F(Lu, OneBlockHasNoUpdatesAndNoSecondStep)
{
    generate(1);
    int updates = 0, later = 0;
    for (finalnode *f : all()) {
        updates += f->task == 1 || f->task == 2;
        later += f->task >= 0 && f->task <= 4 && f->level > 0;
    }
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(of(4, 0).size(), 1u);
    EXPECT_EQ(of(3, 0).size(), 1u);
}

TEST_F(Lu, EveryPanelAsksForItsChildSizesThenExpandsTheChild)
{
    generate(3);
    const auto &calls = numlib_test::child_size_calls();
    std::vector<finalnode *> panels;
    for (finalnode *f : all())
        if (f->task == 4)
            panels.push_back(f);
    ASSERT_EQ(panels.size(), 3u);
    // Each panel expansion asks three times, with selectors 1, 2 and 3 in that order, hence the i
    // % 3 below.
    ASSERT_EQ(calls.size(), 3 * panels.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].selector, static_cast<int>(i % 3) + 1);
        EXPECT_EQ(calls[i].operands, ops());
    }
    for (finalnode *p : panels) {
        int asked = 0;
        for (const auto &c : calls)
            asked += c.node == p;
        EXPECT_EQ(asked, 3);
        // the child level: two column blocks of operand 19 (6 columns in blocks of 3)
        std::vector<finalnode *> child;
        // The node closing the child level has a null entry, so this filter leaves it out of the
        // five.
        for (finalnode *f : all())
            if (f->entry == p)
                child.push_back(f);
        ASSERT_EQ(child.size(), 5u);             // 2 of task 9, 1 of task 8, 2 of task 7
        for (finalnode *f : child) {
            EXPECT_GE(f->task, 7);
            ASSERT_NE(f->sizeref[0], nullptr);
            EXPECT_EQ(f->sizeref[0]->rows, 5);
            EXPECT_EQ(f->sizeref[0]->cols, 6);
        }
    }
}

TEST_F(Lu, ARepeatedCallLeavesTheSizeListsAsTheyWere)
{
    generate(2);
    std::vector<sizenode *> heads;
    for (int i = 0; i < 23; ++i)
        heads.push_back(ops()[i].sizes);
    // The text is kept because the second generate overwrites desc.
    std::string first = dagtext::text(desc);
    generate(2);
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(ops()[i].sizes, heads[i]) << i;
    EXPECT_EQ(dagtext::text(desc), first);
}

TEST_F(Lu, ReleasingThePoolAloneLeavesNoStaleSizes)
{
    generate(3);
    std::string first = dagtext::text(desc);
    // This bypasses ___kerlib_freefinaldag_, so the heads must be cleared from the pool's own
    // record of operands; otherwise they would point into freed blocks.
    ___kerlib_free_memory();
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(ops()[i].sizes, nullptr) << i;
    generate(3);
    EXPECT_EQ(dagtext::text(desc), first);
}

TEST_F(Lu, GraphIsCompleteAndCollected)
{
    generate(4);
    std::string text = dagtext::text(desc);
    EXPECT_EQ(text.find("uncollected 1"), std::string::npos);
    EXPECT_EQ(text.find(" ?"), std::string::npos);
    auto q0 = queue_nodes(desc, 0), q1 = queue_nodes(desc, 1);
    // Both queues end in the same node object, so the comparison is by address.
    EXPECT_EQ(q0.back(), q1.back());
    EXPECT_EQ(q0.back()->task, -2);
}

} // namespace

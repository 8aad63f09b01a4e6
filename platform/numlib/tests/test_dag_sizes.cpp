// The block-size and child-size stand-ins of the task-graph generator.
#include "dag_sizes.h"

#include <gtest/gtest.h>

extern "C" int ___kerlib_dataflowblocksize_(const char *name);
extern "C" int ___kerlib_cgetrf_child_size_(void *node, void *operands, int *selector);

// The sizes are shared state, so the test resets them on entry and again at the end; a name
// without a set size answers 1.
TEST(DagSizes, BlockSizePerName)
{
    numlib_test::reset_block_sizes();
    EXPECT_EQ(___kerlib_dataflowblocksize_("DGETRF"), 1);
    numlib_test::set_block_size("DGETRF", 64);
    numlib_test::set_block_size("DGETF2", 8);
    EXPECT_EQ(___kerlib_dataflowblocksize_("DGETRF"), 64);
    EXPECT_EQ(___kerlib_dataflowblocksize_("DGETF2"), 8);
    EXPECT_EQ(___kerlib_dataflowblocksize_("OTHER"), 1);
    numlib_test::reset_block_sizes();
    EXPECT_EQ(___kerlib_dataflowblocksize_("DGETRF"), 1);
}

// Selectors 1, 2 and 3 pick the configured sizes 5, 6 and 7, and selector 4 gives 0. The selector
// is passed by address.
TEST(DagSizes, ChildSizesPerSelectorAreRecorded)
{
    numlib_test::clear_child_size_calls();
    numlib_test::set_child_sizes(5, 6, 7);
    int node = 0, ops = 0;
    int sel[] = {1, 2, 3, 4};
    EXPECT_EQ(___kerlib_cgetrf_child_size_(&node, &ops, &sel[0]), 5);
    EXPECT_EQ(___kerlib_cgetrf_child_size_(&node, &ops, &sel[1]), 6);
    EXPECT_EQ(___kerlib_cgetrf_child_size_(&node, &ops, &sel[2]), 7);
    // Null node and operands are accepted, and the call is recorded even though its selector has
    // no size.
    EXPECT_EQ(___kerlib_cgetrf_child_size_(nullptr, nullptr, &sel[3]), 0);
    const auto &calls = numlib_test::child_size_calls();
    // A fatal check, because the indexing below needs all four records.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].node, &node);
    EXPECT_EQ(calls[0].operands, &ops);
    EXPECT_EQ(calls[1].selector, 2);
    EXPECT_EQ(calls[3].node, nullptr);
    numlib_test::clear_child_size_calls();
    EXPECT_TRUE(numlib_test::child_size_calls().empty());
}

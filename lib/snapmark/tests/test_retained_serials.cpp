// The serials an exact extraction keeps: a delta and its ancestors, found by serial.
#include <gtest/gtest.h>

#include <vector>

#include "wsk_delta.h"
#include "wsk_sndata.h"

namespace {
// Slot 0 (serial 0) above root 1; 2 and 3 on the trunk, 4 a branch off 2.
struct Tree {
    Wsk_delta slot0, d1, d2, d3, d4;
    Tree()
    {
        // Serials follow the list order, so slot0 gets 0 and d4 gets 4.
        int serial = 0;
        for (Wsk_delta *d : {&slot0, &d1, &d2, &d3, &d4})
            d->serial = serial++;
        slot0.add_child(&d1);
        d1.add_child(&d2);
        d2.add_child(&d3);
        d2.add_child(&d4);
    }
};

// Shared with the callback below, so a test sets it to 0 before walking.
int visits = 0;
bool stop_after_two(Wsk_tree_node *node, Wsk_sndata::Serials &kept)
{
    // The node is recorded before the answer, so the one that ends the walk is kept too.
    remember_serial(node, kept);
    return ++visits < 2;
}
}

TEST(RetainedSerials, WalkKeepsADeltaAndItsAncestors)
{
    Tree t;
    struct Case {
        std::vector<Wsk_tree_node *> starts;
        bool visited;  // of the last start
        Wsk_sndata::Serials kept;
    };
    // In the second case both walks fill one set: d3 gives 3, 2 and 1, then d4 adds only 4. Serial
    // 0 is not kept and counts as not visited, like a null start.
    const Case cases[] = {
        {{&t.d3}, true, {1, 2, 3}},
        {{&t.d3, &t.d4}, true, {1, 2, 3, 4}},
        {{&t.d1}, true, {1}},
        {{&t.slot0}, false, {}},
        {{nullptr}, false, {}},
    };
    for (const auto &c : cases) {
        Wsk_sndata::Serials kept;
        bool visited = false;
        for (Wsk_tree_node *start : c.starts)
            visited = walktree_backward(start, remember_serial, kept);
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(RetainedSerials, WalkEndsWhenTheVisitSaysSo)
{
    Tree t;
    Wsk_sndata::Serials kept;
    visits = 0;
    EXPECT_TRUE(walktree_backward(&t.d4, stop_after_two, kept));
    // The walk goes from 4 to 2 and stops there, so root 1 is missing.
    EXPECT_EQ(kept, (Wsk_sndata::Serials{2, 4}));
}

TEST(RetainedSerials, CheckAndLargest)
{
    const Wsk_sndata::Serials kept{1, 2, 5};
    EXPECT_TRUE(Wsk_sndata::check_serial(5, kept));
    EXPECT_FALSE(Wsk_sndata::check_serial(3, kept));
    // Serial 0 is refused even when the set contains it.
    EXPECT_FALSE(Wsk_sndata::check_serial(0, {0, 1}));
    EXPECT_EQ(Wsk_sndata::max_serial(kept), 5);
    EXPECT_EQ(Wsk_sndata::max_serial({}), 0);
}

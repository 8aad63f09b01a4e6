// The paned window's arithmetic: fitting panes, the panes a sash moves and the sash's place.
#include <gtest/gtest.h>

#include <vector>

#include "PanedLayout.h"

namespace {
std::vector<int> sizes(const std::vector<DwPane> &panes)
{
    std::vector<int> r;
    for (const DwPane &p : panes)
        r.push_back(p.size);
    return r;
}

DwPane pane(int size, int min = 1, int max = 1000)
{
    DwPane p;
    p.size = size;
    p.min = min;
    p.max = max;
    return p;
}
}

TEST(PanedLayout, OnePaneFillsTheWidgetLessTheMargins)
{
    std::vector<DwPane> panes{pane(50)};
    DwPaneRefigure(panes, 200, 3, 8, 0, true, false, false);
    EXPECT_EQ(sizes(panes), std::vector<int>{194});
    EXPECT_EQ(panes[0].position, 3);
}

TEST(PanedLayout, Refigure)
{
    struct Case {
        std::vector<DwPane> panes;
        int index;
        bool forward, keepIndex;
        std::vector<int> want;
    } cases[] = {
        // Pane 0 grew by 80: the next one gives way down to its minimum, the last the rest.
        {{pane(180), pane(100, 50), pane(100)}, 0, true, false, {180, 50, 70}},
        // The last one cannot give enough: the walk turns back and the grown pane yields.
        {{pane(180), pane(100, 100, 100), pane(100, 50)}, 0, true, false, {150, 100, 50}},
        // Room to spare: the pane at the end takes it when walking backwards.
        {{pane(100), pane(100), pane(78)}, 2, false, true, {100, 100, 100}},
    };
    for (Case &c : cases) {
        DwPaneRefigure(c.panes, 322, 3, 8, c.index, c.forward, c.keepIndex, true);
        EXPECT_EQ(sizes(c.panes), c.want);
    }
    std::vector<DwPane> skipped{pane(100), pane(100), pane(120)};
    skipped[1].skipAdjust = true;
    DwPaneRefigure(skipped, 322, 3, 8, 0, true, false, false);
    EXPECT_EQ(sizes(skipped), (std::vector<int>{100, 100, 100}));  // pane 1 left alone
    EXPECT_EQ(skipped[2].position, 3 + 100 + 8 + 100 + 8);
}

TEST(PanedLayout, SashesSkipFixedPanes)
{
    const std::vector<DwPane> panes{pane(100), pane(100, 100, 100), pane(100)};
    EXPECT_EQ(DwPaneBelow(panes, 0), 2);
    EXPECT_EQ(DwPaneAbove(panes, 1), 0);
    EXPECT_EQ(DwPaneBelow(panes, 2), -1);
}

TEST(PanedLayout, SashMinorPosition)
{
    EXPECT_EQ(DwSashMinorPosition(5, 100, 10, 0), 5);
    EXPECT_EQ(DwSashMinorPosition(-10, 100, 10, 0), 80);
    EXPECT_EQ(DwSashMinorPosition(95, 100, 10, 0), 0);
}

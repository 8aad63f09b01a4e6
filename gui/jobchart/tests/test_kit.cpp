// The chart kit's object model: the container and its children, clicks, the selection outline
// and the shared palettes, over one or two charts (also run under ASan by
// scripts/check.d/sanitize).
#include <gtest/gtest.h>

#include "chart_fixture.h"

namespace {
// Keeps the user data of the callback calls in order, so a test can check both how often and with
// what the callback ran.
std::vector<void *> called;
void record(void *data) { called.push_back(data); }

// The reference returned by addObject stays good after removeObject, because only ownership moves
// and the object keeps its address. Removal also clears the holder and the name, so a second
// removal finds nothing and gives null.
TEST(Container, OwnsNamedChildrenUntilTakenBack)
{
    JkContainer container(nullptr);
    JkGraphic &label = container.addObject(std::make_unique<JkLabel>("x"), false, "caption");
    EXPECT_EQ(container.getObject("caption"), &label);
    EXPECT_EQ(label.holder(), &container);
    EXPECT_EQ(container.getObject("other"), nullptr);
    std::unique_ptr<JkGraphic> back = container.removeObject(label, false);
    EXPECT_EQ(back.get(), &label);
    EXPECT_EQ(back->holder(), nullptr);
    EXPECT_EQ(container.getObject("caption"), nullptr);
    EXPECT_EQ(container.removeObject(*back, false), nullptr);
}

// View y grows downwards while chart y grows upwards. The low corner of the range therefore lands
// on the bottom left of the plot area, at p.y + p.height, and the high corner on the top right.
TEST(Container, MapsTheZoomRangeOntoThePlotArea)
{
    JkContainer container(nullptr);
    container.reshape({10, 20, 300, 200}, false);
    container.zoom({0, 10, 0, 4}, false);
    const JkRect p = container.plotArea();
    const JkPoint low = container.toView({0, 0}), high = container.toView({10, 4});
    EXPECT_EQ(low.x, p.x);
    EXPECT_EQ(low.y, p.y + p.height);
    EXPECT_EQ(high.x, p.x + p.width);
    EXPECT_EQ(high.y, p.y);
    EXPECT_EQ(container.timeScaleOrigin().y, p.y + p.height);
}

TEST(Click, SelectsTheBarAndCallsTheCallbackOnce)
{
    auto chart = makeChart({"h", "h"});
    chart->setViewableTime(10);
    chart->setElapsedTime(10);
    int dataA = 0, dataB = 0;
    chart->startJobTracking("h", 1, &dataA);
    chart->startJobTracking("h", 4, &dataB);
    // The bars now run from 1 to 8 in row 0 and from 4 to 8 in row 1, inside a window of 0 to 10.
    // Their middles lie at times 4.5 and 6, well away from the ends.
    chart->updateActiveJobs(8);
    chart->setUserCallback(record);
    called.clear();

    click(*chart, middleOf(lastBar(*chart, 1)));
    EXPECT_EQ(called, std::vector<void *>{&dataB});
    ASSERT_TRUE(chart->interactor().selection());
    EXPECT_EQ(&chart->interactor().selection()->target(), &lastBar(*chart, 1));
    EXPECT_EQ(Bs_timeline_segment::selected(), &lastBar(*chart, 1));

    // Between the rows and before the first bar nothing is hit.
    const JkPoint a = middleOf(lastBar(*chart, 0)), b = middleOf(lastBar(*chart, 1));
    // The first click has a time that both bars cover but a height halfway between the rows. The
    // second has the height of row 0 but time 0.2, before its bar starts at 1.
    click(*chart, {a.x, (a.y + b.y) / 2});
    click(*chart, {chart->toView({0.2f, 1}).x, a.y});
    EXPECT_EQ(called.size(), 1u);

    // One outline, moved to the next bar clicked; without a callback the click still selects.
    chart->setUserCallback(nullptr);
    click(*chart, a);
    EXPECT_EQ(called.size(), 1u);
    EXPECT_EQ(&chart->interactor().selection()->target(), &lastBar(*chart, 0));
    // Counts the outlines among all of the chart's objects, since a second one left on the earlier
    // bar would not show through selection().
    int outlines = 0;
    for (const auto &g : chart->objects())
        outlines += dynamic_cast<JkSelection *>(g.get()) != nullptr;
    EXPECT_EQ(outlines, 1);

    chart->setUserCallback(record);
    chart->callUserCallback(&dataA);
    EXPECT_EQ(called, (std::vector<void *>{&dataB, &dataA}));
}

TEST(Chart, DestroyedWithASelectedBarLeavesTheNextCleanly)
{
    // The selected bar and the instance count are static and outlive a chart. The second round
    // shows that a new chart can select a bar again after the first went away with one selected.
    for (int round = 0; round < 2; ++round) {
        auto chart = makeChart({"h"});
        chart->setViewableTime(10);
        chart->setElapsedTime(10);
        chart->startJobTracking("h", 2, nullptr);
        chart->updateActiveJobs(6);
        click(*chart, middleOf(lastBar(*chart, 0)));
        ASSERT_EQ(Bs_timeline_segment::selected(), &lastBar(*chart, 0));
        chart.reset();
        EXPECT_EQ(Bs_timeline_segment::selected(), nullptr);
        EXPECT_EQ(Bs_timeline_segment::numInstances(), 0);
    }
}

// At namespace scope because the callback receives nothing but the job's user data, and has to
// reach the owner of the chart.
std::unique_ptr<Bs_chart> doomed;
void destroyChart(void *) { doomed.reset(); }

// The chart is deleted while its own buttonPress is still on the stack, so nothing on that path
// may touch the chart or the bar once the callback has returned.
TEST(Click, CallbackMayDestroyTheChart)
{
    doomed = makeChart({"h"});
    doomed->startJobTracking("h", 0, nullptr);
    doomed->updateActiveJobs(1);
    doomed->setUserCallback(destroyChart);
    // A plain pointer, since doomed becomes null during the click. It dangles afterwards and must
    // not be used again.
    Bs_chart *chart = doomed.get();
    click(*chart, middleOf(lastBar(*chart, 0)));
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(Bs_timeline_segment::numInstances(), 0);
}

TEST(Palettes, SharedByTwoChartsAndReleasedWhenNothingUsesThem)
{
    auto one = makeChart({"h"});
    auto two = makeChart({"h"});
    one->startJobTracking("h", 0, nullptr);
    two->startJobTracking("h", 0, nullptr);
    two->stopJobTracking(0, 0);
    EXPECT_EQ(lastBar(*one, 0).palette(), Bs_timeline_segment::jobInProgressPalette);
    EXPECT_EQ(lastBar(*two, 0).palette(), Bs_timeline_segment::jobSucceedPalette);
    // Weak pointers watch the palettes without keeping them alive, so expired() tells whether
    // someone else still holds them.
    std::weak_ptr<JkPalette> inProgress = Bs_timeline_segment::jobInProgressPalette;
    std::weak_ptr<JkPalette> succeed = Bs_timeline_segment::jobSucceedPalette;

    // The other chart's bar keeps its look when the first goes.
    click(*one, middleOf(lastBar(*one, 0)));
    one.reset();
    EXPECT_TRUE(Bs_timeline_segment::palettesInitialized());
    EXPECT_EQ(lastBar(*two, 0).palette()->foreground, "blue");

    // A graphic that still draws with a palette keeps it after the last bar went.
    JkPolyline keeper;
    keeper.setPalette(lastBar(*two, 0).palette());
    two.reset();
    EXPECT_FALSE(Bs_timeline_segment::palettesInitialized());
    // The statics let go with the last bar. Nothing else held the in-progress palette, while the
    // succeed palette lives on through keeper.
    EXPECT_TRUE(inProgress.expired());
    ASSERT_FALSE(succeed.expired());
    EXPECT_EQ(keeper.palette()->foreground, "blue");

    // The next bar makes them again.
    auto three = makeChart({"h"});
    three->startJobTracking("h", 0, nullptr);
    EXPECT_TRUE(Bs_timeline_segment::palettesInitialized());
    // Comparing addresses is sound here because keeper still holds the old palette, so the new one
    // cannot have been made in the same place.
    EXPECT_NE(Bs_timeline_segment::jobSucceedPalette, keeper.palette());
    EXPECT_EQ(lastBar(*three, 0).palette()->foreground, "green");
}
}  // namespace
